// The main window's two replacement window procedures, its message handlers, the player timer, the movie's input
// rules, opaque painting and the keyboard shortcuts.
#include "player/WindowProcedure.h"

#include <cmath>
#include <cstring>

#include "package/SettingsRecord.h"
#include "player/InputRules.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/PlayerParts.h"
#include "player/PlayerSupport.h"
#include "player/ShowGeometry.h"
#include "win/ScopeGuards.h"
#include "win/UniqueHandle.h"

namespace player {

namespace fields = package::fields;

namespace {

// Private messages matched by value in ReplacementProc and MessageHandlers; whatever sends or
// posts them uses the same numbers, so a change here must reach the senders too.
constexpr UINT kFindFrameWindow = 0x0401;
constexpr UINT kCloseRequest = 0x040C;
constexpr UINT kTrayNotification = 0x041E;
constexpr UINT kMainWindowQuery = 0x0423;
constexpr UINT kToolbarNotification = 0x0464;
constexpr UINT kMaximizeImageReset = 0x0465;
constexpr UINT kRefocusMovie = 0x0476;
constexpr UINT kAnswerOne = 0x0477;
constexpr UINT kFullScreen = 0x0478;
constexpr UINT kAudioEnded = 0x0479;
constexpr UINT kEmptyClipboard = 0x047A;
constexpr UINT kRestoreToFront = 0x047B;
constexpr UINT kApplyPendingMove = 0x047C;
constexpr UINT kFirstPaint = 0x047D;
constexpr UINT kMaximized = 0x047E;
constexpr UINT kKeyToMovie = 0x047F;
// Answered with 0 in MessageHandlers, so the form's own handler never sees it.
constexpr UINT kDialogKey = 0xB005;  // CM_DIALOGKEY
// Id of the 40 ms timer set in Paint; PlayerTimer runs the drag step only for this id.
constexpr UINT_PTR kPlayerTimerId = 1231;

// A function-local static map, created on first use and shared by every window in the process;
// PreferenceValue reads a name that was never set as 0.
std::map<std::string, int>& Preferences() {
    static std::map<std::string, int> values;
    return values;
}

// A window procedure receives no object pointer, so StaticMovieWindowProc forwards to this one
// window; InstallWindowProcedures sets it and the destructor clears it only while it still points
// at the window being destroyed.
MainWindow* activeMainWindow = nullptr;
// Process-wide, so kFirstPaint is posted once per process even if another main window paints
// later.
bool firstPaintPosted = false;

// The client-area mouse messages from WM_MOUSEMOVE through WM_MOUSEWHEEL; the non-client mouse
// messages lie outside this range.
bool IsMouseMessage(UINT message) {
    return message >= 0x0200 && message <= 0x020A;
}
// WM_KEYDOWN through WM_KEYLAST, which takes in WM_CHAR and the WM_SYS key messages as well.
bool IsKeyMessage(UINT message) {
    return message >= 0x0100 && message <= 0x0108;
}
// The high bit of GetVersion is clear on the NT family and set on the older family.
bool IsNtFamily() {
    return (::GetVersion() & 0x80000000u) == 0;
}
Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Carries the window to skip into EnumThreadWindows and the first match back out through its
// LPARAM.
struct FrameSearch {
    HWND own;
    HWND found;
};

BOOL CALLBACK FindFrameWindowProc(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<FrameSearch*>(data);
    if (window == search->own) {
        return TRUE;
    }
    // Seven characters and the terminator are enough for the four-character prefix test; longer
    // class names are cut off, which the prefix test does not mind.
    char className[8] = {};
    ::GetClassNameA(window, className, sizeof className);
    if (std::strncmp(className, "ATL:", 4) == 0) {
        search->found = window;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int PreferenceValue(const std::string& name) {
    const auto it = Preferences().find(name);
    return it == Preferences().end() ? 0 : it->second;
}

void SetPreferenceValue(const std::string& name, int value) {
    Preferences()[name] = value;
}

// The edge starts inactive; the paint and non-client code below uses it only once it is active and
// hooked.
MainWindow::MainWindow(TfrmMain& form, PlayerFormParts& parts, ShowHooks& hooks)
    : form_(form), parts_(parts), hooks_(hooks), edge_(std::make_unique<skin::TXovFormEdge>(&form)) {
    edge_->SetActive(false);
}

// The global pointer is cleared first, so StaticMovieWindowProc stops forwarding to a window that
// is going away.
MainWindow::~MainWindow() {
    if (activeMainWindow == this) {
        activeMainWindow = nullptr;
    }
    if (formGone_) {
        // The form's window is gone and the form with it: the edge must not reach back into it.
        (void)edge_.release();
        return;
    }
    // The movie control's procedure is put back only if it was replaced and its window still
    // exists; MovieWindowProc clears movieWindow_ when that window is destroyed first.
    if (movieWindow_ && previousMovieWindowProc_ && ::IsWindow(movieWindow_)) {
        ::SetWindowLongPtrA(movieWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousMovieWindowProc_));
    }
    edge_->OwnerRemoved();
    // Application events are detached and the saved deactivate handler restored, as WM_NCDESTROY
    // does when the window goes first.
    form_.App().OnMessage = nullptr;
    form_.App().OnDeactivate = previousDeactivate_;
}

bool MainWindow::Opaque() const {
    return form_.Record.Get(fields::Opaque) != 0;
}

RECT MainWindow::InnerRect() const {
    RECT inner{};
    edge_->GetInnerRect(inner);
    return inner;
}

// All 50 slots are read; KeyCommandListed gets the record's count and the capacity of 50 along
// with the command.
bool MainWindow::CommandListed(int32_t command) const {
    int32_t commands[50] = {};
    for (size_t i = 0; i < 50; ++i) {
        commands[i] = form_.Record.Get(fields::KeyCommands, i);
    }
    return KeyCommandListed(commands, form_.Record.Get(fields::KeyCommandCount), 50, command);
}

// installed_ makes this run once; a second run would wrap both procedures again.
void MainWindow::InstallWindowProcedures() {
    if (installed_) {
        return;
    }
    installed_ = true;
    activeMainWindow = this;
    // The form's own handlers sit under the replacement procedure: what it passes on reaches them first.
    previousHandlers_ = form_.ReplaceWindowProc(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return MessageHandlers(message, wParam, lParam); });
    // The second replacement wraps the first, so ReplacementProc sees each message first and its
    // previousWindowProc_ leads into MessageHandlers, which then passes on to previousHandlers_.
    previousWindowProc_ = form_.ReplaceWindowProc(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return ReplacementProc(message, wParam, lParam); });
    // The control's own window, while it has one.
    if (MovieHost* movie = parts_.Movie(); movie && movie->Object()) {
        win::ComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(
                movie->Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.Put()))) &&
            inPlace) {
            HWND window = nullptr;
            if (SUCCEEDED(inPlace->GetWindow(&window)) && window && window != form_.Handle()) {
                movieWindow_ = window;
                // SetWindowLongPtrA returns the procedure it replaced; it is kept for chaining in
                // MovieWindowProc and for restoring in the destructor and on WM_NCDESTROY.
                previousMovieWindowProc_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
                    window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::StaticMovieWindowProc)));
            }
        }
    }
    // Every message of the application's loop passes this filter before dispatch.
    form_.App().OnMessage = [this](MSG& message, bool& handled) { FilterApplicationMessage(message, handled); };
    // The previous deactivate handler is kept to chain below and to restore on teardown.
    previousDeactivate_ = form_.App().OnDeactivate;
    form_.App().OnDeactivate = [this] {
        if (previousDeactivate_) {
            previousDeactivate_();
        }
        // Closing on deactivation waits for the first paint and skips a close already under way;
        // posting lets the deactivation finish first.
        if (form_.Record.Get(fields::CloseOnDeactivate) && !Closing && HasPainted) {
            ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0);
        }
    };
}

