// The main window in this process, with the form's own parts and the registered stand-in movie control: keys the
// player sends itself, moves applied on request, the close handler, the message handlers and painting state.
#include <gtest/gtest.h>

#include <windows.h>

#include "TestFolder.h"
#include "WindowFixtures.h"
#include "forms/Application.h"
#include "hooks/VirtualFileTable.h"
#include "package/ItemRouting.h"
#include "package/PackageWriter.h"
#include "package/SettingsRecord.h"
#include "package/Win32PackageFiles.h"
#include "player/CaptionBar.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/Preferences.h"
#include "skin/SchemeWriter.h"
#include "swf/SwfWriter.h"

namespace {

using namespace package;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::TestFolder;

using window_fixtures::BitmapFile;
using window_fixtures::BorderScheme;
using window_fixtures::Movie;

// Every test builds its form through MainFormFixture with this title, class name and executable
// name; the executable name also ends the registry key that the close test reads back.
class MainWindowTest : public window_fixtures::MainFormFixture {
protected:
    MainWindowTest() : MainFormFixture("Main window test", "ProjectorMainWindowTest", "window test.exe") {}
};

// With keyboard interaction set to 0, a key sent to the form's own handle must reach neither the
// movie's log nor KeyDownMap, while SendToMovie must reach both, and the stored preference must
// still read 0 afterwards.
TEST_F(MainWindowTest, SendToMovieReachesTheMovieWithKeyboardInteractionOff) {
    record.Set(fields::DefaultKeyboardInteraction, 0);
    Start();
    HWND hwnd = form->Handle();
    SendMessageA(hwnd, WM_KEYDOWN, 'A', 1);
    EXPECT_EQ(Log().find("key down 65"), std::string::npos) << Log();
    EXPECT_FALSE(state->KeyDownMap.test('A'));
    window->SendToMovie(WM_KEYDOWN, 'B', 1);
    EXPECT_NE(Log().find("key down 66"), std::string::npos) << Log();
    EXPECT_TRUE(state->KeyDownMap.test('B'));
    // 0xC0000001 sets bit 31 (the key is going up), bit 30 (it was down before) and a repeat count
    // of 1, so this is a complete key-up, and KeyDownMap must drop 'B'.
    window->SendToMovie(WM_KEYUP, 'B', static_cast<LPARAM>(0xC0000001u));
    EXPECT_FALSE(state->KeyDownMap.test('B'));
    EXPECT_EQ(player::PreferenceValue("KeyboardInteraction"), 0) << "the preference is restored after the send";
    // A direct key after the sends is still withheld, so SendToMovie must not leave keyboard
    // interaction on.
    SendMessageA(hwnd, WM_KEYDOWN, 'C', 1);
    EXPECT_EQ(Log().find("key down 67"), std::string::npos);
}

// RequestMove only marks the move as pending; the window moves when the queued messages are
// processed, and that also clears PendingMove and records the new spot in PaintedRect.
TEST_F(MainWindowTest, RequestedMoveIsAppliedOnceAndRemembered) {
    Start();
    state->PendingLeft = 40;
    state->PendingTop = 50;
    window->RequestMove(true);
    EXPECT_TRUE(state->PendingMove);
    window->RequestMove(true);  // already pending: nothing more is posted
    // Until the messages run, the window keeps its old position; here they run once, so the two
    // requests above must amount to one move to 40, 50.
    app.ProcessMessages();
    RECT bounds{};
    GetWindowRect(form->Handle(), &bounds);
    EXPECT_EQ(bounds.left, 40);
    EXPECT_EQ(bounds.top, 50);
    EXPECT_FALSE(state->PendingMove);
    EXPECT_EQ(state->PaintedRect.left, 40);
    EXPECT_EQ(state->PaintedRect.top, 50);
    // A request followed by RequestMove(false) before any messages run must cancel the move, so
    // the left edge stays at 40 rather than 70.
    state->PendingLeft = 70;
    window->RequestMove(true);
    window->RequestMove(false);  // withdrawn before the move runs
    app.ProcessMessages();
    GetWindowRect(form->Handle(), &bounds);
    EXPECT_EQ(bounds.left, 40);
}

// The forced paint must leave a 200 x 100 client area, the movie's size, mark the state as painted
// and record the expected drag timer id.
TEST_F(MainWindowTest, PaintingStateTimerAndFrameTimer) {
    Start();
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    app.ProcessMessages();
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    EXPECT_TRUE(state->HasPainted);
    EXPECT_GT(state->PaintCount, 0);
    EXPECT_EQ(state->DragTimerId, 1231u);
    // The control's hidden frame window carries the frame timer once the control invalidated its area.
    EXPECT_NE(FindWindowA("ATL:FlashStandinFrames", nullptr), nullptr);
    // For WM_ERASEBKGND a nonzero answer tells the system the background was handled, so the
    // default erase does not paint over the movie.
    EXPECT_EQ(SendMessageA(form->Handle(), 0x0477, 0, 0), 1);
    EXPECT_EQ(SendMessageA(form->Handle(), WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageA(form->Handle(), 0xB005, VK_TAB, 0), 0);
}

// With FilterMessages and BlockSystemKeys both on, the window procedure answers -1 to the
// screen-saver and task-list system commands.
TEST_F(MainWindowTest, SystemCommandsRefusedBySettings) {
    record.Set(fields::FilterMessages, 1);
    record.Set(fields::BlockSystemKeys, 1);
    Start();
    EXPECT_EQ(SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), -1);
    EXPECT_EQ(SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_TASKLIST, 0), -1);
}

