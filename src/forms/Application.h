// The application object: a hidden owner window that carries the taskbar button, the message loop and the
// program-wide events.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "forms/Window.h"

namespace forms {

class Form;

class Application : public Window {
public:
    Application();
    ~Application() override;

    // The one application object of the process (null before it is made and after it is gone).
    static Application* Instance() noexcept;

    // Creates the hidden window. The application is usable without it (the remover never calls this).
    void Initialize();

    std::string Title() const;
    void SetTitle(const std::string& title);

    // The form shown by Run and whose closing ends the loop.
    Form* MainForm() const noexcept { return mainForm_; }
    void SetMainForm(Form* form) noexcept { mainForm_ = form; }
    // Whether Run shows the main form before the loop starts (on by default).
    bool ShowMainForm = true;

    // Shows the main form (when asked for) and dispatches messages until Terminate; returns the quit code.
    int Run();
    // Dispatches what is waiting and returns; a quit request met here ends Run before it waits.
    void ProcessMessages();
    // Asks the message loop to end. The first request's code becomes the program's exit code.
    void Terminate(int code = 0);
    bool Terminated() const noexcept { return terminated_; }
    int ExitCode() const noexcept { return exitCode_; }

    // Minimizes or restores the whole program: the application window and every form it owns.
    void Minimize();
    void Restore();
    // Shows the application window, which carries the program's one taskbar button and Alt+Tab entry (the forms
    // it owns get none), or hides it for a program without a button.
    void SetTaskbarButton(bool shown);
    bool TaskbarButton() const noexcept { return taskbarButton_; }
    void BringToFront();
    bool IsMinimized() const;

    // Reports an error that ended a sequence: a message box with the error text unless a handler is set.
    void HandleException(const std::exception& error);

    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    std::function<void()> OnDeactivate;
    // Sees every queued message before it is dispatched; setting `handled` drops it.
    std::function<void(MSG& message, bool& handled)> OnMessage;
    std::function<void(const std::exception& error)> OnException;

protected:
    Handled OnSysCommand(UINT command, POINT cursor) override;
    Handled OnActivateApp(bool active) override;
    Handled OnClose() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool ProcessMessage(MSG& msg);

    Form* mainForm_ = nullptr;
    bool terminated_ = false;
    int exitCode_ = 0;
    std::string title_;
    bool taskbarButton_ = false;
};

}  // namespace forms