// KeyboardInteraction is forced to 1 for the send, so the filters that drop keys at 0 let these
// through; the Restore destructor puts the old value back on every exit, e.g. 0 becomes 1 during
// the send and 0 again after.
LRESULT MainWindow::SendToMovie(UINT message, WPARAM wParam, LPARAM lParam) {
    const int previous = PreferenceValue("KeyboardInteraction");
    SetPreferenceValue("KeyboardInteraction", 1);
    struct Restore {
        int value;
        ~Restore() { SetPreferenceValue("KeyboardInteraction", value); }
    } restore{previous};
    return ::SendMessageA(form_.Handle(), message, wParam, lParam);
}

void MainWindow::RequestMove(bool on) {
    // false only clears the flag; true while a move is already pending changes nothing, so many
    // requests before kApplyPendingMove is handled lead to one post.
    if (!on || PendingMove) {
        PendingMove = on;
        return;
    }
    PendingMove = true;
    // The transparent painters apply the move themselves once they exist; until then every mode paints opaquely.
    ::PostMessageA(form_.Handle(), kApplyPendingMove, 0, 0);
}

// Capture is released first so a drag in progress stops before the window changes state; in full
// screen the call leaves full screen instead of maximizing.
void MainWindow::ToggleMaximize() {
    ::ReleaseCapture();
    if (FullScreenActive) {
        hooks_.LeaveFullScreen(form_);
        return;
    }
    const WPARAM command = CurrentlyMaximized() ? SC_RESTORE : SC_MAXIMIZE;
    // Maximizing is refused while any docking edge is allowed, restoring is not;
    // kMaximizeImageReset is posted behind the command, so it runs after the command has been
    // handled.
    if (command == SC_MAXIMIZE && AnyDockingEdge(form_.Record)) {
        return;
    }
    ::PostMessageA(form_.Handle(), WM_SYSCOMMAND, command, 0);
    ::PostMessageA(form_.Handle(), kMaximizeImageReset, command, 0);
}

void MainWindow::StartWindowDrag() {
    hooks_.BeginWindowDrag(form_);
    // With no proposal (4) the applied edge becomes the proposal, so the move starts from where
    // the window is docked.
    DockEdgeProposal = DockEdgeProposal != 4 ? DockEdgeProposal : DockEdge;
    Undocking = false;
}

