// Docking to a screen edge through the shell's desktop toolbar messages.
#include "player/WindowDocking.h"

#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindowMessages.h"
#include "player/Preferences.h"

namespace player {

namespace fields = package::fields;

namespace {

// These convert between the shared Rect and the Win32 RECT, which carry the same four edges.
Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}
RECT ToRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

// The shell's desktop toolbar call sits behind ToolbarShell, which Shell reaches through shell_.
UINT_PTR ToolbarShell::Message(DWORD message, APPBARDATA& data) {
    return ::SHAppBarMessage(message, &data);
}

WindowDocking::WindowDocking(MainForm& form) : form_(form) {}

// OnDestroy sets the edge to kDockNone after removing the toolbar, so a toolbar already removed is
// not removed a second time.
WindowDocking::~WindowDocking() {
    // The window's destruction unregisters the toolbar; a form taken down without it must not leave one behind.
    if (prepared_ && form_.State().DockEdge != kDockNone && form_.HandleAllocated()) {
        RECT none{};
        Shell(ABM_REMOVE, 0, none);
    }
}

bool WindowDocking::UsesShell() const {
    // A window on top of everything docks over the whole screen without reserving any of it.
    return !(PreferenceValue(preference::kAlwaysOnTop) == 1 && form_.Record().Get(fields::PlaceInWorkAreaOnTop) == 0);
}

// Every toolbar message goes through here. With the shell unused or no window handle, nothing is
// sent, 0 comes back and rect is left untouched. Otherwise rect goes in and the shell's adjusted
// rectangle comes back in it.
UINT_PTR WindowDocking::Shell(DWORD message, int32_t edge, RECT& rect, LPARAM lParam) {
    if (!UsesShell() || !form_.HandleAllocated()) {
        return 0;
    }
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = form_.Handle();
    // The shell reports position changes to the window with this message.
    data.uCallbackMessage = msg::kToolbarNotification;
    data.uEdge = static_cast<UINT>(edge);
    data.rc = rect;
    data.lParam = lParam;
    const UINT_PTR result = shell_->Message(message, data);
    rect = data.rc;
    return result;
}

// Without the shell, the bar covers the whole primary screen. With it, the bar uses the work area,
// or the whole screen when the work area cannot be read.
RECT WindowDocking::DockingArea() const {
    if (!UsesShell()) {
        return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT area{};
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    return area;
}

int32_t WindowDocking::CurrentEdge() const {
    const WindowState& state = form_.State();
    // A proposal made during a move takes precedence over the edge last set.
    return state.DockEdgeProposal != kDockNone ? state.DockEdgeProposal : state.DockEdge;
}

// This runs once, and only when some docking edge is allowed and the window has a handle. The
// window starts floating, and the toolbar is registered with ABM_NEW before any position is set.
void WindowDocking::Prepare() {
    const package::SettingsRecord& record = form_.Record();
    if (prepared_ || !AnyDockingEdge(record) || !form_.HandleAllocated()) {
        return;
    }
    WindowState& state = form_.State();
    state.DockEdge = kDockFloating;
    state.DockEdgeProposal = kDockNone;
    allowed_ = DockEdgesAllowed(record.Get(fields::DockLeft) == 1, record.Get(fields::DockTop) == 1,
                                record.Get(fields::DockRight) == 1, record.Get(fields::DockBottom) == 1);
    RECT none{};
    Shell(ABM_NEW, 0, none);
    prepared_ = true;
}

RECT WindowDocking::DockedRectangle(int32_t edge) {
    const WindowState& state = form_.State();
    const RECT area = DockingArea();
    Rect query = ToRect(area);
    // The query starts as the whole docking area and is reshaped for a docked proposal.
    // ABM_QUERYPOS then lets the shell adjust it for the edge.
    if (IsDockedEdge(state.DockEdgeProposal)) {
        query = DockQueryRect(query, state.DockEdgeProposal, ::GetSystemMetrics(SM_CXSCREEN),
                              ::GetSystemMetrics(SM_CYSCREEN));
    }
    RECT answer = ToRECT(query);
    Shell(ABM_QUERYPOS, edge, answer);
    // A docking size that would make the bar vanish, or outgrow the area, is held to what can be shown and grabbed.
    const int32_t dockSize = form_.Record().Get(fields::DockSize);
    const int32_t width = DockThickness(dockSize, kMinWindowWidth, area.right - area.left);
    const int32_t height = DockThickness(dockSize, kMinWindowHeight, area.bottom - area.top);
    return ToRECT(DockedRect(edge, ToRect(answer), width, height));
}

void WindowDocking::SetDockEdge(int32_t edge) {
    // busy_ blocks re-entry while the shell and SetWindowPos answer with messages of their own.
    // Before Prepare, there is no toolbar to move.
    if (busy_ || !prepared_) {
        return;
    }
    busy_ = true;
    WindowState& state = form_.State();
    state.DockEdge = edge;
    // The edge is compared with the proposal before the proposal is overwritten at the end.
    const bool changed = edge != state.DockEdgeProposal;
    // The placement is either handed to the movie's commands with the new edge or run at once. It
    // runs at once when the edge is unchanged, while the window is being destroyed, or when there
    // are no commands.
    auto place = [this, edge, &state] {
        HWND hwnd = form_.Handle();
        if (edge == kDockNone) {
            RECT none{};
            Shell(ABM_REMOVE, 0, none);
        } else if (edge == kDockFloating) {
            // For floating, the shell gets the floating rectangle under kDockFloating, and the
            // window itself is not moved.
            RECT floating = state.FloatingRect;
            Shell(ABM_SETPOS, kDockFloating, floating);
        } else if (IsDockedEdge(edge)) {
            RECT bounds{};
            ::GetWindowRect(hwnd, &bounds);
            Shell(ABM_SETPOS, kDockFloating, bounds);  // gives back the space reserved so far
            RECT docked = DockedRectangle(edge);
            // The reserved strip is set before the window moves into it.
            Shell(ABM_SETPOS, edge, docked);
            ::SetWindowPos(hwnd, nullptr, docked.left, docked.top, docked.right - docked.left,
                           docked.bottom - docked.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    };
    MovieCommands* commands = form_.Commands();
    if (changed && !destroying_ && commands) {
        commands->NotifyDockChange(edge, place, false);
    } else {
        place();
    }
    state.DockEdgeProposal = edge;
    busy_ = false;
}

void WindowDocking::EndDockMove() {
    if (!prepared_ || !form_.HandleAllocated()) {
        return;
    }
    WindowState& state = form_.State();
    state.Undocking = false;
    RECT window{};
    ::GetWindowRect(form_.Handle(), &window);
    // The name is qualified so the free function is called, not this member.
    const DockMoveEnd end = player::EndDockMove(state.DockEdgeProposal, state.DockEdge, ToRect(window),
                                                ToRect(state.FloatingRect), ToRect(DockingArea()));
    state.DockEdgeProposal = end.proposal;
    state.FloatingRect = ToRECT(end.floatingRect);
    SetDockEdge(end.edge);
}

void WindowDocking::OnWindowPosChanged() {
    WindowState& state = form_.State();
    if (!prepared_ || !state.DockingEnabled || busy_ || destroying_) {
        return;
    }
    HWND hwnd = form_.Handle();
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    const int32_t proposal = ProposeDockEdge(ToRect(window), ToRect(DockingArea()), allowed_, state.DockEdge);
    // A docked window that is being dragged undocks once per move. Undocking stays set until
    // OnEnterSizeMove or EndDockMove clears it.
    if (state.DockEdge != kDockFloating && state.Dragging && !state.Undocking) {
        // Pulled off its edge: the floating size, hanging from the cursor. The move proposes again for the new place.
        state.Undocking = true;
        const DWORD position = ::GetMessagePos();
        // The message position packs the screen coordinates into two 16-bit halves. Casting to
        // short keeps negative coordinates, left of or above the primary monitor, negative.
        const Rect undocked = UndockedRect(
            ToRect(state.FloatingRect), {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))});
        ::SetWindowPos(hwnd, nullptr, undocked.left, undocked.top, undocked.right - undocked.left,
                       undocked.bottom - undocked.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    state.DockEdgeProposal = proposal;
}

// When a docked window moves by other means than its own drag, the floating size at the cursor
// replaces the proposed rectangle. This happens once per move.
void WindowDocking::OnMoving(RECT& proposed) {
    WindowState& state = form_.State();
    if (!prepared_ || state.Dragging || state.DockEdge == kDockFloating || !state.DockingEnabled || state.Undocking) {
        return;
    }
    state.Undocking = true;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    proposed = ToRECT(UndockedRect(ToRect(state.FloatingRect), {cursor.x, cursor.y}));
}

void WindowDocking::OnEnterSizeMove() {
    WindowState& state = form_.State();
    state.Undocking = false;
    // Each move starts from the edge now in force and may undock again.
    state.DockEdgeProposal = CurrentEdge();
}

void WindowDocking::OnToolbarNotification(WPARAM notification) {
    const WindowState& state = form_.State();
    // Only a position change from the shell counts, and not during a drag or inside SetDockEdge.
    // The window's rectangle is then queried and set again for its current edge.
    if (!prepared_ || notification != ABN_POSCHANGED || state.Dragging || busy_) {
        return;
    }
    RECT bounds{};
    ::GetWindowRect(form_.Handle(), &bounds);
    const int32_t edge = CurrentEdge();
    Shell(ABM_QUERYPOS, edge, bounds, 1);
    Shell(ABM_SETPOS, edge, bounds, 1);
}

void WindowDocking::OnDisplayChange() {
    WindowState& state = form_.State();
    if (!prepared_ || busy_ || destroying_) {
        return;
    }
    // The monitors changed under a docked bar: it docks again to the new edge of the new area, and its floating
    // rectangle comes back within reach.
    state.FloatingRect = ToRECT(KeepReachable(ToRect(state.FloatingRect), ToRect(DockingArea())));
    if (IsDockedEdge(state.DockEdge)) {
        // Matching the proposal makes SetDockEdge see no change, so it places the bar at once
        // without notifying the movie.
        state.DockEdgeProposal = state.DockEdge;
        SetDockEdge(state.DockEdge);
    }
}

// destroying_ is set first so that the removal below places at once, without the movie's
// notification, and later position messages are ignored.
void WindowDocking::OnDestroy() {
    destroying_ = true;
    SetDockEdge(kDockNone);
}

}  // namespace player
