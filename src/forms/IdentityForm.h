// The hidden identity window that a second start of the same movie finds and asks to bring the first to the front.
#pragma once

#include "forms/Form.h"

namespace forms {

constexpr char kIdentityClassName[] = "TfrmSpindaraID";
constexpr UINT kIdentityActivateMessage = WM_USER;

class TfrmSpindaraID : public Form {
public:
    // Creates the window handle (never shown); its text identifies the running movie.
    void CreateWithText(const std::string& text);

protected:
    Handled OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace forms