LRESULT MainWindow::ReplacementProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = form_.Handle();
    const package::SettingsRecord& record = form_.Record;
    // 1: the query interface for other programs.
    if (message == RunnerServerMessage && RunnerServerMessage != 0) {
        // The answer carries the inner rectangle in screen coordinates, both corners going through
        // ClientToScreen; the test above keeps a RunnerServerMessage of 0 from matching any
        // message.
        RECT inner = InnerRect();
        POINT corners[2] = {{inner.left, inner.top}, {inner.right, inner.bottom}};
        ::ClientToScreen(hwnd, &corners[0]);
        ::ClientToScreen(hwnd, &corners[1]);
        return AnswerQuery(wParam, lParam, Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    }
    // 2
    if (record.Get(fields::RightButtonAsLeft) && IsMouseMessage(message)) {
        // Right-button messages are rewritten before anything else, so the switch, the movie
        // filter and AfterMessage all treat them as left-button ones.
        const MouseMessage translated = player::RightButtonAsLeft({message, wParam});
        message = translated.message;
        wParam = translated.wParam;
    }
    // Read before handling, so AfterMessage still knows on WM_LBUTTONUP that a drag was on even if
    // its handling ended it.
    const bool dragWasActive = Dragging;
    switch (message) {
        case WM_SIZING:
            hooks_.SizingRules(form_, wParam, lParam);
            break;
        case WM_DESTROY:
            // Docking state 4 unregisters the toolbar before the window goes; the message then
            // goes on to the handlers.
            hooks_.DockTo(form_, 4);
            break;
        case kToolbarNotification:
            // The notification is consumed with 0 whether or not docking is enabled.
            if (DockingEnabled) {
                hooks_.ToolbarNotification(form_, wParam, lParam);
            }
            return 0;
        case kMaximizeImageReset:
            hooks_.ResetMaximizeImage(form_);
            return 0;
        case WM_ACTIVATE:
            // Only outside the NT family with task switches blocked: activating a window whose
            // rectangle equals the monitor's posts kRestoreToFront.
            if (!IsNtFamily() && record.Get(fields::BlockTaskSwitch)) {
                RECT window{};
                ::GetWindowRect(hwnd, &window);
                if (ToRect(window) == ToRect(form_.MonitorRect)) {
                    ::PostMessageA(hwnd, kRestoreToFront, 0, 0);
                }
            }
            break;
        case WM_COMMAND:
            // lParam 0 marks menu and accelerator commands rather than control notifications; ids
            // not listed go on to the movie filter.
            if (lParam == 0) {
                switch (LOWORD(wParam)) {
                    case 140:
                        form_.App().Restore();
                        return 0;
                    case 142:
                        form_.App().Minimize();
                        return 0;
                    case 144:
                        ToggleMaximize();
                        return 0;
                    case 141:
                        // The Closing test keeps a second WM_CLOSE from being posted while a close
                        // is under way.
                        if (!Closing) {
                            ::PostMessageA(hwnd, WM_CLOSE, 0, 0);
                        }
                        return 0;
                    case 143:
                    case 135:
                    case 136:
                    case 137:
                    case 138:
                        hooks_.TrayCommand(form_, LOWORD(wParam));
                        return 0;
                    default:
                        break;
                }
            }
            break;
        case kCloseRequest:
            // Only wParam 0 closes, and synchronously, unlike the posted closes elsewhere; any
            // wParam consumes the message.
            if (wParam == 0 && !Closing) {
                ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CONTEXTMENU:
            // InMenu covers the whole handling of the context menu; AfterMessage clears it once
            // the filter returns.
            InMenu = true;
            break;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_SYSDEADCHAR:
            // With keyboard interaction on, system key messages are recast by TranslateSystemKey,
            // using the Alt state read now.
            if (PreferenceValue("KeyboardInteraction") == 1) {
                const KeyMessage key = TranslateSystemKey({message, lParam}, ::GetKeyState(VK_MENU) < 0);
                message = key.message;
                lParam = key.lParam;
            }
            break;
        case WM_ERASEBKGND:
            // The background is reported erased; WM_PAINT draws the whole window.
            return 1;
        case WM_NCPAINT:
            // Only opaque mode lets the frame paint; otherwise the non-client area is left
            // undrawn.
            return Opaque() ? previousWindowProc_(message, wParam, lParam) : 0;
        case WM_PAINT:
            Paint();
            return 0;
        default:
            break;
    }
    LRESULT result = 0;
    // The drag timer's WM_TIMER skips the movie filter and reaches MessageHandlers, which runs
    // PlayerTimer.
    if (message == WM_TIMER && DragTimerId != 0 && wParam == DragTimerId) {
        result = previousWindowProc_(message, wParam, lParam);
    } else {
        result = MovieInputFilter(message, wParam, lParam);
    }
    // Runs for every message that got past the switch, with the possibly rewritten message number.
    AfterMessage(message, dragWasActive);
    return result;
}

LRESULT MainWindow::MovieInputFilter(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = form_.Handle();
    MovieHost* movie = parts_.Movie();
    const bool customCursor = !form_.Package.cursorFilePath.empty();
    FilterBypassInput bypass;
    bypass.message = message;
    bypass.displayRight = PreferenceValue("DisplayRight") != 0;
    bypass.windowlessMovie = movie && movie->Windowless();
    bypass.customCursor = customCursor;
    bypass.hitTestCode = LOWORD(lParam);
    // Messages that BypassesMovieFilter picks go straight to the handlers, untouched.
    if (BypassesMovieFilter(bypass)) {
        return previousWindowProc_(message, wParam, lParam);
    }
    bool movieBound = true;
    if (IsMouseMessage(message)) {
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        HWND capture = ::GetCapture();
        // movieBound decides below whether the movie gets this message; with MouseInteraction not
        // 1 the message is dropped after that test and before its position is recorded.
        movieBound = MouseIsMovieBound(capture == hwnd, capture != nullptr, hooks_.ControlAt(form_, point, false));
        if (PreferenceValue("MouseInteraction") != 1) {
            return 0;
        }
        LastMouseX = point.x;
        LastMouseY = point.y;
        // In transparent full screen the point is moved from window to monitor coordinates: a
        // window at left 100 on a monitor at left 0 turns x 20 into 120.
        if (FullScreenActive && !Opaque()) {
            RECT window{};
            ::GetWindowRect(hwnd, &window);
            const int x = point.x + window.left - form_.MonitorRect.left;
            const int y = point.y + window.top - form_.MonitorRect.top;
            lParam = MAKELPARAM(x, y);
        }
    }
    if (message == WM_RBUTTONDOWN) {
        movie->PutBool(dispid::kMenu, true);
    }
    // An activation posts kRefocusMovie, so the movie is reactivated after this message has
    // finished.
    if (message == WM_ACTIVATE && LOWORD(wParam) != 0) {
        ::PostMessageA(hwnd, kRefocusMovie, 0, 0);
    }
    // With keyboard interaction off, key messages are swallowed with 1; with it on, KeyDownMap
    // tracks virtual keys 0 to 255 before KeyWithheld may still drop the message.
    if (IsKeyMessage(message)) {
        if (PreferenceValue("KeyboardInteraction") == 0) {
            return 1;
        }
        if (message == WM_KEYDOWN && wParam <= 255) {
            KeyDownMap.set(wParam);
        } else if (message == WM_KEYUP && wParam <= 255) {
            KeyDownMap.reset(wParam);
        }
        if (KeyWithheld(message, wParam, true, form_.Record.Get(fields::SwallowTab) != 0)) {
            return 1;
        }
    }
    if (message == WM_CHAR) {
        // A character that has an edit command becomes that WM_COMMAND with lParam 0, as a menu
        // command would arrive.
        if (const uint32_t command = EditCommandForChar(wParam); command != 0) {
            message = WM_COMMAND;
            wParam = command;
            lParam = 0;
        }
    }
    if (message == WM_NCMOUSEMOVE) {
        hooks_.RestoreHotCaptionButton(form_);
    }
    if (message == WM_NCRBUTTONUP) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        hooks_.ShowContextMenu(form_, cursor);
    }
    // A non-client double-click above the inner rectangle toggles maximize; while the edge is
    // active and hooked the message is consumed wherever it lands.
    if (message == WM_NCLBUTTONDBLCLK && edge_->Active() && edge_->Hooked()) {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(hwnd, &point);
        if (point.y < InnerRect().top) {
            ToggleMaximize();
        }
        return 0;
    }
    // System commands, moves, sizes and mouse messages not bound to the movie go to the handlers
    // without reaching the movie.
    if (message == WM_SYSCOMMAND || message == WM_MOVE || message == WM_SIZE || !movieBound) {
        return previousWindowProc_(message, wParam, lParam);
    }
    LRESULT result = 0;
    // S_FALSE means the movie left the message unhandled, so the handlers get it.
    if (movie->OnWindowMessage(message, wParam, lParam, &result) == S_FALSE) {
        return previousWindowProc_(message, wParam, lParam);
    }
    if (message == WM_SETCURSOR && !customCursor) {
        // Without a package cursor, WM_SETCURSOR answers -1 in place of the movie's result.
        result = -1;
    }
    return result;
}

