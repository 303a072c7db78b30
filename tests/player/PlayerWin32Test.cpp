// The player's Win32 services on real Win32: unique temporary files, starting and waiting for programs, the
// system's monitors, the control's loaded module, and the clone window.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DialogWatcher.h"
#include "TestFolder.h"
#include "player/PlayerInstallation.h"
#include "player/SystemMonitors.h"

namespace {

// The folder comes back with a trailing backslash, so the names below are appended without a
// separator.
std::string TempFolder() {
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

TEST(WriteUniqueTempFile, ReusesSameContentAndPassesOverOtherContent) {
    // Adding the process id separates runs; the %d slot is filled from 1 upward.
    const std::string pattern = "ptest_" + std::to_string(GetCurrentProcessId()) + "_Success%d.swf";
    const std::string first = TempFolder() + "ptest_" + std::to_string(GetCurrentProcessId()) + "_Success1.swf";
    const std::string second = TempFolder() + "ptest_" + std::to_string(GetCurrentProcessId()) + "_Success2.swf";

    EXPECT_EQ(player::WriteUniqueTempFile(pattern, "movie bytes"), first);
    EXPECT_EQ(testing_support::ReadFileBytes(first), "movie bytes");
    // A second write with identical bytes returns the file that already exists.
    EXPECT_EQ(player::WriteUniqueTempFile(pattern, "movie bytes"), first) << "same content is reused";

    testing_support::TestFolder scratch;  // only to make sure the stale copy differs in content
    // Gives Success1 different content so it can no longer be reused.
    HANDLE f = CreateFileA(first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, "stale", 5, &written, nullptr);
    CloseHandle(f);
    // The name that holds other bytes is skipped, and the following number is written.
    EXPECT_EQ(player::WriteUniqueTempFile(pattern, "movie bytes"), second);
    EXPECT_EQ(testing_support::ReadFileBytes(second), "movie bytes");
    EXPECT_EQ(testing_support::ReadFileBytes(first), "stale") << "a file with other content is left alone";
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
}

TEST(RunAndWait, ReturnsTheExitCodeOrMinusOne) {
    // The child's exit code is returned as is.
    EXPECT_EQ(player::RunAndWait("cmd.exe", "/c exit 7", SW_HIDE), 7u);
    testing_support::DialogWatcher watcher;  // the shell tells the user it cannot find the file
    // A path that cannot run yields 0xFFFFFFFF.
    EXPECT_EQ(player::RunAndWait("Z:\\no\\such\\installer.exe", "", SW_SHOWNORMAL), 0xFFFFFFFFu);
}

TEST(Monitors, TheSingleScreenIsTheOnlyMonitor) {
    player::Win32MonitorSystem system(nullptr, "test");
    player::MonitorTable table;
    player::DisplayArea area;
    // On a single screen, monitor 1 is the primary monitor, and its rectangle is the full screen
    // from the system metrics.
    ASSERT_EQ(player::SelectMonitor(1, system, table, area), 1);
    EXPECT_EQ(area.monitorRect, (player::Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    EXPECT_TRUE(table.entries[0].flags & player::kMonitorPrimaryFlag);
    // RequestedMonitor turns the "/m:all" argument into the request, which resolves to index 0 and
    // the same rectangle.
    const auto choice = player::ChooseDisplayArea(player::RequestedMonitor({"/m:all"}), {}, false, system, table);
    EXPECT_EQ(choice.area.chosenMonitor, 0);
    EXPECT_EQ(choice.area.monitorRect, area.monitorRect);
}

TEST(FindFlashModule, FindsOnlyALoadedModule) {
    // Nothing is found before the library is loaded.
    EXPECT_EQ(player::FindFlashModule(), nullptr);
    // The test program's target depends on the stand-in control, so it is always built beside it.
    const std::string path = testing_support::BinFolder() + "\\Flash.ocx";
    ASSERT_TRUE(testing_support::FileExists(path)) << path;
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(player::FindFlashModule(), module);
    // Releases the module so the next test starts with it unloaded.
    FreeLibrary(module);
}

}  // namespace

#include "player/CloneForm.h"

namespace {

// Reads whatever is visible on screen at that point, so the checks rely on the clone being on top,
// which the topmost style checked above provides.
COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return pixel;
}

// Dispatches all queued messages for ms milliseconds, polling every 10 ms.
void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

TEST(CloneForm, CoversItsMonitorInItsColourThenShowsThePictureStretched) {
    const RECT bounds{100, 120, 300, 260};
    // The bounds give a 200 x 140 window from (100, 120) to (300, 260).
    player::TfrmClone clone(nullptr, RGB(0, 128, 255), 1, bounds);
    EXPECT_EQ(clone.Tag(), 1);
    EXPECT_FALSE(IsWindowVisible(clone.Handle())) << "a clone stays hidden until the player paints";
    EXPECT_TRUE(GetWindowLongA(clone.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT placed{};
    GetWindowRect(clone.Handle(), &placed);
    EXPECT_EQ(placed.left, 100);
    // The window is placed exactly on the given bounds.
    EXPECT_EQ(placed.bottom, 260);

    // SW_SHOWNOACTIVATE shows the window without taking the focus, and UpdateWindow makes it paint
    // at once.
    ShowWindow(clone.Handle(), SW_SHOWNOACTIVATE);
    UpdateWindow(clone.Handle());
    PumpFor(200);
    // Point (150, 150) lies inside the window and shows the clone's colour.
    EXPECT_EQ(ScreenPixel(150, 150), RGB(0, 128, 255));

    // A 2 x 1 picture, red then green, stretched over the whole window.
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 2, 1);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, picture);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 1, 0, RGB(0, 255, 0));
    // The bitmap is deselected first, because a bitmap selected into one DC cannot also be used by
    // the clone.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    clone.SetPicture(picture);
    DeleteObject(picture);  // the clone keeps its own copy
    UpdateWindow(clone.Handle());
    PumpFor(200);
    // Two pixels stretched over 200 make each half 100 pixels wide: x 110 is 10 pixels in and red,
    // x 290 is 190 pixels in and green.
    EXPECT_EQ(ScreenPixel(110, 200), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(290, 200), RGB(0, 255, 0));
}

}  // namespace
