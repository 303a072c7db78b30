// The remover as the installer starts it: a copy of projector.exe with "/UNINSTALL" and a list, its real message
// boxes answered from here, and the batch file that deletes the copy once it has ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "TestFolder.h"
#include "TestProcess.h"
#include "win/UniqueHandle.h"

namespace {

using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::TestFolder;

// What one dialog showed, as recorded by BoxAnswerer.
struct Box {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;  // "id=caption"
};

// Answers the boxes with the given captions, in order, pressing the planned button; records what they showed.
class BoxAnswerer {
public:
    // The plan is a list of (caption, button id) pairs, answered strictly in order. A box is found
    // only when its caption is the next one planned, so any other box is left alone.
    BoxAnswerer(std::vector<std::pair<std::string, int>> plan) : plan_(std::move(plan)) {
        thread_ = std::thread([this] { Run(); });
    }
    // stop_ ends the loop even when the plan was never completed, so leaving the scope never hangs
    // on a box that did not appear.
    ~BoxAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Box> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Run() {
        size_t next = 0;
        while (!stop_ && next < plan_.size()) {
            // "#32770" is the dialog window class, and the search covers top-level windows of
            // every process.
            HWND box = FindWindowA("#32770", plan_[next].first.c_str());
            if (box && IsWindowVisible(box)) {
                Box seen;
                seen.caption = plan_[next].first;
                char text[512] = {};
                // Control id 0xFFFF holds a message box's text.
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                seen.text = text;
                // Buttons are probed as OK, Yes, No, Cancel, and each one present is recorded as
                // "id=caption", so a Yes button captioned "&Ja" is recorded as "6=&Ja".
                for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
                    if (HWND button = GetDlgItem(box, id)) {
                        char caption[64] = {};
                        GetWindowTextA(button, caption, sizeof caption);
                        seen.buttons.push_back(std::to_string(id) + "=" + caption);
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_.push_back(seen);
                }
                // The answer is posted rather than sent, so this thread never waits on the
                // program's message loop.
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(plan_[next].second, BN_CLICKED), 0);
                ++next;
                // The pause lets the program close the answered box before the next planned
                // caption is looked for.
                Sleep(100);
                continue;
            }
            Sleep(25);
        }
    }

    std::vector<std::pair<std::string, int>> plan_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Box> seen_;
    std::thread thread_;
};

// The subtraction is done in DWORD arithmetic, so the elapsed time stays right when the tick count
// wraps.
bool WaitUntilGone(const std::string& path, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(100);
    }
    return true;
}

std::vector<std::string> BatchFiles(const TestFolder& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // Both the remover's batch files and the placeholder of their unique name start with "KPB".
    win::UniqueFind find(FindFirstFileA((folder / "KPB*").c_str(), &data));
    if (find) {
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(find.Get(), &data));
    }
    return names;
}

// The system keeps the files to delete at the next restart as pairs of names in one multi-string value.
bool FolderScheduledForRemoval(const std::string& folder) {
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    win::UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                      key.Put()) != ERROR_SUCCESS) {
        return false;
    }
    DWORD size = 0;
    if (RegQueryValueExA(key.Get(), "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    std::string value(size, '\0');
    RegQueryValueExA(key.Get(), "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                     &size);
    // The multi-string holds NUL separators, and std::string::find searches across them. The
    // folder path may sit inside a longer name.
    return value.find(folder) != std::string::npos;
}

// The copy is named "My Movie.exe", so the remover reads its texts from the "My Movie" section.
// That section is deleted before and after each test, so texts a test did not set stay at their
// defaults.
class RemoverProgram : public ::testing::Test {
protected:
    void SetUp() override {
        exe = folder / "My Movie.exe";
        ASSERT_TRUE(CopyFileA((testing_support::BinFolder() + "\\projector.exe").c_str(), exe.c_str(), FALSE));
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvanta\\My Movie");
    }
    void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvanta\\My Movie"); }

    // Started without inherited handles: the batch file the remover starts outlives it and must not hold a pipe
    // of this test open.
    testing_support::ProcessResult Run(const std::string& arguments) {
        testing_support::ProcessResult result;
        std::string line = testing_support::Quote(exe) + " " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        result.started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.Path().c_str(), &startup, &process) != 0;
        if (!result.started) {
            return result;
        }
        // After a timeout the process is ended and given up to 5 s to go, so the exit code read
        // below is the forced one.
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_TIMEOUT) {
            result.timedOut = true;
            TerminateProcess(process.hProcess, 259);
            WaitForSingleObject(process.hProcess, 5000);
        }
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return result;
    }

    TestFolder folder;
    std::string exe;
};