void MainWindow::AfterMessage(UINT message, bool dragWasActive) {
    const package::SettingsRecord& record = form_.Record;
    switch (message) {
        case WM_CONTEXTMENU:
            InMenu = false;
            break;
        // Cancelled modes and application switches end any drag and clear Dragging.
        case WM_CANCELMODE:
        case WM_ACTIVATEAPP:
            hooks_.EndWindowDrag(form_);
            Dragging = false;
            break;
        case WM_LBUTTONDOWN: {
            // The press position is read from the cursor now and turned into client coordinates
            // for the control test in WindowDragStarts.
            POINT cursor{};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(form_.Handle(), &cursor);
            DragStartInput drag;
            drag.dragWithMovie = record.Get(fields::DragWithMovie) != 0;
            drag.fullScreen = FullScreenActive;
            drag.maximized = CurrentlyMaximized();
            drag.dragWhenMaximized = record.Get(fields::DragWhenMaximized) != 0;
            drag.dragDespiteCapture = record.Get(fields::DragDespiteCapture) != 0;
            drag.captureHeld = ::GetCapture() != nullptr;
            drag.enabledControlUnderCursor = hooks_.ControlAt(form_, cursor, true);
            if (WindowDragStarts(drag)) {
                StartWindowDrag();
            }
            break;
        }
        case WM_LBUTTONUP:
            ::ReleaseCapture();
            // EndDockMove runs only for a drag that was on before this message, with a docking
            // edge allowed and docking enabled.
            if (dragWasActive && AnyDockingEdge(record) && DockingEnabled) {
                hooks_.EndDockMove(form_);
            }
            break;
        default:
            break;
    }
}

LRESULT CALLBACK MainWindow::StaticMovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self = activeMainWindow;
    // Messages for any other window, or arriving after teardown cleared the pointer, get
    // DefWindowProc.
    if (!self || hwnd != self->movieWindow_) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return self->MovieWindowProc(hwnd, message, wParam, lParam);
}

