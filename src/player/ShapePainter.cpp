// The layered and region painters over the platform-free pixel passes of ShapeRegion.
#include "player/ShapePainter.h"

#include <algorithm>
#include <optional>

#include "package/SettingsRecord.h"
#include "player/CloneMirror.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/ShapeRegion.h"
#include "win/ScopeGuards.h"

namespace player {

namespace fields = package::fields;

namespace {

int32_t Width(const RECT& r) {
    return r.right - r.left;
}
int32_t Height(const RECT& r) {
    return r.bottom - r.top;
}

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RECT Offset(RECT r, int32_t dx, int32_t dy) {
    ::OffsetRect(&r, dx, dy);
    return r;
}

// Screen pixels under the window differ from their copy only where the movie drew.
void CopyScreen(HDC target, int x, int y, int width, int height, int fromX, int fromY) {
    // Copies from the screen's device context at (fromX, fromY) to (x, y) in `target`.
    win::WindowDc screen(nullptr);
    ::BitBlt(target, x, y, width, height, screen.Get(), fromX, fromY, SRCCOPY);
}

}  // namespace

// A failed pass gives a null region. Zero rectangles give an empty region instead, because
// SetWindowRgn with null would remove the region and show the whole window.
HRGN RegionFromBitmap(const uint32_t* bits, int32_t width, int32_t height, const Rect* area) {
    const std::optional<RegionData> data = RegionDataFromBitmap(bits, width, height, area);
    if (!data) {
        return nullptr;
    }
    if (data->count == 0) {
        return ::CreateRectRgn(0, 0, 0, 0);
    }
    return ::ExtCreateRegion(nullptr, DWORD(data->bytes.size()), reinterpret_cast<const RGNDATA*>(data->bytes.data()));
}

// state_ is the form's shared state. The painter reads and updates the painted area, the pending
// move and the paint rate there.
ShapePainter::ShapePainter(MainForm& form, MainWindow& window) : form_(form), window_(window), state_(form.State()) {}

void ShapePainter::Paint() {
    // Layered windows are shown with per-pixel alpha through UpdateLayeredWindow. Others are
    // clipped by a window region built from the drawn pixels.
    if (form_.Surface() == WindowSurface::Layered) {
        PaintLayered(form_.Handle());
    } else {
        PaintRegion();
    }
}

SIZE ShapePainter::WantedBitmapSize() const {
    // Example: a control of 640x480 in a window of 648x500 gives 648x500.
    const RECT control = window_.MovieRect();
    RECT window{};
    ::GetWindowRect(form_.Handle(), &window);
    // The control fills the window in transparent mode; a window larger than the control (a frame, a moment between
    // a resize and the control's new size) must still find pixels to show.
    return {std::max(Width(control), Width(window)), std::max(Height(control), Height(window))};
}

// Both bitmaps are released first, so any failure leaves none and sizes of zero. EnsureBitmaps
// then reports false and the paint stops.
void ShapePainter::MakeOffscreenBitmaps() {
    movieBitmap_.Reset();
    whiteBitmap_.Reset();
    movieBits_ = whiteBits_ = nullptr;
    bitmapWidth_ = bitmapHeight_ = 0;
    const SIZE size = WantedBitmapSize();
    if (size.cx <= 0 || size.cy <= 0) {
        return;
    }
    BITMAPINFO info{};
    // A positive height: rows are stored bottom-up.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    movieBitmap_.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!movieBitmap_) {
        return;
    }
    movieBits_ = static_cast<uint32_t*>(bits);
    // The player 8 path draws a second copy into a white bitmap. If that bitmap cannot be made,
    // the movie bitmap is dropped too, so the pair is all or nothing.
    if (form_.Movie().IsPlayer8()) {
        bits = nullptr;
        whiteBitmap_.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!whiteBitmap_) {
            movieBitmap_.Reset();
            movieBits_ = nullptr;
            return;
        }
        whiteBits_ = static_cast<uint32_t*>(bits);
    }
    bitmapWidth_ = size.cx;
    bitmapHeight_ = size.cy;
    ::GdiFlush();
}

