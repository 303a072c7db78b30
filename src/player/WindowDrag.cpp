// The window drag on the player timer and the sizing frame's rules.
#include "player/WindowDrag.h"

#include "commands/Movement.h"
#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/WindowDocking.h"

namespace player {

namespace fields = package::fields;

namespace {

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The high bit of GetAsyncKeyState's result is set while the key is down at the moment of the
// call, so the timer reads the live button state rather than queued messages.
bool KeyDown(int key) {
    return (::GetAsyncKeyState(key) & 0x8000) != 0;
}

}  // namespace

DragPoint DragInput::Cursor() {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    return {cursor.x, cursor.y};
}

bool DragInput::DragButtonDown(bool rightButtonAsLeft) {
    // A nonzero SM_SWAPBUTTON means the user swapped the buttons, so the physical right button is
    // the primary one; the fallback below then tests the other button.
    const int primary = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (KeyDown(primary)) {
        return true;
    }
    // A right button that acts as the left one drags the window as well.
    return rightButtonAsLeft && KeyDown(primary == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON);
}

HCURSOR DragInput::CurrentCursor() {
    return ::GetCursor();
}

WindowDrag::WindowDrag(MainForm& form) : form_(form) {}

bool WindowDrag::BeginWindowDrag() {
    if (!form_.HandleAllocated()) {
        return false;
    }
    HWND hwnd = form_.Handle();
    WindowState& state = form_.State();
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    // The window class carries the package's cursor when it brought one, else the arrow.
    const auto custom = reinterpret_cast<HCURSOR>(::GetClassLongPtrA(hwnd, GCLP_HCURSOR));
    HCURSOR current = input_->CurrentCursor();
    // A null cursor is shown as the class cursor, so it is counted as that one, or as the arrow
    // when the class carries none.
    if (!current) {
        current = custom ? custom : arrow;
    }
    // isCustom compares with the class cursor, or with the arrow when the class has none, so
    // without a package cursor both flags follow the arrow; DragCursorAllows decides from these
    // and the two drag flags.
    DragCursor cursor;
    cursor.isArrow = current == arrow;
    cursor.isCustom = current == (custom ? custom : arrow);
    cursor.dragDespiteCapture = form_.Record().Get(fields::DragDespiteCapture) != 0;
    cursor.dragging = drag_.dragging;
    if (!DragCursorAllows(cursor)) {
        return false;
    }
    ::SetCapture(hwnd);
    // The player timer is created only when none is recorded yet; the stored result must then
    // equal timer::kPlayer for the drag to start, so a SetTimer that returns 0 refuses it.
    if (state.DragTimerId == 0) {
        state.DragTimerId = ::SetTimer(hwnd, timer::kPlayer, timer::kPlayerPeriodMs, nullptr);
    }
    if (state.DragTimerId != timer::kPlayer) {
        return false;
    }
    // The drag starts from the cursor position at this moment; releasedByTick_ is cleared so a
    // release left over from an earlier drag is not taken by this drag's button-up.
    BeginDrag(drag_, input_->Cursor());
    releasedByTick_ = false;
    state.Dragging = true;
    return true;
}

void WindowDrag::Tick() {
    if (!drag_.dragging || !form_.HandleAllocated()) {
        return;
    }
    HWND hwnd = form_.Handle();
    WindowState& state = form_.State();
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    DragTickInput in;
    in.cursor = input_->Cursor();
    in.buttonDown = input_->DragButtonDown(form_.Record().Get(fields::RightButtonAsLeft) != 0);
    in.window = ToRect(window);
    // Every edge other than kDockFloating counts as docked here, including the edges 0 to 3 and
    // the unregistered state.
    in.docked = state.DockEdge != kDockFloating;
    in.dockingEnabled = state.DockingEnabled;
    in.undocking = state.Undocking;
    in.floatingRect = ToRect(state.FloatingRect);
    // DragTick decides from this snapshot whether the drag ended, undocked, moved or must notify
    // the movie; the steps below apply those results in that order.
    const DragTickResult step = DragTick(drag_, in);
    if (step.ended) {
        // The button-up message may still be on its way; it applies the drop as if the drag were still on.
        releasedByTick_ = true;
        EndDrag();
        return;
    }
    // An undock first puts the window back at its saved floating rectangle and rereads its bounds,
    // so the move below keeps the floating size rather than the docked bar's size.
    if (step.undocked) {
        state.Undocking = true;
        const RECT& f = state.FloatingRect;
        ::SetWindowPos(hwnd, nullptr, f.left, f.top, f.right - f.left, f.bottom - f.top, SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetWindowRect(hwnd, &window);
    }
    // The target goes into PendingLeft and PendingTop on both paths, since the deferred move reads
    // it from there; the direct path keeps the current width and height.
    if (step.moveTo) {
        state.PendingLeft = step.moveTo->x;
        state.PendingTop = step.moveTo->y;
        MainWindow* mainWindow = form_.Window();
        // Player 8 moves the window with its next paint, in one go with the picture.
        if (form_.Movie().IsPlayer8() && mainWindow) {
            mainWindow->RequestMove(true);
        } else {
            ::MoveWindow(hwnd, step.moveTo->x, step.moveTo->y, window.right - window.left, window.bottom - window.top,
                         TRUE);
        }
    }
    if (step.notifyStep) {
        if (MovieCommands* commands = form_.Commands()) {
            commands->NotifyDragStep();
            commands->SetDragStarted(true);
        }
    }
}

void WindowDrag::EndDrag() {
    // Read before player::EndDrag works on drag_; only a drag that was under way in throwing mode
    // may hand its last step over as a throw velocity.
    const bool wasDragging = drag_.dragging;
    const bool throwing = form_.Record().Get(fields::MovementMode) == commands::kMovementThrowing;
    // A cancel without a drag must not stop a throw that is still gliding.
    const bool handOver = player::EndDrag(drag_, throwing && wasDragging);
    form_.State().Dragging = false;
    if (MovieCommands* commands = form_.Commands()) {
        commands->SetDragStarted(false);
        commands->NotifyDragEnd();
        // The velocity is read from drag_ after EndDrag has worked on it.
        if (handOver) {
            commands->SetThrowVelocity(drag_.throwX, drag_.throwY);
        }
    }
}

void WindowDrag::Sizing(int edge, RECT& proposed) {
    if (!form_.HandleAllocated()) {
        return;
    }
    const package::SettingsRecord& record = form_.Record();
    const WindowState& state = form_.State();
    RECT current{};
    ::GetWindowRect(form_.Handle(), &current);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // A proposed edge wins over the applied one, so while a move heads for an edge the frame
    // already follows the docked bar's size rules.
    const int32_t dockEdge = state.DockEdgeProposal != kDockNone ? state.DockEdgeProposal : state.DockEdge;
    SizingLimits limits;
    limits.docked = AnyDockingEdge(record) && IsDockedEdge(dockEdge);
    limits.keepAspectRatio = record.Get(fields::KeepAspectRatio) != 0;
    limits.movieWidth = state.MovieWidth;
    limits.movieHeight = state.MovieHeight;
    limits.frameExtraWidth = state.FrameExtraWidth;
    limits.frameExtraHeight = state.FrameExtraHeight;
    // The desktop size from the state bounds the frame when it is known, else the virtual screen;
    // ApplySizing also gets the cursor and the current rectangle.
    limits.maxWidth = state.DesktopWidth > 0 ? state.DesktopWidth : ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    limits.maxHeight = state.DesktopHeight > 0 ? state.DesktopHeight : ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const Rect r = ApplySizing(edge, ToRect(proposed), ToRect(current), {cursor.x, cursor.y}, limits);
    proposed = {r.left, r.top, r.right, r.bottom};
}

void WindowDrag::ExitSizeMove() {
    if (!form_.HandleAllocated()) {
        return;
    }
    HWND hwnd = form_.Handle();
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    // The window is resized only when the clamp changes a side, keeping its position; the proposed
    // dock edge is applied after that, with the clamped size.
    const SizeLimitResult size =
        ClampWindowSize(window.right - window.left, window.bottom - window.top, ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    if (size.width != window.right - window.left || size.height != window.bottom - window.top) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    form_.Docking().EndDockMove();
}

}  // namespace player