LRESULT MainWindow::MovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = previousMovieWindowProc_;
    // The control's window is going: its procedure is put back and movieWindow_ cleared, so the
    // destructor does not touch it.
    if (message == WM_NCDESTROY) {
        movieWindow_ = nullptr;
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        return ::CallWindowProcA(previous, hwnd, message, wParam, lParam);
    }
    if (message == WM_PAINT) {
        // In transparent mode nothing is drawn in the control's window; the form's Paint draws the
        // movie.
        if (Opaque()) {
            return ::CallWindowProcA(previous, hwnd, message, wParam, lParam);
        }
        ::ValidateRect(hwnd, nullptr);  // nothing is drawn here, and the paint request must not repeat
        return 0;
    }
    LRESULT result = 0;
    // Right-button messages never reach the control: in opaque mode DefWindowProc gets them,
    // otherwise they are dropped with 0.
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) {
        if (Opaque()) {
            result = ::DefWindowProcA(hwnd, message, wParam, lParam);
        }
    } else if (IsKeyMessage(message) && PreferenceValue("KeyboardInteraction") == 0) {
        // Key messages are swallowed with 1 while keyboard interaction is off.
        return 1;
    } else {
        result = ::CallWindowProcA(previous, hwnd, message, wParam, lParam);
    }
    const package::SettingsRecord& record = form_.Record;
    // The drag test runs after the control has handled the press, with the maximized-drag and
    // control-under-cursor inputs left at their defaults.
    if (message == WM_LBUTTONDOWN) {
        DragStartInput drag;
        drag.dragWithMovie = record.Get(fields::DragWithMovie) != 0;
        drag.fullScreen = FullScreenActive;
        drag.maximized = CurrentlyMaximized();
        drag.dragDespiteCapture = record.Get(fields::DragDespiteCapture) != 0;
        drag.captureHeld = ::GetCapture() != nullptr;
        if (WindowDragStarts(drag)) {
            StartWindowDrag();
        }
    } else if (message == WM_LBUTTONUP) {
        ::ReleaseCapture();
    }
    return result;
}

void MainWindow::PlayerTimer(UINT_PTR id) {
    // Timer messages before creation completes, or without a window handle, do nothing.
    if (!form_.CreationComplete || !form_.HandleAllocated()) {
        return;
    }
    // In full screen a mouse move is synthesised when the cursor moved since the last tick; a
    // window of the class named below under the cursor is skipped.
    if (FullScreenActive) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        if (cursor.x != lastTimerCursor_.x || cursor.y != lastTimerCursor_.y) {
            lastTimerCursor_ = cursor;
            char className[16] = {};
            HWND under = ::WindowFromPoint(cursor);
            if (!under || ::GetClassNameA(under, className, sizeof className) == 0 ||
                std::strcmp(className, "#32768") != 0) {
                HWND target = movieWindow_ ? movieWindow_ : form_.Handle();
                ::ScreenToClient(target, &cursor);
                // The message is sent only when the client position differs from the last one the
                // filter recorded, so a move the movie already saw is not repeated.
                if (cursor.x != LastMouseX || cursor.y != LastMouseY) {
                    ::SendMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
                }
            }
        }
    }
    // The movement step runs for every timer message, whatever its id; the drag step only for
    // kPlayerTimerId while dragging.
    hooks_.MovementStep(form_);
    if (id == kPlayerTimerId && Dragging) {
        hooks_.DragStep(form_);
    }
}

void MainWindow::FindFrameWindow() {
    // frameWindowFound_ is set only on success, so later requests search again until a window
    // turns up.
    if (frameWindowFound_) {
        return;
    }
    // The first other window of this thread whose class name starts with "ATL:" is taken.
    FrameSearch search{form_.Handle(), nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindFrameWindowProc, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        return;
    }
    frameWindowFound_ = true;
    MovieHost* movie = parts_.Movie();
    if (movie && movie->IsWindowless() && form_.MovieFrameRate > 0) {
        // The period is the frame length rounded to the nearest millisecond: 12 frames per second
        // gives 1000 / 12 = 83.3, so 83 ms.
        const UINT period = static_cast<UINT>(std::nearbyint(1000.0 / form_.MovieFrameRate));
        ::SetTimer(search.found, 1, period, nullptr);
    }
}