// The key is deleted first, so any FormLeft value found afterwards can only have been written by
// this close; the window is placed at 31, 32 so the saved left must be 31.
TEST_F(MainWindowTest, CloseHandlerSavesThePlacementOnce) {
    Start();
    const std::string key = "Software\\Orvanta\\S2\\window test.exe";
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    SetWindowPos(form->Handle(), nullptr, 31, 32, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(state->Closing);
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    DWORD left = 0, size = sizeof left;
    RegQueryValueExA(opened, "FormLeft", nullptr, nullptr, reinterpret_cast<BYTE*>(&left), &size);
    EXPECT_EQ(left, 31u);
    RegCloseKey(opened);
    // The key is removed again so a later run does not start with this run's placement.
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    // A close request from another program is ignored while closing.
    EXPECT_EQ(SendMessageA(form->Handle(), 0x040C, 0, 0), 0);
}

// With a border scheme the movie keeps its 200 x 100 area inside the frame, and the client area
// grows by exactly FrameExtraWidth and FrameExtraHeight, both of which must be above zero.
TEST_F(MainWindowTest, BorderSchemeFramesTheMovieArea) {
    record.Set(fields::UseBorderScheme, 1);
    scheme = BorderScheme();
    Start();
    ASSERT_TRUE(state->SchemeLoaded);
    EXPECT_TRUE(window->Edge().Active());
    EXPECT_TRUE(window->Edge().Hooked());
    const RECT inner = window->InnerRect();
    EXPECT_EQ(inner.right - inner.left, 200);
    EXPECT_EQ(inner.bottom - inner.top, 100);
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right - (inner.right - inner.left), state->FrameExtraWidth);
    EXPECT_EQ(client.bottom - (inner.bottom - inner.top), state->FrameExtraHeight);
    EXPECT_GT(state->FrameExtraWidth, 0);
    EXPECT_GT(state->FrameExtraHeight, 0);
    // The query message answers the frame's inner rectangle, not the client area.
    POINT topLeft{inner.left, inner.top};
    // The registered message answers in screen coordinates, so the inner rectangle's top-left is
    // converted before comparing; lParam 0 selects x and lParam 2 selects y.
    ClientToScreen(form->Handle(), &topLeft);
    const UINT query = RegisterWindowMessageA("OrvantaSRunnerSvrMessage");
    EXPECT_EQ(SendMessageA(form->Handle(), query, 1, 0), topLeft.x);
    EXPECT_EQ(SendMessageA(form->Handle(), query, 1, 2), topLeft.y);
    EXPECT_GT(topLeft.y, 0);
}

