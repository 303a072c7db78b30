// A top-level form: a window owned by the application window, with caption, bounds, show and close behaviour.
#pragma once

#include <functional>
#include <string>

#include "forms/Window.h"

namespace forms {

class Form : public Window {
public:
    Form() = default;

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const;
    bool Visible() const;

    // Runs OnShow, then makes the window visible.
    virtual void Show();
    void Hide();
    // Asks the form to close (WM_CLOSE): the main form ends the application, any other form hides.
    void Close();

    std::function<void()> OnShow;
    // May set `allow` to false to keep the form open.
    std::function<void(bool& allow)> OnCloseQuery;

protected:
    // Parameters every form starts from; a form's own creation adjusts them before the handle is made.
    WindowParams DefaultParams(const std::string& className) const;
    Handled OnClose() override;
    // What a close request does once allowed.
    virtual void DoClose();

private:
    std::string caption_;
};

}  // namespace forms
