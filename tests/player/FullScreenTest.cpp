// Full-screen in this process, with the form's own parts and the registered stand-in movie control: the private
// message, Ctrl+F and the maximize command enter and leave it; leaving gives back bounds, style, maximized state,
// skin and caption elements; a record that asks for full-screen keeps it; a display-mode switch (on a scripted
// display) sizes the window to the mode and is undone on leaving; a kept aspect ratio centres the movie.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TestFolder.h"
#include "WindowFixtures.h"
#include "forms/Application.h"
#include "package/ItemRouting.h"
#include "package/PackageWriter.h"
#include "package/SettingsRecord.h"
#include "package/Win32PackageFiles.h"
#include "player/CaptionBar.h"
#include "player/FullScreenRules.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/MovieHost.h"
#include "player/Preferences.h"
#include "player/ShapePainter.h"
#include "swf/SwfWriter.h"

namespace {

using namespace package;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::TestFolder;

constexpr UINT kFullScreenMessage = 0x0478;
constexpr int32_t kToggleFullScreenCommand = 20048;

using window_fixtures::BitmapFile;
using window_fixtures::BorderScheme;
using window_fixtures::Movie;

RECT Bounds(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

bool Same(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A display that accepts only the modes it lists; what it was asked stays readable after the window owns it.
struct DisplayLog {
    std::set<std::tuple<int32_t, int32_t, int32_t>> accepted;
    std::vector<std::string> calls;
};

class ScriptedDisplay : public player::DisplayModeDevice {
public:
    explicit ScriptedDisplay(std::shared_ptr<DisplayLog> log) : log_(std::move(log)) {}
    bool Open() override { return true; }
    int32_t CurrentBitsPerPixel() override { return 32; }
    bool SetMode(int32_t w, int32_t h, int32_t bits) override {
        log_->calls.push_back(std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits));
        return log_->accepted.count({w, h, bits}) != 0;
    }
    void Restore() override { log_->calls.push_back("restore"); }
    void Close() override {}

private:
    std::shared_ptr<DisplayLog> log_;
};

void PressCtrl(WORD key) {
    INPUT inputs[4] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
    }
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = key;
    inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, inputs, sizeof(INPUT));
}

class FullScreenTest : public window_fixtures::MainFormFixture {
protected:
    FullScreenTest() : MainFormFixture("Full-screen test", "ProjectorFullScreenTest", "full screen test.exe") {}

    // Runs the application's message loop for a while: keys reach the form's shortcuts only through it.
    void Pump(int milliseconds) {
        const DWORD end = GetTickCount() + milliseconds;
        while (GetTickCount() < end) {
            app.ProcessMessages();
            Sleep(10);
        }
    }
};

TEST_F(FullScreenTest, MessageEntersAndLeavingGivesBackBoundsSkinAndCaption) {
    record.Set(fields::UseBorderScheme, 1);
    record.Set(fields::ShowCloseButton, 1);
    record.Set(fields::CloseButtonLeft, 150);
    record.Set(fields::CloseButtonTop, 1);
    record.Set(fields::ShowCaptionLabel, 1);
    record.Set(fields::CaptionLeft, 20);
    scheme = BorderScheme();
    Start();
    HWND hwnd = form->Handle();
    player::CaptionBar* caption = window->Caption();
    ASSERT_NE(caption, nullptr);
    using player::CaptionControl;
    SetWindowPos(hwnd, nullptr, 31, 32, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const RECT before = Bounds(hwnd);
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    const RECT close = caption->Bounds(CaptionControl::Close);
    const RECT label = caption->Bounds(CaptionControl::Label);
    const POINT onClose{close.left + 4, close.top + 4};
    const POINT onLabel{label.left + 1, label.top + 1};
    ASSERT_EQ(caption->At(onClose), CaptionControl::Close);

    SendMessageA(hwnd, kFullScreenMessage, 1, 0);
    EXPECT_TRUE(state->FullScreenActive);
    EXPECT_TRUE(Same(Bounds(hwnd), state->MonitorRect)) << Text(Bounds(hwnd)) << " on " << Text(state->MonitorRect);
    EXPECT_FALSE(window->Edge().Active());
    EXPECT_EQ(caption->At(onClose), CaptionControl::None);
    EXPECT_EQ(caption->At(onLabel), CaptionControl::None);
    // The movie takes the whole monitor.
    const RECT movie = window->MovieRect();
    EXPECT_EQ(movie.right - movie.left, state->MonitorRect.right - state->MonitorRect.left);
    EXPECT_EQ(movie.bottom - movie.top, state->MonitorRect.bottom - state->MonitorRect.top);
    EXPECT_FALSE(window->FullScreenMode().DisplayModeChanged()) << "the record asks for no display mode";
    SendMessageA(hwnd, kFullScreenMessage, 1, 0);  // already on: nothing changes
    EXPECT_TRUE(Same(Bounds(hwnd), state->MonitorRect));

    SendMessageA(hwnd, kFullScreenMessage, 0, 0);
    Pump(100);
    EXPECT_FALSE(state->FullScreenActive);
    EXPECT_TRUE(Same(Bounds(hwnd), before)) << Text(Bounds(hwnd)) << " was " << Text(before);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), style);
    EXPECT_TRUE(window->Edge().Active());
    EXPECT_EQ(caption->At(onClose), CaptionControl::Close);
    EXPECT_EQ(caption->At(onLabel), CaptionControl::Label);
    const RECT inner = window->InnerRect();
    EXPECT_EQ(window->MovieRect().right - window->MovieRect().left, inner.right - inner.left);
}