TEST_F(MainWindowTest, CustomSizeKeepsTheMovieShapeInsideEachFrameKind) {
    // A custom 500 x 500 window for a 200 x 100 movie: the width stays and the height shrinks until the area left
    // for the movie inside the frame is twice as wide as high.
    struct Case {
        // noFrame and resizable are ints because they go straight into record.Set.
        const char* name;
        int noFrame, resizable;
        bool skinned;
    } cases[] = {{"no frame", 1, 0, false},
                 {"dialog frame", 0, 0, false},
                 {"sizing frame", 0, 1, false},
                 {"skinned edge", 1, 0, true}};
    // Worked example: with no frame the 500-wide client holds the movie, so its height must be
    // (500 + 1) / 2 = 250; an odd width such as 493 expects 247, because the check rounds up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.Set(fields::CustomSize, 1);
        record.Set(fields::WindowWidth, 500);
        record.Set(fields::WindowHeight, 500);
        record.Set(fields::NoFrame, c.noFrame);
        record.Set(fields::Resizable, c.resizable);
        record.Set(fields::UseBorderScheme, c.skinned ? 1 : 0);
        scheme = c.skinned ? BorderScheme() : std::vector<uint8_t>();
        Start();
        RECT bounds{};
        GetWindowRect(form->Handle(), &bounds);
        // For the skinned edge the movie sits in the frame's inner rectangle; for the other kinds
        // the client area is the movie area.
        RECT movieArea = window->InnerRect();
        if (!c.skinned) {
            GetClientRect(form->Handle(), &movieArea);
        }
        const int movieWidth = movieArea.right - movieArea.left;
        const int movieHeight = movieArea.bottom - movieArea.top;
        EXPECT_EQ(bounds.right - bounds.left, 500);
        EXPECT_EQ(movieHeight, (movieWidth + 1) / 2) << movieWidth << " x " << movieHeight;
        // Every kind except the bare no-frame window puts something above or below the movie, so
        // the window must be taller than the movie area.
        if (c.noFrame == 0 || c.skinned) {
            EXPECT_GT(bounds.bottom - bounds.top - movieHeight, 0) << "the frame adds to the height";
        }
        // Each case destroys its window before the next Start builds a new one with the new
        // settings.
        form.reset();
    }
}

TEST_F(MainWindowTest, CopiedFilesOfTheirKindOnlyAndWithinTheirLengths) {
    Start();
    // Name length, "c.txt", data length, "xyz": 16 bytes, and one more that the lengths leave out.
    auto payload = [](uint32_t dataLength) {
        // Layout: bytes 0 to 3 hold the name length 5, bytes 4 to 8 hold the name, bytes 9 to 12
        // hold the little-endian data length, bytes 13 to 15 hold "xyz" and byte 16 holds '!';
        // only byte 9 varies, because every length used fits in one byte.
        std::vector<uint8_t> bytes = {5, 0, 0, 0, 'c', '.', 't', 'x', 't', 0, 0, 0, 0, 'x', 'y', 'z', '!'};
        bytes[9] = static_cast<uint8_t>(dataLength);
        return bytes;
    };
    // handedOver becomes cbData. Example: a data length of 3 needs 4 + 5 + 4 + 3 = 16 bytes, so 15
    // is refused and 16 or 17 store "xyz"; a length of 4 needs 17 bytes.
    struct Case {
        ULONG_PTR kind;
        uint32_t dataLength;
        DWORD handedOver;
        LRESULT result;
        const char* stored;  // nullptr: nothing stored
    } cases[] = {
        {110, 3, 16, 0, nullptr}, {112, 3, 16, 0, nullptr},  // another kind is not a copied file
        {111, 3, 15, 0, nullptr},                            // one byte short of the data
        {111, 3, 16, 1, "xyz"},   {111, 3, 17, 1, "xyz"},    // exactly, and with a byte the lengths leave out
        {111, 4, 16, 0, nullptr},                            // a data length one past what is handed over
        {111, 4, 17, 1, "xyz!"},                             // the extra byte taken in
        {111, 0, 8, 0, nullptr},                             // the name cut
        {111, 0, 12, 0, nullptr},                            // the data length cut
        {111, 0, 13, 1, ""},                                 // no data
    };
    int index = 0;
    for (const Case& c : cases) {
        // Ten cases give the names c0 to c9, so name[1] is always a single digit.
        const std::string name = "c" + std::to_string(index++);
        SCOPED_TRACE(name + " kind " + std::to_string(c.kind) + " length " + std::to_string(c.dataLength) + " of " +
                     std::to_string(c.handedOver));
        std::vector<uint8_t> bytes = payload(c.dataLength);
        // Bytes 4 and 5 are overwritten with the case's name, so each case stores under its own
        // name ("c0txt", "c1txt", ...) and cannot see a file stored by an earlier case.
        bytes[4] = static_cast<uint8_t>(name[0]);
        bytes[5] = static_cast<uint8_t>(name[1]);  // a name of its own: "c0txt", "c1txt", ...
        const std::string storedName = name + std::string(bytes.begin() + 6, bytes.begin() + 9);
        // Only dwData 111 counts as a copied file; accepted files return 1 and land in the
        // VirtualFiles table under the name taken from the payload.
        COPYDATASTRUCT data{c.kind, c.handedOver, bytes.data()};
        EXPECT_EQ(SendMessageA(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), c.result);
        const auto file = hooks::VirtualFiles().Get(storedName);
        if (c.stored) {
            ASSERT_TRUE(file.has_value());
            EXPECT_EQ(std::string(file->begin(), file->end()), c.stored);
        } else {
            EXPECT_FALSE(file.has_value());
        }
    }
}

