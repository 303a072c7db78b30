// A top-level window owned by one C++ object, whose window procedure can be replaced and chained.
#include "forms/Window.h"

#include <set>
#include <stdexcept>

namespace forms {

HINSTANCE ModuleInstance() {
    return ::GetModuleHandleA(nullptr);
}

Window::Window() {
    // The chain starts with DefaultHandler, and ReplaceWindowProc puts later procedures in front
    // of it.
    windowProc_ = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return DefaultHandler(message, wParam, lParam);
    };
}

Window::~Window() {
    DestroyHandle();
}

// A replacement that never calls the returned procedure cuts off everything behind it,
// DefaultHandler included.
WindowProcedure Window::ReplaceWindowProc(WindowProcedure replacement) {
    WindowProcedure previous = std::move(windowProc_);
    windowProc_ = std::move(replacement);
    return previous;
}

LRESULT Window::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleMessage(message, wParam, lParam, result)) {
        return result;
    }
    return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

bool Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return CrackMessage(message, wParam, lParam, result);
}

// Goes straight to DefWindowProcA, so PassOnFirst reaches only the default window procedure, never
// another procedure of the chain.
LRESULT Window::NextProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(hwnd_, message, wParam, lParam);
}

void Window::CreateHandle(const WindowParams& params) {
    // Names are remembered per process. ERROR_CLASS_ALREADY_EXISTS is accepted too, so the name is
    // recorded either way.
    static std::set<std::string> registered;
    HINSTANCE instance = ModuleInstance();
    if (!registered.count(params.className)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = params.classStyle;
        wc.lpfnWndProc = &Window::StaticProc;
        wc.hInstance = instance;
        wc.hCursor = params.cursor ? params.cursor : ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = params.background;
        wc.lpszClassName = params.className.c_str();
        if (!::RegisterClassExA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw std::runtime_error("Cannot register window class " + params.className);
        }
        registered.insert(params.className);
    }
    // `this` travels as the creation parameter, and StaticProc stores it and hwnd_ at WM_NCCREATE.
    // hwnd_ is therefore set before CreateWindowExA returns, and the return value is only checked
    // for failure.
    HWND hwnd =
        ::CreateWindowExA(params.exStyle, params.className.c_str(), params.caption.c_str(), params.style, params.x,
                          params.y, params.width, params.height, params.owner, nullptr, instance, this);
    if (!hwnd) {
        throw std::runtime_error("Error creating window " + params.className);
    }
}

// hwnd_ is cleared in StaticProc at WM_NCDESTROY, so a second call does nothing.
void Window::DestroyHandle() {
    if (hwnd_) {
        ::DestroyWindow(hwnd_);
    }
}

LRESULT CALLBACK Window::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO for a top-level window,
    // find no object and get the default procedure.
    if (!self) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    try {
        // A copy: a handler may replace the procedure while it runs.
        WindowProcedure proc = self->windowProc_;
        result = proc(message, wParam, lParam);
    } catch (...) {
        // No exception crosses the system's window procedure boundary.
        result = ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // This cleanup runs after the procedure has handled WM_NCDESTROY, so the handlers still see
    // the handle. Afterwards HandleAllocated is false.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->HandleDestroyed();
    }
    return result;
}

}  // namespace forms