TEST_F(FullScreenTest, CtrlFTogglesAndTheMaximizeCommandLeavesAMaximizedWindowMaximized) {
    // A system frame with caption and sizing border, which full-screen takes away.
    record.Set(fields::NoFrame, 0);
    record.Set(fields::Resizable, 1);
    record.Set(fields::KeyCommandCount, 1);
    record.Set(fields::KeyCommands, 0, kToggleFullScreenCommand);
    Start();
    HWND hwnd = form->Handle();
    const RECT normal = Bounds(hwnd);
    ShowWindow(hwnd, SW_MAXIMIZE);
    Pump(100);
    ASSERT_TRUE(IsZoomed(hwnd));
    const RECT maximized = Bounds(hwnd);
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    ASSERT_NE(style & WS_CAPTION, 0);
    ASSERT_NE(style & WS_THICKFRAME, 0);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);

    PressCtrl('F');
    Pump(200);
    ASSERT_TRUE(state->FullScreenActive);
    EXPECT_TRUE(Same(Bounds(hwnd), state->MonitorRect)) << Text(Bounds(hwnd));
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_NE(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VISIBLE, 0);

    // The maximize command leaves full-screen: the window is maximized as before, not restored.
    window->ToggleMaximize();
    Pump(200);
    EXPECT_FALSE(state->FullScreenActive);
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_TRUE(Same(Bounds(hwnd), maximized)) << Text(Bounds(hwnd)) << " was " << Text(maximized);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), style);

    PressCtrl('F');
    Pump(200);
    EXPECT_TRUE(state->FullScreenActive);
    PressCtrl('F');
    Pump(200);
    EXPECT_FALSE(state->FullScreenActive);
    EXPECT_TRUE(IsZoomed(hwnd));
    // Restoring gives the window its size from before it was maximized.
    ShowWindow(hwnd, SW_RESTORE);
    Pump(100);
    EXPECT_TRUE(Same(Bounds(hwnd), normal)) << Text(Bounds(hwnd)) << " was " << Text(normal);
}

TEST_F(FullScreenTest, RecordThatAsksForFullScreenKeepsIt) {
    record.Set(fields::FullScreen, 1);
    record.Set(fields::KeyCommandCount, 1);
    record.Set(fields::KeyCommands, 0, kToggleFullScreenCommand);
    Start();
    Pump(200);  // the show sequence posts the request
    HWND hwnd = form->Handle();
    ASSERT_TRUE(state->FullScreenActive);
    EXPECT_TRUE(Same(Bounds(hwnd), state->MonitorRect));
    SendMessageA(hwnd, kFullScreenMessage, 0, 0);
    EXPECT_TRUE(state->FullScreenActive);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    PressCtrl('F');
    Pump(200);
    EXPECT_TRUE(state->FullScreenActive);
    window->ToggleMaximize();
    Pump(100);
    EXPECT_TRUE(state->FullScreenActive);
    EXPECT_TRUE(Same(Bounds(hwnd), state->MonitorRect)) << Text(Bounds(hwnd));
}

