// The main window: construction and installation of its window procedures, its typed message handlers and the
// private messages of its protocol, the player timer and the commands other parts ask of it.
#include "player/MainWindow.h"

#include <cmath>
#include <cstring>

#include "package/SettingsRecord.h"
#include "player/InputRules.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindowMessages.h"
#include "player/MovieHost.h"
#include "player/Preferences.h"
#include "player/ShowGeometry.h"
#include "player/SystemMonitors.h"

namespace player {

namespace fields = package::fields;

namespace {

bool IsNtFamily() {
    return (::GetVersion() & 0x80000000u) == 0;
}

struct FrameSearch {
    HWND own;
    HWND found;
};

// The control's auxiliary window is the first other window of this thread whose class name starts with "ATL:".
BOOL CALLBACK FindFrameWindowProc(HWND window, LPARAM data) {
    // The 8-byte buffer holds at most 7 characters, which is enough to compare the 4-character
    // prefix. Returning FALSE stops the enumeration at the first match, and the form's own window
    // is skipped.
    auto* search = reinterpret_cast<FrameSearch*>(data);
    if (window == search->own) {
        return TRUE;
    }
    char className[8] = {};
    ::GetClassNameA(window, className, sizeof className);
    if (std::strncmp(className, "ATL:", 4) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The edge is made inactive right away. No window procedure or application event is hooked until
// InstallWindowProcedures runs.
MainWindow::MainWindow(MainForm& form, MovieHost& movie)
    : form_(form),
      state_(form.State()),
      movie_(movie),
      edge_(std::make_unique<skin::TXovFormEdge>(&form)),
      painter_(std::make_unique<ShapePainter>(form, *this)),
      fullScreen_(std::make_unique<FullScreen>(form, *this)) {
    edge_->SetActive(false);
}

MainWindow::~MainWindow() {
    // Once the form's window is gone, ownership of the edge is dropped without destroying it, so
    // its destructor never runs against the form. The application events were already put back in
    // OnNcDestroy.
    if (formGone_) {
        // The form's window is gone and the form with it: the edge must not reach back into it.
        (void)edge_.release();
        RestoreMovieWindow();
        return;
    }
    RestoreMovieWindow();
    edge_->OwnerRemoved();
    // The events saved at installation are put back so the application no longer calls into this
    // object.
    form_.App().OnMessage = nullptr;
    form_.App().OnDeactivate = previousDeactivate_;
    form_.App().OnRestore = previousRestore_;
}

bool MainWindow::Opaque() const {
    return form_.Surface() == WindowSurface::Opaque;
}

RECT MainWindow::InnerRect() const {
    RECT inner{};
    edge_->GetInnerRect(inner);
    return inner;
}

// Gathers all 50 key-command slots and the count from the record, and leaves the test itself to
// KeyCommandListed.
bool MainWindow::CommandListed(int32_t command) const {
    int32_t commands[50] = {};
    for (size_t i = 0; i < 50; ++i) {
        commands[i] = form_.Record().Get(fields::KeyCommands, i);
    }
    return KeyCommandListed(commands, form_.Record().Get(fields::KeyCommandCount), 50, command);
}

void MainWindow::InstallWindowProcedures() {
    // Without this guard, a second call would wrap the procedure chain twice and overwrite the
    // saved application events with this window's own handlers.
    if (installed_) {
        return;
    }
    installed_ = true;
    // The typed handlers sit under the input layer: what the input layer passes on reaches them first, and what
    // they pass on reaches the form's own handlers.
    previousHandlers_ = form_.ReplaceWindowProc([this](UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = 0;
        // CrackMessage returns true when a typed handler consumed the message and fills in its
        // result; otherwise the message continues down the saved chain.
        return CrackMessage(message, wParam, lParam, result) ? result : previousHandlers_(message, wParam, lParam);
    });
    previousWindowProc_ = form_.ReplaceWindowProc(
        [this](UINT message, WPARAM wParam, LPARAM lParam) { return ReplacementProc(message, wParam, lParam); });
    SubclassMovieWindow();
    form_.App().OnMessage = [this](MSG& message, bool& handled) { FilterApplicationMessage(message, handled); };
    previousDeactivate_ = form_.App().OnDeactivate;
    form_.App().OnDeactivate = [this] {
        if (previousDeactivate_) {
            previousDeactivate_();
        }
        // The window closes on deactivation only after it has painted and while no close is under
        // way. The close is posted so that it runs after the deactivation has finished.
        if (form_.Record().Get(fields::CloseOnDeactivate) && !state_.Closing && state_.HasPainted) {
            ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0);
        }
    };
    // Back from minimized, the maximize button shows the picture of the window's state.
    previousRestore_ = form_.App().OnRestore;
    form_.App().OnRestore = [this] {
        if (previousRestore_) {
            previousRestore_();
        }
        if (captionBar_) {
            captionBar_->ResetMaximizeButton();
        }
    };
}

// The message goes to the form's window with the keyboard-interaction preference at 1 for the
// scope of this call.
LRESULT MainWindow::SendToMovie(UINT message, WPARAM wParam, LPARAM lParam) {
    ScopedPreference keyboard(preference::kKeyboardInteraction, 1);
    return ::SendMessageA(form_.Handle(), message, wParam, lParam);
}

void MainWindow::RequestMove(bool on) {
    // Turning the request off, or asking again while one is pending, only sets the flag. Only the
    // first request posts anything, and ApplyPendingMove clears the flag so the next request posts
    // again.
    if (!on || state_.PendingMove) {
        state_.PendingMove = on;
        return;
    }
    state_.PendingMove = true;
    if (Opaque()) {
        ::PostMessageA(form_.Handle(), msg::kApplyPendingMove, 0, 0);
    } else {
        // The transparent painters move the window with the picture they paint next.
        ::RedrawWindow(form_.Handle(), nullptr, nullptr, RDW_INTERNALPAINT);
    }
}

void MainWindow::ToggleMaximize() {
    ::ReleaseCapture();
    // Full-screen is left, not restored.
    if (state_.FullScreenActive) {
        fullScreen_->Set(false);
        return;
    }
    // Both messages are posted in this order, so the maximize-button reset runs after the system
    // command and receives the same command in wParam.
    const WPARAM command = CurrentlyMaximized() ? SC_RESTORE : SC_MAXIMIZE;
    // A window that may dock to an edge is never maximized.
    if (command == SC_MAXIMIZE && AnyDockingEdge(form_.Record())) {
        return;
    }
    ::PostMessageA(form_.Handle(), WM_SYSCOMMAND, command, 0);
    ::PostMessageA(form_.Handle(), msg::kMaximizeImageReset, command, 0);
}

void MainWindow::StartWindowDrag() {
    if (!form_.Drag().BeginWindowDrag()) {
        return;
    }
    // A proposal of 4 is replaced by the current DockEdge; any other proposal is kept as it is.
    state_.DockEdgeProposal = state_.DockEdgeProposal != 4 ? state_.DockEdgeProposal : state_.DockEdge;
    state_.Undocking = false;
}

// Calls the handlers beneath the typed layer, skipping CrackMessage.
LRESULT MainWindow::NextProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return previousHandlers_(message, wParam, lParam);
}

forms::Handled MainWindow::OnMove(POINT) {
    // In full-screen the movie follows the mouse even when only the window moved under it.
    if (state_.FullScreenActive && !state_.InMenu && ::GetCapture() == nullptr) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(form_.Handle(), &cursor);
        ::PostMessageA(form_.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
    }
    return forms::kPassOn;
}

forms::Handled MainWindow::OnSize(UINT, int, int) {
    // The rest of the chain runs first, so caption placement and the movie layout see the new
    // size.
    const LRESULT result = PassOnFirst();
    // Anchored caption elements follow the window's edges.
    if (captionBar_) {
        captionBar_->Place();
    }
    // A windowless control is laid out again and sent WM_ACTIVATE with wParam 1 only after
    // creation has completed.
    if (form_.CreationComplete() && movie_.IsWindowless()) {
        LayoutMovie();
        ::SendMessageA(form_.Handle(), WM_ACTIVATE, 1, 0);
    }
    return result;
}

forms::Handled MainWindow::OnGetMinMaxInfo(MINMAXINFO& info) {
    const LRESULT result = PassOnFirst();
    // The maximized rectangle is adjusted only while the skin edge is both active and hooked.
    if (!edge_->Active() || !edge_->Hooked()) {
        return result;
    }
    HWND hwnd = form_.Handle();
    using MonitorFromWindowFunction = HMONITOR(WINAPI*)(HWND, DWORD);
    // The export is looked up once per process. When it is missing, GetMonitorInfoSafe receives a
    // fixed handle, and `known` records whether it answered.
    static const auto monitorFromWindow = reinterpret_cast<MonitorFromWindowFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("USER32.DLL"), "MonitorFromWindow")));
    HMONITOR monitor =
        monitorFromWindow ? monitorFromWindow(hwnd, 2 /* MONITOR_DEFAULTTONEAREST */) : reinterpret_cast<HMONITOR>(1);
    MONITORINFOEXA monitorInfo{};
    monitorInfo.cbSize = sizeof monitorInfo;
    const bool known = GetMonitorInfoSafe(monitor, &monitorInfo) != FALSE;
    const RECT& m = monitorInfo.rcMonitor;
    // The maximized position is relative to the monitor the window is on.
    if (form_.Record().Get(fields::MonitorMode) == 0 && known) {
        const RECT& w = monitorInfo.rcWork;
        info.ptMaxPosition = {w.left - m.left, w.top - m.top};
        info.ptMaxSize = {w.right - w.left, w.bottom - w.top};
    } else {
        const RECT& w = state_.WorkRect;
        info.ptMaxPosition = {w.left - (known ? m.left : 0), w.top - (known ? m.top : 0)};
        info.ptMaxSize = {w.right - w.left, w.bottom - w.top};
        // Only during an SC_MAXIMIZE passed on from OnSysCommand, the window is moved to screen
        // (0,0) without resizing or redrawing.
        if (maximizing_ && known) {
            ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
        }
    }
    return result;
}