void MainWindow::DrawMovie(HDC dc, int left, int top, int width, int height, bool centre) {
    MovieHost* movie = parts_.Movie();
    if (!installed_ || !movie) {
        return;
    }
    const int controlWidth = movieRect_.right - movieRect_.left;
    const int controlHeight = movieRect_.bottom - movieRect_.top;
    const Rect area{left, top, left + width, top + height};
    // Centring uses the control's own size from movieRect_; without centring the movie fills the
    // given area.
    const Rect bounds = centre ? CentredMovieBounds(area, controlWidth, controlHeight) : area;
    const RECT drawBounds{bounds.left, bounds.top, bounds.right, bounds.bottom};
    movie->Draw(dc, drawBounds);
    // Borders are filled black only when the centred movie leaves space on the left or top;
    // BorderRects writes its pieces into an array of eight and returns their count.
    if (centre && (bounds.left > 0 || bounds.top > 0)) {
        Rect parts[8];
        const int count = BorderRects(ToRect(InnerRect()), bounds, parts);
        for (int i = 0; i < count; ++i) {
            const RECT r{parts[i].left, parts[i].top, parts[i].right, parts[i].bottom};
            ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
    }
}

void MainWindow::MirrorToClones(HDC source, int width, int height) {
    const auto& clones = parts_.CloneWindows();
    if (clones.empty() || width <= 0 || height <= 0) {
        return;
    }
    BITMAPINFO info{};
    // A positive height makes the DIB bottom-up; 24 bits per pixel with no palette.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // When either the DIB or the memory DC cannot be created, nothing is mirrored.
    win::UniqueBitmap picture(::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    win::UniqueDc memory(::CreateCompatibleDC(source));
    if (!picture || !memory) {
        return;
    }
    {
        // The guard puts the DC's old bitmap back at the block's end, so the picture is out of the
        // memory DC before the clones take it.
        win::SelectObjectGuard select(memory.Get(), picture.Get());
        ::BitBlt(memory.Get(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    }
    for (const auto& clone : clones) {
        try {
            clone->SetPicture(picture.Get());
            clone->ShowOnMonitor();
        } catch (...) {
            // A clone that cannot take the picture keeps its colour; the next one still gets it.
        }
    }
}

void MainWindow::Paint() {
    HWND hwnd = form_.Handle();
    // Before creation completes the update region is validated so WM_PAINT does not repeat, and
    // nothing is drawn.
    if (!form_.CreationComplete) {
        ::ValidateRect(hwnd, nullptr);
        return;
    }
    // kFirstPaint is posted rather than handled here, so the plug-ins run after this paint has
    // finished.
    if (!firstPaintPosted) {
        firstPaintPosted = true;
        ::PostMessageA(hwnd, kFirstPaint, 0, 0);
    }
    form_.PaintCount += 1;
    // With a drag timer recorded and movement mode 0, the 40 ms player timer is set again and one
    // tick runs at once.
    if (DragTimerId != 0 && form_.Record.Get(fields::MovementMode) == 0) {
        ::SetTimer(hwnd, kPlayerTimerId, 40, nullptr);
        PlayerTimer(kPlayerTimerId);
    }
    // HasPainted gates the close on deactivation set up in InstallWindowProcedures.
    HasPainted = true;
    // Opaque painting. The transparent painters (layered and region) are not part of this window yet: transparent
    // mode paints the same way until they are.
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(hwnd, &paint);
    if (!dc) {
        return;
    }
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    // The clip region spans the window's full size from the DC origin.
    win::UniqueRegion clip(::CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top));
    ::SelectClipRgn(dc, clip.Get());
    // The skin frame is drawn only outside full screen with the edge active and hooked.
    if (!FullScreenActive && edge_->Active() && edge_->Hooked()) {
        skin::PaintFormWindow(form_, dc);
    }
    const RECT inner = InnerRect();
    DrawMovie(dc, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, true);
    // The clones get a copy of the inner area's width and height from the DC origin, taken after
    // the movie was drawn.
    MirrorToClones(dc, inner.right - inner.left, inner.bottom - inner.top);
    ::EndPaint(hwnd, &paint);
}

LRESULT MainWindow::MessageHandlers(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = form_.Handle();
    const package::SettingsRecord& record = form_.Record;
    switch (message) {
        case WM_MOVE:
            // In full screen, outside menus and with no capture, a move posts a WM_MOUSEMOVE at
            // the cursor's new client position, so the movie sees the cursor relative to the moved
            // window.
            if (FullScreenActive && !InMenu && ::GetCapture() == nullptr) {
                POINT cursor{};
                ::GetCursorPos(&cursor);
                ::ScreenToClient(hwnd, &cursor);
                ::PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
            }
            break;
        case WM_SIZE: {
            // The base handler runs first; a windowless movie is then laid out again and sent an
            // activation.
            const LRESULT result = previousHandlers_(message, wParam, lParam);
            MovieHost* movie = parts_.Movie();
            if (form_.CreationComplete && movie && movie->IsWindowless()) {
                LayoutMovie();
                ::SendMessageA(hwnd, WM_ACTIVATE, 1, 0);
            }
            return result;
        }
        case WM_GETMINMAXINFO: {
            const LRESULT result = previousHandlers_(message, wParam, lParam);
            if (!edge_->Active() || !edge_->Hooked()) {
                return result;
            }
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            using MonitorFromWindowFunction = HMONITOR(WINAPI*)(HWND, DWORD);
            // MonitorFromWindow is looked up once at run time and kept in a static; when it is
            // absent the fallback handle goes to GetMonitorInfoSafe.
            static const auto monitorFromWindow = reinterpret_cast<MonitorFromWindowFunction>(
                reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("USER32.DLL"), "MonitorFromWindow")));
            HMONITOR monitor = monitorFromWindow ? monitorFromWindow(hwnd, 2 /* MONITOR_DEFAULTTONEAREST */)
                                                 : reinterpret_cast<HMONITOR>(1);
            MONITORINFOEXA monitorInfo{};
            monitorInfo.cbSize = sizeof monitorInfo;
            const bool known = GetMonitorInfoSafe(monitor, &monitorInfo) != FALSE;
            const RECT& m = monitorInfo.rcMonitor;
            // Positions are relative to the monitor's origin: a monitor at (1920,0)-(3840,1080)
            // with work area (1920,0)-(3840,1040) gives position (0,0) and size 1920 × 1040.
            if (record.Get(fields::MonitorMode) == 0 && known) {
                const RECT& w = monitorInfo.rcWork;
                info->ptMaxPosition = {w.left - m.left, w.top - m.top};
                info->ptMaxSize = {w.right - w.left, w.bottom - w.top};
            } else {
                // Otherwise the form's WorkRect is used, offset by the monitor origin only when
                // the monitor is known.
                const RECT& w = form_.WorkRect;
                info->ptMaxPosition = {w.left - (known ? m.left : 0), w.top - (known ? m.top : 0)};
                info->ptMaxSize = {w.right - w.left, w.bottom - w.top};
                // During an SC_MAXIMIZE the window is also moved to 0,0 without resizing or
                // redrawing.
                if (maximizing_ && known) {
                    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
                }
            }
            return result;
        }
        case WM_WINDOWPOSCHANGING:
            // Keep-at-bottom strips every z-order change unless always-on-top is set; the base
            // handler is not called for this message.
            if (record.Get(fields::KeepAtBottom) == 1 && PreferenceValue("AlwaysOnTop") == 0) {
                reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER;
            }
            return 0;
        case WM_WINDOWPOSCHANGED: {
            const LRESULT result = previousHandlers_(message, wParam, lParam);
            // The docking proposal follows each position change, after the base handler.
            if (DockingEnabled) {
                hooks_.DockingProposal(form_);
            }
            return result;
        }
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // Only dwData 111 is taken; other copies go to the base handler, a payload that does
            // not parse answers 0 and a stored virtual file answers 1.
            if (!data || data->dwData != 111) {
                break;
            }
            CopiedFile file;
            if (!ParseCopiedFile(static_cast<const uint8_t*>(data->lpData), data->cbData, file)) {
                return 0;
            }
            hooks_.SetVirtualFile(file.name, file.data);
            return 1;
        }
        case WM_TIMER:
            PlayerTimer(wParam);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are used by the system, so they are masked off
            // before comparing.
            switch (wParam & 0xFFF0) {
                case SC_SCREENSAVE:
                    if (record.Get(fields::FilterMessages) == 1) {
                        // Returning here keeps the command from the base handler.
                        return -1;
                    }
                    break;
                case SC_TASKLIST:
                    if (record.Get(fields::BlockSystemKeys) == 1) {
                        return -1;
                    }
                    break;
                case SC_MAXIMIZE: {
                    // An already maximized window ignores the command; maximizing_ is on only
                    // while the base handler runs, for WM_GETMINMAXINFO, and kMaximized is posted
                    // only when the window did end up maximized.
                    if (CurrentlyMaximized()) {
                        return 0;
                    }
                    maximizing_ = true;
                    const LRESULT result = previousHandlers_(message, wParam, lParam);
                    maximizing_ = false;
                    if (CurrentlyMaximized()) {
                        ::PostMessageA(hwnd, kMaximized, 0, 0);
                    }
                    return result;
                }
                default:
                    break;
            }
            break;
        case WM_ENTERMENULOOP:
            InMenu = true;
            break;
        case WM_EXITMENULOOP:
            InMenu = false;
            break;
        case WM_MOVING:
            hooks_.DockMoving(form_, lParam);
            break;
        case WM_ENTERSIZEMOVE:
            hooks_.EnterSizeMove(form_);
            break;
        case WM_EXITSIZEMOVE:
            hooks_.ExitSizeMove(form_);
            break;
        case WM_HOTKEY: {
            // An Alt key-up is injected first; hot keys -1, -2 and 2 then reach the movie as a key
            // 44 press and release while keyboard interaction is on.
            INPUT release{};
            release.type = INPUT_KEYBOARD;
            release.ki.wVk = VK_MENU;
            release.ki.dwFlags = KEYEVENTF_KEYUP;
            ::SendInput(1, &release, sizeof release);
            const int id = static_cast<int>(wParam);
            if (PreferenceValue("KeyboardInteraction") == 1 && (id == -1 || id == -2 || id == 2)) {
                // For -1 the press sets bit 29, the Alt context bit, and the release adds it to
                // bits 30 and 31, which mark a release.
                SendToMovie(WM_KEYDOWN, 44, id == -1 ? (1 << 29) : 0);
                SendToMovie(WM_KEYUP, 44,
                            id == -1 ? static_cast<LPARAM>(0xE0000000u) : static_cast<LPARAM>(0xC0000000u));
            }
            return 0;
        }
        case WM_CLOSE:
            // FormClose runs at most once; the message still reaches the base handler afterwards.
            if (!Closing) {
                FormClose();
            }
            break;
        case WM_NCDESTROY: {
            // The base handler runs before the flag is set and the application events are
            // detached.
            const LRESULT result = previousHandlers_(message, wParam, lParam);
            formGone_ = true;
            // The application outlives the form: its events must not reach this window any more.
            form_.App().OnMessage = nullptr;
            form_.App().OnDeactivate = previousDeactivate_;
            return result;
        }
        case kFindFrameWindow:
            FindFrameWindow();
            return 0;
        case kTrayNotification:
            hooks_.TrayNotification(form_, wParam, lParam);
            return 0;
        case kMainWindowQuery:
            return reinterpret_cast<LRESULT>(hwnd);
        case kRefocusMovie: {
            MovieHost* movie = parts_.Movie();
            // Refocusing needs a windowless movie and a live handle; it deactivates the movie's
            // UI, sends it a deactivation, focuses the form, then UI-activates the control over
            // the client area and tells it the document window is active.
            if (!movie || !movie->Windowless() || !form_.HandleAllocated()) {
                return 0;
            }
            movie->Windowless()->UIDeactivate();
            LRESULT ignored = 0;
            movie->OnWindowMessage(WM_ACTIVATE, 0, 0, &ignored);
            ::SetFocus(hwnd);
            if (IOleObject* object = movie->Object()) {
                win::ComPtr<IOleClientSite> site;
                object->GetClientSite(site.Put());
                RECT client{};
                ::GetClientRect(hwnd, &client);
                object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site.Get(), 0, hwnd, &client);
                win::ComPtr<IOleInPlaceActiveObject> active;
                if (SUCCEEDED(
                        object->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.Put()))) &&
                    active) {
                    active->OnDocWindowActivate(TRUE);
                }
            }
            return 0;
        }
        case kAnswerOne:
            return 1;
        case kFullScreen:
            hooks_.SetFullScreen(form_, wParam == 1);
            return 0;
        case kAudioEnded:
            hooks_.BackgroundAudioEnded(form_);
            return 0;
        case kEmptyClipboard:
            // Only outside the NT family.
            if (!IsNtFamily() && ::OpenClipboard(hwnd)) {
                ::EmptyClipboard();
                ::CloseClipboard();
            }
            return 0;
        case kRestoreToFront:
            ::ShowWindow(hwnd, SW_RESTORE);
            ::SetForegroundWindow(hwnd);
            return 0;
        case kApplyPendingMove:
            // The stored position is applied without resizing, WM_MOVE is sent with the new corner
            // so the handlers see the move, and the window rectangle becomes PaintedRect.
            if (PendingMove) {
                ::SetWindowPos(hwnd, nullptr, PendingLeft, PendingTop, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                RECT window{};
                ::GetWindowRect(hwnd, &window);
                ::SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(window.left, window.top));
                PaintedRect = window;
                PendingMove = false;
            }
            return 0;
        case kFirstPaint:
            hooks_.CallPluginsAfterShow(form_);
            return 0;
        case kMaximized:
            return 0;
        case kKeyToMovie:
            if (PreferenceValue("KeyboardInteraction") == 1) {
                // The release adds bits 30 and 31 to the caller's lParam.
                SendToMovie(WM_KEYDOWN, wParam, lParam);
                SendToMovie(WM_KEYUP, wParam, lParam | static_cast<LPARAM>(0xC0000000u));
            }
            return 0;
        case kDialogKey:
            return 0;
        default:
            break;
    }
    return previousHandlers_(message, wParam, lParam);
}

