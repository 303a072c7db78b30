// Packed players on screen: the window's size and place, the saved placement, the query message, the rules by
// which keys and clicks reach the movie, the keyboard shortcuts, and the painted movie's pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

// A movie of the given size: background 0x336699, a red square of 100 x 100 pixels at the top-left corner.
std::vector<uint8_t> Movie(int width, int height) {
    // The movie is built with a Stop action, so it stays on its one frame and the probed pixels do
    // not change while a test reads them.
    swf::MovieWriter movie(width, height, 12.0, 8);
    movie.SetBackground({0x33, 0x66, 0x99, 255});
    swf::ShapeBuilder box;
    // Shape coordinates are in twips, twenty to a pixel: 2000 by 2000 gives the 100-pixel square
    // that the paint test probes at (50, 50).
    box.Rectangle(0, 0, 2000, 2000, box.AddFill({255, 0, 0, 255}));
    movie.Place(1, movie.DefineShape(box));
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(true);
}

// Opaque windows: the rules below are those of the window's rectangle (tests/e2e/WindowShapeTest.cpp shapes it).
nlohmann::json Settings(nlohmann::json extra = nlohmann::json::object()) {
    // Opaque is the base. `update` overlays each key of `extra`, so a case that passes its own
    // "Opaque" replaces this one, and its other keys are added beside it.
    nlohmann::json settings = {{"Opaque", 1}};
    settings.update(extra);
    // The settings go under a "settings" key, the manifest shape that PackPlayer takes.
    return {{"settings", settings}};
}

// Polls `done` every 20 ms until it holds or the time is up; returns its last answer.
template <typename Condition>
bool WaitUntil(Condition done, DWORD timeoutMs = 10000) {
    // The deadline is checked before each call, and Sleep runs as the loop's step, so the
    // condition is polled about every 20 ms. Unsigned subtraction keeps the elapsed time right
    // across GetTickCount's wraparound.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
        if (done()) {
            return true;
        }
    }
    // One last call after the deadline, so a condition that became true during the final sleep
    // still counts.
    return done();
}

// A round trip through the player's query message: every message sent before it has been handled.
bool RoundTrip(HWND window) {
    // RegisterWindowMessage returns the same number for the same name in every process, which is
    // how the test and the player agree on the query message. It is registered once per test
    // process.
    static const UINT query = RegisterWindowMessageA("OrvantaSRunnerSvrMessage");
    DWORD_PTR answer = 0;
    // SMTO_BLOCK keeps the test thread from handling other messages while it waits. Success needs
    // both a reply within 10 s and the tag value that the query test reads as four characters, so
    // a hung window or a different window fails.
    return SendMessageTimeoutA(window, query, 0, 0, SMTO_BLOCK, 10000, &answer) != 0 && answer == 0x45524453;
}

// Waits until the window is shown and its thread answers again after that.
bool WaitVisible(HWND window, DWORD timeoutMs = 15000) {
    // Visibility can come before the player has handled its startup messages. The round trip after
    // it waits until the player's thread has handled everything queued before it.
    return WaitUntil([window] { return IsWindowVisible(window) != FALSE; }, timeoutMs) && RoundTrip(window);
}

// Waits until the window has the keyboard focus of the desktop, so that input sent now reaches it.
bool WaitForeground(HWND window) {
    SetForegroundWindow(window);
    // SetForegroundWindow may be refused or take effect later, so the foreground window is polled
    // for up to five seconds instead of trusted at once.
    return WaitUntil([window] { return GetForegroundWindow() == window; }, 5000);
}

// The two client corners are converted to screen coordinates separately. Right and bottom stay
// exclusive, one past the last pixel.
RECT ClientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

struct Started {
    e2e::PlayerRun run;
    HWND window = nullptr;
};

Started Start(const TestFolder& folder, const std::string& exe) {
    Started started{StartPlayer(folder, exe), nullptr};
    started.window = started.run.WaitForMainWindow();
    // A window that never became visible, or did not answer the round trip, is reported as no
    // window. Each test's ASSERT_NE on the window then stops it and prints the log.
    if (started.window && !WaitVisible(started.window)) {
        started.window = nullptr;
    }
    return started;
}

void DeletePlacement(const std::string& exeName) {
    // Deletes the per-exe key under HKEY_CURRENT_USER where the placement is saved, so a run
    // starts with nothing remembered. The result is ignored, so a missing key is no error.
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Orvanta\\S2\\" + exeName).c_str());
}