forms::Handled MainWindow::OnWindowPosChanging(WINDOWPOS& position) {
    // With KeepAtBottom 1 and always-on-top off, every z-order change is suppressed. Returning 0
    // consumes the message without passing it on.
    if (form_.Record().Get(fields::KeepAtBottom) == 1 && PreferenceValue(preference::kAlwaysOnTop) == 0) {
        position.flags |= SWP_NOZORDER;
    }
    return 0;
}

forms::Handled MainWindow::OnWindowPosChanged(const WINDOWPOS&) {
    const LRESULT result = PassOnFirst();
    form_.Docking().OnWindowPosChanged();
    return result;
}

forms::Handled MainWindow::OnMoving(RECT& bounds) {
    const LRESULT result = PassOnFirst();
    form_.Docking().OnMoving(bounds);
    return result;
}

forms::Handled MainWindow::OnEnterSizeMove() {
    form_.Docking().OnEnterSizeMove();
    return forms::kPassOn;
}

forms::Handled MainWindow::OnExitSizeMove() {
    form_.Drag().ExitSizeMove();
    return forms::kPassOn;
}

forms::Handled MainWindow::OnCopyData(HWND, const COPYDATASTRUCT& data) {
    // Only copied-file data is taken here. Malformed data is still consumed with 0, while a parsed
    // file goes to the import hooks and answers 1.
    if (data.dwData != kCopiedFileKind) {
        return forms::kPassOn;
    }
    CopiedFile file;
    if (!ParseCopiedFile(static_cast<const uint8_t*>(data.lpData), data.cbData, file)) {
        return 0;
    }
    form_.ImportHooks().SetFile(file.name, file.data);
    return 1;
}

