// A top-level form: a window owned by the application window, with caption, bounds, show and close behaviour.
#include "forms/Form.h"

#include "forms/Application.h"

namespace forms {

std::string Form::Caption() const {
    return caption_;
}

void Form::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HandleAllocated()) {
        ::SetWindowTextA(Handle(), caption_.c_str());
    }
}

void Form::SetBounds(int left, int top, int width, int height) {
    if (HandleAllocated()) {
        ::SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Gives an all-zero rectangle when the window has not been created.
RECT Form::BoundsRect() const {
    RECT r{};
    if (HandleAllocated()) {
        ::GetWindowRect(Handle(), &r);
    }
    return r;
}

bool Form::Visible() const {
    return HandleAllocated() && ::IsWindowVisible(Handle());
}

void Form::Show() {
    // OnShow runs even when there is no window to show.
    if (OnShow) {
        OnShow();
    }
    if (HandleAllocated()) {
        ::ShowWindow(Handle(), SW_SHOW);
    }
}

void Form::Hide() {
    if (HandleAllocated()) {
        ::ShowWindow(Handle(), SW_HIDE);
    }
}

void Form::Close() {
    if (HandleAllocated()) {
        ::SendMessageA(Handle(), WM_CLOSE, 0, 0);
    }
}

WindowParams Form::DefaultParams(const std::string& className) const {
    WindowParams params;
    params.className = className;
    params.caption = caption_;
    params.style = WS_POPUP | WS_CLIPCHILDREN;
    // The Win32 class convention for a system colour: its index plus one, cast to a brush.
    params.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Application* app = Application::Instance();
    // With the application window as owner, the form gets no taskbar button of its own. Without
    // it, the form has no owner.
    params.owner = app && app->HandleAllocated() ? app->Handle() : nullptr;
    return params;
}

void Form::DoClose() {
    Application* app = Application::Instance();
    // Closing the main form ends the message loop with code 0, unless an earlier Terminate set the
    // code. The form is then hidden, not destroyed.
    if (app && app->MainForm() == this) {
        app->Terminate(0);
    }
    Hide();
}

Handled Form::OnClose() {
    bool allow = true;
    // The handler can clear `allow` to keep the form open. Returning 0 keeps WM_CLOSE from default
    // handling either way.
    if (OnCloseQuery) {
        OnCloseQuery(allow);
    }
    if (allow) {
        DoClose();
    }
    return 0;
}

}  // namespace forms