TEST(WindowShow, WindowSizeFromTheMovieOrTheCustomSize) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Only the width is asserted. The centred cases compute their expectation from the measured
    // screen height.
    ASSERT_EQ(screenWidth, 1024) << "the percent case is worked out for the test display's 1024 x 768";
    const nlohmann::json custom800 = {{"CustomSize", 1}, {"WindowWidth", 800}, {"WindowHeight", 800}};
    struct Case {
        const char* name;
        int movieWidth, movieHeight;
        nlohmann::json settings;
        int windowWidth;  // 0: the movie's size plus the frame
        bool framed;
        int left, top;  // kCentred: centred on the monitor; kAnywhere: not checked
    };
    constexpr int kCentred = -1;
    constexpr int kAnywhere = -2;
    // `base` arrives by value and `more` is overlaid on that copy, so custom800 stays unchanged
    // for the next case.
    auto with = [](nlohmann::json base, const nlohmann::json& more) {
        base.update(more);
        return base;
    };
    const Case cases[] = {
        {"movie size, centred", 550, 400, nlohmann::json::object(), 0, false, kCentred, kCentred},
        {"movie size inside a sizing frame",
         550,
         400,
         {{"NoFrame", 0}, {"Resizable", 1}, {"Title", "Framed"}},
         0,
         true,
         kCentred,
         kCentred},
        {"custom size fitted to the movie, placed as designed", 400, 300,
         with(custom800, {{"HorizontalPlacement", 0}, {"VerticalPlacement", 0}, {"WindowLeft", 10}, {"WindowTop", 20}}),
         800, false, 10, 20},
        {"custom size fitted inside a dialog frame", 400, 300,
         with(custom800, {{"NoFrame", 0}, {"Resizable", 0}, {"Title", "Framed"}}), 800, true, kAnywhere, kAnywhere},
        // 33 % of 1024 is 337.92: cut to 337; the square movie keeps the window square.
        {"percent of the monitor, cut",
         400,
         400,
         {{"CustomSize", 1}, {"SizeInPercent", 1}, {"WindowWidth", 33}, {"WindowHeight", 100}},
         337,
         false,
         kAnywhere,
         kAnywhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        auto started = Start(folder, PackPlayer(folder, Movie(c.movieWidth, c.movieHeight), Settings(c.settings)));
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        RECT client{};
        GetClientRect(started.window, &client);
        RECT window{};
        GetWindowRect(started.window, &window);
        const int windowWidth = window.right - window.left;
        const int windowHeight = window.bottom - window.top;
        // A windowWidth of 0 means the client area is exactly the movie. Otherwise the whole
        // window's width is the custom size, and the client height follows from the client width.
        if (c.windowWidth == 0) {
            EXPECT_EQ(client.right, c.movieWidth);
            EXPECT_EQ(client.bottom, c.movieHeight);
        } else {
            // The movie area inside the frame keeps the movie's shape (rounded to the nearest pixel).
            EXPECT_EQ(windowWidth, c.windowWidth);
            // Rounded integer division of right × height ÷ width, by adding half the divisor
            // before dividing. With 800 client pixels and a 400 x 300 movie, (2·800·300 + 400) /
            // 800 = 480400 / 800, which truncates to 600. In the percent case, 270000 / 800 gives
            // 337.
            EXPECT_EQ(client.bottom, (2 * client.right * c.movieHeight + c.movieWidth) / (2 * c.movieWidth))
                << client.right << " x " << client.bottom;
        }
        // A framed window has a caption, so its outer height exceeds the client height. An
        // unframed window has the same outer and client sizes.
        if (c.framed) {
            EXPECT_NE(GetWindowLongA(started.window, GWL_STYLE) & WS_CAPTION, 0);
            EXPECT_GT(windowHeight, client.bottom);
        } else {
            EXPECT_EQ(windowWidth, client.right);
            EXPECT_EQ(windowHeight, client.bottom);
        }
        if (c.left == kCentred) {
            // Centring uses the whole window rectangle. On a 1024 x 768 display, an unframed 550 x
            // 400 window has left (1024 − 550) / 2 = 237 and top (768 − 400) / 2 = 184.
            EXPECT_EQ(window.left, (screenWidth - windowWidth) / 2);
            EXPECT_EQ(window.top, (screenHeight - windowHeight) / 2);
        } else if (c.left != kAnywhere) {
            EXPECT_EQ(window.left, c.left);  // placement 0: the designed place relative to the monitor
            EXPECT_EQ(window.top, c.top);
        }
        EXPECT_EQ(started.run.Close(), 0u);
    }
}

