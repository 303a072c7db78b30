// The window drag, the sizing frame's rules and docking on a real main window in this process, with the mouse read
// from a scripted input and the shell's toolbar messages recorded: what moves the window and what does not, how
// many times it paints, the end of a drag and the throw, the sizing rectangle, the docked bar and its toolbar.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "forms/Application.h"
#include "package/ItemRouting.h"
#include "package/PackageWriter.h"
#include "package/SettingsRecord.h"
#include "package/Win32PackageFiles.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "swf/SwfWriter.h"

namespace {

using namespace package;
using testing_support::TestFolder;

// Builds a one-frame movie of the given stage size whose only action is a stop. Start packs it as
// item 0, tagged as the movie.
std::vector<uint8_t> Movie(int width, int height) {
    swf::MovieWriter movie(width, height, 12.0, 8);
    movie.SetBackground({0x10, 0x20, 0x30, 255});
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(false);
}

// The mouse as the test scripts it.
struct ScriptedInput : player::DragInput {
    // Screen coordinates handed to the drag. Press seeds it from the window rectangle and MoveBy
    // shifts it, so each delta the test adds is the delta the drag sees.
    player::DragPoint cursor{0, 0};
    // Starts out pressed, so BeginWindowDrag finds the button held. Tests clear it to make the
    // next Tick see a release.
    bool down = true;
    // Null reports the arrow. Tests set it to the hand cursor to check that a press over a movie
    // button does not drag.
    HCURSOR shown = nullptr;
    player::DragPoint Cursor() override { return cursor; }
    // The argument is ignored: the answer is only what the test set in `down`.
    bool DragButtonDown(bool) override { return down; }
    HCURSOR CurrentCursor() override { return shown ? shown : LoadCursor(nullptr, IDC_ARROW); }
};

// One recorded toolbar message, with the edge and rectangle copied as they were when it was sent.
struct ShellCall {
    DWORD message;
    UINT edge;
    RECT rect;
};

// Records the toolbar messages and answers as the shell does here: the rectangle unchanged.
struct RecordingShell : player::ToolbarShell {
    std::vector<ShellCall> calls;
    // Copies the data before answering, so `calls` keeps exactly what the docking code proposed.
    // Returning 1 and never touching `data` means the docked rectangle stays the one the player
    // computed.
    UINT_PTR Message(DWORD message, APPBARDATA& data) override {
        calls.push_back({message, data.uEdge, data.rc});
        return 1;
    }
    // Counts the recorded calls of one kind; after a single registration, Count(ABM_NEW) is 1.
    size_t Count(DWORD message) const {
        size_t n = 0;
        for (const ShellCall& call : calls) {
            n += call.message == message ? 1 : 0;
        }
        return n;
    }
};

// A missing variable makes the call return 0, giving an empty string. A value too long for the
// 2048-byte buffer makes it return the needed size, which is not below sizeof buffer, so that also
// gives an empty string.
std::string Variable(const char* name) {
    char buffer[2048] = {};
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return length < sizeof buffer ? std::string(buffer, length) : std::string();
}

class WindowDragTest : public ::testing::Test {
protected:
    // Points TMP and TEMP at this test's own folder and saves the old values for TearDown.
    // `record` is only packed in Start, so a test can still change any field between SetUp and
    // Start.
    void SetUp() override {
        oldTmp = Variable("TMP");
        oldTemp = Variable("TEMP");
        SetEnvironmentVariableA("TMP", temp.Path().c_str());
        SetEnvironmentVariableA("TEMP", temp.Path().c_str());
        player::InitializeSystemValues();
        app.Initialize();
        record.Set(fields::Title, "Window drag test");
        record.Set(fields::ApplicationId, "ProjectorWindowDragTest");
        record.Set(fields::WorkingFolderMode, 1);
        record.Set(fields::Opaque, 1);
        record.Set(fields::NoFrame, 1);
        record.Set(fields::DragWithMovie, 1);
        record.Set(fields::DefaultMouseInteraction, 1);
        record.Set(fields::MouseInteractionMode, 2);  // the user's choice: the default above applies
        record.Set(fields::HorizontalPlacement, 2);
        record.Set(fields::VerticalPlacement, 2);
    }
    // Destroys the form first, while TMP and TEMP still point at the test folder. It then clears
    // the version variable, restores the saved values, deletes the per-user key named after the
    // package file, and removes any WM_QUIT left in the queue so it cannot reach a later test.
    void TearDown() override {
        form.reset();
        SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", nullptr);
        SetEnvironmentVariableA("TMP", oldTmp.c_str());
        SetEnvironmentVariableA("TEMP", oldTemp.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvanta\\S2\\drag test.exe");
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // Writes a fresh package on each call: the movie as item 0 and the record's current bytes as
    // item 1. The form built over that package gets the recording shell and scripted input before
    // Load. Tests that reset the form may call Start again, which refreshes `form` and `state`.
    void Start(int movieWidth = 200, int movieHeight = 100) {
        std::vector<PackageItem> items(2);
        const auto movie = Movie(movieWidth, movieHeight);
        items[0].bytes.assign(movie.begin(), movie.end());
        items[0].fileName = "movie.swf";
        items[0].tag = kTagMovie;
        items[1].bytes.assign(record.Bytes().begin(), record.Bytes().end());
        items[1].fileName = "projector.ini";
        items[1].tag = kTagSettings;
        work.WriteFile("image.bin", "MZ stand-in program image");
        SessionOptions session;
        session.name = "RazAriva";
        const std::string packagePath = work / "drag test.exe";
        PackageWriter(Win32FileSystem::Instance()).Write(work / "image.bin", packagePath, session, items);
        player::StartupOptions options;
        options.exePath = packagePath;
        options.packagePath = packagePath;
        form = std::make_unique<player::MainForm>(app, options);
        // Both are set before Load and Show, so the shell records the registration and the drag
        // never reads the real mouse.
        form->Docking().SetShell(&shell);
        form->Drag().SetInput(&input);
        form->Load();
        ASSERT_TRUE(form->CreationComplete());
        form->Show();
        app.ProcessMessages();
        // Points into the form, so it is only valid until `form` is reset.
        state = &form->State();
        ASSERT_NE(form->Window(), nullptr);
    }

    // The window's outer rectangle in screen coordinates, the same space as `input.cursor`.
    RECT Bounds() const {
        RECT r{};
        GetWindowRect(form->Handle(), &r);
        return r;
    }
    // Lets the window run its timer and paint for a while.
    void Run(DWORD ms) {
        // The unsigned subtraction still measures elapsed time correctly when GetTickCount wraps.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            app.ProcessMessages();
            Sleep(10);
        }
    }
    // Presses 50 and 40 pixels inside the window's top-left corner; a window at (300,200) gives a
    // cursor of (350,240).
    void Press() {
        const RECT b = Bounds();
        input.cursor = {b.left + 50, b.top + 40};
        input.down = true;
        ASSERT_TRUE(form->Drag().BeginWindowDrag());
    }
    // Runs one drag step directly rather than waiting for the timer, so each call is exactly one
    // tick.
    void MoveBy(int dx, int dy) {
        input.cursor.x += dx;
        input.cursor.y += dy;
        form->Drag().Tick();
    }

    std::string oldTmp, oldTemp;
    TestFolder temp;
    TestFolder work;
    forms::Application app;
    SettingsRecord record;
    ScriptedInput input;
    RecordingShell shell;
    std::unique_ptr<player::MainForm> form;
    player::WindowState* state = nullptr;
};

TEST_F(WindowDragTest, PressMovesTheWindowOnlyPastTheThresholdAndNeverRepaintsWhileStill) {
    // Each pass builds a new form after setting the version variable and destroys it at the end,
    // so the two passes share no window.
    for (const char* version : {"10", "8"}) {
        SCOPED_TRACE(std::string("player ") + version);
        SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", version);
        Start();
        const RECT start = Bounds();
        Press();
        EXPECT_TRUE(state->Dragging);
        EXPECT_EQ(GetCapture(), form->Handle());
        MoveBy(5, 0);
        app.ProcessMessages();
        EXPECT_EQ(Bounds().left, start.left) << "5 pixels stay inside the threshold";
        EXPECT_FALSE(form->Drag().Started());
        // The cursor is now 30 pixels from the press. The tick that crosses the threshold only
        // marks the start; the following tick moves the window by the full 30.
        MoveBy(25, 0);  // past the threshold: this tick marks the start
        MoveBy(0, 0);   // and the window follows from here on
        EXPECT_EQ(state->PendingMove, std::string(version) == "8") << "player 8 moves with its next paint";
        app.ProcessMessages();
        EXPECT_EQ(Bounds().left, start.left + 30);
        EXPECT_EQ(Bounds().top, start.top);

        // A still cursor: the timer keeps ticking (also from each paint) but nothing repaints.
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // The forced paint above settles the window first, so the count measures only the ticks of
        // a still cursor; at most one extra paint is allowed.
        const int paints = state->PaintCount;
        Run(600);
        EXPECT_LE(state->PaintCount - paints, 1) << "a drag tick that does not move must not paint";
        EXPECT_TRUE(state->Dragging);

        // The next tick sees the button up and ends the drag. The 40,40 move after it must leave
        // the window 30 pixels from where it started.
        input.down = false;
        form->Drag().Tick();
        EXPECT_FALSE(state->Dragging);
        MoveBy(40, 40);
        app.ProcessMessages();
        EXPECT_EQ(Bounds().left, start.left + 30) << "the drag ended with the button";
        // Destroyed inside the loop so the next version starts from a new form; the reset in
        // TearDown then finds nothing to destroy.
        form.reset();
        app.ProcessMessages();
    }
}

TEST_F(WindowDragTest, CursorRuleAtThePress) {
    Start();
    input.shown = LoadCursor(nullptr, IDC_HAND);
    // The hand cursor makes BeginWindowDrag refuse the press.
    EXPECT_FALSE(form->Drag().BeginWindowDrag()) << "a movie button's hand does not drag";
    EXPECT_FALSE(state->Dragging);
    // Changes the form's live record, not the packed one, so the very same press now drags;
    // EndDrag releases it before the test ends.
    form->MutableRecord().Set(fields::DragDespiteCapture, 1);
    EXPECT_TRUE(form->Drag().BeginWindowDrag());
    EXPECT_TRUE(state->Dragging);
    form->Drag().EndDrag();
}

TEST_F(WindowDragTest, CancelAndActivationEndTheDragAndTheThrowTakesItsLastStep) {
    record.Set(fields::MovementMode, 5);
    Start();
    Press();
    MoveBy(20, 0);
    // The cursor has now moved 30,4 from the press.
    MoveBy(10, 4);
    SendMessageA(form->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(state->Dragging);
    // A reference, so each read below sees the state left by the message just sent.
    auto& movement = form->Commands()->Dispatcher().Movement();
    EXPECT_EQ(movement.throwX, 30);  // the window had not moved yet: the whole way is the last step
    EXPECT_EQ(movement.throwY, 4);
    EXPECT_FALSE(movement.dragStarted);
    // An activation change without a drag leaves the glide alone.
    SendMessageA(form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(movement.throwX, 30);

    // A second drag checks that losing activation during a drag ends it.
    Press();
    SendMessageA(form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(state->Dragging);
}

TEST_F(WindowDragTest, SizingRectangleKeepsTheMovieProportions) {
    record.Set(fields::KeepAspectRatio, 1);
    // With a 400 by 300 movie the proposal below is 600 by 350. Width leads the correction, so the
    // height becomes 600 * 3 / 4 = 450.
    Start(400, 300);
    const RECT b = Bounds();
    // Puts the real cursor on the corner the proposed rectangle was dragged to.
    SetCursorPos(b.right + 200, b.bottom + 50);
    RECT proposed{b.left, b.top, b.right + 200, b.bottom + 50};
    SendMessageA(form->Handle(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.right - proposed.left, 600);
    EXPECT_EQ(proposed.bottom - proposed.top, 450);
    // A 10 by 10 proposal must come back at least 70 by 40 pixels.
    RECT tiny{b.left, b.top, b.left + 10, b.top + 10};
    SendMessageA(form->Handle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&tiny));
    EXPECT_GE(tiny.right - tiny.left, 70);
    EXPECT_GE(tiny.bottom - tiny.top, 40);
}

// The primary work area as the system reports it at the time of the call.
RECT WorkArea() {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

TEST_F(WindowDragTest, DockedLeftBarRegistersWithTheShellAndUnregistersWhenTheWindowGoes) {
    struct Case {
        int32_t dockSize;
        int expectedWidth;  // 0: the work area's width
    } cases[] = {{80, 80}, {0, 70}, {-20, 70}, {100000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dockSize);
        // Set again on each pass, so the package Start writes carries this case's size; the
        // recorded calls are cleared so each case counts its own messages.
        record.Set(fields::DockLeft, 1);
        record.Set(fields::DockSize, c.dockSize);
        record.Set(fields::HorizontalPlacement, 1);
        shell.calls.clear();
        Start();
        const RECT work = WorkArea();
        const RECT b = Bounds();
        EXPECT_EQ(state->DockEdge, player::kDockLeft);
        EXPECT_EQ(b.left, work.left);
        EXPECT_EQ(b.top, work.top);
        EXPECT_EQ(b.bottom, work.bottom);
        EXPECT_EQ(b.right - b.left, c.expectedWidth ? c.expectedWidth : work.right - work.left);
        EXPECT_EQ(shell.Count(ABM_NEW), 1u);
        EXPECT_GE(shell.Count(ABM_QUERYPOS), 1u);
        ASSERT_FALSE(shell.calls.empty());
        // The last message must place the bar on the left edge.
        EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(ABM_SETPOS));
        EXPECT_EQ(shell.calls.back().edge, static_cast<UINT>(ABE_LEFT));
        // The maximize command does nothing on a window that docks.
        form->Window()->ToggleMaximize();
        app.ProcessMessages();
        EXPECT_FALSE(IsZoomed(form->Handle()));
        EXPECT_EQ(shell.Count(ABM_REMOVE), 0u);
        form.reset();
        // The removal is sent while the form is destroyed, and exactly once.
        EXPECT_EQ(shell.Count(ABM_REMOVE), 1u) << "unregistered once when the window goes";
        app.ProcessMessages();
    }
}

TEST_F(WindowDragTest, DockedBarDraggedAwayFloatsAndDroppedNearAnEdgeDocks) {
    record.Set(fields::DockLeft, 1);
    record.Set(fields::DockRight, 1);
    record.Set(fields::DockSize, 80);
    record.Set(fields::HorizontalPlacement, 1);
    Start();
    const RECT work = WorkArea();
    // Saved before the drag; it is the size the bar must take again once it floats.
    const RECT floating = state->FloatingRect;
    // x 40 lies inside an 80-pixel bar at the left edge of the screen.
    input.cursor = {40, 300};
    ASSERT_TRUE(form->Drag().BeginWindowDrag());
    MoveBy(200, 0);
    MoveBy(0, 0);
    RECT b = Bounds();
    EXPECT_EQ(b.right - b.left, floating.right - floating.left) << "floating size again";
    EXPECT_EQ(b.bottom - b.top, floating.bottom - floating.top);
    // The floating window is centred on the cursor: with the cursor at 240 and a floating width of
    // 200, the left edge is 140.
    EXPECT_EQ(b.left, input.cursor.x - (floating.right - floating.left) / 2);
    EXPECT_EQ(state->DockEdgeProposal, player::kDockFloating);
    // Dropped near the right edge: the button-up applies the proposal.
    input.cursor = {work.right - (floating.right - floating.left) / 2 - 5, 300};
    form->Drag().Tick();
    EXPECT_EQ(state->DockEdgeProposal, player::kDockRight);
    input.down = false;
    // The button-up arrives before the tick that would see the release, and it applies the
    // proposal.
    SendMessageA(form->Handle(), WM_LBUTTONUP, 0, 0);
    form->Drag().Tick();
    b = Bounds();
    EXPECT_EQ(state->DockEdge, player::kDockRight);
    EXPECT_EQ(b.right, work.right);
    EXPECT_EQ(b.right - b.left, 80);
}

// The timer can see the button up before the button-up message arrives; the drop still docks.
TEST_F(WindowDragTest, DropDocksAlsoWhenTheTimerSawTheReleaseFirst) {
    record.Set(fields::DockLeft, 1);
    record.Set(fields::DockSize, 80);
    record.Set(fields::HorizontalPlacement, 2);
    Start();
    const RECT work = WorkArea();
    ASSERT_EQ(state->DockEdge, player::kDockFloating);
    Press();
    const RECT b = Bounds();
    // Moves the window so its left edge sits 5 pixels inside the work area, which yields a left
    // proposal on the next tick.
    MoveBy(work.left + 5 - b.left, 0);
    MoveBy(0, 0);
    ASSERT_EQ(state->DockEdgeProposal, player::kDockLeft);
    input.down = false;
    form->Drag().Tick();
    EXPECT_FALSE(form->Drag().Dragging()) << "the timer ended the drag";
    SendMessageA(form->Handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(state->DockEdge, player::kDockLeft);
    EXPECT_EQ(Bounds().left, work.left);
    // A later button-up without a drag applies nothing again.
    state->DockEdgeProposal = player::kDockFloating;
    SendMessageA(form->Handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(state->DockEdge, player::kDockLeft);
}

TEST_F(WindowDragTest, BarDocksAgainWhenTheWorkAreaChanges) {
    record.Set(fields::DockRight, 1);
    record.Set(fields::DockSize, 60);
    record.Set(fields::HorizontalPlacement, 3);
    Start();
    const RECT work = WorkArea();
    ASSERT_EQ(Bounds().top, work.top);
    // Something now takes 100 pixels at the top: the bar docks again below it, still at the screen's right edge.
    RECT smaller = work;
    smaller.top += 100;
    // Changes the desktop's work area for the whole system. It is restored right after the
    // synchronous message, once the form has already re-docked against the smaller area.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &smaller, 0) && WorkArea().top == smaller.top)
        << "the work area could not be changed";
    // The message carries a colour depth of 32 and the new width and height in lParam.
    SendMessageA(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(smaller.right, smaller.bottom));
    RECT restore = work;
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &restore, 0);
    const RECT b = Bounds();
    EXPECT_EQ(b.top, smaller.top);
    EXPECT_EQ(b.bottom, smaller.bottom);
    // The right edge follows the screen's width, not the work area's.
    EXPECT_EQ(b.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(b.right - b.left, 60);
    EXPECT_EQ(state->DockEdge, player::kDockRight);
}

}  // namespace

namespace {

// What the shell answers to the toolbar messages the docking part sends. Where it does not reserve the space (Wine),
// the docked rectangle is the player's own computation; the work area is printed for the notes.
TEST(ToolbarShellAnswers, RegisterQuerySetAndRemove) {
    // A real popup window acts as the bar, so the shell answers about an actual window.
    HWND bar = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "bar", WS_POPUP, 0, 0, 80, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(bar, nullptr);
    // Uses the base ToolbarShell, which sends the messages to the system shell rather than
    // recording them.
    player::ToolbarShell shell;
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = bar;
    data.uCallbackMessage = 0x0464;
    EXPECT_NE(shell.Message(ABM_NEW, data), 0u) << "registered";
    const RECT work = WorkArea();
    data.uEdge = ABE_LEFT;
    data.rc = {0, 0, 80, GetSystemMetrics(SM_CYSCREEN)};
    const UINT_PTR query = shell.Message(ABM_QUERYPOS, data);
    const RECT queried = data.rc;
    // Sends the data exactly as ABM_QUERYPOS left it, so the position set is the one the shell
    // just proposed.
    const UINT_PTR set = shell.Message(ABM_SETPOS, data);
    const RECT after = WorkArea();
    printf(
        "ABM_QUERYPOS %u -> %ld,%ld,%ld,%ld; ABM_SETPOS %u -> %ld,%ld,%ld,%ld; work area %ld,%ld,%ld,%ld -> "
        "%ld,%ld,%ld,%ld\n",
        static_cast<unsigned>(query), queried.left, queried.top, queried.right, queried.bottom,
        static_cast<unsigned>(set), data.rc.left, data.rc.top, data.rc.right, data.rc.bottom, work.left, work.top,
        work.right, work.bottom, after.left, after.top, after.right, after.bottom);
    // The answer stays a bar on the left edge of the screen, whatever space the shell reserves.
    EXPECT_EQ(data.rc.left, 0);
    EXPECT_LE(data.rc.right - data.rc.left, 80);
    // Unregisters before the window is destroyed.
    EXPECT_NE(shell.Message(ABM_REMOVE, data), 0u) << "unregistered";
    DestroyWindow(bar);
}

}  // namespace
