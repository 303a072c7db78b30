// Standard message boxes whose caption and button captions can be replaced.
#include "forms/MessageDialog.h"

namespace forms {

namespace {

// The dialog being opened on this thread; the hook renames its buttons when the box has initialised its controls,
// before it is ever shown.
thread_local const MessageDialogSpec* pendingSpec = nullptr;
thread_local HHOOK pendingHook = nullptr;

LRESULT CALLBACK RenameButtonsHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && pendingSpec && call->message == WM_INITDIALOG) {
        for (const ButtonCaption& button : pendingSpec->buttons) {
            ::SetDlgItemTextA(call->hwnd, button.id, button.caption.c_str());
        }
        pendingSpec = nullptr;
    }
    return ::CallNextHookEx(pendingHook, code, wParam, lParam);
}

}  // namespace

int ShowMessageDialog(const MessageDialogSpec& spec) {
    HHOOK hook = nullptr;
    if (!spec.buttons.empty()) {
        hook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, &RenameButtonsHook, nullptr, ::GetCurrentThreadId());
        pendingHook = hook;
        pendingSpec = &spec;
    }
    const int result = ::MessageBoxA(spec.owner, spec.text.c_str(), spec.caption.c_str(), spec.type);
    if (hook) {
        ::UnhookWindowsHookEx(hook);
        pendingHook = nullptr;
        pendingSpec = nullptr;
    }
    return result;
}

}  // namespace forms
