// The player as a user starts it, without a package: it says in a captioned box that it carries no movie, ends
// with quit code 2 and leaves no temporary folder behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "TestFolder.h"
#include "TestProcess.h"

namespace {

using testing_support::FolderExists;
using testing_support::TestFolder;

// The file name of a process's program ("" when it cannot be asked).
std::string ProgramOf(DWORD processId) {
    using QueryFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    static const auto query = reinterpret_cast<QueryFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process) {
        process = OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, processId);
    }
    if (!process || !query) {
        if (process) {
            CloseHandle(process);
        }
        return {};
    }
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const BOOL ok = query(process, 0, path, &size);
    CloseHandle(process);
    return ok ? std::string(path, size) : std::string();
}

// Presses OK on every message box of the program with the given file name until stopped, so that no report can
// hold the program; boxes of other programs (other tests may run at the same time) are left alone.
class BoxCloser {
public:
    explicit BoxCloser(std::string programName) : programName_(std::move(programName)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                EnumWindows(&BoxCloser::Visit, reinterpret_cast<LPARAM>(this));
                Sleep(25);
            }
        });
    }
    ~BoxCloser() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> closed{0};
    // Caption and text of the first box closed.
    std::string Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    static BOOL CALLBACK Visit(HWND window, LPARAM self) {
        reinterpret_cast<BoxCloser*>(self)->Consider(window);
        return TRUE;
    }
    void Consider(HWND window) {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (std::string(className) != "#32770" || !IsWindowVisible(window)) {
            return;
        }
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        const std::string program = ProgramOf(processId);
        if (program.size() >= programName_.size() &&
            program.compare(program.size() - programName_.size(), programName_.size(), programName_) == 0) {
            char caption[256] = {};
            char text[512] = {};
            GetWindowTextA(window, caption, sizeof caption);
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);  // the box's message text
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (seen_.empty()) {
                    seen_ = std::string(caption) + "|" + text;
                }
            }
            ++closed;
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }

    std::string programName_;
    std::mutex mutex_;
    std::string seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool HasWindowOfProcess(unsigned long processId, const char* className) {
    for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExA(nullptr, window, className, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) {
            return true;
        }
    }
    return false;
}

TEST(PlayerProgram, WithoutAPackageSaysSoEndsWithQuitCodeTwoAndLeavesNothing) {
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
    std::string box;
    {
        BoxCloser closer("\\Bare.exe");
        result = testing_support::RunProgram(testing_support::Quote(exe) + " /m:1", folder.Path(), 30000);
        box = closer.Seen();
    }
    SetEnvironmentVariableA("TMP", oldTmp);
    SetEnvironmentVariableA("TEMP", oldTemp);
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 2u) << "the quit code of an unreadable package";
    EXPECT_EQ(box, "Bare.exe|This program carries no movie. Pack one with packager.");
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
    // Other tests may have windows of these classes open at the same time: only the program's own count.
    EXPECT_FALSE(HasWindowOfProcess(result.processId, "W_Playcore main"));
    EXPECT_FALSE(HasWindowOfProcess(result.processId, "TfrmSpindaraID"));
}

}  // namespace