TEST_F(MainWindowTest, SkinFileFramesTheWindowAndSuppliesButtonPictures) {
    record.Set(fields::UseBorderScheme, 1);
    skin::ButtonPictures buttons;
    // Each slot gets a class-name marker and encoded image bytes: a bitmap, a JPEG, and three
    // bytes that decode as nothing.
    buttons[skin::kCloseHover] = {"TBitmap", skin::EncodeBitmapFile(skin::Image(18, 14, 0xFF00FF00))};
    buttons[skin::kClosePressed] = {"TJPEGImage", skin::EncodeJpeg(skin::Image(18, 14, 0xFF0000FF))};
    buttons[skin::kMinimizeNormal] = {"TBitmap", {1, 2, 3}};  // cannot be read: the slot shows nothing
    scheme = skin::WriteSkinFile(BorderScheme(), buttons, 3, 5);
    schemeName = "frame.bsk";
    Start();
    ASSERT_TRUE(state->SchemeLoaded);
    EXPECT_TRUE(window->Edge().Hooked());
    EXPECT_EQ(window->Edge().EdgeSide().width, 7);
    const skin::ButtonSlots& slots = window->ButtonSlots();
    EXPECT_EQ(slots.Picture(skin::kCloseHover).width, 18);
    // Pixels are read as 0xAARRGGBB, so masking off the alpha byte of the 0xFF00FF00 fill leaves
    // pure green.
    EXPECT_EQ(slots.Picture(skin::kCloseHover).At(3, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(slots.Picture(skin::kClosePressed).height, 14);
    // An unreadable picture still keeps its marker, but its slot holds an empty picture and not
    // the built-in one.
    EXPECT_EQ(slots.Marker(skin::kMinimizeNormal), "TBitmap");
    EXPECT_TRUE(slots.Picture(skin::kMinimizeNormal).Empty());
    // A slot the skin file leaves out falls back to built-in image 6, the same image the caption
    // test expects to be drawn for the close button.
    EXPECT_EQ(slots.Picture(skin::kCloseNormal), skin::BuiltInButtonImage(6)) << "not supplied: built in";
}

// Pumps the thread's messages for a while.
void Pump(int milliseconds) {
    // Messages are drained in bursts, with a 10 ms sleep between them, until the deadline passes,
    // so timers and posted messages get time to fire.
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT ends the pump early, because no further messages are meant for this loop.
            if (msg.message == WM_QUIT) {
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// The buttons are placed by the settings: close at x 150 and minimize at x 120, both at y 1.
TEST_F(MainWindowTest, CaptionButtonsShowTheirPicturesAndAct) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::ShowMinButton, 1);
    record.Set(fields::ShowCloseButton, 1);
    record.Set(fields::MinButtonLeft, 120);
    record.Set(fields::MinButtonTop, 1);
    record.Set(fields::CloseButtonLeft, 150);
    record.Set(fields::CloseButtonTop, 1);
    scheme = BorderScheme();
    Start();
    ASSERT_TRUE(state->SchemeLoaded);
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    using player::CaptionControl;
    const RECT close = caption->Bounds(CaptionControl::Close);
    EXPECT_EQ(close.left, 150);
    // A close button 14 high matches the 18 x 14 button pictures used in these tests.
    EXPECT_EQ(close.bottom - close.top, 14);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kCloseNormal);
    HWND hwnd = form->Handle();

    // The built-in close picture is drawn over the skin.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Pumping lets the queued paint and any timer-driven redraws run before pixels are sampled
    // from the window.
    Pump(100);
    const skin::Image art = skin::BuiltInButtonImage(6);
    HDC dc = GetDC(hwnd);
    for (POINT p : {POINT{0, 0}, POINT{7, 6}, POINT{15, 13}, POINT{5, 4}}) {
        const COLORREF pixel = GetPixel(dc, close.left + p.x, close.top + p.y);
        const uint32_t want = art.At(p.x, p.y);
        // COLORREF stores 0x00BBGGRR while the image stores 0xAARRGGBB, so each channel is shifted
        // out and reordered through RGB before comparing.
        EXPECT_EQ(pixel, RGB(want >> 16 & 0xFF, want >> 8 & 0xFF, want & 0xFF)) << p.x << "," << p.y;
    }
    ReleaseDC(hwnd, dc);

    // The drag query: the skin's top band drags, the close button does not and becomes the hovered button.
    POINT band{60, 3};
    ClientToScreen(hwnd, &band);
    // The real cursor is moved as well as passing the point in lParam, so the cursor position and
    // the hit-test point agree.
    SetCursorPos(band.x, band.y);
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(band.x, band.y)), HTCAPTION);
    POINT onClose{close.left + 4, close.top + 4};
    ClientToScreen(hwnd, &onClose);
    SetCursorPos(onClose.x, onClose.y);
    // Over a button the hit test answers HTCLIENT instead of HTCAPTION, so a press there goes to
    // the button and does not start a window drag.
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(onClose.x, onClose.y)), HTCLIENT);
    EXPECT_EQ(caption->Hot(), CaptionControl::Close);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kCloseHover);
    // A non-client move over the caption band must end the close button's hover and bring back its
    // normal picture.
    SendMessageA(hwnd, WM_NCMOUSEMOVE, HTCAPTION, 0);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kCloseNormal) << "leaving restores the picture";

    // Pressing shows the pressed picture; a click while closing is disabled leaves the window open.
    const LPARAM at = MAKELPARAM(close.left + 4, close.top + 4);
    // With closing disabled, the full press and release must only change the pictures; the window
    // must stay open and visible.
    state->CloseEnabled = false;
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kClosePressed);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kCloseNormal);
    Pump(100);
    EXPECT_TRUE(IsWindow(hwnd) && IsWindowVisible(hwnd));

    // Minimize minimizes.
    const RECT min = caption->Bounds(CaptionControl::Minimize);
    const LPARAM onMin = MAKELPARAM(min.left + 3, min.top + 3);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onMin);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Minimize), skin::kMinimizePressed);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, onMin);
    Pump(300);
    // Either the application as a whole or this window may end up minimized, so either state
    // passes.
    EXPECT_TRUE(app.IsMinimized() || IsIconic(hwnd));
}