forms::Handled MainWindow::OnContextMenu(HWND, POINT screen) {
    // (-1,-1) is the system's mark for a menu opened from the keyboard, so the menu opens at the
    // cursor instead.
    if (screen.x == -1 && screen.y == -1) {
        ::GetCursorPos(&screen);
    }
    // Over the skin's icon the icon's own menu opens instead of the player's.
    if (captionBar_ && edge_->Active() && edge_->Hooked() && !state_.FullScreenActive) {
        POINT client = screen;
        ::ScreenToClient(form_.Handle(), &client);
        if (captionBar_->IconMenuAt(client)) {
            return 0;
        }
    }
    form_.Menu().Popup(screen);
    return 0;
}

forms::Handled MainWindow::OnTimer(UINT_PTR id) {
    // The paint-rate sampler is a timer of its own: it runs no step of the player timer.
    if (id == timer::kPaintRate) {
        painter_->SamplePaintRate();
        return 0;
    }
    if (id == timer::kPolling) {
        if (captionBar_ && !state_.Closing && !formGone_ && !state_.FullScreenActive) {
            captionBar_->PollHover();
        }
        return 0;
    }
    PlayerTimer(id);
    return 0;
}

forms::Handled MainWindow::OnSysCommand(UINT command, POINT) {
    const package::SettingsRecord& record = form_.Record();
    // The low four bits of a system command are used by the system, hence the mask.
    switch (command & 0xFFF0) {
        case SC_SCREENSAVE:
            // When the record's flag is 1, the command is consumed with -1 instead of being passed
            // on.
            return record.Get(fields::FilterMessages) == 1 ? forms::Handled(-1) : forms::kPassOn;
        case SC_TASKLIST:
            return record.Get(fields::BlockSystemKeys) == 1 ? forms::Handled(-1) : forms::kPassOn;
        case SC_MINIMIZE:
            // The title bar's minimize box minimizes the whole program, not the owned window alone.
            form_.App().Minimize();
            return 0;
        case SC_MAXIMIZE: {
            // A maximize of a window that is already maximized is swallowed.
            if (CurrentlyMaximized()) {
                return 0;
            }
            // The mark tells the min-max query that the window is being maximized.
            maximizing_ = true;
            // maximizing_ is true only while the default handling runs, which is when its min-max
            // query reaches OnGetMinMaxInfo.
            const LRESULT result = PassOnFirst();
            maximizing_ = false;
            if (CurrentlyMaximized()) {
                ::PostMessageA(form_.Handle(), msg::kMaximized, 0, 0);
            }
            return result;
        }
        default:
            return forms::kPassOn;
    }
}

