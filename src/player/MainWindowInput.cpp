// The main window's input layer, the first procedure of its chain: the query of other programs, the menu
// commands, painting, and the rules by which mouse and keyboard input reaches the movie; then the application's
// message filter with the movie shortcuts.
#include "package/SettingsRecord.h"
#include "player/InputRules.h"
#include "player/KeyShortcuts.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/MovieHost.h"
#include "player/Preferences.h"
#include "player/ShowGeometry.h"

namespace player {

namespace fields = package::fields;

namespace {

bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= 0x020A;
}
bool IsKeyMessage(UINT message) {
    return message >= WM_KEYFIRST && message <= 0x0108;
}
bool IsNtFamily() {
    return (::GetVersion() & 0x80000000u) == 0;
}
Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

LRESULT MainWindow::ReplacementProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The query of other programs comes first: it is answered whatever else the window is doing.
    if (message == RunnerServerMessage && RunnerServerMessage != 0) {
        return AnswerRunnerQuery(wParam, lParam);
    }
    if (form_.Record().Get(fields::RightButtonAsLeft) && IsMouseMessage(message)) {
        const MouseMessage translated = player::RightButtonAsLeft({message, wParam});
        message = translated.message;
        wParam = translated.wParam;
    }
    switch (message) {
        case WM_SIZING:
            form_.Drag().Sizing(static_cast<int>(wParam), *reinterpret_cast<RECT*>(lParam));
            break;
        case WM_DESTROY:
            form_.Docking().OnDestroy();
            break;
        case WM_DISPLAYCHANGE:
            form_.Docking().OnDisplayChange();
            break;
        case msg::kToolbarNotification:
            if (state_.DockingEnabled) {
                form_.Docking().OnToolbarNotification(wParam);
            }
            return 0;
        case msg::kMaximizeImageReset:
            if (captionBar_) {
                captionBar_->ResetMaximizeButton();
            }
            return 0;
        case WM_ACTIVATE:
            GuardTaskSwitch();
            break;
        case WM_COMMAND:
            if (lParam == 0 && MenuCommand(LOWORD(wParam))) {
                return 0;
            }
            break;
        case msg::kCloseRequest:
            if (wParam == 0 && !state_.Closing) {
                ::SendMessageA(form_.Handle(), WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CONTEXTMENU:
            state_.InMenu = true;
            break;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_SYSDEADCHAR:
            // With keyboard interaction on, the movie gets Alt combinations as plain keys.
            if (PreferenceValue(preference::kKeyboardInteraction) == 1) {
                const KeyMessage key = TranslateSystemKey({message, lParam}, ::GetKeyState(VK_MENU) < 0);
                message = key.message;
                lParam = key.lParam;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCPAINT:
            return Opaque() ? previousWindowProc_(message, wParam, lParam) : 0;
        case WM_PAINT:
            Paint();
            return 0;
        default:
            break;
    }
    // The button-up that ends a drag applies the edge proposed while the window moved.
    const bool wasDragging = state_.Dragging;
    LRESULT result = 0;
    bool dropped = false;
    if (message == WM_TIMER && state_.DragTimerId != 0 && wParam == state_.DragTimerId) {
        result = previousWindowProc_(message, wParam, lParam);
    } else {
        result = MovieInputFilter(message, wParam, lParam, dropped);
    }
    // A withheld message was never handled: it starts no drag and releases no capture.
    if (!dropped) {
        AfterMessage(message, wasDragging);
    }
    return result;
}

LRESULT MainWindow::AnswerRunnerQuery(WPARAM wParam, LPARAM lParam) {
    RECT inner = InnerRect();
    POINT corners[2] = {{inner.left, inner.top}, {inner.right, inner.bottom}};
    ::ClientToScreen(form_.Handle(), &corners[0]);
    ::ClientToScreen(form_.Handle(), &corners[1]);
    return AnswerQuery(wParam, lParam, Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
}

bool MainWindow::MenuCommand(WORD id) {
    switch (id) {
        case command::kRestore:
            form_.App().Restore();
            return true;
        case command::kMinimize:
            form_.App().Minimize();
            return true;
        case command::kMaximize:
            ToggleMaximize();
            return true;
        case command::kClose:
            if (!state_.Closing) {
                ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0);
            }
            return true;
        case command::kPreferences:
            form_.Preferences().ShowSetupDialog();
            return true;
        case command::kToggleAlwaysOnTop:
        case command::kToggleSound:
        case command::kToggleRunAtStartup:
        case command::kToggleMidi:
            // The tray menu's commands never reach the movie.
            form_.Preferences().Toggle(id);
            return true;
        default:
            return false;
    }
}

void MainWindow::GuardTaskSwitch() {
    // Where the system cannot block task switching, a window that covers the monitor comes back to the front.
    if (IsNtFamily() || !form_.Record().Get(fields::BlockTaskSwitch)) {
        return;
    }
    RECT window{};
    ::GetWindowRect(form_.Handle(), &window);
    if (ToRect(window) == ToRect(state_.MonitorRect)) {
        ::PostMessageA(form_.Handle(), msg::kRestoreToFront, 0, 0);
    }
}

LRESULT MainWindow::MovieInputFilter(UINT message, WPARAM wParam, LPARAM lParam, bool& dropped) {
    HWND hwnd = form_.Handle();
    const bool customCursor = !form_.Package().cursorFilePath.empty();
    FilterBypassInput bypass;
    bypass.message = message;
    bypass.displayRight = PreferenceValue(preference::kDisplayRight) != 0;
    bypass.windowlessMovie = movie_.Windowless() != nullptr;
    bypass.customCursor = customCursor;
    bypass.hitTestCode = LOWORD(lParam);
    if (captionBar_ && edge_->Active() && edge_->Hooked() && !state_.FullScreenActive) {
        if (message == WM_NCMOUSEMOVE) {
            captionBar_->LeaveHover();
        } else if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK &&
                   captionBar_->Mouse(message, PointOf(lParam))) {
            // The movie does not get a right click on a caption element, but the window's context menu opens.
            return message == WM_RBUTTONUP ? previousWindowProc_(message, wParam, lParam) : 0;
        }
    }
    if (BypassesMovieFilter(bypass)) {
        return previousWindowProc_(message, wParam, lParam);
    }
    bool movieBound = true;
    if (IsMouseMessage(message)) {
        const POINT point = PointOf(lParam);
        HWND capture = ::GetCapture();
        movieBound = MouseIsMovieBound(capture == hwnd, capture != nullptr, ControlAt(point, false));
        if (MouseWithheld(message, PreferenceValue(preference::kMouseInteraction))) {
            dropped = true;
            return 0;
        }
        state_.LastMouseX = point.x;
        state_.LastMouseY = point.y;
        // A transparent full-screen movie covers the monitor: its coordinates are the monitor's.
        if (state_.FullScreenActive && !Opaque()) {
            RECT window{};
            ::GetWindowRect(hwnd, &window);
            const int x = point.x + window.left - state_.MonitorRect.left;
            const int y = point.y + window.top - state_.MonitorRect.top;
            lParam = MAKELPARAM(x, y);
        }
    }
    if (message == WM_RBUTTONDOWN) {
        movie_.PutBool(dispid::kMenu, true);
    }
    if (message == WM_ACTIVATE && LOWORD(wParam) != 0) {
        ::PostMessageA(hwnd, msg::kRefocusMovie, 0, 0);
    }
    if (IsKeyMessage(message)) {
        if (PreferenceValue(preference::kKeyboardInteraction) == 0) {
            return 1;
        }
        if (message == WM_KEYDOWN && wParam <= 255) {
            state_.KeyDownMap.set(wParam);
        } else if (message == WM_KEYUP && wParam <= 255) {
            state_.KeyDownMap.reset(wParam);
        }
        if (KeyWithheld(message, wParam, true, form_.Record().Get(fields::SwallowTab) != 0)) {
            return 1;
        }
    }
    if (message == WM_CHAR) {
        if (const uint32_t command = EditCommandForChar(wParam); command != 0) {
            message = WM_COMMAND;
            wParam = command;
            lParam = 0;
        }
    }
    // A double click on the skin's caption maximizes or restores.
    if (message == WM_NCLBUTTONDBLCLK && edge_->Active() && edge_->Hooked()) {
        POINT point = PointOf(lParam);
        ::ScreenToClient(hwnd, &point);
        if (point.y < InnerRect().top) {
            ToggleMaximize();
        }
        return 0;
    }
    if (message == WM_SYSCOMMAND || message == WM_MOVE || message == WM_SIZE || !movieBound) {
        return previousWindowProc_(message, wParam, lParam);
    }
    LRESULT result = 0;
    if (movie_.OnWindowMessage(message, wParam, lParam, &result) == S_FALSE) {
        return previousWindowProc_(message, wParam, lParam);
    }
    // The movie sets its own cursor unless the package brings one.
    if (message == WM_SETCURSOR && !customCursor) {
        result = -1;
    }
    return result;
}

void MainWindow::AfterMessage(UINT message, bool wasDragging) {
    const package::SettingsRecord& record = form_.Record();
    switch (message) {
        case WM_CONTEXTMENU:
            state_.InMenu = false;
            break;
        case WM_CANCELMODE:
        case WM_ACTIVATEAPP:
            // Every cancel and every activation change ends a drag for the movie, whether one was under way or not.
            form_.Drag().EndDrag();
            break;
        case WM_LBUTTONDOWN: {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(form_.Handle(), &cursor);
            DragStartInput drag;
            drag.dragWithMovie = record.Get(fields::DragWithMovie) != 0;
            drag.fullScreen = state_.FullScreenActive;
            drag.maximized = CurrentlyMaximized();
            drag.dragWhenMaximized = record.Get(fields::DragWhenMaximized) != 0;
            drag.dragDespiteCapture = record.Get(fields::DragDespiteCapture) != 0;
            drag.captureHeld = ::GetCapture() != nullptr;
            drag.enabledControlUnderCursor = ControlAt(cursor, true);
            if (WindowDragStarts(drag)) {
                StartWindowDrag();
            }
            break;
        }
        case WM_LBUTTONUP: {
            ::ReleaseCapture();
            // A drag the timer ended on seeing the button up, just before this message, was still active for it.
            const bool dragEnded = form_.Drag().TakeRelease() || wasDragging;
            if (dragEnded && AnyDockingEdge(record) && state_.DockingEnabled) {
                form_.Docking().EndDockMove();
            }
            break;
        }
        default:
            break;
    }
}

bool MainWindow::KeyShortcut(WPARAM key) {
    const package::SettingsRecord& record = form_.Record();
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    if (key == VK_ESCAPE && record.Get(fields::EscapeCloses) == 1) {
        form_.Close();
        return false;
    }
    if (key == VK_F4 && alt && !ctrl && !shift && record.Get(fields::BlockAltF4) == 1) {
        return true;
    }
    if (!ctrl || shift || alt) {
        return false;
    }
    const player::KeyShortcut* shortcut = FindKeyShortcut(key);
    if (!shortcut || !CommandListed(shortcut->command)) {
        return false;
    }
    ShortcutTarget target;
    target.movie = &movie_;
    target.header = &state_.Header;
    target.toggleFullScreen = [this] { fullScreen_->Set(!state_.FullScreenActive); };
    target.close = [this] {
        if (!state_.Closing) {
            ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0);
        }
    };
    if (shortcut->needsMovie && !target.movie) {
        return false;
    }
    try {
        shortcut->run(target);
    } catch (...) {
        // A shortcut that fails leaves the key to the movie like any other.
    }
    return false;
}

void MainWindow::FilterApplicationMessage(MSG& message, bool& handled) {
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && message.wParam == 0) {
        handled = true;
        return;
    }
    // The form previews the keys of its own window before they are dispatched.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && form_.HandleAllocated() &&
        (message.hwnd == form_.Handle() || ::IsChild(form_.Handle(), message.hwnd))) {
        handled = KeyShortcut(message.wParam);
    }
}

}  // namespace player
