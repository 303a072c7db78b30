// Packed players moved, sized and docked with the mouse as a user does it: the cursor is placed with SetCursorPos
// and the buttons pressed with SendInput, and the window's real rectangle is checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

std::vector<uint8_t> Movie(int width, int height) {
    swf::MovieWriter movie(width, height, 12.0, 8);
    movie.SetBackground({0x33, 0x66, 0x99, 255});
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(true);
}

nlohmann::json Settings(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json settings = {{"Opaque", 1},
                               {"DragWithMovie", 1},
                               {"DefaultMouseInteraction", 1},
                               {"HorizontalPlacement", 2},
                               {"VerticalPlacement", 2}};
    settings.update(extra);
    return {{"settings", settings}};
}

struct Started {
    e2e::PlayerRun run;
    HWND window = nullptr;
};

Started Start(const TestFolder& folder, const std::string& exe) {
    Started started{StartPlayer(folder, exe), nullptr};
    started.window = started.run.WaitForMainWindow();
    const DWORD start = GetTickCount();
    while (started.window && !IsWindowVisible(started.window) && GetTickCount() - start < 15000) {
        Sleep(50);
    }
    Sleep(300);
    if (started.window) {
        SetForegroundWindow(started.window);
        Sleep(100);
    }
    return started;
}

RECT Bounds(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

void Button(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
    Sleep(150);
}

// Moves the cursor in a few steps, as a hand does, giving the player's 40 ms timer time to follow. The moves are
// sent as input (they reach a sizing loop as mouse messages); the last position is then set exactly.
void MoveTo(int x, int y) {
    POINT from{};
    GetCursorPos(&from);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    for (int i = 1; i <= 4; ++i) {
        const int px = from.x + (x - from.x) * i / 4;
        const int py = from.y + (y - from.y) * i / 4;
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((static_cast<int64_t>(px) * 65536 + width - 1) / width);
        input.mi.dy = static_cast<LONG>((static_cast<int64_t>(py) * 65536 + height - 1) / height);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        Sleep(60);
    }
    SetCursorPos(x, y);
    Sleep(60);
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 3000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

RECT WorkArea() {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

TEST(WindowDrag, PressAndMoveFivePixelsStaysThirtyMovesAndReleaseEnds) {
    TestFolder folder;
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200), Settings()));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    const RECT start = Bounds(started.window);
    const int x = start.left + 150;
    const int y = start.top + 100;
    SetCursorPos(x, y);
    Sleep(100);
    Button(true);
    MoveTo(x + 5, y);
    Sleep(300);
    EXPECT_EQ(Bounds(started.window).left, start.left) << "inside the 8-pixel square the window stays";
    MoveTo(x + 30, y + 10);
    EXPECT_TRUE(WaitFor([&] { return Bounds(started.window).left == start.left + 30; }))
        << Bounds(started.window).left << " " << started.run.Log();
    EXPECT_EQ(Bounds(started.window).top, start.top + 10);
    // Released at once after a jump, before the window caught up: the cursor is outside it.
    SetCursorPos(x + 30, y + 400);
    Button(false);
    Sleep(300);
    const RECT released = Bounds(started.window);
    MoveTo(x - 100, y - 50);
    Sleep(300);
    EXPECT_EQ(Bounds(started.window).left, released.left) << "the drag ended with the release";
    EXPECT_EQ(Bounds(started.window).top, released.top);
    EXPECT_EQ(started.run.Close(), 0u);
}

TEST(WindowDrag, KeepAspectRatioKeepsTheProportionsOnACornerDrag) {
    TestFolder folder;
    const auto settings = Settings({{"NoFrame", 0}, {"Resizable", 1}, {"KeepAspectRatio", 1}, {"Title", "Sized"}});
    auto started = Start(folder, PackPlayer(folder, Movie(400, 300), settings));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    const RECT start = Bounds(started.window);
    RECT client{};
    GetClientRect(started.window, &client);
    ASSERT_EQ(client.right, 400);
    ASSERT_EQ(client.bottom, 300);
    SetCursorPos(start.right - 2, start.bottom - 2);
    Sleep(100);
    Button(true);
    MoveTo(start.right + 120, start.bottom + 20);
    Sleep(200);
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return Bounds(started.window).right != start.right; })) << "the corner drag sized";
    GetClientRect(started.window, &client);
    EXPECT_GT(client.right, 400);
    // The movie area keeps 4:3 to the pixel the rounding allows.
    EXPECT_NEAR(client.bottom, client.right * 3 / 4, 1) << client.right << " x " << client.bottom;
    EXPECT_EQ(started.run.Close(), 0u);
}

TEST(WindowDrag, DockLeftWindowDroppedNearTheEdgeDocksAndDraggedAwayFloats) {
    TestFolder folder;
    const auto settings = Settings({{"DockLeft", 1}, {"DockSize", 90}});
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200), settings));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    const RECT work = WorkArea();
    const RECT floating = Bounds(started.window);
    const int width = floating.right - floating.left;
    const int height = floating.bottom - floating.top;

    // Dropped 10 pixels from the left edge: docked as a bar of the work area's height.
    SetCursorPos(floating.left + 50, floating.top + 50);
    Sleep(100);
    Button(true);
    MoveTo(work.left + 10 + 50, floating.top + 60);
    EXPECT_TRUE(WaitFor([&] { return Bounds(started.window).left == work.left + 10; }));
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return Bounds(started.window).left == work.left; })) << Bounds(started.window).left;
    RECT docked = Bounds(started.window);
    EXPECT_EQ(docked.right - docked.left, 90);
    EXPECT_EQ(docked.top, work.top);
    EXPECT_EQ(docked.bottom, work.bottom);
    // The maximize command (the tray menu's) does nothing on a window that docks.
    // Sent, so that the command has been handled when the call returns.
    SendMessageA(started.window, WM_COMMAND, 144, 0);
    EXPECT_FALSE(IsZoomed(started.window));

    // Dragged away: floating again with its previous size, hanging from the cursor.
    const int grabY = work.top + (work.bottom - work.top) / 2;
    SetCursorPos(docked.left + 45, grabY);
    Sleep(100);
    Button(true);
    MoveTo(docked.left + 400, grabY);
    EXPECT_TRUE(WaitFor([&] { return Bounds(started.window).right - Bounds(started.window).left == width; }));
    Button(false);
    Sleep(300);
    const RECT after = Bounds(started.window);
    EXPECT_EQ(after.right - after.left, width);
    EXPECT_EQ(after.bottom - after.top, height);
    EXPECT_NEAR(after.left, docked.left + 400 - width / 2, 2);
    EXPECT_EQ(started.run.Close(), 0u);
}

}  // namespace
