// Packed players with a skin, used with the mouse as a user does: the frame's pictures and the caption buttons on
// screen, the buttons' pictures following the mouse, the close, minimize and maximize buttons acting, the icon's
// system menu, and a border scheme that cuts the window to its skin. The skins are written by our scheme writer;
// every picture is one plain colour, so each piece is recognised by its colour on screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "skin/ButtonSlots.h"
#include "skin/SchemeWriter.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

// The pieces' colours (as RGB).
constexpr COLORREF kCornerTop = RGB(255, 0, 0);
constexpr COLORREF kCornerBottom = RGB(0, 0, 255);
constexpr COLORREF kEdgeTop = RGB(0, 160, 0);  // a JPEG picture: compared with a tolerance
constexpr COLORREF kEdgeBottom = RGB(255, 255, 0);
constexpr COLORREF kEdgeSide = RGB(255, 0, 255);
constexpr COLORREF kStage = RGB(0x33, 0x66, 0x99);
// The caption buttons' slots: minimize, maximize, restore and close; normal, pressed and hover.
constexpr COLORREF kMinNormal = RGB(0, 128, 128);
constexpr COLORREF kMinPressed = RGB(128, 0, 0);
constexpr COLORREF kMinHover = RGB(0, 255, 255);
constexpr COLORREF kMaxNormal = RGB(0, 0, 128);
constexpr COLORREF kMaxPressed = RGB(128, 128, 0);
constexpr COLORREF kRestoreNormal = RGB(64, 64, 64);
constexpr COLORREF kCloseNormal = RGB(200, 100, 0);
constexpr COLORREF kClosePressed = RGB(100, 0, 200);
constexpr COLORREF kCloseHover = RGB(255, 128, 192);  // a JPEG picture

// Frame: 7 pixels at the sides, 20 at the top and 10 at the bottom around a 200 x 100 movie.
constexpr int kMovieWidth = 200;
constexpr int kMovieHeight = 100;
constexpr int kWidth = kMovieWidth + 14;
constexpr int kHeight = kMovieHeight + 30;
// The buttons (16 x 14) and the icon (16 x 16), in client coordinates.
constexpr POINT kMinAt{140, 3};
constexpr POINT kMaxAt{158, 3};
constexpr POINT kCloseAt{176, 3};
constexpr POINT kIconAt{20, 2};

skin::Image Plain(int width, int height, COLORREF rgb) {
    return skin::Image(width, height,
                       0xFF000000u | uint32_t(GetRValue(rgb)) << 16 | uint32_t(GetGValue(rgb)) << 8 | GetBValue(rgb));
}

skin::Bytes BitmapBlock(int width, int height, COLORREF rgb) {
    return skin::BitmapPictureBlock(skin::EncodeBitmapFile(Plain(width, height, rgb)));
}

skin::SchemeContent Frame() {
    skin::SchemeContent content;
    content.blocks[skin::kBackground] = BitmapBlock(4, 4, RGB(128, 128, 128));
    content.blocks[skin::kCornerTop] = BitmapBlock(10, 20, kCornerTop);
    content.blocks[skin::kCornerBottom] = BitmapBlock(12, 10, kCornerBottom);
    content.blocks[skin::kEdgeTop] =
        skin::TaggedPictureBlock(skin::kJpegKind, skin::EncodeJpeg(Plain(4, 20, kEdgeTop)));
    content.blocks[skin::kEdgeBottom] = BitmapBlock(5, 10, kEdgeBottom);
    content.blocks[skin::kEdgeSide] = BitmapBlock(7, 4, kEdgeSide);
    return content;
}

