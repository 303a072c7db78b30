// Packed players in transparent mode: the window takes the movie's shape on screen. A layered window shows the
// desktop where the stage is empty and blends the anti-aliased edge of a round shape (the blend is visible only with
// a compositing manager: scripts/with-compositor.sh starts one for this program); a region window is cut to the
// movie's outline, with the desktop visible through a hole; a move the movie asks for lands with the picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

bool CompositorRunning() {
    const char* value = std::getenv("PROJECTOR_COMPOSITOR");
    return value && std::string(value) == "1";
}

COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return color;
}

// The pixel once it shows the expected colour, polling for up to five seconds: the compositor may show a window's
// picture a moment after the update. Returns the last colour seen.
COLORREF Settled(int x, int y, COLORREF expected) {
    for (int i = 0; i < 250 && ScreenPixel(x, y) != expected; ++i) {
        Sleep(20);
    }
    return ScreenPixel(x, y);
}

// The desktop's own colour, far from any window the test makes.
COLORREF Desktop() {
    return ScreenPixel(GetSystemMetrics(SM_CXSCREEN) - 3, GetSystemMetrics(SM_CYSCREEN) - 3);
}

std::vector<uint8_t> OneFrame(int width, int height, const swf::ShapeBuilder& shape) {
    swf::MovieWriter movie(width, height, 12.0, 8);
    movie.SetBackground({0x33, 0x66, 0x99, 255});  // never shown: the stage is transparent
    movie.Place(1, movie.DefineShape(shape));
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(true);
}

nlohmann::json Transparent(int layered) {
    return {{"settings", {{"Opaque", 0}, {"UseLayeredWindow", layered}}}};
}

struct Shown {
    e2e::PlayerRun run;
    HWND window = nullptr;
    RECT bounds{};
};

