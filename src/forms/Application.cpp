// The application object: a hidden owner window that carries the taskbar button, the message loop and the
// program-wide events.
#include "forms/Application.h"

#include "forms/Form.h"

namespace forms {

namespace {
// Each constructor sets this. A destructor clears it only when it still points to that object.
Application* instance = nullptr;
}

Application::Application() {
    instance = this;
}

Application::~Application() {
    DestroyHandle();
    if (instance == this) {
        instance = nullptr;
    }
}

Application* Application::Instance() noexcept {
    return instance;
}

void Application::Initialize() {
    // A second call does nothing.
    if (HandleAllocated()) {
        return;
    }
    // The default title is the executable's name without directory or extension, so
    // "C:\Apps\Tool.exe" gives "Tool". With no backslash, npos + 1 wraps to 0 and the whole path
    // is kept; with no dot, the whole name is kept.
    if (title_.empty()) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string name = path;
        name = name.substr(name.find_last_of('\\') + 1);
        title_ = name.substr(0, name.find_last_of('.'));
    }
    WindowParams params;
    params.className = "TApplicationWindow";
    params.caption = title_;
    params.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    params.x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    params.y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    CreateHandle(params);
    // The button shows the program's icon.
    HICON icon = ::LoadIconA(ModuleInstance(), "MAINICON");
    // Falls back to the system's default application icon when the module has no such resource.
    icon = icon ? icon : ::LoadIcon(nullptr, IDI_APPLICATION);
    ::SetClassLongPtrA(Handle(), GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    ::SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

std::string Application::Title() const {
    return title_;
}

void Application::SetTitle(const std::string& title) {
    title_ = title;
    if (HandleAllocated()) {
        ::SetWindowTextA(Handle(), title_.c_str());
    }
}

bool Application::ProcessMessage(MSG& msg) {
    // Returns false only when the queue is empty. A WM_QUIT still counts as processed, so
    // ProcessMessages keeps draining the queue.
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    // WM_QUIT is never dispatched; it goes to Terminate, which ignores it when an earlier
    // Terminate already set the exit code.
    if (msg.message == WM_QUIT) {
        Terminate(static_cast<int>(msg.wParam));
        return true;
    }
    bool handled = false;
    if (OnMessage) {
        OnMessage(msg, handled);
    }
    // A message marked handled skips both translation and dispatch.
    if (!handled) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return true;
}

void Application::ProcessMessages() {
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

int Application::Run() {
    if (mainForm_ && ShowMainForm) {
        mainForm_->Show();
    }
    MSG msg;
    // terminated_ is checked after every message, so a Terminate made inside a handler ends the
    // loop once that message returns. WaitMessage blocks only when the queue is empty.
    while (!terminated_) {
        if (!ProcessMessage(msg)) {
            ::WaitMessage();
        }
    }
    return exitCode_;
}

void Application::Terminate(int code) {
    // Only the first call records the code and posts WM_QUIT. When that WM_QUIT comes back through
    // ProcessMessage, its Terminate call changes nothing.
    if (!terminated_) {
        terminated_ = true;
        exitCode_ = code;
        ::PostQuitMessage(code);
    }
}

void Application::Minimize() {
    if (HandleAllocated() && !IsMinimized()) {
        // The forms go with their owner, as the system does for a minimized owner window.
        ::ShowOwnedPopups(Handle(), FALSE);
        ::ShowWindow(Handle(), taskbarButton_ ? SW_MINIMIZE : SW_SHOWMINNOACTIVE);
        // Without a taskbar button, the window is minimized without activation and then hidden
        // again, so no button appears.
        if (!taskbarButton_) {
            ::ShowWindow(Handle(), SW_HIDE);
        }
        if (OnMinimize) {
            OnMinimize();
        }
    }
}

void Application::Restore() {
    if (HandleAllocated() && IsMinimized()) {
        ::ShowWindow(Handle(), SW_RESTORE);
        // Restoring shows the window, so it is hidden again when the program has no button.
        if (!taskbarButton_) {
            ::ShowWindow(Handle(), SW_HIDE);
        }
        ::ShowOwnedPopups(Handle(), TRUE);
        // Focus goes to the main form rather than to the application window.
        if (mainForm_ && mainForm_->HandleAllocated()) {
            ::SetForegroundWindow(mainForm_->Handle());
        }
        if (OnRestore) {
            OnRestore();
        }
    }
}

void Application::SetTaskbarButton(bool shown) {
    taskbarButton_ = shown;
    if (!HandleAllocated()) {
        return;
    }
    if (shown) {
        // A window of no size: only its button and Alt+Tab entry show.
        ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
        ::ShowWindow(Handle(), SW_HIDE);
    }
}

bool Application::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Activating the program through its button activates the main form.
    if (message == WM_SETFOCUS && mainForm_ && mainForm_->HandleAllocated() && !IsMinimized() &&
        ::IsWindowVisible(mainForm_->Handle())) {
        // GetLastActivePopup gives the form's most recently active owned window, such as an open
        // dialog, or the form itself.
        HWND target = ::GetLastActivePopup(mainForm_->Handle());
        ::SetFocus(target && ::IsWindowVisible(target) ? target : mainForm_->Handle());
        result = 0;
        return true;
    }
    return Window::HandleMessage(message, wParam, lParam, result);
}

void Application::BringToFront() {
    HWND target = nullptr;
    if (mainForm_ && mainForm_->HandleAllocated()) {
        target = ::GetLastActivePopup(mainForm_->Handle());
    } else if (HandleAllocated()) {
        target = ::GetLastActivePopup(Handle());
    }
    if (target && ::IsWindowVisible(target) && ::IsWindowEnabled(target)) {
        ::SetForegroundWindow(target);
    }
}

bool Application::IsMinimized() const {
    return HandleAllocated() && ::IsIconic(Handle());
}

void Application::HandleException(const std::exception& error) {
    if (OnException) {
        OnException(error);
        return;
    }
    // A pending quit request would close the box before anyone saw it: it waits until the box is answered.
    MSG quit;
    // The WM_QUIT is removed before the box's own message loop can meet it. It is posted again
    // with the same code once the box is answered.
    const bool quitPending = ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    ::MessageBoxA(HandleAllocated() ? Handle() : nullptr, error.what(), title_.c_str(),
                  MB_OK | MB_ICONERROR | MB_TASKMODAL);
    if (quitPending) {
        ::PostQuitMessage(static_cast<int>(quit.wParam));
    }
}

Handled Application::OnSysCommand(UINT command, POINT) {
    // The low four bits of a system command are used by the system, so they are masked off before
    // comparing.
    switch (command & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return 0;
        case SC_RESTORE:
            Restore();
            return 0;
        default:
            return kPassOn;
    }
}

Handled Application::OnActivateApp(bool active) {
    if (!active && OnDeactivate) {
        OnDeactivate();
    }
    // The deactivation is reported, and the message still goes on to default handling.
    return kPassOn;
}

Handled Application::OnClose() {
    if (mainForm_) {
        // Closing the application window closes the main form instead, and that form's DoClose
        // ends the loop. Returning 0 keeps the message from default handling.
        mainForm_->Close();
    }
    return 0;
}

}  // namespace forms