skin::Bytes SkinFile() {
    skin::ButtonPictures buttons;
    const auto bitmap = [](COLORREF rgb) {
        return skin::ButtonPicture{"TBitmap", skin::EncodeBitmapFile(Plain(16, 14, rgb))};
    };
    buttons[skin::kMinimizeNormal] = bitmap(kMinNormal);
    buttons[skin::kMinimizePressed] = bitmap(kMinPressed);
    buttons[skin::kMinimizeHover] = bitmap(kMinHover);
    buttons[skin::kMaximizeNormal] = bitmap(kMaxNormal);
    buttons[skin::kMaximizePressed] = bitmap(kMaxPressed);
    buttons[skin::kRestoreNormal] = bitmap(kRestoreNormal);
    buttons[skin::kCloseNormal] = bitmap(kCloseNormal);
    buttons[skin::kClosePressed] = bitmap(kClosePressed);
    buttons[skin::kCloseHover] = {"TJPEGImage", skin::EncodeJpeg(Plain(16, 14, kCloseHover))};
    return skin::WriteSkinFile(skin::WriteBorderScheme(Frame()), buttons);
}

std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(kMovieWidth, kMovieHeight, 12.0, 8);
    movie.SetBackground({0x33, 0x66, 0x99, 255});
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(true);
}

// A player whose package carries `schemeFile` (written into the folder) as its border scheme.
std::string PackSkinned(const TestFolder& folder, const std::string& schemeFile, const skin::Bytes& scheme) {
    folder.WriteFile(schemeFile, std::string(scheme.begin(), scheme.end()));
    nlohmann::json settings = {{"Opaque", 1},
                               {"UseBorderScheme", 1},
                               {"ShowMinButton", 1},
                               {"ShowMaxButton", 1},
                               {"ShowCloseButton", 1},
                               {"MinButtonLeft", kMinAt.x},
                               {"MinButtonTop", kMinAt.y},
                               {"MaxButtonLeft", kMaxAt.x},
                               {"MaxButtonTop", kMaxAt.y},
                               {"CloseButtonLeft", kCloseAt.x},
                               {"CloseButtonTop", kCloseAt.y},
                               {"IconSize", 1},
                               {"IconLeft", kIconAt.x},
                               {"IconTop", kIconAt.y}};
    nlohmann::json manifest = {{"settings", settings}, {"files", {{{"path", schemeFile}, {"tag", ":FrameScheme:"}}}}};
    return PackPlayer(folder, Movie(), manifest);
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 5000) {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
        if (condition()) {
            return true;
        }
    }
    return condition();
}

COLORREF ScreenPixel(POINT p) {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return color;
}