TEST_F(MainWindowTest, CloseButtonClickClosesTheWindow) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::ShowCloseButton, 1);
    record.Set(fields::CloseButtonLeft, 150);
    record.Set(fields::CloseButtonTop, 1);
    scheme = BorderScheme();
    Start();
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    HWND hwnd = form->Handle();
    const RECT close = caption->Bounds(player::CaptionControl::Close);
    const LPARAM at = MAKELPARAM(close.left + 4, close.top + 4);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, at);
    Pump(500);
    // With closing enabled, the same click as above must destroy or hide the window within the
    // pump.
    EXPECT_FALSE(IsWindow(hwnd) && IsWindowVisible(hwnd));
}

TEST_F(MainWindowTest, CaptionHoverEndsWhenTheCursorHasLeftAndFullScreenHidesTheCaption) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::ShowCloseButton, 1);
    record.Set(fields::CloseButtonLeft, 150);
    record.Set(fields::CloseButtonTop, 1);
    record.Set(fields::ShowCaptionLabel, 1);
    record.Set(fields::CaptionLeft, 20);
    record.Set(fields::IconSize, 1);
    record.Set(fields::IconLeft, 100);
    scheme = BorderScheme();
    Start();
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    using player::CaptionControl;
    HWND hwnd = form->Handle();
    const RECT close = caption->Bounds(CaptionControl::Close);
    const POINT onClose{close.left + 4, close.top + 4};
    // The cursor leaves without a mouse message reaching the window: the polling timer ends the hover.
    POINT screen = onClose;
    ClientToScreen(hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(onClose.x, onClose.y));
    ASSERT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kCloseHover);
    Pump(100);
    EXPECT_EQ(caption->Hot(), CaptionControl::Close) << "still over the button";
    // The cursor is parked near the bottom-left corner of the screen, away from the window, and no
    // mouse message is sent; only polling can notice the move.
    SetCursorPos(2, GetSystemMetrics(SM_CYSCREEN) - 2);
    Pump(200);
    EXPECT_EQ(caption->Hot(), CaptionControl::None);
    EXPECT_EQ(caption->ShownSlot(CaptionControl::Close), skin::kCloseNormal);

    // Full-screen hides the label and the buttons, the icon stays; afterwards they are back.
    const RECT label = caption->Bounds(CaptionControl::Label);
    const RECT icon = caption->Bounds(CaptionControl::Icon);
    // Full-screen needs both the state flag and CaptionAroundFullScreen; the label and the close
    // button must then hit nothing while the icon still answers.
    state->FullScreenActive = true;
    window->CaptionAroundFullScreen(true);
    EXPECT_EQ(caption->At(onClose), CaptionControl::None);
    EXPECT_EQ(caption->At({label.left + 1, label.top + 1}), CaptionControl::None);
    EXPECT_EQ(caption->At({icon.left + 1, icon.top + 1}), CaptionControl::Icon);
    // Undoing the flag and calling CaptionAroundFullScreen(false) must restore hits on the close
    // button and the label at their earlier bounds.
    state->FullScreenActive = false;
    window->CaptionAroundFullScreen(false);
    EXPECT_EQ(caption->At(onClose), CaptionControl::Close);
    EXPECT_EQ(caption->At({label.left + 1, label.top + 1}), CaptionControl::Label);
}

