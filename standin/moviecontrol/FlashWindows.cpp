// The stand-in movie control's windows: the hidden auxiliary window that carries the frame timer, the start
// message and the context menu's commands, and the child window of a control activated with a window of its own.
#include <windowsx.h>

#include "FlashControl.h"
#include "win/ScopeGuards.h"

namespace standin {

namespace {

constexpr UINT kStartMessage = WM_APP + 1;

}  // namespace

LRESULT FlashControl::ChildWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            const win::PaintScope paint(hwnd);
            RECT client;
            GetClientRect(hwnd, &client);
            try {
                RenderToDc(paint.Dc(), client);
            } catch (...) {
                // nothing is drawn when memory runs out
            }
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_RBUTTONUP: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &pt);
            ShowContextMenu(pt);
            return 0;
        }
        default: {
            LRESULT result = 0;
            if (msg != WM_RBUTTONUP && OnWindowMessage(msg, wParam, lParam, &result) == S_OK) {
                return result;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }
}

LRESULT CALLBACK AuxWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* control = reinterpret_cast<FlashControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (control) {
        switch (msg) {
            case WM_TIMER:
                if (wParam == kFrameTimerId) {
                    control->OnFrameTimer();
                    return 0;
                }
                break;
            case kStartMessage:
                control->OnFrameTimer(true);
                return 0;
            case MM_WOM_DONE:
                try {
                    control->OnWaveDone();
                } catch (...) {
                    // a refill that runs out of memory leaves the buffer unused
                }
                return 0;
            case WM_COMMAND:
                try {
                    control->OnMenuCommand(LOWORD(wParam));
                } catch (...) {
                    // a menu command that runs out of memory does nothing
                }
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ChildWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* control = reinterpret_cast<FlashControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (control && msg != WM_NCCREATE && msg != WM_NCDESTROY) {
        return control->ChildWindowMessage(hwnd, msg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

UINT StartMessage() {
    return kStartMessage;
}

}  // namespace standin