bool Near(COLORREF a, COLORREF b) {
    const auto close = [](int x, int y) { return std::abs(x - y) <= 12; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

struct Shown {
    e2e::PlayerRun run;
    HWND window = nullptr;

    // A client point of the window on the screen.
    POINT At(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    POINT Centre(POINT topLeft, int width = 16, int height = 14) const {
        return At(topLeft.x + width / 2, topLeft.y + height / 2);
    }
    // Waits until the screen shows about `expected` at a client point; returns what it shows last.
    COLORREF Shows(POINT client, COLORREF expected) const {
        const POINT p = At(client.x, client.y);
        WaitFor([&] { return Near(ScreenPixel(p), expected); }, 3000);
        return ScreenPixel(p);
    }
};

Shown Show(const TestFolder& folder, const std::string& exe) {
    Shown shown{StartPlayer(folder, exe)};
    shown.window = shown.run.WaitForMainWindow();
    if (!shown.window || !WaitFor([&] { return IsWindowVisible(shown.window) != FALSE; }, 15000)) {
        shown.window = nullptr;
        return shown;
    }
    SetWindowPos(shown.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(shown.window);
    // Shown and active, and the player back in its message loop.
    WaitFor([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(shown.window, nullptr), &info);
        return info.hwndActive == shown.window;
    });
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(shown.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
    return shown;
}

// Moves the cursor as input (the window under it sees the move), in a few steps from where it is.
void MoveTo(POINT to) {
    POINT from{};
    GetCursorPos(&from);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    for (int i = 1; i <= 3; ++i) {
        const LONGLONG x = from.x + (to.x - from.x) * i / 3;
        const LONGLONG y = from.y + (to.y - from.y) * i / 3;
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((x * 65536 + width - 1) / width);
        input.mi.dy = static_cast<LONG>((y * 65536 + height - 1) / height);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        Sleep(40);
    }
    SetCursorPos(to.x, to.y);
    Sleep(60);
}

void Button(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
    Sleep(100);
}

void Click(POINT at) {
    MoveTo(at);
    Button(true);
    Button(false);
}

// Far from the player's window, which stands in the middle of the screen.
POINT AwayFromTheWindow() {
    return {5, GetSystemMetrics(SM_CYSCREEN) - 5};
}

// The menu probe (menu_probe.dll) hooked on the player's thread: a visible menu of the player logs its items.
class MenuProbe {
public:
    explicit MenuProbe(HWND playerWindow) {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dll(path);
        dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "menu_probe.dll";
        module_ = LoadLibraryA(dll.c_str());
        const auto proc =
            module_ ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module_, "ProbeGetMessage")))
                    : nullptr;
        if (proc) {
            hook_ = SetWindowsHookExA(WH_GETMESSAGE, proc, module_, GetWindowThreadProcessId(playerWindow, nullptr));
        }
    }
    ~MenuProbe() {
        if (hook_) {
            UnhookWindowsHookEx(hook_);
        }
        if (module_) {
            FreeLibrary(module_);
        }
    }
    MenuProbe(const MenuProbe&) = delete;
    MenuProbe& operator=(const MenuProbe&) = delete;
    bool Installed() const { return hook_ != nullptr; }

    // Posts a marker to the player's window and waits until its thread takes it: what was posted before has been
    // handled.
    static bool Drained(const e2e::PlayerRun& run, HWND window) {
        static LPARAM count = 0;
        const LPARAM n = ++count;
        PostMessageA(window, RegisterWindowMessageA("ProjectorQueueMarker"), 0, n);
        const std::string line = "probe marker " + std::to_string(n);
        return WaitFor([&] { return run.Log().find(line) != std::string::npos; });
    }

    // The items of the player's open menu ("" when none opens).
    static std::string Read(const e2e::PlayerRun& run) {
        const size_t before = run.Log().size();
        const UINT probe = RegisterWindowMessageA("ProjectorMenuProbe");
        for (int i = 0; i < 50; ++i) {
            Sleep(100);
            for (HWND menu : e2e::WindowsOf(run.processId, "#32768")) {
                if (IsWindowVisible(menu)) {
                    PostMessageA(menu, probe, 0, 0);
                }
            }
            const std::string log = run.Log();
            const size_t at = log.find("probe menu ", before);
            if (at != std::string::npos && log.find("\r\n", at) != std::string::npos) {
                return log.substr(at + 11, log.find("\r\n", at) - at - 11);
            }
        }
        return "";
    }

private:
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
};

bool MenuOpen(DWORD processId) {
    for (HWND menu : e2e::WindowsOf(processId, "#32768")) {
        if (IsWindowVisible(menu)) {
            return true;
        }
    }
    return false;
}

// The item of a menu line ("&Restore~|&Move|...") whose text holds `word`, with its marks ("" when none does).
std::string MenuItem(const std::string& items, const std::string& word) {
    size_t start = 0;
    while (start <= items.size()) {
        const size_t end = std::min(items.find('|', start), items.size());
        std::string item = items.substr(start, end - start);
        std::string plain;
        for (char c : item) {
            if (c != '&') {
                plain += c;
            }
        }
        if (plain.find(word) != std::string::npos) {
            return plain;
        }
        start = end + 1;
    }
    return "";
}

TEST(SkinnedWindow, SkinAndButtonsOnScreenFollowTheMouseAndCloseEndsThePlayer) {
    TestFolder folder;
    auto shown = Show(folder, PackSkinned(folder, "look.bsk", SkinFile()));
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    RECT client{};
    GetClientRect(shown.window, &client);
    ASSERT_EQ(client.right, kWidth);
    ASSERT_EQ(client.bottom, kHeight);

    // The frame around the movie: corners (mirrored on the right), edges and the movie's stage inside.
    struct Spot {
        const char* what;
        POINT at;
        COLORREF colour;
    } const spots[] = {
        {"top-left corner", {2, 2}, kCornerTop},
        {"top-right corner", {kWidth - 3, 2}, kCornerTop},
        {"bottom-left corner", {2, kHeight - 3}, kCornerBottom},
        {"bottom-right corner", {kWidth - 3, kHeight - 3}, kCornerBottom},
        {"top edge", {100, 10}, kEdgeTop},
        {"bottom edge", {100, kHeight - 4}, kEdgeBottom},
        {"left edge", {3, 60}, kEdgeSide},
        {"right edge", {kWidth - 4, 60}, kEdgeSide},
        {"movie", {kWidth / 2, 20 + kMovieHeight / 2}, kStage},
        {"minimize button", {kMinAt.x + 8, kMinAt.y + 7}, kMinNormal},
        {"maximize button", {kMaxAt.x + 8, kMaxAt.y + 7}, kMaxNormal},
        {"close button", {kCloseAt.x + 8, kCloseAt.y + 7}, kCloseNormal},
        {"close button's last column", {kCloseAt.x + 15, kCloseAt.y + 13}, kCloseNormal},
        {"right of the close button", {kCloseAt.x + 16, kCloseAt.y + 7}, kEdgeTop},
    };
    for (const Spot& s : spots) {
        const COLORREF seen = shown.Shows(s.at, s.colour);
        EXPECT_TRUE(Near(seen, s.colour)) << s.what << ": " << Hex(seen) << " instead of " << Hex(s.colour);
    }

    // Hovering shows the hover picture; leaving the window at once (no mouse message reaches it) brings the normal
    // picture back.
    const POINT closeCentre{kCloseAt.x + 8, kCloseAt.y + 7};
    MoveTo(shown.At(closeCentre.x, closeCentre.y));
    EXPECT_TRUE(Near(shown.Shows(closeCentre, kCloseHover), kCloseHover));
    SetCursorPos(AwayFromTheWindow().x, AwayFromTheWindow().y);
    EXPECT_TRUE(Near(shown.Shows(closeCentre, kCloseNormal), kCloseNormal));

    // Pressing shows the pressed picture; released away from the button, nothing happens.
    const POINT minCentre{kMinAt.x + 8, kMinAt.y + 7};
    MoveTo(shown.At(minCentre.x, minCentre.y));
    EXPECT_TRUE(Near(shown.Shows(minCentre, kMinHover), kMinHover));
    Button(true);
    EXPECT_TRUE(Near(shown.Shows(minCentre, kMinPressed), kMinPressed));
    MoveTo(shown.At(100, 60));
    {
        MenuProbe probe(shown.window);
        ASSERT_TRUE(probe.Installed());
        Button(false);
        EXPECT_TRUE(Near(shown.Shows(minCentre, kMinNormal), kMinNormal));
        // Whatever the release posted has been handled once a marker posted after it is.
        ASSERT_TRUE(MenuProbe::Drained(shown.run, shown.window)) << shown.run.Log();
        EXPECT_TRUE(IsWindowVisible(shown.window));
        EXPECT_FALSE(IsIconic(shown.window));
    }

    // The icon opens the window's system menu: restore greyed (the window is not maximized), close enabled.
    {
        MenuProbe probe(shown.window);
        ASSERT_TRUE(probe.Installed());
        Click(shown.Centre(kIconAt, 16, 16));
        ASSERT_TRUE(WaitFor([&] { return MenuOpen(shown.run.processId); })) << shown.run.Log();
        const std::string items = MenuProbe::Read(shown.run);
        EXPECT_NE(MenuItem(items, "Restore").find('~'), std::string::npos) << items;
        EXPECT_NE(MenuItem(items, "Close"), "") << items;
        EXPECT_EQ(MenuItem(items, "Close").find('~'), std::string::npos) << items;
        EXPECT_EQ(MenuItem(items, "Maximize").find('~'), std::string::npos) << items;
        // The menu's loop takes keys from its thread's queue, whichever window has the focus.
        for (int i = 0; i < 20 && MenuOpen(shown.run.processId); ++i) {
            for (HWND menu : e2e::WindowsOf(shown.run.processId, "#32768")) {
                PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            }
            Sleep(200);
        }
        EXPECT_FALSE(MenuOpen(shown.run.processId));
    }

    // The close button ends the player, normally.
    const POINT closeButton = shown.At(closeCentre.x, closeCentre.y);
    MoveTo(closeButton);
    Button(true);
    EXPECT_TRUE(Near(shown.Shows(closeCentre, kClosePressed), kClosePressed));
    Button(false);
    EXPECT_EQ(shown.run.WaitForExit(10000), 0u) << shown.run.Log();
}

TEST(SkinnedWindow, MaximizeButtonTogglesAndMinimizeButtonMinimizes) {
    TestFolder folder;
    auto shown = Show(folder, PackSkinned(folder, "look.bsk", SkinFile()));
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    const POINT maxCentre{kMaxAt.x + 8, kMaxAt.y + 7};

    // Maximized, the button shows the restore picture; a second click restores the window.
    Click(shown.At(maxCentre.x, maxCentre.y));
    ASSERT_TRUE(WaitFor([&] { return IsZoomed(shown.window) != FALSE; })) << shown.run.Log();
    SetCursorPos(AwayFromTheWindow().x, AwayFromTheWindow().y);
    EXPECT_TRUE(Near(shown.Shows(maxCentre, kRestoreNormal), kRestoreNormal));
    Click(shown.At(maxCentre.x, maxCentre.y));
    ASSERT_TRUE(WaitFor([&] { return IsZoomed(shown.window) == FALSE; })) << shown.run.Log();
    RECT client{};
    GetClientRect(shown.window, &client);
    EXPECT_EQ(client.right, kWidth);
    SetCursorPos(AwayFromTheWindow().x, AwayFromTheWindow().y);
    EXPECT_TRUE(Near(shown.Shows(maxCentre, kMaxNormal), kMaxNormal));

    // Minimize: the program goes to its taskbar button, the window with it.
    const POINT minCentre{kMinAt.x + 8, kMinAt.y + 7};
    Click(shown.At(minCentre.x, minCentre.y));
    HWND owner = GetWindow(shown.window, GW_OWNER);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(shown.window) || (owner && IsIconic(owner)); })) << shown.run.Log();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(shown.window) || IsIconic(shown.window); }));
    EXPECT_EQ(shown.run.Close(), 0u);
}