TEST_F(MainWindowTest, MaximizeButtonDoesNothingWhereTheWindowMayDock) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::ShowMaxButton, 1);
    record.Set(fields::MaxButtonLeft, 150);
    record.Set(fields::MaxButtonTop, 1);
    // DockTop set to 1 is the docking setting that makes the maximize button inert.
    record.Set(fields::DockTop, 1);
    scheme = BorderScheme();
    Start();
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    HWND hwnd = form->Handle();
    const RECT max = caption->Bounds(player::CaptionControl::Maximize);
    const LPARAM at = MAKELPARAM(max.left + 4, max.top + 4);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The press still shows the pressed picture; only the action on release is suppressed, and the
    // picture returns to normal.
    EXPECT_EQ(caption->ShownSlot(player::CaptionControl::Maximize), skin::kMaximizePressed);
    SendMessageA(hwnd, WM_LBUTTONUP, 0, at);
    Pump(300);
    EXPECT_FALSE(IsZoomed(hwnd));
    EXPECT_EQ(caption->ShownSlot(player::CaptionControl::Maximize), skin::kMaximizeNormal);
}

TEST_F(MainWindowTest, WindowShownMaximizedHasTheRestorePicture) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::ShowMaxButton, 1);
    record.Set(fields::MaxButtonLeft, 150);
    record.Set(fields::StartMaximized, 1);
    scheme = BorderScheme();
    Start();
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    // StartMaximized must open the window zoomed, and the maximize slot then shows the restore
    // picture instead of the maximize picture.
    ASSERT_TRUE(IsZoomed(form->Handle()));
    EXPECT_EQ(caption->ShownSlot(player::CaptionControl::Maximize), skin::kRestoreNormal);
}