bool ShapePainter::EnsureBitmaps() {
    const SIZE size = WantedBitmapSize();
    // Kept between paints; remade when the control's size changed, never read at a size it does not have.
    if (!movieBitmap_ || size.cx != bitmapWidth_ || size.cy != bitmapHeight_) {
        // Sizes are compared with the wanted size on every paint, so a resize remakes both
        // bitmaps.
        MakeOffscreenBitmaps();
    }
    return movieBitmap_ && (!form_.Movie().IsPlayer8() || whiteBitmap_);
}

void ShapePainter::DrawMovieInto(HDC dc) {
    const RECT control = window_.MovieRect();
    // The control's whole rectangle is drawn at 0,0, so bitmap pixel 0,0 is the control's top-left
    // corner.
    window_.DrawMovie(dc, 0, 0, Width(control), Height(control), false);
    ::GdiFlush();
}

void ShapePainter::Mirror(HDC source) {
    // Copies the painted area's size from `source`, starting at its origin, to each clone window.
    MirrorToClones(source, Width(state_.PaintedRect), Height(state_.PaintedRect), form_.Monitor().CloneWindows());
}

void ShapePainter::SamplePaintRate() {
    state_.PaintsPerSecond = player::SamplePaintRate(state_.PaintHistory, state_.PaintCount);
}

