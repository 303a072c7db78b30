// Standard message boxes whose caption and button captions can be replaced.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace forms {

struct ButtonCaption {
    int id = 0;  // IDOK, IDYES, IDNO, ...
    std::string caption;
};

struct MessageDialogSpec {
    std::string text;
    std::string caption;
    UINT type = MB_OK | MB_ICONINFORMATION;  // buttons and icon, as for MessageBox
    std::vector<ButtonCaption> buttons;      // captions that replace the standard ones
    HWND owner = nullptr;
};

// Shows the dialog modally and returns the id of the pressed button (IDCANCEL-like results when closed).
int ShowMessageDialog(const MessageDialogSpec& spec);

// The function that shows dialogs; tests replace it to answer without a window.
using MessageDialogFunction = std::function<int(const MessageDialogSpec&)>;

}  // namespace forms