TEST(WindowShow, RememberedPlacementAndMaximizedState) {
    TestFolder folder;
    const std::string exeName = "placement_e2e.exe";
    // Cleared first, so a key left by an earlier run cannot supply a placement.
    DeletePlacement(exeName);
    const std::string exe = PackPlayer(folder, Movie(320, 240), Settings({{"RememberPlacement", 1}}), exeName);
    {
        auto started = Start(folder, exe);
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        // Nothing saved yet: the designed place (0, 0 here), not the centre.
        RECT window{};
        GetWindowRect(started.window, &window);
        EXPECT_EQ(window.left, 0);
        EXPECT_EQ(window.top, 0);
        // Moves and sizes the window without activating it. These are the values the close must
        // save.
        SetWindowPos(started.window, nullptr, 123, 77, 330, 250, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(started.run.Close(), 0u);
    }
    HKEY key = nullptr;
    // The key stays open through the next two runs. KEY_WRITE lets the test set FormMaximized
    // itself before the third run.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, ("Software\\Orvanta\\S2\\" + exeName).c_str(), 0, KEY_READ | KEY_WRITE, &key),
        ERROR_SUCCESS);
    auto read = [key](const char* name) {
        // A missing value leaves 0xFFFFFFFF, which reads as -1 and fails each expectation instead
        // of passing as 0. `size` is reset on each call because the query overwrites it.
        DWORD value = 0xFFFFFFFF, size = sizeof value;
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        return static_cast<int>(value);
    };
    // Saved at close: not maximized, plus the outer rectangle set above, as left, top, width and
    // height.
    EXPECT_EQ(read("FormMaximized"), 0);
    EXPECT_EQ(read("FormLeft"), 123);
    EXPECT_EQ(read("FormTop"), 77);
    EXPECT_EQ(read("FormWidth"), 330);
    EXPECT_EQ(read("FormHeight"), 250);
    {
        auto started = Start(folder, exe);
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        RECT window{};
        GetWindowRect(started.window, &window);
        EXPECT_EQ(window.left, 123);
        EXPECT_EQ(window.top, 77);
        EXPECT_EQ(window.right - window.left, 330);
        EXPECT_EQ(window.bottom - window.top, 250);
        EXPECT_FALSE(IsZoomed(started.window));
        EXPECT_EQ(started.run.Close(), 0u);
    }
    const DWORD one = 1;
    // Written as a DWORD 1, so the third run starts from a saved maximized state.
    RegSetValueExA(key, "FormMaximized", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    {
        auto started = Start(folder, exe);
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        EXPECT_TRUE(IsZoomed(started.window));
        EXPECT_EQ(started.run.Close(), 0u);
    }
    // Closing a maximized window leaves the saved flag at 1.
    EXPECT_EQ(read("FormMaximized"), 1);
    RegCloseKey(key);
    DeletePlacement(exeName);
}

TEST(WindowShow, QueryMessageAnswersTheTagAndTheInnerRectangle) {
    TestFolder folder;
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200), Settings()));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    const UINT query = RegisterWindowMessageA("OrvantaSRunnerSvrMessage");
    // wParam 0 asks for the tag. The four low bytes of the LRESULT are compared as characters, in
    // memory order.
    const LRESULT tag = SendMessageA(started.window, query, 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tag), 4), "SDRE");
    const RECT inner = ClientOnScreen(started.window);
    // wParam 1 asks for one edge of the client area on screen, chosen by lParam in the order left,
    // right, top, bottom. An lParam of 4 is out of range and answers -1, as does a wParam of 2.
    EXPECT_EQ(SendMessageA(started.window, query, 1, 0), inner.left);
    EXPECT_EQ(SendMessageA(started.window, query, 1, 1), inner.right);
    EXPECT_EQ(SendMessageA(started.window, query, 1, 2), inner.top);
    EXPECT_EQ(SendMessageA(started.window, query, 1, 3), inner.bottom);
    EXPECT_EQ(SendMessageA(started.window, query, 1, 4), -1);
    EXPECT_EQ(SendMessageA(started.window, query, 2, 0), -1);
    EXPECT_EQ(SendMessageA(started.window, 0x0423, 0, 0), reinterpret_cast<LRESULT>(started.window));
    EXPECT_EQ(SendMessageA(started.window, 0x0477, 0, 0), 1);
    EXPECT_EQ(started.run.Close(), 0u);
}