forms::Handled MainWindow::OnEnterMenuLoop() {
    state_.InMenu = true;
    return forms::kPassOn;
}

forms::Handled MainWindow::OnExitMenuLoop() {
    state_.InMenu = false;
    return forms::kPassOn;
}

forms::Handled MainWindow::OnHotKey(int id) {
    // The hot key arrived with Alt still down on the keyboard: release it first.
    INPUT release{};
    release.type = INPUT_KEYBOARD;
    release.ki.wVk = VK_MENU;
    release.ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(1, &release, sizeof release);
    // The movie receives Print Screen only when keyboard interaction is 1. Only kPrintScreenHotKey
    // sets bit 29, the Alt-down context flag. Its key-up uses 0xE0000000, which is bits 29 to 31,
    // while the others use 0xC0000000, which is the previous-state and transition bits.
    const bool printScreen = id == kPrintScreenHotKey || id == kAltPrintScreenHotKey || id == kHookPrintScreenHotKey;
    if (PreferenceValue(preference::kKeyboardInteraction) == 1 && printScreen) {
        const bool withAlt = id == kPrintScreenHotKey;
        SendToMovie(WM_KEYDOWN, VK_SNAPSHOT, withAlt ? (1 << 29) : 0);
        SendToMovie(WM_KEYUP, VK_SNAPSHOT,
                    withAlt ? static_cast<LPARAM>(0xE0000000u) : static_cast<LPARAM>(0xC0000000u));
    }
    return 0;
}

forms::Handled MainWindow::OnClose() {
    // FormClose runs once per close; the message is still passed on so the default close goes
    // ahead.
    if (!state_.Closing) {
        FormClose();
    }
    return forms::kPassOn;
}

forms::Handled MainWindow::OnNcDestroy() {
    const LRESULT result = PassOnFirst();
    // formGone_ is set after the default handling. From then on, polling is skipped and the
    // destructor leaves the edge and the form alone.
    formGone_ = true;
    // The application outlives the form: its events must not reach this window any more.
    form_.App().OnMessage = nullptr;
    form_.App().OnDeactivate = previousDeactivate_;
    form_.App().OnRestore = previousRestore_;
    return result;
}

forms::Handled MainWindow::OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (message) {
        case msg::kFindFrameWindow: FindFrameWindow(); return 0;
        case msg::kTrayNotification: return 0;
        // Returns the form's handle as the message result, so a sender can find the main window
        // with a single send.
        case msg::kMainWindowQuery: return reinterpret_cast<LRESULT>(form_.Handle());
        case msg::kRefocusMovie: return RefocusMovie();
        case msg::kAnswerOne: return 1;
        case msg::kFullScreen: fullScreen_->Set(wParam == 1); return 0;
        case msg::kAudioEnded: return 0;
        case msg::kEmptyClipboard: return EmptyClipboard();
        case msg::kRestoreToFront: return RestoreToFront();
        case msg::kApplyPendingMove: return ApplyPendingMove();
        case msg::kFirstPaint: return 0;
        case msg::kMaximized: return 0;
        case msg::kKeyToMovie: return KeyToMovie(wParam, lParam);
        case msg::kDialogKey: return 0;
        default: return forms::kPassOn;
    }
    // clang-format on
}

