// Typed message handlers: one switch cracks a window message's WPARAM and LPARAM and calls the matching OnXxx
// handler. A handler answers with the message's result, or with kPassOn to let the next procedure of the window's
// chain (in the end the default window procedure) have the message.
#pragma once

#include <windows.h>

#include <optional>

namespace forms {

// A handler's answer: the message's result, or nothing when the next procedure gets the message.
using Handled = std::optional<LRESULT>;
inline constexpr std::nullopt_t kPassOn = std::nullopt;

class MessageHandlers {
public:
    virtual ~MessageHandlers() = default;

protected:
    // Calls the handler of `message`; true when it answered, with its answer in `result`.
    bool CrackMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The next procedure of the chain for the message being handled: for a handler that lets it run first and
    // then adds to what it did. Only valid inside a handler.
    LRESULT PassOnFirst();
    virtual LRESULT NextProcedure(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    virtual Handled OnActivateApp(bool /*active*/) { return kPassOn; }
    virtual Handled OnClose() { return kPassOn; }
    virtual Handled OnCopyData(HWND /*sender*/, const COPYDATASTRUCT& /*data*/) { return kPassOn; }
    // `screen` is (-1, -1) when the menu key asked for the menu.
    virtual Handled OnContextMenu(HWND /*window*/, POINT /*screen*/) { return kPassOn; }
    virtual Handled OnCtlColorStatic(HDC /*dc*/, HWND /*control*/) { return kPassOn; }
    virtual Handled OnEnterMenuLoop() { return kPassOn; }
    virtual Handled OnExitMenuLoop() { return kPassOn; }
    virtual Handled OnEnterSizeMove() { return kPassOn; }
    virtual Handled OnExitSizeMove() { return kPassOn; }
    virtual Handled OnEraseBackground(HDC /*dc*/) { return kPassOn; }
    virtual Handled OnGetMinMaxInfo(MINMAXINFO& /*info*/) { return kPassOn; }
    virtual Handled OnHotKey(int /*id*/) { return kPassOn; }
    virtual Handled OnMove(POINT /*clientOrigin*/) { return kPassOn; }
    virtual Handled OnMoving(RECT& /*bounds*/) { return kPassOn; }
    virtual Handled OnNcDestroy() { return kPassOn; }
    virtual Handled OnPaint() { return kPassOn; }
    virtual Handled OnSize(UINT /*type*/, int /*width*/, int /*height*/) { return kPassOn; }
    virtual Handled OnSysCommand(UINT /*command*/, POINT /*cursor*/) { return kPassOn; }
    virtual Handled OnTimer(UINT_PTR /*id*/) { return kPassOn; }
    virtual Handled OnWindowPosChanging(WINDOWPOS& /*position*/) { return kPassOn; }
    virtual Handled OnWindowPosChanged(const WINDOWPOS& /*position*/) { return kPassOn; }
    // Messages numbered from WM_USER up: the program's own, the framework's and registered ones.
    virtual Handled OnPrivateMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return kPassOn; }

private:
    struct Current {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    Current current_;
};

}  // namespace forms
