// Unique temporary files, starting and waiting for programs, and the system's monitors, on real Win32.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DialogWatcher.h"
#include "TestFolder.h"
#include "player/PlayerSupport.h"

namespace {

// GetTempPathA returns the folder with a trailing backslash, so file names are appended directly.
std::string TempFolder() {
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

TEST(WriteUniqueTempFile, ReusesSameContentAndPassesOverOtherContent) {
    // The process id keeps names apart from other runs. %d becomes 1, then 2, as the expected
    // first and second paths show.
    const std::string pattern = "ptest_" + std::to_string(GetCurrentProcessId()) + "_Success%d.swf";
    const std::string first = TempFolder() + "ptest_" + std::to_string(GetCurrentProcessId()) + "_Success1.swf";
    const std::string second = TempFolder() + "ptest_" + std::to_string(GetCurrentProcessId()) + "_Success2.swf";

    EXPECT_EQ(player::WriteUniqueTempFile(pattern, "movie bytes"), first);
    EXPECT_EQ(testing_support::ReadFileBytes(first), "movie bytes");
    // The same content finds the existing Success1 file and returns it instead of writing a new
    // one.
    EXPECT_EQ(player::WriteUniqueTempFile(pattern, "movie bytes"), first) << "same content is reused";

    testing_support::TestFolder scratch;  // only to make sure the stale copy differs in content
    // Overwrites Success1 with "stale" so its content no longer matches.
    HANDLE f = CreateFileA(first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, "stale", 5, &written, nullptr);
    CloseHandle(f);
    // Since Success1 now holds other content, the next number is used.
    EXPECT_EQ(player::WriteUniqueTempFile(pattern, "movie bytes"), second);
    EXPECT_EQ(testing_support::ReadFileBytes(second), "movie bytes");
    EXPECT_EQ(testing_support::ReadFileBytes(first), "stale") << "a file with other content is left alone";
    // Removes both files so later runs start from Success1 again.
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
}

TEST(RunAndWait, ReturnsTheExitCodeOrMinusOne) {
    // The exit code of "cmd /c exit 7" comes back unchanged.
    EXPECT_EQ(player::RunAndWait("cmd.exe", "/c exit 7", SW_HIDE), 7u);
    testing_support::DialogWatcher watcher;  // the shell tells the user it cannot find the file
    // A program that cannot be started gives 0xFFFFFFFF, which is -1 as an unsigned value.
    EXPECT_EQ(player::RunAndWait("Z:\\no\\such\\installer.exe", "", SW_SHOWNORMAL), 0xFFFFFFFFu);
}

TEST(Monitors, TheSingleScreenIsTheOnlyMonitor) {
    player::Win32MonitorSystem system(nullptr, "test");
    player::MonitorTable table;
    player::DisplayArea area;
    // With one screen, asking for monitor 1 returns 1, with a rectangle covering the whole primary
    // screen.
    ASSERT_EQ(player::SelectMonitor(1, system, table, area), 1);
    EXPECT_EQ(area.monitorRect, (player::Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    EXPECT_TRUE(table.entries[0].flags & player::kMonitorPrimaryFlag);
    // "/m:all" selects monitor index 0 and the same rectangle.
    const auto choice = player::ChooseDisplayArea({"/m:all"}, {}, false, system, table);
    EXPECT_EQ(choice.area.chosenMonitor, 0);
    EXPECT_EQ(choice.area.monitorRect, area.monitorRect);
}

TEST(FindFlashModule, FindsOnlyALoadedModule) {
    // Before the module is loaded, nothing is found.
    EXPECT_EQ(player::FindFlashModule(), nullptr);
    const std::string path = testing_support::BinFolder() + "\\Flash.ocx";
    if (!testing_support::FileExists(path)) {
        GTEST_SKIP() << "the stand-in control is not built";
    }
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(player::FindFlashModule(), module);
    // Unloads the module so other tests do not find it.
    FreeLibrary(module);
}

}  // namespace