LRESULT MainWindow::RefocusMovie() {
    HWND hwnd = form_.Handle();
    // Acts only for a windowless control while the form has a handle. The order is to deactivate
    // the control's interface, feed it WM_ACTIVATE 0, focus the form, and then UI-activate it over
    // the client rectangle.
    if (!movie_.Windowless() || !form_.HandleAllocated()) {
        return 0;
    }
    movie_.Windowless()->UIDeactivate();
    LRESULT ignored = 0;
    movie_.OnWindowMessage(WM_ACTIVATE, 0, 0, &ignored);
    ::SetFocus(hwnd);
    if (IOleObject* object = movie_.Object()) {
        win::ComPtr<IOleClientSite> site;
        object->GetClientSite(site.Put());
        RECT client{};
        ::GetClientRect(hwnd, &client);
        object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site.Get(), 0, hwnd, &client);
        win::ComPtr<IOleInPlaceActiveObject> active;
        if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(active.Put()))) &&
            active) {
            active->OnDocWindowActivate(TRUE);
        }
    }
    return 0;
}

LRESULT MainWindow::EmptyClipboard() {
    // Only on the Windows 9x family is the clipboard emptied; on NT it is left untouched.
    if (!IsNtFamily() && ::OpenClipboard(form_.Handle())) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    return 0;
}

LRESULT MainWindow::RestoreToFront() {
    ::ShowWindow(form_.Handle(), SW_RESTORE);
    ::SetForegroundWindow(form_.Handle());
    return 0;
}

LRESULT MainWindow::ApplyPendingMove() {
    // WM_MOVE is sent with the window rectangle's screen position, not client coordinates.
    // PaintedRect is updated before the flag is cleared, so a following RequestMove posts anew.
    if (state_.PendingMove) {
        HWND hwnd = form_.Handle();
        ::SetWindowPos(hwnd, nullptr, state_.PendingLeft, state_.PendingTop, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT window{};
        ::GetWindowRect(hwnd, &window);
        ::SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(window.left, window.top));
        state_.PaintedRect = window;
        state_.PendingMove = false;
    }
    return 0;
}

LRESULT MainWindow::KeyToMovie(WPARAM key, LPARAM keyData) {
    if (PreferenceValue(preference::kKeyboardInteraction) == 1) {
        SendToMovie(WM_KEYDOWN, key, keyData);
        // The key-up reuses keyData with bits 30 and 31 set, which are the previous-state and
        // transition flags.
        SendToMovie(WM_KEYUP, key, keyData | static_cast<LPARAM>(0xC0000000u));
    }
    return 0;
}

void MainWindow::PlayerTimer(UINT_PTR id) {
    // Does nothing until creation has completed and while the form has no handle.
    if (!form_.CreationComplete() || !form_.HandleAllocated()) {
        return;
    }
    if (state_.FullScreenActive) {
        // The movie sees the mouse move even when no mouse message reaches the window, but not over a menu.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // A mouse move is sent only when the cursor has moved since the last tick, is not over a
        // menu window (class "#32768"), and differs from the last position the state recorded.
        if (cursor.x != lastTimerCursor_.x || cursor.y != lastTimerCursor_.y) {
            lastTimerCursor_ = cursor;
            char className[16] = {};
            HWND under = ::WindowFromPoint(cursor);
            if (!under || ::GetClassNameA(under, className, sizeof className) == 0 ||
                std::strcmp(className, "#32768") != 0) {
                // The move goes to the subclassed movie window when there is one, else to the
                // form.
                HWND target = movieWindow_ ? movieWindow_ : form_.Handle();
                ::ScreenToClient(target, &cursor);
                if (cursor.x != state_.LastMouseX || cursor.y != state_.LastMouseY) {
                    ::SendMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
                }
            }
        }
    }
    // The movement step runs on every timer that reaches here, not only timer::kPlayer.
    if (MovieCommands* commands = form_.Commands()) {
        commands->MovementStep();
    }
    if (id == timer::kPlayer && state_.Dragging) {
        form_.Drag().Tick();
    }
}

void MainWindow::FindFrameWindow() {
    // Once the window is found, later requests do nothing. A search that finds nothing leaves the
    // flag clear, so the next request searches again.
    if (frameWindowFound_) {
        return;
    }
    FrameSearch search{form_.Handle(), nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindFrameWindowProc, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        return;
    }
    frameWindowFound_ = true;
    // A control without a window of its own advances its frames on this timer of its auxiliary window.
    if (movie_.IsWindowless() && state_.MovieFrameRate > 0) {
        // For example, a frame rate of 24 gives round(1000 / 24) = 42 ms. A rate of 0 or less
        // starts no timer.
        const UINT period = static_cast<UINT>(std::nearbyint(1000.0 / state_.MovieFrameRate));
        ::SetTimer(search.found, timer::kMovieFrame, period, nullptr);
    }
}

}  // namespace player