// Only the Yes caption is set, so No keeps its default. The list names the folder first and its
// file second; run backwards, the file goes before the folder, which is empty by then.
TEST_F(RemoverProgram, RemovesTheListThenItselfThroughTheBatchFile) {
    win::UniqueRegKey texts;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Orvanta\\My Movie", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              texts.Put(), nullptr),
              ERROR_SUCCESS);
    // sizeof yes includes the terminating NUL, which a REG_SZ value stores.
    const char yes[] = "&Ja";
    RegSetValueExA(texts.Get(), "lblUninstallConfirmationYes", 0, REG_SZ, reinterpret_cast<const BYTE*>(yes),
                   sizeof yes);
    folder.WriteFile("content\\movie.dat", "data");
    folder.WriteFile("remove.txt", "D:" + (folder / "content") + "\r\nF:" + (folder / "content\\movie.dat") + "\r\n");

    testing_support::ProcessResult result;
    std::vector<Box> seen;
    {
        BoxAnswerer answerer({{"Uninstall Confirmation", IDYES}, {"Uninstall Complete", IDOK}});
        result = Run("/UnInstall " + testing_support::Quote(folder / "remove.txt"));
        seen = answerer.Seen();
    }
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Are you sure you want to remove %2 from your machine?");
    EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"6=&Ja", "7=&No"}));
    EXPECT_EQ(seen[1].text, "Uninstall completed successfully");
    EXPECT_EQ(seen[1].buttons, (std::vector<std::string>{"1=&OK"}));
    EXPECT_FALSE(FolderExists(folder / "content"));
    EXPECT_TRUE(FolderScheduledForRemoval(folder.Path())) << "the program's folder goes at the next restart";

    // The batch file waits for the program to end, deletes it, then itself.
    EXPECT_TRUE(WaitUntilGone(exe, 20000)) << "the program was not deleted";
    // The batch file deletes itself last, so the KPB files are polled for up to 20 s.
    const DWORD start = GetTickCount();
    while (!BatchFiles(folder).empty() && GetTickCount() - start < 20000) {
        Sleep(100);
    }
    EXPECT_TRUE(BatchFiles(folder).empty());
    EXPECT_TRUE(FileExists(folder / "remove.txt")) << "nothing beyond the list";
}

// Answering No ends the remover with code 0: no line is carried out, and no batch file is written.
TEST_F(RemoverProgram, DeclinedConfirmationEndsAtOnce) {
    folder.WriteFile("keep.dat", "data");
    folder.WriteFile("remove.txt", "F:" + (folder / "keep.dat"));
    testing_support::ProcessResult result;
    {
        BoxAnswerer answerer({{"Uninstall Confirmation", IDNO}});
        result = Run("/uninstall " + testing_support::Quote(folder / "remove.txt"));
    }
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(FileExists(folder / "keep.dat"));
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(BatchFiles(folder).empty());
}

// The confirmation comes before the list is read, so the error box, captioned with the program's
// file name, is the second box. The exit code is nonzero and the program is kept.
TEST_F(RemoverProgram, MissingListIsReportedAndNothingIsLeftBehind) {
    testing_support::ProcessResult result;
    std::vector<Box> seen;
    {
        BoxAnswerer answerer({{"Uninstall Confirmation", IDYES}, {"My Movie.exe", IDOK}});
        result = Run("/UNINSTALL " + testing_support::Quote(folder / "missing.txt"));
        seen = answerer.Seen();
    }
    ASSERT_FALSE(result.timedOut);
    EXPECT_NE(result.exitCode, 0u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].text.find(folder / "missing.txt"), std::string::npos) << seen[1].text;
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(BatchFiles(folder).empty());
}

}  // namespace