void ShapePainter::PaintLayered(HWND hwnd) {
    // A paint asked for while one is running is dropped.
    if (painting_) {
        return;
    }
    painting_ = true;
    // Runs on every exit, including the early returns. BeginPaint and EndPaint validate the window
    // so WM_PAINT is not sent again at once.
    win::ScopeExit done([&] {
        PAINTSTRUCT paint;
        ::BeginPaint(hwnd, &paint);
        ::EndPaint(hwnd, &paint);
        painting_ = false;
    });
    const bool player8 = form_.Movie().IsPlayer8();
    // Exact transparency depends on the player 8 control, the record's redraw mode and the
    // measured paints per second.
    const bool exact = ExactTransparency(player8, form_.Record().Get(fields::RedrawMode), state_.PaintsPerSecond);
    if (!EnsureBitmaps()) {
        return;
    }
    win::WindowDc screen(nullptr);
    win::UniqueDc a(::CreateCompatibleDC(screen.Get()));
    // The second DC is made only for player 8, where it receives the white bitmap.
    win::UniqueDc b(player8 ? ::CreateCompatibleDC(screen.Get()) : nullptr);
    if (!a || (player8 && !b)) {
        return;
    }
    win::SelectObjectGuard selectA(a.Get(), movieBitmap_.Get());
    std::optional<win::SelectObjectGuard> selectB;
    if (player8) {
        selectB.emplace(b.Get(), whiteBitmap_.Get());
    }

    RECT window{};
    ::GetWindowRect(hwnd, &window);
    const bool fullScreen = state_.FullScreenActive;
    if (fullScreen) {
        window_.FullScreenMode().ComputeArea();
    }
    // kNoAreaMarker in bottom means the movie has named no area to show.
    const bool noArea = state_.PaintedRect.bottom == kNoAreaMarker;
    const RECT& monitor = state_.MonitorRect;
    RECT r{};
    if (fullScreen) {
        const RECT control = window_.MovieRect();
        ::IntersectClipRect(a.Get(), 0, 0, Width(control), Height(control));
        if (noArea) {
            state_.PaintedRect = monitor;
        }
        // Turns screen coordinates into bitmap coordinates. With the monitor at (1920,0) and the
        // area at (2020,100), r starts at (100,100).
        r = Offset(state_.PaintedRect, -monitor.left, -monitor.top);
        ::FillRect(a.Get(), &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::IntersectClipRect(a.Get(), r.left, r.top, r.right, r.bottom);
    } else {
        r = {0, 0, Width(window), Height(window)};
        state_.PaintedRect = window;
        const RECT inner = window_.InnerRect();
        ::FillRect(a.Get(), &inner, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    // An empty or unnamed area falls back to the window rectangle.
    if (noArea || Width(state_.PaintedRect) <= 0 || Height(state_.PaintedRect) <= 0) {
        state_.PaintedRect = window;
    }
    if (fullScreen) {
        ::IntersectRect(&state_.PaintedRect, &state_.PaintedRect, &monitor);
    }
    POINT destination{state_.PaintedRect.left, state_.PaintedRect.top};
    if (state_.PendingMove) {
        destination = {state_.PendingLeft, state_.PendingTop};
    }
    // In full screen the source starts at the area's corner in the bitmap, clamped to 0. Otherwise
    // it starts at 0,0.
    POINT source{fullScreen ? std::max<LONG>(r.left, 0) : 0, fullScreen ? std::max<LONG>(r.top, 0) : 0};
    SIZE size{Width(state_.PaintedRect), Height(state_.PaintedRect)};
    // AC_SRC_ALPHA makes each pixel's own alpha decide its coverage, with a constant alpha of 255.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const Rect pixels = ToRect(r);  // the pixel passes clip it to the bitmaps

    ::GdiFlush();
    if (player8) {
        // Exact mode fills the area with opaque black in one bitmap and opaque white in the other,
        // draws the movie into both, then combines the two drawings.
        if (exact) {
            FillPixels(movieBits_, bitmapWidth_, bitmapHeight_, pixels, 0xFF000000u);
            FillPixels(whiteBits_, bitmapWidth_, bitmapHeight_, pixels, 0xFFFFFFFFu);
        } else {
            if (fullScreen) {
                CopyScreen(a.Get(), r.left, r.top, Width(window), Height(window), window.left, window.top);
            } else {
                CopyScreen(a.Get(), 0, 0, Width(window), Height(window), destination.x, destination.y);
            }
            ::GdiFlush();
            // Otherwise the screen under the window is copied in and marked first. Pixels the
            // movie leaves unchanged are cut out after drawing.
            MarkScreenCopy(movieBits_, whiteBits_, bitmapWidth_, bitmapHeight_, pixels);
        }
    }
    if (exact) {
        DrawMovieInto(b.Get());
    }
    DrawMovieInto(a.Get());
    if (player8) {
        if (exact) {
            ComposeExact(movieBits_, whiteBits_, bitmapWidth_, bitmapHeight_, pixels);
        } else {
            CutOutUnchanged(movieBits_, whiteBits_, bitmapWidth_, bitmapHeight_, pixels);
        }
    }

    const auto update = state_.UpdateLayeredWindowProc;
    // A missing UpdateLayeredWindow pointer counts as a failed update.
    if (!update || !update(hwnd, nullptr, &destination, &size, a.Get(), &source, 0, &blend, ULW_ALPHA)) {
        // Nothing to tell the user but a beep: the next paint tries again.
        char* text = nullptr;
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, ::GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
        ::LocalFree(text);
        ::MessageBeep(0);
    }
    // In full screen WM_MOVE is sent with the window's current position.
    if (fullScreen) {
        ::SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(window.left, window.top));
    } else if (state_.PendingMove) {
        // The picture went to the new place in the same update; the window's own position follows.
        ::MoveWindow(hwnd, state_.PendingLeft, state_.PendingTop, Width(window), Height(window), TRUE);
        ::SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(state_.PendingLeft, state_.PendingTop));
        // Clears the pending move, so the next paint places the picture at the painted area again.
        window_.RequestMove(false);
    }
    Mirror(a.Get());
}

void ShapePainter::PaintRegion() {
    HWND hwnd = form_.Handle();
    // In full-screen the movie may name the part of the screen it shows.
    if (state_.FullScreenActive) {
        // Computed before the re-entry guard, so the area is refreshed even when this paint is
        // dropped.
        window_.FullScreenMode().ComputeArea();
    }
    if (painting_) {
        return;
    }
    painting_ = true;
    std::optional<win::PaintScope> paint;
    // Runs on every exit: it clears the guard and the pending move and puts the thread priority
    // back. It also validates the window, through the paint scope when one was begun, so WM_PAINT
    // does not repeat.
    win::ScopeExit done([&] {
        painting_ = false;
        window_.RequestMove(false);
        if (paint) {
            paint.reset();
        } else {
            ::ValidateRect(hwnd, nullptr);
        }
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    });
    if (!EnsureBitmaps()) {
        return;
    }
    win::WindowDc screen(nullptr);
    win::UniqueDc memory(::CreateCompatibleDC(screen.Get()));
    if (!memory) {
        return;
    }
    win::SelectObjectGuard select(memory.Get(), movieBitmap_.Get());
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    const bool fullScreen = state_.FullScreenActive;
    const RECT& monitor = state_.MonitorRect;
    if (!fullScreen) {
        state_.PaintedRect = window;
    } else if (state_.PaintedRect.bottom == kNoAreaMarker) {
        state_.PaintedRect = monitor;
    } else {
        // Otherwise the painted area stays as the movie named it, and this is recorded in
        // AreaFromMovie.
        state_.AreaFromMovie = true;
    }
    // The key colour fills the background under the movie before the region pass. Its high byte is
    // masked off to make a plain COLORREF.
    win::UniqueBrush key(::CreateSolidBrush(state_.KeyColor & 0xFFFFFF));
    RECT r{};
    if (fullScreen) {
        const RECT control = window_.MovieRect();
        ::IntersectClipRect(memory.Get(), 0, 0, Width(control), Height(control));
        r = Offset(state_.PaintedRect, -monitor.left, -monitor.top);
        ::IntersectClipRect(memory.Get(), r.left, r.top, r.right, r.bottom);
        ::FillRect(memory.Get(), &r, key.Get());
    } else {
        const RECT inner = window_.InnerRect();
        ::FillRect(memory.Get(), &inner, key.Get());
    }
    DrawMovieInto(memory.Get());
    const Rect area = ToRect(r);
    // Only in full screen is the pass limited to the shown area; otherwise the whole bitmap is
    // scanned.
    HRGN region = RegionFromBitmap(movieBits_, bitmapWidth_, bitmapHeight_, fullScreen ? &area : nullptr);

    // The region change, the move and the copy belong together on screen.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    // Sent, not posted, so the window has moved before the region changes.
    if (state_.PendingMove) {
        ::SendMessageA(hwnd, msg::kApplyPendingMove, 0, 0);
    }
    // The whole window is painted, also when only an internal paint was asked for.
    ::InvalidateRect(hwnd, nullptr, FALSE);
    // Begun after InvalidateRect, so the paint DC covers the whole window.
    paint.emplace(hwnd);
    if (!::SetWindowRgn(hwnd, region, TRUE) && region) {
        ::DeleteObject(region);  // only a region the window took belongs to the system
    }
    const RECT& painted = state_.PaintedRect;
    ::SetWindowPos(hwnd, nullptr, painted.left, painted.top, Width(painted), Height(painted),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // In full screen the bitmap spans the monitor, so the copy starts at the area's offset from
    // the monitor's corner.
    const POINT from = fullScreen ? POINT{painted.left - monitor.left, painted.top - monitor.top} : POINT{0, 0};
    ::BitBlt(paint->Dc(), 0, 0, Width(painted), Height(painted), memory.Get(), from.x, from.y, SRCCOPY);
    // The new region invalidated what was just copied in whole: no second paint for it.
    ::ValidateRect(hwnd, nullptr);
    // The clones receive the same pixels as the window.
    Mirror(memory.Get());
}

}  // namespace player
