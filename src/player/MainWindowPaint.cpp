// The main window's painting: the skin's frame, the movie centred in the inner rectangle with black borders, and
// the copy for the clone windows.
#include "package/SettingsRecord.h"
#include "player/CloneMirror.h"
#include "player/FullScreenRules.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/MovieHost.h"
#include "player/ShowGeometry.h"
#include "player/StartupTrace.h"
#include "win/ScopeGuards.h"
#include "win/UniqueHandle.h"

namespace player {

namespace fields = package::fields;

namespace {

// The first paint of the process tells the plug-ins that the window is on screen.
bool firstPaintPosted = false;

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

void MainWindow::LayoutMovie() {
    const RECT inner = InnerRect();
    LayoutMovie(inner.right - inner.left, inner.bottom - inner.top, false);
}

void MainWindow::LayoutMovie(int width, int height, bool force) {
    // Once the movie itself decides the visible area, or the window is going, the control keeps its place.
    if (state_.AreaFromMovie) {
        return;
    }
    const bool changed = force || width != lastLayoutWidth_ || height != lastLayoutHeight_;
    lastLayoutWidth_ = width;
    lastLayoutHeight_ = height;
    Size size{width, height};
    if (form_.Record().Get(fields::KeepAspectRatio) == 1) {
        size = KeepMovieProportion(size, state_.MovieWidth, state_.MovieHeight);
    }
    const Rect placed = CentredMovieBounds(ToRect(InnerRect()), size.width, size.height);
    const RECT target{placed.left, placed.top, placed.right, placed.bottom};
    const bool resized =
        size.width != movieRect_.right - movieRect_.left || size.height != movieRect_.bottom - movieRect_.top;
    const auto fit = [this, &target] {
        movieRect_ = target;
        if (movie_.IsWindowless()) {
            movie_.SetBounds(movieRect_);
        }
    };
    if (!resized && !changed) {
        // Only the place may have changed (the skin went on or off): the movie hears of no new size.
        if (!::EqualRect(&target, &movieRect_)) {
            fit();
        }
        return;
    }
    const auto resize = [&] {
        fit();
        if (movie_.IsWindowless()) {
            DeactivateMovieUi();
            ActivateMovieUi();
        }
    };
    if (MovieCommands* commands = form_.Commands()) {
        commands->NotifyResize(size.width, size.height, resize);
    } else {
        resize();
    }
    if (form_.HandleAllocated()) {
        ::InvalidateRect(form_.Handle(), nullptr, FALSE);
    }
}

void MainWindow::DeactivateMovieUi() {
    if (IOleInPlaceObjectWindowless* windowless = movie_.Windowless()) {
        windowless->UIDeactivate();
    }
}

void MainWindow::ActivateMovieUi() {
    IOleObject* object = movie_.Object();
    if (!object || !form_.HandleAllocated()) {
        return;
    }
    win::ComPtr<IOleClientSite> site;
    object->GetClientSite(site.Put());
    // The control keeps the place LayoutMovie gave it.
    object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site.Get(), 0, form_.Handle(), &movieRect_);
}

void MainWindow::DrawMovie(HDC dc, int left, int top, int width, int height, bool centre) {
    if (!installed_) {
        return;
    }
    const int controlWidth = movieRect_.right - movieRect_.left;
    const int controlHeight = movieRect_.bottom - movieRect_.top;
    const Rect area{left, top, left + width, top + height};
    const Rect bounds = centre ? CentredMovieBounds(area, controlWidth, controlHeight) : area;
    const RECT drawBounds{bounds.left, bounds.top, bounds.right, bounds.bottom};
    movie_.Draw(dc, drawBounds);
    if (centre && (bounds.left > 0 || bounds.top > 0)) {
        Rect parts[8];
        const int count = BorderRects(ToRect(InnerRect()), bounds, parts);
        for (int i = 0; i < count; ++i) {
            const RECT r{parts[i].left, parts[i].top, parts[i].right, parts[i].bottom};
            ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
    }
}

void MainWindow::Paint() {
    HWND hwnd = form_.Handle();
    if (!form_.CreationComplete()) {
        ::ValidateRect(hwnd, nullptr);
        return;
    }
    // The start-up trace's last step ends when the first frame is on the window.
    struct FirstPaintMark {
        bool first;
        ~FirstPaintMark() {
            if (first) {
                StartupMark("first paint");
            }
        }
    } firstPaintMark{!firstPaintPosted};
    if (!firstPaintPosted) {
        firstPaintPosted = true;
        ::PostMessageA(hwnd, msg::kFirstPaint, 0, 0);
    }
    state_.PaintCount += 1;
    // Without a movement behaviour the player timer runs in step with the painting.
    if (state_.DragTimerId != 0 && form_.Record().Get(fields::MovementMode) == 0) {
        ::SetTimer(hwnd, timer::kPlayer, timer::kPlayerPeriodMs, nullptr);
        PlayerTimer(timer::kPlayer);
    }
    state_.HasPainted = true;
    if (!Opaque()) {
        painter_->Paint();
        return;
    }
    win::PaintScope paint(hwnd);
    HDC dc = paint.Dc();
    if (!dc) {
        return;
    }
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    win::UniqueRegion clip(::CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top));
    ::SelectClipRgn(dc, clip.Get());
    if (!state_.FullScreenActive && edge_->Active() && edge_->Hooked()) {
        skin::PaintFormWindow(form_, dc);
    }
    const RECT inner = InnerRect();
    DrawMovie(dc, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, true);
    // The caption elements lie over the skin and the movie.
    if (captionBar_ && !state_.FullScreenActive && edge_->Active() && edge_->Hooked()) {
        captionBar_->Paint(dc);
    }
    MirrorToClones(dc, inner.right - inner.left, inner.bottom - inner.top, form_.Monitor().CloneWindows());
}

}  // namespace player