// Seen by the timer that runs inside the icon's menu loop.
struct MenuSeen {
    // Filled by the timer callback while the menu is open, because the test's own code cannot run
    // until the menu loop returns.
    HWND window = nullptr;
    bool open = false;
    UINT maximize = 0;
    UINT close = 0;
    UINT move = 0;
};
// A global is used because a thread timer's callback receives no pointer of the test's own.
MenuSeen g_menuSeen;

void CALLBACK CloseOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
    // "#32768" is the system class for popup menus; until the menu is visible the callback does
    // nothing and waits for a later tick.
    HWND menu = FindWindowA("#32768", nullptr);
    if (menu && IsWindowVisible(menu)) {
        g_menuSeen.open = true;
        HMENU system = GetSystemMenu(g_menuSeen.window, FALSE);
        g_menuSeen.maximize = GetMenuState(system, SC_MAXIMIZE, MF_BYCOMMAND);
        g_menuSeen.close = GetMenuState(system, SC_CLOSE, MF_BYCOMMAND);
        g_menuSeen.move = GetMenuState(system, SC_MOVE, MF_BYCOMMAND);
        // Closing the menu ends its modal loop, which lets the SendMessageA that opened it return.
        EndMenu();
    }
}

TEST_F(MainWindowTest, IconOpensTheSystemMenuWithItsItemsSet) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::IconSize, 1);
    record.Set(fields::IconLeft, 30);
    record.Set(fields::IconTop, 0);
    record.Set(fields::DockTop, 1);
    scheme = BorderScheme();
    Start();
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    const RECT icon = caption->Bounds(player::CaptionControl::Icon);
    // IconSize 1 gives a 16-pixel-wide icon.
    EXPECT_EQ(icon.right - icon.left, 16);
    HWND hwnd = form->Handle();
    state->CloseEnabled = false;
    g_menuSeen = MenuSeen{hwnd};
    // A timer with no window belongs to the thread, so the menu's modal loop dispatches it while
    // the press below is still being handled.
    const UINT_PTR timer = SetTimer(nullptr, 0, 150, CloseOpenMenu);
    // The style is sampled before the menu opens, so the test can require the same style once the
    // menu has closed.
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(icon.left + 4, icon.top + 4));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_menuSeen.open);
    EXPECT_TRUE(g_menuSeen.maximize & MF_GRAYED) << "a docking edge greys maximize";
    EXPECT_TRUE(g_menuSeen.close & MF_GRAYED) << "closing is disabled";
    EXPECT_FALSE(g_menuSeen.move & MF_GRAYED);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), style) << "the style is restored";
    // The release ends the press, so the icon is not left in a pressed state.
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(icon.left + 4, icon.top + 4));
}