bool MainWindow::KeyShortcut(WPARAM key) {
    const package::SettingsRecord& record = form_.Record;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    // Escape closes the form when the record asks, and the key is still let through.
    if (key == VK_ESCAPE && record.Get(fields::EscapeCloses) == 1) {
        form_.Close();
        return false;
    }
    // Only a bare Alt+F4 is swallowed, and only with BlockAltF4 at 1; it is the one case that
    // returns true.
    if (key == VK_F4 && alt && !ctrl && !shift && record.Get(fields::BlockAltF4) == 1) {
        return true;
    }
    // Every remaining shortcut needs Ctrl without Shift or Alt.
    if (!ctrl || shift || alt) {
        return false;
    }
    MovieHost* movie = parts_.Movie();
    try {
        switch (key) {
            case VK_RETURN:
                if (CommandListed(20039) && movie) {
                    VARIANT playing;
                    ::VariantInit(&playing);
                    // A property that cannot be read or is not a VT_BOOL counts as not playing, so
                    // Enter then plays.
                    const bool isPlaying = SUCCEEDED(movie->GetProperty(125, &playing)) && playing.vt == VT_BOOL &&
                                           playing.boolVal != VARIANT_FALSE;
                    ::VariantClear(&playing);
                    movie->Call(isPlaying ? L"Stop" : L"Play", nullptr, 0);
                }
                break;
            case VK_LEFT:
                if (CommandListed(20041) && movie) {
                    movie->Call(L"Back", nullptr, 0);
                }
                break;
            case VK_RIGHT:
                if (CommandListed(20040) && movie) {
                    movie->Call(L"Forward", nullptr, 0);
                }
                break;
            case 'A':
                if (CommandListed(20034) && movie) {
                    // The zoom rectangle is the header's stage bounds, passed as four VT_I4
                    // arguments.
                    const MovieHeader& h = parts_.Header();
                    VARIANT args[4];
                    const int32_t values[4] = {h.StageXMin, h.StageYMin, h.StageXMax, h.StageYMax};
                    for (int i = 0; i < 4; ++i) {
                        ::VariantInit(&args[i]);
                        args[i].vt = VT_I4;
                        args[i].lVal = values[i];
                    }
                    movie->Call(L"SetZoomRect", args, 4);
                }
                break;
            case 'F':
                if (CommandListed(20048)) {
                    hooks_.SetFullScreen(form_, !FullScreenActive);
                }
                break;
            case 'H':
                if (CommandListed(20037) && movie) {
                    movie->PutInt(dispid::kQuality, 1);
                }
                break;
            case 'Q':
                if (CommandListed(20007) && !Closing) {
                    ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0);
                }
                break;
            case 'R':
                if (CommandListed(20025) && movie) {
                    movie->Call(L"Rewind", nullptr, 0);
                }
                break;
            default:
                break;
        }
    } catch (...) {
        // Shortcut failures are ignored.
    }
    return false;
}

void MainWindow::FilterApplicationMessage(MSG& message, bool& handled) {
    // Key messages whose virtual key is 0 are swallowed outright.
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && message.wParam == 0) {
        handled = true;
        return;
    }
    // The form previews the keys of its own window before they are dispatched.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && form_.HandleAllocated() &&
        (message.hwnd == form_.Handle() || ::IsChild(form_.Handle(), message.hwnd))) {
        // handled is true only for a blocked Alt+F4, which keeps that message from being
        // dispatched.
        handled = KeyShortcut(message.wParam);
    }
}

}  // namespace player