TEST(SkinnedWindow, TransparentBorderSchemeCutsTheWindowToTheSkin) {
    TestFolder folder;
    // The corners' red is the transparent colour: they are cut out; the edges stay.
    skin::SchemeContent content = Frame();
    content.transparentColor = 0x000000FF;  // red, as $00BBGGRR
    content.transparent = true;
    const COLORREF desktop = ScreenPixel({GetSystemMetrics(SM_CXSCREEN) - 3, GetSystemMetrics(SM_CYSCREEN) - 3});
    auto shown = Show(folder, PackSkinned(folder, "cut.bsc", skin::WriteBorderScheme(content)));
    ASSERT_NE(shown.window, nullptr) << shown.run.Log();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(shown.window, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 2, 2)) << "top-left corner";
    EXPECT_FALSE(PtInRegion(region, kWidth - 3, 2)) << "top-right corner";
    EXPECT_TRUE(PtInRegion(region, 2, kHeight - 3)) << "the blue bottom corner stays";
    EXPECT_TRUE(PtInRegion(region, 100, 10)) << "top edge";
    EXPECT_TRUE(PtInRegion(region, 3, 60)) << "left edge";
    EXPECT_TRUE(PtInRegion(region, kWidth / 2, 60)) << "movie";
    DeleteObject(region);
    // On screen the desktop shows through the cut corner.
    EXPECT_TRUE(Near(shown.Shows({2, 2}, desktop), desktop));
    EXPECT_TRUE(Near(shown.Shows({100, 10}, kEdgeTop), kEdgeTop));
    EXPECT_EQ(shown.run.Close(), 0u);
}

}  // namespace
