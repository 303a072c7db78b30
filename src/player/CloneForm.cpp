// A background window covering another monitor while the player runs on one.
#include "player/CloneForm.h"

#include "win/ScopeGuards.h"

namespace player {

// The window is only created here; it stays hidden until ShowOnMonitor.
TfrmClone::TfrmClone(HWND owner, COLORREF color, int tag, const RECT& bounds) : color_(color), tag_(tag) {
    forms::WindowParams params = DefaultParams("TfrmClone");
    // WS_POPUP gives no caption or border, and WS_EX_TOOLWINDOW keeps the window off the taskbar.
    params.style = WS_POPUP | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    params.owner = owner;
    // With no background brush and OnEraseBackground reporting the erase as done, the whole client
    // area is drawn by Paint alone.
    params.background = nullptr;
    params.x = bounds.left;
    params.y = bounds.top;
    params.width = bounds.right - bounds.left;
    params.height = bounds.bottom - bounds.top;
    CreateHandle(params);
}

void TfrmClone::SetPicture(HBITMAP picture) {
    // CopyImage with zero sizes and flags makes a same-sized copy, so the caller keeps its own
    // bitmap.
    picture_.Reset(static_cast<HBITMAP>(::CopyImage(picture, IMAGE_BITMAP, 0, 0, 0)));
    ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TfrmClone::ShowOnMonitor() {
    ::ShowWindow(Handle(), SW_SHOWMAXIMIZED);
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

forms::Handled TfrmClone::OnEraseBackground(HDC) {
    return 1;
}

forms::Handled TfrmClone::OnPaint() {
    win::PaintScope paint(Handle());
    Paint(paint.Dc());
    return 0;
}

forms::Handled TfrmClone::OnGetMinMaxInfo(MINMAXINFO& info) {
    // Maximized, the window covers the monitor it was placed on, not the primary one.
    RECT bounds{};
    ::GetWindowRect(Handle(), &bounds);
    // While not yet zoomed, the current bounds become the maximized place and size, so
    // SW_SHOWMAXIMIZED keeps the window over its own monitor.
    if (!::IsZoomed(Handle())) {
        info.ptMaxPosition = {bounds.left, bounds.top};
        info.ptMaxSize = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    return forms::kPassOn;
}

void TfrmClone::Paint(HDC dc) {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // Without a picture, the client area is filled with the colour given at construction.
    if (!picture_) {
        win::UniqueBrush brush(::CreateSolidBrush(color_));
        ::FillRect(dc, &client, brush.Get());
        return;
    }
    BITMAP info{};
    ::GetObject(picture_.Get(), sizeof info, &info);
    win::UniqueDc source(::CreateCompatibleDC(dc));
    // The bitmap is stretched over the full client size whatever its aspect; COLORONCOLOR drops
    // rows and columns rather than blending them.
    win::SelectObjectGuard select(source.Get(), picture_.Get());
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, 0, 0, client.right, client.bottom, source.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
}

}  // namespace player