TEST_F(FullScreenTest, DisplayModeSwitchSizesTheWindowToTheModeSetAndLeavingRestoresIt) {
    record.Set(fields::FullScreenDisplayMode, 5);  // 800 x 600, refused here: the second attempt is 640 x 480
    Start();
    HWND hwnd = form->Handle();
    const RECT before = Bounds(hwnd);
    auto log = std::make_shared<DisplayLog>();
    log->accepted = {{640, 480, 32}};
    window->FullScreenMode().SetDisplayDevice(std::make_unique<ScriptedDisplay>(log));

    SendMessageA(hwnd, kFullScreenMessage, 1, 0);
    EXPECT_TRUE(window->FullScreenMode().DisplayModeChanged());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"800x600x32", "800x600x24", "640x480x32"}));
    EXPECT_TRUE(Same(Bounds(hwnd), RECT{0, 0, 640, 480})) << Text(Bounds(hwnd));
    const commands::DisplayModeRequest& mode = form->Commands()->Dispatcher().RequestedDisplayMode();
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.bitsPerPixel, 32);

    SendMessageA(hwnd, kFullScreenMessage, 0, 0);
    EXPECT_FALSE(window->FullScreenMode().DisplayModeChanged());
    ASSERT_FALSE(log->calls.empty());
    EXPECT_EQ(log->calls.back(), "restore");
    EXPECT_TRUE(Same(Bounds(hwnd), before)) << Text(Bounds(hwnd));

    // Every attempt refused: the window simply covers the monitor, and nothing is restored on leaving.
    log->accepted.clear();
    log->calls.clear();
    SendMessageA(hwnd, kFullScreenMessage, 1, 0);
    EXPECT_FALSE(window->FullScreenMode().DisplayModeChanged());
    EXPECT_TRUE(Same(Bounds(hwnd), state->MonitorRect)) << Text(Bounds(hwnd));
    SendMessageA(hwnd, kFullScreenMessage, 0, 0);
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "restore"), 0);
}

TEST_F(FullScreenTest, KeptAspectRatioCentresTheMovieOnTheMonitor) {
    record.Set(fields::KeepAspectRatio, 1);
    Start();
    HWND hwnd = form->Handle();
    SendMessageA(hwnd, kFullScreenMessage, 1, 0);
    ASSERT_TRUE(state->FullScreenActive);
    // The 200 x 100 movie on the monitor: as wide as the monitor, half as high, centred vertically.
    const int width = state->MonitorRect.right - state->MonitorRect.left;
    const int height = state->MonitorRect.bottom - state->MonitorRect.top;
    ASSERT_GT(height * 2, width) << "the monitor must be narrower than 2:1";
    const RECT movie = window->MovieRect();
    EXPECT_EQ(movie.left, 0);
    EXPECT_EQ(movie.right, width);
    EXPECT_EQ(movie.bottom - movie.top, width / 2);
    EXPECT_EQ(movie.top, (height - width / 2) / 2);
    // The borders are black, the movie its colour.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(100);
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(dc, width / 2, movie.top / 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, width / 2, height / 2), RGB(0x10, 0x20, 0x30));
    ReleaseDC(hwnd, dc);
}

TEST_F(FullScreenTest, VisibleAreaFromTheClipTheMovieNamed) {
    Start();
    HWND hwnd = form->Handle();
    SendMessageA(hwnd, kFullScreenMessage, 1, 0);
    ASSERT_TRUE(state->FullScreenActive);
    const RECT m = state->MonitorRect;
    // The test session's screen (scripts/wine-session.sh); the figures below are for it.
    ASSERT_TRUE(m.right - m.left == 1024 && m.bottom - m.top == 768) << "the monitor is not 1024 x 768";
    player::MovieHost* movie = form->Movie().Host();
    ASSERT_NE(movie, nullptr);
    player::FullScreen& fullScreen = window->FullScreenMode();
    // No clip named yet: no area.
    fullScreen.ComputeArea();
    EXPECT_EQ(state->PaintedRect.bottom, player::kNoAreaMarker);

    form->Commands()->Dispatcher().HandleMovieCommand("razariva.setboundsfunction", "_root.bounds,clip");
    movie->SetVariable(L"clip.xMin", L"10");
    movie->SetVariable(L"clip.xMax", L"50");
    movie->SetVariable(L"clip.yMin", L"20");
    movie->SetVariable(L"clip.yMax", L"40.5");
    ASSERT_EQ(movie->GetVariable(L"clip.yMax"), L"40.5");
    // The 200 x 100 movie shown whole on 1024 x 768: scaled by 5.12 and moved down by 128; 2 pixels more around.
    fullScreen.ComputeArea();
    EXPECT_EQ(state->PaintedRect.left, m.left + 51 - 2);
    EXPECT_EQ(state->PaintedRect.top, m.top + 128 + 102 - 2);
    EXPECT_EQ(state->PaintedRect.right, m.left + 256 + 2);
    EXPECT_EQ(state->PaintedRect.bottom, m.top + 128 + 207 + 2);

    // A value that is not a number leaves no area.
    movie->SetVariable(L"clip.yMin", L"top");
    fullScreen.ComputeArea();
    EXPECT_EQ(state->PaintedRect.bottom, player::kNoAreaMarker);
}

}  // namespace
