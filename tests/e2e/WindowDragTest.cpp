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
#include "player/MainWindowMessages.h"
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

GUITHREADINFO ThreadInfo(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

// A message answered: the player has handled what was sent to it before and waits in its message loop.
void RoundTrip(HWND window) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
}

Started Start(const TestFolder& folder, const std::string& exe) {
    Started started{StartPlayer(folder, exe), nullptr};
    started.window = started.run.WaitForMainWindow();
    if (!started.window) {
        return started;
    }
    WaitFor([&] { return IsWindowVisible(started.window) != FALSE; }, 15000);
    RoundTrip(started.window);
    // Activated before the first press: an activation that arrived during a drag would end it.
    SetForegroundWindow(started.window);
    WaitFor([&] { return ThreadInfo(started.window).hwndActive == started.window; });
    RoundTrip(started.window);
    return started;
}

RECT Bounds(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The cursor set, and read back where it was put: the player reads the same position from then on.
void Place(int x, int y) {
    SetCursorPos(x, y);
    EXPECT_TRUE(WaitFor([&] {
        POINT at{};
        GetCursorPos(&at);
        return at.x == x && at.y == y;
    })) << "the cursor reached "
        << x << "," << y;
}

// A drag holds the mouse captured from the press that starts it until it ends.
bool Captured(HWND window) {
    return ThreadInfo(window).hwndCapture == window;
}

void Button(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

// The button pressed, and the press handled: the mouse is captured and the message that captured it has returned.
bool Press(HWND window) {
    Button(true);
    const bool captured = WaitFor([&] { return Captured(window); });
    RoundTrip(window);
    return captured;
}

// Ticks of the player's drag timer, run now with the cursor and buttons as they are, and the move each asked for
// applied: when the calls return, the drag has taken its steps. The tick that first finds the cursor outside the
// 8-pixel square only starts the move; the window follows from the next one.
void DragTick(HWND window, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
        SendMessageA(window, WM_TIMER, player::timer::kPlayer, 0);
        SendMessageA(window, player::msg::kApplyPendingMove, 0, 0);
    }
}

// Moves the cursor in a few steps sent as input, as a hand does; a sizing loop sees them as mouse messages, in
// order before any button sent after them. The last position is then set exactly.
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
    }
    Place(x, y);
}

// Pressed at `from` and pulled to `to` until the window follows. An activation change that reaches the player late
// after it shows (focus events of the display server, toolbar changes of the shell) ends a drag as it ends a user's;
// such a drag is let go and taken again, at most three times.
// With `via`, the cursor stops there first for two ticks, and `onTheWay` receives where the window was then.
bool PullTo(HWND window,
            POINT from,
            POINT to,
            const std::function<bool()>& follows,
            const POINT* via = nullptr,
            RECT* onTheWay = nullptr) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Place(from.x, from.y);
        if (Press(window)) {
            if (via) {
                Place(via->x, via->y);
                DragTick(window, 2);
                *onTheWay = Bounds(window);
            }
            Place(to.x, to.y);
            DragTick(window, 2);
            if (follows()) {
                return true;
            }
        }
        Button(false);
        WaitFor([&] { return !Captured(window); });
    }
    return false;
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
    const HWND window = started.window;
    const RECT start = Bounds(window);
    const int x = start.left + 150;
    const int y = start.top + 100;
    const POINT via{x + 5, y};
    RECT onTheWay{};
    ASSERT_TRUE(PullTo(
        window, {x, y}, {x + 30, y + 10}, [&] { return Bounds(window).left == start.left + 30; }, &via, &onTheWay))
        << Bounds(window).left << " " << started.run.Log();
    EXPECT_EQ(onTheWay.left, start.left) << "inside the 8-pixel square the window stays";
    EXPECT_EQ(onTheWay.top, start.top);
    EXPECT_EQ(Bounds(window).top, start.top + 10);
    // Released at once after a jump, perhaps before the window caught up: the cursor may be outside it.
    Place(x + 30, y + 200);
    Button(false);
    DragTick(window);
    const RECT released = Bounds(window);
    Place(x - 100, y - 50);
    DragTick(window);
    EXPECT_EQ(Bounds(window).left, released.left) << "the drag ended with the release";
    EXPECT_EQ(Bounds(window).top, released.top);
    EXPECT_TRUE(WaitFor([&] { return !Captured(window); })) << "the release freed the mouse";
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
    Place(start.right - 2, start.bottom - 2);
    Button(true);
    ASSERT_TRUE(WaitFor([&] { return ThreadInfo(started.window).hwndMoveSize == started.window; }))
        << "the press on the corner started sizing";
    MoveTo(start.right + 120, start.bottom + 20);
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return ThreadInfo(started.window).hwndMoveSize == nullptr; })) << "sizing ended";
    EXPECT_NE(Bounds(started.window).right, start.right) << "the corner drag sized";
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
    const HWND window = started.window;
    ASSERT_TRUE(PullTo(window, {floating.left + 50, floating.top + 50}, {work.left + 10 + 50, floating.top + 60},
                       [&] { return Bounds(window).left == work.left + 10; }))
        << Bounds(window).left << " " << started.run.Log();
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
    EXPECT_TRUE(PullTo(window, {docked.left + 45, grabY}, {docked.left + 400, grabY},
                       [&] { return Bounds(window).right - Bounds(window).left == width; }));
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return !Captured(window); })) << "the release ended the drag";
    const RECT after = Bounds(window);
    EXPECT_EQ(after.right - after.left, width);
    EXPECT_EQ(after.bottom - after.top, height);
    EXPECT_NEAR(after.left, docked.left + 400 - width / 2, 2);
    EXPECT_EQ(started.run.Close(), 0u);
}

}  // namespace