// Starts the player and waits until its window is shown and has painted its shape.
Shown Show(const TestFolder& folder, const std::string& exe, const e2e::RunOptions& options = {}) {
    Shown shown{StartPlayer(folder, exe, options)};
    shown.window = shown.run.WaitForMainWindow();
    const DWORD start = GetTickCount();
    while (shown.window && !IsWindowVisible(shown.window) && GetTickCount() - start < 15000) {
        Sleep(50);
    }
    if (shown.window) {
        SetWindowPos(shown.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        GetWindowRect(shown.window, &shown.bounds);
    }
    return shown;
}

struct LayeredCase {
    const char* name;
    const char* version;
    int redrawMode;
};

void ShowFirstLayeredWindow();

void ExpectRoundShapeOnTheDesktop(const LayeredCase& c) {
    SCOPED_TRACE(c.name);
    ShowFirstLayeredWindow();
    TestFolder folder;
    const COLORREF desktop = Desktop();
    swf::ShapeBuilder circle;
    circle.Ellipse(2000, 2000, 1200, 1200, circle.AddFill({255, 0, 0, 255}));  // centre (100, 100), radius 60
    nlohmann::json manifest = Transparent(1);
    manifest["settings"]["RedrawMode"] = c.redrawMode;
    e2e::RunOptions options;
    options.standinVersion = c.version;
    auto shown = Show(folder, PackPlayer(folder, OneFrame(200, 200, circle), manifest), options);
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    EXPECT_NE(GetWindowLongA(shown.window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    const int left = shown.bounds.left, top = shown.bounds.top;
    ASSERT_EQ(shown.bounds.right - left, 200);
    EXPECT_EQ(Settled(left + 100, top + 100, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(Settled(left + 10, top + 10, desktop), desktop);
    EXPECT_EQ(Settled(left + 190, top + 100, desktop), desktop);
    if (!CompositorRunning()) {
        return;  // partial alpha is not blended on this display
    }
    // Along the diagonal the edge crosses pixels partly: some of them mix the red with the desktop.
    bool blended = false;
    for (int d = 35; d <= 48 && !blended; ++d) {
        const COLORREF p = ScreenPixel(left + 100 + d, top + 100 + d);
        const int r = GetRValue(p), g = GetGValue(p);
        blended = p != RGB(255, 0, 0) && p != desktop && r > GetRValue(desktop) && g > 8 && g < GetGValue(desktop);
    }
    EXPECT_TRUE(blended);
}

// Under a compositing manager the first layered window Wine shows in a session is drawn grey where its alpha is 0
// (seen with xcompmgr, whoever made the window); a throw-away window of our own takes that first showing.
void ShowFirstLayeredWindow() {
    static bool shown = false;
    if (shown || !CompositorRunning()) {
        return;
    }
    shown = true;
    HWND hwnd = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "STATIC", "", WS_POPUP, 0, 0, 16, 16,
                                nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    POINT origin{0, 0};
    SIZE size{16, 16};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, screen, &origin, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    for (int i = 0; i < 10; ++i) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        Sleep(50);
    }
    DestroyWindow(hwnd);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// The control's own alpha (a player other than version 8), and exact mode: a version 8 player drawn on black and on
// white, the alpha worked out from the two.
TEST(WindowShape, LayeredWindowShowsTheDesktopAroundARoundShapeAndBlendsItsEdge) {
    for (const LayeredCase& c : {LayeredCase{"alpha from the control", "", 0}, LayeredCase{"exact mode", "8.0", 2}}) {
        ExpectRoundShapeOnTheDesktop(c);
    }
}

TEST(WindowShape, RegionWindowHasTheMovieOutlineWithAHole) {
    TestFolder folder;
    const COLORREF desktop = Desktop();
    // A frame of four bars, 200 x 160 pixels, with a hole from (60, 40) to (140, 120).
    swf::ShapeBuilder frame;
    const int fill = frame.AddFill({0, 0, 255, 255});
    frame.Rectangle(0, 0, 4000, 800, fill);
    frame.Rectangle(0, 2400, 4000, 3200, fill);
    frame.Rectangle(0, 800, 1200, 2400, fill);
    frame.Rectangle(2800, 800, 4000, 2400, fill);
    auto shown = Show(folder, PackPlayer(folder, OneFrame(200, 160, frame), Transparent(0)));
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    EXPECT_EQ(GetWindowLongA(shown.window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    // The first picture decides the region.
    const int left = shown.bounds.left, top = shown.bounds.top;
    EXPECT_EQ(Settled(left + 10, top + 10, RGB(0, 0, 255)), RGB(0, 0, 255));
    EXPECT_EQ(Settled(left + 100, top + 80, desktop), desktop);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(shown.window, region), ERROR);
    EXPECT_TRUE(PtInRegion(region, 10, 10));
    EXPECT_TRUE(PtInRegion(region, 199, 159));
    EXPECT_TRUE(PtInRegion(region, 30, 80));
    EXPECT_FALSE(PtInRegion(region, 100, 80));
    EXPECT_FALSE(PtInRegion(region, 61, 41));
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(box.bottom, 160);
    DeleteObject(region);
}

TEST(WindowShape, EmptyFrameLeavesTheRegionWindowInvisibleButThere) {
    TestFolder folder;
    swf::ShapeBuilder nothing;
    nothing.AddFill({0, 0, 0, 255});
    auto shown = Show(folder, PackPlayer(folder, OneFrame(120, 90, nothing), Transparent(0)));
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    EXPECT_TRUE(IsWindowVisible(shown.window));
    // The first picture sets the region: polled for until the window has one.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 250 && GetWindowRgn(shown.window, region) == ERROR; ++i) {
        Sleep(20);
    }
    EXPECT_EQ(GetWindowRgn(shown.window, region), NULLREGION);
    DeleteObject(region);
}

TEST(WindowShape, TextAndHairlinesDrawnByTheMovieAreOpaqueInTheLayeredWindow) {
    TestFolder folder;
    swf::MovieWriter movie(300, 120, 12.0, 8);
    const std::u16string characters = u"H";
    const uint16_t font = movie.DefineDeviceFont("_sans", characters);
    // "HHHH" 60 pixels high on a baseline at y = 80; a one-pixel red line along y = 100.
    movie.Place(1, movie.DefineStaticText(font, characters, u"HHHH", 400, 1600, 1200, {0, 0, 255, 255}));
    swf::ShapeBuilder line;
    line.SetLine(line.AddLine(20, {255, 0, 0, 255})).MoveTo(400, 2000).LineTo(5600, 2000);
    movie.Place(2, movie.DefineShape(line, 2));
    swf::ActionBuilder stop;
    stop.Stop();
    movie.Actions(stop);
    movie.ShowFrame();
    auto shown = Show(folder, PackPlayer(folder, movie.Build(true), Transparent(1)));
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    const int left = shown.bounds.left, top = shown.bounds.top;
    // Counted again until both show, for up to five seconds.
    int text = 0;
    int hairline = 0;
    for (int i = 0; i < 50 && (text <= 500 || hairline < 250); ++i) {
        Sleep(i == 0 ? 0 : 100);
        HDC screen = GetDC(nullptr);
        text = 0;
        for (int y = top + 15; y < top + 85; ++y) {
            for (int x = left + 15; x < left + 290; ++x) {
                text += GetPixel(screen, x, y) == RGB(0, 0, 255);
            }
        }
        hairline = 0;
        for (int y = top + 98; y <= top + 102; ++y) {
            for (int x = left + 20; x < left + 280; ++x) {
                hairline += GetPixel(screen, x, y) == RGB(255, 0, 0);
            }
        }
        ReleaseDC(nullptr, screen);
    }
    EXPECT_GT(text, 500);
    EXPECT_GE(hairline, 250);
}

TEST(WindowShape, PictureFollowsTheWindowsNewSize) {
    TestFolder folder;
    swf::MovieWriter movie(100, 100, 4.0, 8);
    swf::ShapeBuilder box;
    box.Rectangle(0, 0, 2000, 2000, box.AddFill({0, 255, 0, 255}));
    movie.Place(1, movie.DefineShape(box));
    movie.ShowFrame();
    swf::ActionBuilder resize;
    resize.FsCommand("rur.win.setwh", "200,150").Stop();
    movie.Actions(resize);
    movie.ShowFrame();
    auto run = StartPlayer(folder, PackPlayer(folder, movie.Build(true), Transparent(1)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    RECT bounds{};
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 15000) {
        GetWindowRect(window, &bounds);
        if (bounds.right - bounds.left == 200) {
            break;
        }
        Sleep(20);
    }
    ASSERT_EQ(bounds.right - bounds.left, 200) << run.Log();
    ASSERT_EQ(bounds.bottom - bounds.top, 150);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    GetWindowRect(window, &bounds);
    // The stage, scaled to 150 x 150 and centred, now reaches past the first picture's 100 x 100 pixels.
    EXPECT_EQ(Settled(bounds.left + 150, bounds.top + 120, RGB(0, 255, 0)), RGB(0, 255, 0));
    EXPECT_EQ(Settled(bounds.left + 100, bounds.top + 75, RGB(0, 255, 0)), RGB(0, 255, 0));
}

TEST(WindowShape, MoveAskedForByTheMovieLandsWithThePicture) {
    TestFolder folder;
    const COLORREF desktop = Desktop();
    swf::MovieWriter movie(150, 100, 4.0, 8);
    swf::ShapeBuilder box;
    box.Rectangle(0, 0, 3000, 2000, box.AddFill({0, 255, 0, 255}));
    movie.Place(1, movie.DefineShape(box));
    movie.ShowFrame();
    swf::ActionBuilder move;
    move.FsCommand("moveplayerto", "40,40").Stop();
    movie.Actions(move);
    movie.ShowFrame();
    auto run = StartPlayer(folder, PackPlayer(folder, movie.Build(true), Transparent(1)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    RECT bounds{};
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 15000) {
        GetWindowRect(window, &bounds);
        if (bounds.left == 40 && bounds.top == 40) {
            break;
        }
        Sleep(20);
    }
    ASSERT_EQ(bounds.left, 40) << run.Log();
    ASSERT_EQ(bounds.top, 40);
    EXPECT_EQ(bounds.right - bounds.left, 150);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(Settled(40 + 75, 40 + 50, RGB(0, 255, 0)), RGB(0, 255, 0));
    // Where a centred window stood before the move, the desktop shows again.
    const int oldLeft = (GetSystemMetrics(SM_CXSCREEN) - 150) / 2, oldTop = (GetSystemMetrics(SM_CYSCREEN) - 100) / 2;
    EXPECT_EQ(Settled(oldLeft + 75, oldTop + 50, desktop), desktop);
}

}  // namespace
