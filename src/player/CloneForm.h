// A background window covering another monitor while the player runs on one: borderless, on top, filled with a
// colour until the main window's paint gives it a copy of the player's picture, which it shows stretched.
#pragma once

#include <windows.h>

#include "forms/Form.h"
#include "win/UniqueHandle.h"

namespace player {

class TfrmClone : public forms::Form {
public:
    // Makes the window, hidden, owned by `owner`, over `bounds`; `tag` names the monitor's table entry.
    TfrmClone(HWND owner, COLORREF color, int tag, const RECT& bounds);

    int Tag() const { return tag_; }
    COLORREF Color() const { return color_; }
    // Takes a copy of `picture` as the image; it is stretched over the whole client area.
    void SetPicture(HBITMAP picture);
    bool HasPicture() const { return static_cast<bool>(picture_); }
    // Shows the window maximized on its monitor, without taking the focus.
    void ShowOnMonitor();

protected:
    forms::Handled OnEraseBackground(HDC dc) override;
    forms::Handled OnPaint() override;
    forms::Handled OnGetMinMaxInfo(MINMAXINFO& info) override;

private:
    void Paint(HDC dc);

    COLORREF color_;
    int tag_;
    win::UniqueBitmap picture_;
};

}  // namespace player
