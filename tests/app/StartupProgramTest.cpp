// Start and end of real packed players: the second start of a single-instance movie hands over to the first and
// ends; the first one's items are in its temporary folder while it runs and gone when it has ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::TestFolder;

std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(200, 100, 12.0, 8);
    swf::ShapeBuilder box;
    box.Rectangle(0, 0, 2000, 1000, box.AddFill({0, 128, 255, 255}));
    movie.Place(1, movie.DefineShape(box));
    movie.ShowFrame();
    return movie.Build(true);
}

HWND WaitForWindow(const char* className, const char* text, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindWindowA(className, text)) {
            return window;
        }
        if (GetTickCount() - start > timeoutMs) {
            return nullptr;
        }
        Sleep(50);
    }
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

// The players' temporary folders go to a folder of the test: they inherit TMP and TEMP.
class TemporaryPath {
public:
    explicit TemporaryPath(const std::string& path) {
        GetEnvironmentVariableA("TMP", oldTmp_, MAX_PATH);
        GetEnvironmentVariableA("TEMP", oldTemp_, MAX_PATH);
        SetEnvironmentVariableA("TMP", path.c_str());
        SetEnvironmentVariableA("TEMP", path.c_str());
    }
    ~TemporaryPath() {
        SetEnvironmentVariableA("TMP", oldTmp_);
        SetEnvironmentVariableA("TEMP", oldTemp_);
    }

private:
    char oldTmp_[MAX_PATH] = {};
    char oldTemp_[MAX_PATH] = {};
};

// TemporaryPath is declared after both TestFolders, so it is destroyed first and TMP and TEMP are
// restored before the test folders go away; the players started inside this scope see the temp
// folder as their temporary path.
TEST(StartupProgram, SecondInstanceHandsOverAndTheFirstCleansUpAtTheEnd) {
    TestFolder folder;
    TestFolder temp;
    TemporaryPath tempPath(temp.Path());
    folder.WriteFile("level1.dat", "level one");
    nlohmann::json manifest;
    manifest["settings"] = {
        {"SingleInstance", 1}, {"ApplicationId", "ProjectorStartupProgramTest"}, {"WorkingFolderMode", 1}};
    manifest["files"] = {{{"path", folder / "level1.dat"}, {"name", "Level1.dat"}, {"tag", "data\\levels\\"}}};
    const std::string exe = e2e::PackPlayer(folder, Movie(), manifest);

    e2e::PlayerRun first = e2e::StartPlayer(folder, exe);
    // With SingleInstance set, the first player makes a window of this class whose text is the
    // ApplicationId. Finding it, and checking that its thread belongs to the first process, shows
    // that the first process holds the identity.
    HWND identity = WaitForWindow("TfrmSpindaraID", "ProjectorStartupProgramTest", 20000);
    ASSERT_TRUE(identity) << first.Log();
    DWORD owner = 0;
    GetWindowThreadProcessId(identity, &owner);
    EXPECT_EQ(owner, first.processId);
    EXPECT_EQ(testing_support::ReadFileBytes(temp / "Sdr_Rt\\data\\levels\\level1.dat"), "level one");

    // The second start must end with exit code 0 on its own and never make Sdr_Rt1. Meanwhile
    // WaitForExit(0) returning STILL_ACTIVE shows that the first player is still running.
    e2e::PlayerRun second = e2e::StartPlayer(folder, exe);
    EXPECT_EQ(second.WaitForExit(20000), 0u) << "the second start ends by itself";
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt1")) << "it ended before making a temporary folder";
    EXPECT_EQ(first.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(e2e::WindowsOf(second.processId).empty());

    // After a normal close the whole Sdr_Rt folder must disappear within 10 s, and the identity
    // window must be gone with it.
    EXPECT_EQ(first.Close(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(temp / "Sdr_Rt"); }, 10000))
        << "everything extracted is removed with the folder";
    EXPECT_FALSE(FindWindowA("TfrmSpindaraID", "ProjectorStartupProgramTest"));
}

// A leftover Sdr_Rt holding stale.txt stands for a run that ended. The first player takes that
// name again and empties it, while the second, running alongside, gets Sdr_Rt1. No SingleInstance
// is set, so both stay up.
TEST(StartupProgram, TwoRunningPlayersUseTwoFoldersAndAStaleOneIsReused) {
    TestFolder folder;
    TestFolder temp;
    TemporaryPath tempPath(temp.Path());
    temp.WriteFile("Sdr_Rt\\stale.txt", "left by a run that ended");
    folder.WriteFile("a.dat", "a");
    nlohmann::json manifest;
    manifest["settings"] = {{"WorkingFolderMode", 1}};
    manifest["files"] = {{{"path", folder / "a.dat"}, {"name", "a.dat"}, {"tag", "data\\"}}};
    const std::string exe = e2e::PackPlayer(folder, Movie(), manifest);

    e2e::PlayerRun first = e2e::StartPlayer(folder, exe);
    ASSERT_TRUE(first.WaitForMainWindow()) << first.Log();
    ASSERT_TRUE(WaitUntil([&] { return FileExists(temp / "Sdr_Rt\\data\\a.dat"); }, 10000));
    // The stale file being gone shows that the reused folder is cleared before items are written
    // into it.
    EXPECT_FALSE(FileExists(temp / "Sdr_Rt\\stale.txt"));

    e2e::PlayerRun second = e2e::StartPlayer(folder, exe);
    ASSERT_TRUE(second.WaitForMainWindow()) << second.Log();
    EXPECT_TRUE(WaitUntil([&] { return FileExists(temp / "Sdr_Rt1\\data\\a.dat"); }, 10000))
        << "the folder in use is skipped";

    // Closing the second player must remove only Sdr_Rt1; the first player's Sdr_Rt keeps its
    // items until the first player is closed.
    EXPECT_EQ(second.Close(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(temp / "Sdr_Rt1"); }, 10000));
    EXPECT_TRUE(FileExists(temp / "Sdr_Rt\\data\\a.dat")) << "the first player's items stay while it runs";
    EXPECT_EQ(first.Close(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(temp / "Sdr_Rt"); }, 10000));
}

}  // namespace