TEST_F(MainWindowTest, TransparentSchemeCutsTheWindowToTheSkin) {
    // Red corners are the transparent colour: the window's region leaves them out and keeps the edges.
    record.Set(fields::UseBorderScheme, 1);
    skin::SchemeContent content;
    // Each block is a solid bitmap with full alpha; the corners are red, the top and bottom edges
    // green, and the side blue.
    const auto bitmap = [](int w, int h, uint32_t rgb) {
        return skin::BitmapPictureBlock(skin::EncodeBitmapFile(skin::Image(w, h, 0xFF000000u | rgb)));
    };
    content.blocks[skin::kBackground] = bitmap(4, 3, 0x808080);
    content.blocks[skin::kCornerTop] = bitmap(10, 8, 0xFF0000);
    content.blocks[skin::kCornerBottom] = bitmap(12, 6, 0xFF0000);
    content.blocks[skin::kEdgeTop] = bitmap(4, 8, 0x00FF00);
    content.blocks[skin::kEdgeBottom] = bitmap(5, 6, 0x00FF00);
    content.blocks[skin::kEdgeSide] = bitmap(7, 4, 0x0000FF);
    // The colour is given as 0x00BBGGRR, so 0x000000FF names the same red that fills the corners.
    content.transparentColor = 0x000000FF;  // red as $00BBGGRR
    content.transparent = true;
    scheme = skin::WriteBorderScheme(content);
    Start();
    ASSERT_TRUE(state->SchemeLoaded);
    ASSERT_TRUE(window->Edge().Transparent());
    HWND hwnd = form->Handle();
    // GetWindowRgn copies into an existing region, so an empty one is created first; ERROR means
    // the window has no region at all.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(hwnd, region), ERROR);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The sample points lie inside the 10 x 8 top corner and the 12 x 6 bottom corner, both red
    // and so cut out; the mid-edge points must stay inside the region.
    EXPECT_FALSE(PtInRegion(region, 2, 2)) << "top-left corner";
    EXPECT_FALSE(PtInRegion(region, client.right - 3, client.bottom - 3)) << "bottom-right corner";
    EXPECT_TRUE(PtInRegion(region, client.right / 2, 2)) << "top edge";
    EXPECT_TRUE(PtInRegion(region, 2, client.bottom / 2)) << "left edge";
    DeleteObject(region);
}

TEST_F(MainWindowTest, SchemeKindFollowsTheItemsExtension) {
    record.Set(fields::UseBorderScheme, 1);
    struct Case {
        const char* name;
        bool skinned;
    } cases[] = {{"FRAME.BSC", true}, {"frame.bsf", false}, {"frame", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scheme = BorderScheme();
        schemeName = c.name;
        Start();
        EXPECT_EQ(state->SchemeLoaded, c.skinned);
        EXPECT_EQ(window->Edge().Hooked(), c.skinned);
    }
}

// A thread timer's callback: ends the menu loop it fires in.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD) {
    EndMenu();
}

TEST_F(MainWindowTest, ControlWindowWithholdsKeysAndRightClicks) {
    // In command mode the control keeps its own window, and the player's procedure sits in front of it.
    for (const int keyboard : {0, 1}) {
        SCOPED_TRACE(keyboard);
        record.Set(fields::DefaultKeyboardInteraction, keyboard);
        // The /C argument together with commandMode starts the form in command mode, where the
        // control keeps a window of its own as the form's child.
        arguments = {"/C"};
        commandMode = true;
        Start();
        ASSERT_TRUE(form->CommandMode());
        HWND control = FindWindowExA(form->Handle(), nullptr, "FlashStandinMovieWindow", nullptr);
        ASSERT_NE(control, nullptr) << Log();
        // The key goes to the control's window directly; the movie logs it only when keyboard
        // interaction is 1, and with it off the player's procedure answers 1.
        const LRESULT result = SendMessageA(control, WM_KEYDOWN, 'K', 1);
        EXPECT_EQ(Log().find("key down 75") != std::string::npos, keyboard == 1) << Log();
        if (keyboard == 0) {
            EXPECT_EQ(result, 1);
        }
        // The withheld click opens the player's own menu in its modal loop: a thread timer closes it there.
        const UINT_PTR closer = SetTimer(nullptr, 0, 200, CloseMenu);
        // SendMessageA returns only after the timer's EndMenu closes the player's menu.
        SendMessageA(control, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        KillTimer(nullptr, closer);
        EXPECT_EQ(Log().find("menu open"), std::string::npos) << "the control never sees right clicks";
        form.reset();
        // The log file is removed before the next pass, so the next pass's checks do not match
        // lines from this one.
        DeleteFileA((work / "standin.log").c_str());
    }
}

}  // namespace