TEST(WindowShow, CopiedFilesWithLengthsPastTheDataAreRefused) {
    TestFolder folder;
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200), Settings()));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    // The vector is taken by value, so its buffer lives until SendMessage returns. `size` is
    // passed separately, so a case can hand over fewer bytes than it holds.
    auto send = [&](std::vector<uint8_t> bytes, DWORD size) {
        COPYDATASTRUCT data{111, size, bytes.data()};
        return SendMessageA(started.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    // One record: a four-byte little-endian name length of 1, the name "a", a four-byte data
    // length of 2, then the data "xy". That is 11 bytes in all, and the player accepts it with 1.
    const std::vector<uint8_t> good = {1, 0, 0, 0, 'a', 2, 0, 0, 0, 'x', 'y'};
    EXPECT_EQ(send(good, static_cast<DWORD>(good.size())), 1);
    std::vector<uint8_t> longData = good;
    // Byte 5 is the low byte of the data length: it now claims 200 bytes where only 2 follow.
    longData[5] = 200;  // data length beyond what is handed over
    EXPECT_EQ(send(longData, static_cast<DWORD>(longData.size())), 0);
    std::vector<uint8_t> longName = good;
    // Bytes 0 and 3 make the name length 0x7F0000F0, far past the 11 bytes handed over.
    longName[0] = 0xF0;
    longName[3] = 0x7F;
    EXPECT_EQ(send(longName, static_cast<DWORD>(longName.size())), 0);
    // Only the first 6 bytes are handed over: the name is complete, but the data length is cut
    // after its first byte.
    EXPECT_EQ(send(good, 6), 0);  // the whole record is not handed over
    // A zero timeout only polls. WAIT_TIMEOUT means the player is still running after the refused
    // records.
    EXPECT_EQ(WaitForSingleObject(started.run.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(started.run.Close(), 0u);
}

bool LogHas(const e2e::PlayerRun& run, const std::string& text, DWORD waitMs) {
    return run.WaitForLog(text, waitMs);
}

TEST(WindowShow, KeysWithKeyboardInteractionOffAndOn) {
    {
        TestFolder folder;
        auto started =
            Start(folder, PackPlayer(folder, Movie(300, 200),
                                     Settings({{"DefaultKeyboardInteraction", 0}, {"KeyboardInteractionMode", 2}})));
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        // An lParam of 1 is a repeat count of one. On the key up, 0xC0000001 also sets the
        // previous-state and transition bits that a real release carries.
        PostMessageA(started.window, WM_KEYDOWN, 'A', 1);
        PostMessageA(started.window, WM_KEYUP, 'A', 0xC0000001);
        PostMessageA(started.window, 0x047F, 'B', 1);  // the player sends keys only with keyboard interaction
        // A click posted after them reaches the movie: by then the keys were handled.
        PostMessageA(started.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(started.window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        ASSERT_TRUE(LogHas(started.run, "mouse up 5,5", 10000)) << started.run.Log();
        // 'A' is logged as 65 and 'B' as 66.
        EXPECT_EQ(started.run.Log().find("key down 65"), std::string::npos) << started.run.Log();
        EXPECT_EQ(started.run.Log().find("key down 66"), std::string::npos);
        EXPECT_EQ(started.run.Close(), 0u);
    }
    {
        TestFolder folder;
        auto started = Start(folder, PackPlayer(folder, Movie(300, 200), Settings()));
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        PostMessageA(started.window, WM_KEYDOWN, 'A', 1);
        PostMessageA(started.window, WM_KEYUP, 'A', 0xC0000001);
        // With default settings, keyboard interaction is on. 'A' was posted as a down and then an
        // up, so waiting for the up also waits for the down.
        EXPECT_TRUE(LogHas(started.run, "key up 65", 5000)) << started.run.Log();
        PostMessageA(started.window, 0x047F, 'B', 1);
        EXPECT_TRUE(LogHas(started.run, "key down 66", 5000)) << started.run.Log();
        EXPECT_TRUE(LogHas(started.run, "key up 66", 5000)) << started.run.Log();
        // The Print Screen hot keys reach the movie as Print Screen down and up.
        PostMessageA(started.window, WM_HOTKEY, static_cast<WPARAM>(-1), 0);
        EXPECT_TRUE(LogHas(started.run, "key up 44", 5000)) << started.run.Log();
        // The down comes before the up, so once the up is logged, the down must already be in the
        // log.
        EXPECT_NE(started.run.Log().find("key down 44"), std::string::npos);
        // A key message without a key code is dropped before any window sees it.
        PostMessageA(started.window, WM_KEYDOWN, 0, 1);
        PostMessageA(started.window, WM_KEYDOWN, 'C', 1);
        EXPECT_TRUE(LogHas(started.run, "key down 67", 5000));
        // 'C' was posted after the message with key code 0 and has been logged, so the zero-code
        // message was already handled without reaching the movie.
        EXPECT_EQ(started.run.Log().find("key down 0"), std::string::npos);
        EXPECT_EQ(started.run.Close(), 0u);
    }
}

// Builds one press of a key combination: each key goes down in the given order, then up in
// reverse. For example, {VK_CONTROL, 'Q'} becomes Ctrl down, Q down, Q up, Ctrl up.
void PressKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    // end() points past the last key, so the iterator is decremented before it is read.
    for (auto it = keys.end(); it != keys.begin();) {
        --it;
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *it;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    // A single SendInput call inserts all the events together, so no other input comes between
    // them. They go to the foreground window, which is why the tests wait for it first.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(WindowShow, CtrlQClosesOnlyWhenListedAndEscapeWithEscapeCloses) {
    struct Case {
        const char* name;
        nlohmann::json settings;
        std::initializer_list<WORD> keys;
        bool closes;
    } cases[] = {
        {"Ctrl+Q listed", {{"KeyCommandCount", 2}, {"KeyCommands", {20025, 20007}}}, {VK_CONTROL, 'Q'}, true},
        {"Ctrl+Q not listed", {{"KeyCommandCount", 1}, {"KeyCommands", {20025, 20007}}}, {VK_CONTROL, 'Q'}, false},
        {"Escape with EscapeCloses", {{"EscapeCloses", 1}}, {VK_ESCAPE}, true},
        {"Escape without", nlohmann::json::object(), {VK_ESCAPE}, false},
    };
    // The two Ctrl+Q cases share the KeyCommands list and differ only in KeyCommandCount, so only
    // the first count entries take effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        auto started = Start(folder, PackPlayer(folder, Movie(300, 200), Settings(c.settings)));
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        // Keys from SendInput go to the foreground window; without the foreground, they would
        // never reach the player.
        ASSERT_TRUE(WaitForeground(started.window));
        PressKeys(c.keys);
        if (c.closes) {
            // A closing key must end the process with exit code 0 within 10 s.
            EXPECT_EQ(started.run.WaitForExit(10000), 0u);
        } else {
            // Input is handled in order: once a later key reached the movie, the keys before it were handled.
            PressKeys({'Z'});
            ASSERT_TRUE(LogHas(started.run, "key up 90", 10000)) << started.run.Log();
            EXPECT_TRUE(IsWindow(started.window));
            EXPECT_EQ(WaitForSingleObject(started.run.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
            EXPECT_EQ(started.run.Close(), 0u);
        }
    }
}

TEST(WindowShow, MovieShortcutsActOnlyWhenListed) {
    TestFolder folder;
    // Three shortcuts are listed, but the count is 2, so only the first two act.
    const auto settings = Settings({{"KeyCommandCount", 2}, {"KeyCommands", {20025, 20037, 20041}}});
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200), settings));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    ASSERT_TRUE(WaitForeground(started.window));
    PressKeys({VK_CONTROL, 'R'});
    PressKeys({VK_CONTROL, 'H'});
    PressKeys({VK_CONTROL, VK_LEFT});        // listed beyond the count
    PressKeys({VK_SHIFT, VK_CONTROL, 'R'});  // Ctrl is not the only modifier
    PressKeys({'Z'});                        // reaches the movie after all the keys above were handled
    ASSERT_TRUE(LogHas(started.run, "key up 90", 10000)) << started.run.Log();
    // One listed shortcut is logged as a put of Quality, and the other as a Rewind call.
    EXPECT_NE(started.run.Log().find("put Quality = \"1\" -> ok"), std::string::npos) << started.run.Log();
    const std::string log = started.run.Log();
    const size_t first = log.find("call Rewind()");
    EXPECT_NE(first, std::string::npos) << log;
    // The search starts again one past the first match. A second Rewind would mean Ctrl+Shift+R
    // also acted.
    EXPECT_EQ(log.find("call Rewind()", first + 1), std::string::npos) << "Ctrl+Shift+R is no shortcut";
    EXPECT_EQ(log.find("call Back()"), std::string::npos);
    EXPECT_EQ(started.run.Close(), 0u);
}

TEST(WindowShow, RightButtonAsLeftGivesTheMovieALeftClick) {
    TestFolder folder;
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200), Settings({{"RightButtonAsLeft", 1}})));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    // lParam packs client coordinates x 20 and y 30. The log must show that same point as a
    // left-button down and up.
    PostMessageA(started.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 30));
    PostMessageA(started.window, WM_RBUTTONUP, 0, MAKELPARAM(20, 30));
    EXPECT_TRUE(LogHas(started.run, "mouse up 20,30", 5000)) << started.run.Log();
    EXPECT_NE(started.run.Log().find("mouse down 20,30"), std::string::npos);
    EXPECT_EQ(started.run.Log().find("menu open"), std::string::npos) << "no context menu for a translated click";
    EXPECT_EQ(started.run.Close(), 0u);
}

