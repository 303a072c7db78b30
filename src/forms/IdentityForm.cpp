// The hidden identity window that a second start of the same movie finds and asks to bring the first to the front.
#include "forms/IdentityForm.h"

#include "forms/Application.h"

namespace forms {

void TfrmSpindaraID::CreateWithText(const std::string& text) {
    SetCaption(text);
    if (!HandleAllocated()) {
        WindowParams params = DefaultParams(kIdentityClassName);
        params.caption = text;
        CreateHandle(params);
    }
}

Handled TfrmSpindaraID::OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kIdentityActivateMessage) {
        return Form::OnPrivateMessage(message, wParam, lParam);
    }
    if (Application* app = Application::Instance()) {
        if (app->IsMinimized()) {
            app->Restore();
        } else {
            app->BringToFront();
        }
    }
    return 0;
}

}  // namespace forms
