// A top-level window owned by one C++ object, whose window procedure can be replaced and chained.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "forms/MessageHandlers.h"

namespace forms {

// One message handler in the chain: it either handles the message or calls the procedure it replaced.
using WindowProcedure = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// What a window asks for when its handle is created (the form's "create parameters").
struct WindowParams {
    std::string className;
    std::string caption;
    DWORD style = WS_POPUP;
    DWORD exStyle = 0;
    UINT classStyle = CS_DBLCLKS;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    HWND owner = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Window : public MessageHandlers {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const noexcept { return hwnd_; }
    bool HandleAllocated() const noexcept { return hwnd_ != nullptr; }

    // The procedure currently receiving the messages; replace it and keep the returned one to chain to it.
    const WindowProcedure& WindowProc() const noexcept { return windowProc_; }
    WindowProcedure ReplaceWindowProc(WindowProcedure replacement);

    // The procedure at the end of the chain: the window's own handling, then the default window procedure.
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

    void DestroyHandle();

protected:
    // Registers the class (once per name) and creates the window. Throws std::runtime_error on failure.
    void CreateHandle(const WindowParams& params);

    // The window's own messages; returns true when it handled the message and set `result`. By default the typed
    // OnXxx handlers answer; a window overrides this only for a message that has no typed handler.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // After a typed handler, the default window procedure.
    LRESULT NextProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Called once WM_NCDESTROY has passed; the handle is already gone.
    virtual void HandleDestroyed() {}

private:
    static LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    WindowProcedure windowProc_;
};

// The module the program runs from (the executable, or the test program).
HINSTANCE ModuleInstance();

}  // namespace forms