TEST(WindowShow, MouseInteractionOffWithholdsClicks) {
    TestFolder folder;
    auto started = Start(folder, PackPlayer(folder, Movie(300, 200),
                                            Settings({{"DefaultMouseInteraction", 0}, {"MouseInteractionMode", 2}})));
    ASSERT_NE(started.window, nullptr) << started.run.Log();
    PostMessageA(started.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    PostMessageA(started.window, WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
    // A key posted after them reaches the movie: by then the clicks were handled.
    PostMessageA(started.window, WM_KEYDOWN, 'Z', 1);
    PostMessageA(started.window, WM_KEYUP, 'Z', 0xC0000001);
    ASSERT_TRUE(LogHas(started.run, "key up 90", 10000)) << started.run.Log();
    // Searching for "mouse" covers both the "mouse down" and the "mouse up" lines.
    EXPECT_EQ(started.run.Log().find("mouse"), std::string::npos) << started.run.Log();
    EXPECT_EQ(started.run.Close(), 0u);
}

// A screen DC is taken and released for each pixel. GetPixel reads what is on screen right now,
// including any window above the player.
COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return color;
}

TEST(WindowShow, MoviePaintedOnScreenInEachWindowMode) {
    // The transparent modes paint only the movie's shapes: the desktop shows where the stage is empty.
    const COLORREF desktop = ScreenPixel(GetSystemMetrics(SM_CXSCREEN) - 3, GetSystemMetrics(SM_CYSCREEN) - 3);
    struct Case {
        const char* name;
        nlohmann::json settings;
        bool stageShows;
    } cases[] = {{"opaque", {{"Opaque", 1}}, true},
                 {"layered", {{"Opaque", 0}, {"UseLayeredWindow", 1}}, false},
                 {"region", {{"Opaque", 0}, {"UseLayeredWindow", 0}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        auto started = Start(folder, PackPlayer(folder, Movie(300, 200), {{"settings", c.settings}}));
        ASSERT_NE(started.window, nullptr) << started.run.Log();
        // Topmost, so no other window covers the probed pixels. RedrawWindow then paints the
        // window at once.
        SetWindowPos(started.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RedrawWindow(started.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const RECT inner = ClientOnScreen(started.window);
        const struct {
            int x, y;
            COLORREF color;
        } probes[] = {{inner.left + 50, inner.top + 50, RGB(255, 0, 0)},
                      {inner.left + 200, inner.top + 150, RGB(0x33, 0x66, 0x99)},
                      {inner.right - 1, inner.bottom - 1, RGB(0x33, 0x66, 0x99)}};
        // Opaque windows check all three probes. The transparent modes skip the last one, which is
        // the window's last pixel.
        for (auto probe : std::span(probes).first(c.stageShows ? 3 : 2)) {
            // `probe` is a copy, so its expected colour can change here. In the transparent modes,
            // the stage probe must show the desktop instead, while the red square stays red.
            if (!c.stageShows && probe.color != RGB(255, 0, 0))
                probe.color = desktop;
            // The wait's result is not used. The expectation below reports whatever colour is on
            // screen when the wait ends.
            WaitUntil([&] { return ScreenPixel(probe.x, probe.y) == probe.color; }, 5000);
            EXPECT_EQ(ScreenPixel(probe.x, probe.y), probe.color) << probe.x << "," << probe.y;
        }
        EXPECT_EQ(started.run.Close(), 0u);
    }
}

}  // namespace
