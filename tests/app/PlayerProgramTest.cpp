// The player as a user starts it, without a package: the first read fails, the program ends with quit code 2 and
// leaves no temporary folder behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "TestFolder.h"
#include "TestProcess.h"

namespace {

using testing_support::FolderExists;
using testing_support::TestFolder;

// Presses OK on any message box of another process until stopped, so that no report can hold the program.
class AnyBoxCloser {
public:
    AnyBoxCloser() {
        thread_ = std::thread([this] {
            while (!stop_) {
                HWND box = FindWindowA("#32770", nullptr);
                DWORD processId = 0;
                if (box) {
                    GetWindowThreadProcessId(box, &processId);
                }
                if (box && processId != GetCurrentProcessId()) {
                    ++closed;
                    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    Sleep(200);
                }
                Sleep(25);
            }
        });
    }
    ~AnyBoxCloser() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> closed{0};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(PlayerProgram, WithoutAPackageEndsWithQuitCodeTwoAndLeavesNothing) {
    TestFolder folder;
    TestFolder temp;
    const std::string exe = folder / "Bare.exe";
    ASSERT_TRUE(CopyFileA((testing_support::BinFolder() + "\\projector.exe").c_str(), exe.c_str(), FALSE));
    char oldTmp[MAX_PATH] = {};
    char oldTemp[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", oldTemp, MAX_PATH);
    SetEnvironmentVariableA("TMP", temp.Path().c_str());
    SetEnvironmentVariableA("TEMP", temp.Path().c_str());
    testing_support::ProcessResult result;
    {
        AnyBoxCloser closer;
        result = testing_support::RunProgram(testing_support::Quote(exe) + " /m:1", folder.Path(), 30000);
    }
    SetEnvironmentVariableA("TMP", oldTmp);
    SetEnvironmentVariableA("TEMP", oldTemp);
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 2u) << "the first read's quit request decides";
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
    EXPECT_FALSE(FindWindowA("W_Playcore main", nullptr));
    EXPECT_FALSE(FindWindowA("TfrmSpindaraID", nullptr));
}

}  // namespace
