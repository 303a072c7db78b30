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

bool TfrmSpindaraID::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == kIdentityActivateMessage) {
        if (Application* app = Application::Instance()) {
            if (app->IsMinimized()) {
                app->Restore();
            } else {
                app->BringToFront();
            }
        }
        result = 0;
        return true;
    }
    return Form::HandleMessage(message, wParam, lParam, result);
}

}  // namespace forms
