// Typed message handlers: the one switch that cracks window messages.
#include "forms/MessageHandlers.h"

namespace forms {

namespace {

// Turns a handler's answer into CrackMessage's return value. A kPassOn answer leaves `result`
// untouched and reports false, so the caller sends the message on down the chain.
bool Answer(Handled handled, LRESULT& result) {
    if (handled) {
        result = *handled;
    }
    return handled.has_value();
}

// Casts each half through short so that coordinates left of or above the primary monitor stay
// negative. A low word of 0xFFFB gives x = -5, and 0xFFFF in both halves gives the (-1, -1) of a
// menu-key context menu.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

bool MessageHandlers::CrackMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A handler may send messages to its own window: the message it handles is put back when they return.
    const Current outer = current_;
    current_ = {message, wParam, lParam};
    // The guard restores the outer message on every way out of the switch, a thrown exception
    // included. This keeps PassOnFirst in an outer handler from ever seeing a nested message.
    struct Restore {
        Current& current;
        Current saved;
        ~Restore() { current = saved; }
    } restore{current_, outer};
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const auto dc = reinterpret_cast<HDC>(wParam);
    // clang-format off
    switch (message) {
        case WM_ACTIVATEAPP: return Answer(OnActivateApp(wParam != 0), result);
        case WM_CLOSE: return Answer(OnClose(), result);
        // A null COPYDATASTRUCT pointer is passed on without reaching OnCopyData.
        case WM_COPYDATA: return copy && Answer(OnCopyData(reinterpret_cast<HWND>(wParam), *copy), result);
        case WM_CONTEXTMENU: return Answer(OnContextMenu(reinterpret_cast<HWND>(wParam), PointOf(lParam)), result);
        case WM_CTLCOLORSTATIC: return Answer(OnCtlColorStatic(dc, reinterpret_cast<HWND>(lParam)), result);
        case WM_ENTERMENULOOP: return Answer(OnEnterMenuLoop(), result);
        case WM_EXITMENULOOP: return Answer(OnExitMenuLoop(), result);
        case WM_ENTERSIZEMOVE: return Answer(OnEnterSizeMove(), result);
        case WM_EXITSIZEMOVE: return Answer(OnExitSizeMove(), result);
        case WM_ERASEBKGND: return Answer(OnEraseBackground(dc), result);
        case WM_GETMINMAXINFO: return Answer(OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam)), result);
        case WM_HOTKEY: return Answer(OnHotKey(static_cast<int>(wParam)), result);
        case WM_MOVE: return Answer(OnMove(PointOf(lParam)), result);
        case WM_MOVING: return Answer(OnMoving(*reinterpret_cast<RECT*>(lParam)), result);
        case WM_NCDESTROY: return Answer(OnNcDestroy(), result);
        case WM_PAINT: return Answer(OnPaint(), result);
        case WM_SIZE: return Answer(OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)), result);
        case WM_SYSCOMMAND: return Answer(OnSysCommand(static_cast<UINT>(wParam), PointOf(lParam)), result);
        case WM_TIMER: return Answer(OnTimer(static_cast<UINT_PTR>(wParam)), result);
        case WM_WINDOWPOSCHANGING: return Answer(OnWindowPosChanging(*reinterpret_cast<WINDOWPOS*>(lParam)), result);
        case WM_WINDOWPOSCHANGED: return Answer(OnWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lParam)), result);
        // Unlisted messages below WM_USER are never handled here, so they fall to the window's
        // next procedure.
        default: return message >= WM_USER && Answer(OnPrivateMessage(message, wParam, lParam), result);
    }
    // clang-format on
}

// Forwards the saved message, so a handler can call it without repeating its parameters. Outside
// CrackMessage, current_ holds the zeroed Current, so message 0 would be forwarded.
LRESULT MessageHandlers::PassOnFirst() {
    return NextProcedure(current_.message, current_.wParam, current_.lParam);
}

}  // namespace forms
