// TXovFormEdge: the skinned edge of a form.
#include "skin/XovFormEdge.h"

#include <map>

#include "win/ScopeGuards.h"

namespace skin {

// What the installed window procedure and paint step reach the component through. Unhooking clears `edge`, so a
// procedure or step that someone chained on top of ours keeps working: ours then only passes everything on.
struct TXovFormEdge::HookState {
    TXovFormEdge* edge = nullptr;
    forms::WindowProcedure previous;
    PaintWindowStep previousPaint;
};

// The callable installed as the form's window procedure. Every copy shares one HookState, so
// Unhook can tell whether the form's current procedure is still this component's by comparing
// `state`.
struct TXovFormEdge::HookProc {
    std::shared_ptr<HookState> state;
    LRESULT operator()(UINT message, WPARAM wParam, LPARAM lParam) const {
        // The state is held for the whole message: the component may unhook while handling it.
        std::shared_ptr<HookState> keep = state;
        if (keep->edge) {
            return keep->edge->WindowProc(*keep, message, wParam, lParam);
        }
        return keep->previous(message, wParam, lParam);
    }
};

namespace {

// One form's painting step, plus the component that installed it. Hook reads `edge` so that a
// second component on the same form leaves painting to the first.
struct PaintSlot {
    PaintWindowStep step;
    const TXovFormEdge* edge = nullptr;  // the component whose step is installed, if any
};

// A function-local static map keyed by form address. ReplaceFormPaintStep and Hook create entries;
// Unhook erases one only when it had no step to restore.
std::map<const forms::Form*, PaintSlot>& PaintSlots() {
    static std::map<const forms::Form*, PaintSlot> slots;
    return slots;
}

// Returns zeros for a null handle, so callers with no window see a 0×0 client area.
RECT ClientRect(HWND hwnd) {
    RECT r{};
    if (hwnd) {
        ::GetClientRect(hwnd, &r);
    }
    return r;
}

}  // namespace

// Does nothing for a form without a slot or with an empty step.
void PaintFormWindow(forms::Form& form, HDC dc) {
    auto it = PaintSlots().find(&form);
    if (it != PaintSlots().end() && it->second.step) {
        PaintWindowStep step = it->second.step;  // a copy: the step may change the slot
        step(dc);
    }
}

// Clearing `edge` means the component that installed the replaced step no longer restores the slot
// on Unhook. The next component to hook installs its step over this one and chains to it.
PaintWindowStep ReplaceFormPaintStep(forms::Form& form, PaintWindowStep step) {
    PaintSlot& slot = PaintSlots()[&form];
    PaintWindowStep previous = std::move(slot.step);
    slot.step = std::move(step);
    slot.edge = nullptr;
    return previous;
}

// Updates only when the form already has a window handle. Otherwise the skin comes up through
// Loaded or a later setter.
TXovFormEdge::TXovFormEdge(forms::Form* owner) : owner_(owner) {
    if (owner_ && updateOnInsert_ && owner_->HandleAllocated()) {
        Update();
    }
}

// Unhooks while `owner_` is still set, so the form's window procedure and painting step can be
// restored.
TXovFormEdge::~TXovFormEdge() {
    Unhook();
    owner_ = nullptr;
}

// Returns null when there is no owner or the owner has no handle yet.
HWND TXovFormEdge::FormHandle() const {
    return owner_ && owner_->HandleAllocated() ? owner_->Handle() : nullptr;
}

// Turning the component off unhooks at once. Turning it on builds the pieces and hooks through
// Update.
void TXovFormEdge::SetActive(bool value) {
    if (value == active_) {
        return;
    }
    active_ = value;
    if (active_) {
        Update();
    } else {
        Unhook();
    }
}

// Zero is accepted; NcHitTest then skips the component's own sizing zones. The corner size is
// always recomputed from the new width.
void TXovFormEdge::SetSizingWidth(int32_t value) {
    if (value < 0) {
        return;
    }
    sizingWidth_ = value;
    cornerSize_ = CornerSizeFor(value);
}

void TXovFormEdge::SetPicture(Image& slot, const Image& picture) {
    slot = picture;
    Update();
}

void TXovFormEdge::SetBackground(const Image& picture) {
    SetPicture(pictures_.background, picture);
}
void TXovFormEdge::SetCornerTop(const Image& picture) {
    SetPicture(pictures_.cornerTop, picture);
}
void TXovFormEdge::SetCornerBottom(const Image& picture) {
    SetPicture(pictures_.cornerBottom, picture);
}
void TXovFormEdge::SetEdgeTop(const Image& picture) {
    SetPicture(pictures_.edgeTop, picture);
}
void TXovFormEdge::SetEdgeBottom(const Image& picture) {
    SetPicture(pictures_.edgeBottom, picture);
}
void TXovFormEdge::SetEdgeSide(const Image& picture) {
    SetPicture(pictures_.edgeSide, picture);
}

// The pieces are built for the current client size. On failure the previous `pieces_` is left as
// it was; Update then unhooks, which resets them.
bool TXovFormEdge::BuildPieces() {
    HWND hwnd = FormHandle();
    if (!hwnd) {
        return false;
    }
    const RECT client = ClientRect(hwnd);
    std::optional<EdgePieces> built = BuildEdgePieces(pictures_, client.right, client.bottom);
    if (!built) {
        return false;
    }
    pieces_ = std::move(built);
    return true;
}

// The pieces must be built before Hook, because Hook's ApplyShape draws them to cut the region.
// When inactive, Update only repaints a form that is still hooked.
void TXovFormEdge::Update() {
    if (active_) {
        if (BuildPieces()) {
            Hook();
        } else {
            Unhook();
        }
    }
    if (Hooked()) {
        if (HWND hwnd = FormHandle()) {
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
}

// An already hooked form only gets its shape re-cut, for example after a resize or new pictures.
void TXovFormEdge::Hook() {
    if (Hooked()) {
        ApplyShape(transparent_);
        return;
    }
    if (!owner_) {
        return;
    }
    // The state is shared by the procedure and the paint step, so clearing `edge` in Unhook
    // reaches both.
    auto state = std::make_shared<HookState>();
    state->edge = this;
    state->previous = owner_->ReplaceWindowProc(HookProc{state});
    hook_ = state;
    // A fresh hook starts with no destroy seen.
    formDestroying_ = false;

    // Only the first component of a form paints in the form's painting step.
    PaintSlot& slot = PaintSlots()[owner_];
    if (!slot.edge) {
        // The existing step is kept so PaintWindow can run it after the skin, and Unhook can put
        // it back.
        state->previousPaint = slot.step;
        // The closure captures the shared state rather than `this`. After Unhook it only forwards
        // to the previous step.
        slot.step = [state](HDC dc) {
            if (state->edge) {
                state->edge->PaintWindow(dc);
            } else if (state->previousPaint) {
                state->previousPaint(dc);
            }
        };
        slot.edge = this;
        paintsForm_ = true;
    }
    ApplyShape(transparent_);
}

void TXovFormEdge::Unhook() {
    if (!hook_) {
        return;
    }
    // Moving `hook_` out first makes Hooked false for anything Unhook calls.
    std::shared_ptr<HookState> state = std::move(hook_);
    if (owner_) {
        const HookProc* current = owner_->WindowProc().target<HookProc>();
        // The form's procedure is restored only while ours is on top. If something was chained
        // above it, ours stays in place but passes everything on once `edge` is cleared.
        if (current && current->state == state) {
            owner_->ReplaceWindowProc(state->previous);
        }
        if (paintsForm_) {
            auto it = PaintSlots().find(owner_);
            // Touched only if this component still owns the slot. After a ReplaceFormPaintStep the
            // slot belongs to someone else.
            if (it != PaintSlots().end() && it->second.edge == this) {
                if (state->previousPaint) {
                    it->second.step = state->previousPaint;
                    it->second.edge = nullptr;
                } else {
                    PaintSlots().erase(it);
                }
            }
        }
    }
    paintsForm_ = false;
    state->edge = nullptr;
    pieces_.reset();
    HWND hwnd = FormHandle();
    // While the window is being destroyed, neither the region nor a repaint is requested.
    if (hwnd && !formDestroying_) {
        if (transparent_) {
            ApplyShape(false);
        }
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void TXovFormEdge::OwnerRemoved() {
    Unhook();
    owner_ = nullptr;
}

void TXovFormEdge::GetInnerRect(RECT& rect) const {
    // The frame's inner rectangle exists only while the pieces are built: a skin whose pictures do not fit
    // leaves the whole client area to the form.
    if (active_ && pieces_) {
        rect = {pieces_->innerRect.left, pieces_->innerRect.top, pieces_->innerRect.right, pieces_->innerRect.bottom};
        return;
    }
    rect = owner_ ? ClientRect(FormHandle()) : RECT{};
}

// Draws the whole skin into an off-screen 32-bit DIB of the client size by sending WM_ERASEBKGND
// marked with kShapeEraseMark. It then cuts the region from those pixels.
void TXovFormEdge::ApplyShape(bool on) {
    HWND hwnd = FormHandle();
    if (!hwnd) {
        return;
    }
    if (!on) {
        ::SetWindowRgn(hwnd, nullptr, TRUE);
        return;
    }
    const RECT client = ClientRect(hwnd);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0) {
        return;
    }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;  // top row first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    win::UniqueBitmap dib(::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    win::UniqueDc dc(::CreateCompatibleDC(nullptr));
    // Failing to get the DIB or its context is reported as AssertionError.
    if (!dib || !dc) {
        throw AssertionError();
    }
    {
        // Deselecting the DIB and calling GdiFlush before reading `bits` ensures that all drawing
        // has reached the pixels.
        win::SelectObjectGuard select(dc.Get(), dib.Get());
        ::SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), kShapeEraseMark);
        ::GdiFlush();
    }
    // The stride equals the width. 32-bit rows are 4 × width bytes and therefore always
    // DWORD-aligned: a 300×200 client gives 200 rows of 300 values.
    win::UniqueRegion region =
        TransparentColorRegion(static_cast<const uint32_t*>(bits), width, height, static_cast<size_t>(width),
                               transparentColor_, transparentColorTolerance_);
    // The window owns the region once it is set.
    if (::SetWindowRgn(hwnd, region.Get(), TRUE)) {
        // Ownership passes to the window only on success. If SetWindowRgn fails, the UniqueRegion
        // deletes the region.
        region.Release();
    }
}

void TXovFormEdge::DrawBackgroundPart(HDC dc) {
    // Without a background picture, the clip box is filled with FormColor. The default $8000000F
    // resolves through ResolveColor to the system colour of that index.
    if (pictures_.background.Empty()) {
        RECT clip{};
        ::GetClipBox(dc, &clip);
        win::UniqueBrush brush(::CreateSolidBrush(ResolveColor(FormColor)));
        ::FillRect(dc, &clip, brush.Get());
        return;
    }
    if (!pieces_) {
        return;
    }
    const RECT window = owner_ ? owner_->BoundsRect() : RECT{};
    // Background placements depend on the window's outer height from BoundsRect, not on the client
    // height.
    for (const Placement& p : BackgroundPlacements(pictures_, *pieces_, window.bottom - window.top)) {
        DrawImage(dc, PieceImage(pictures_, *pieces_, p.piece), p.x, p.y);
    }
}

void TXovFormEdge::DrawPieces(HDC dc) {
    if (!pieces_) {
        return;
    }
    const RECT client = ClientRect(FormHandle());
    // Frame pieces are laid out for the client width and height.
    for (const Placement& p : FramePlacements(pictures_, *pieces_, client.right, client.bottom)) {
        DrawImage(dc, PieceImage(pictures_, *pieces_, p.piece), p.x, p.y);
    }
}

void TXovFormEdge::DrawSkin(HDC dc, bool withBackground) {
    if (withBackground) {
        DrawBackgroundPart(dc);
    }
    DrawPieces(dc);
}

// Runs as the form's painting step: the skin first, then whatever step was installed before it.
void TXovFormEdge::PaintWindow(HDC dc) {
    if (drawBackground_ && active_) {
        DrawBackgroundPart(dc);
    }
    if (active_) {
        DrawPieces(dc);
    }
    if (hook_ && hook_->previousPaint) {
        hook_->previousPaint(dc);
    }
}

// Without a handle, `in` keeps its default size and maximized values. The callback reports only
// enabled controls, so a disabled control does not block an edge zone.
int TXovFormEdge::HitTest(int x, int y) const {
    EdgeHitTestInput in;
    if (HWND hwnd = FormHandle()) {
        const RECT bounds = owner_->BoundsRect();
        in.width = bounds.right - bounds.left;
        in.height = bounds.bottom - bounds.top;
        in.maximized = ::IsZoomed(hwnd) != FALSE;
    }
    in.sizingWidth = sizingWidth_;
    in.cornerSize = cornerSize_;
    in.edgeTopHeight = pictures_.edgeTop.height;
    return EdgeHitTest(in, x, y, [this](int32_t px, int32_t py) {
        return ControlAt && ControlAt(POINT{px, py}, true) != nullptr;
    });
}

LRESULT TXovFormEdge::NcHitTest(const HookState& state, WPARAM wParam, LPARAM lParam) {
    // The screen coordinates are read as signed shorts, so points on monitors left of or above the
    // primary one stay negative.
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(FormHandle(), &point);
    LRESULT result = HTCLIENT;
    // With a sizing width, the component's own zones decide first, and only an HTCLIENT answer
    // falls back to the form's own hit test.
    if (sizingWidth_ > 0) {
        result = HitTest(point.x, point.y);
        if (result == HTCLIENT) {
            result = state.previous(WM_NCHITTEST, wParam, lParam);
        }
    } else {
        result = state.previous(WM_NCHITTEST, wParam, lParam);
    }
    // An HTCLIENT point becomes HTCAPTION when dragging is on. The system then moves the window on
    // a press there.
    if (result == HTCLIENT && windowDragging_ && state.edge) {
        // Any control under the point, disabled ones included, keeps the press for itself unless asked otherwise.
        const void* control = ControlAt ? ControlAt(point, false) : nullptr;
        bool allowDragging = control == nullptr;
        if (OnDragQuery) {
            OnDragQuery(*this, control ? control : static_cast<const void*>(owner_), allowDragging);
        }
        if (allowDragging) {
            result = HTCAPTION;
        }
    }
    return result;
}

LRESULT TXovFormEdge::WindowProc(const HookState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            // A WM_PAINT that carries a context in wParam has the skin drawn into that context
            // before the form's own handling runs.
            if (wParam) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                if (drawBackground_) {
                    DrawBackgroundPart(dc);
                }
                if (active_) {
                    DrawPieces(dc);
                }
            }
            return state.previous(message, wParam, lParam);
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // A shape erase draws the background even with DrawBackground off, so the region
            // covers the inner area as well as the frame.
            const bool forShape = lParam == kShapeEraseMark;
            bool background = drawBackground_ || forShape;
            if (background && !forShape && pictures_.background.Empty()) {
                // A real erase without a background picture is the form's default erase, not a solid fill.
                state.previous(message, wParam, lParam);
                background = false;
            }
            // SaveDC/RestoreDC keep the client clip local to this erase. Returning 1 tells the
            // system the background is erased.
            const int saved = ::SaveDC(dc);
            const RECT client = ClientRect(FormHandle());
            ::IntersectClipRect(dc, 0, 0, client.right, client.bottom);
            DrawSkin(dc, background);
            ::RestoreDC(dc, saved);
            return 1;
        }
        case WM_NCHITTEST:
            return NcHitTest(state, wParam, lParam);
        case WM_SIZE: {
            // Update runs on both sides of the form's own size handling, so the pieces and the
            // region match the client area before and after it.
            Update();
            const LRESULT result = state.previous(message, wParam, lParam);
            Update();
            return result;
        }
        case WM_DESTROY:
            // Seen later by Unhook, which then skips the region and the repaint.
            formDestroying_ = true;
            return state.previous(message, wParam, lParam);
        default:
            return state.previous(message, wParam, lParam);
    }
}

void TXovFormEdge::LoadScheme(const EdgePictures& pictures,
                              uint32_t transparentColor,
                              uint32_t tolerance,
                              bool transparent) {
    // Replaces every picture and value at once, unlike the stream reader, which keeps values the
    // block does not hold.
    pictures_ = pictures;
    transparentColor_ = transparentColor;
    transparentColorTolerance_ = tolerance;
    transparent_ = transparent;
    Update();
}

void TXovFormEdge::LoadScheme(ByteStream& stream) {
    try {
        // The reader's SchemePicture value indexes this array, so the order must follow that
        // value's order. Each picture replaces its slot as soon as it is read.
        Image* const slots[] = {&pictures_.background, &pictures_.cornerTop,  &pictures_.cornerBottom,
                                &pictures_.edgeTop,    &pictures_.edgeBottom, &pictures_.edgeSide};
        SchemeValues values;
        try {
            ReadBorderScheme(
                stream,
                [&](SchemePicture which, const PictureData& data) { *slots[which] = ImageFromPictureData(data); },
                values);
        } catch (...) {
            // Values read before a failure are still applied, and the reading error is rethrown.
            ApplyValues(values);
            throw;
        }
        ApplyValues(values);
    } catch (...) {
        // Whatever was read before the failure stays, and the skin shows it; the reading error is the one the
        // caller hears of.
        try {
            Update();
        } catch (...) {
        }
        throw;
    }
    Update();
}

// Only values the reader actually produced replace the current ones.
void TXovFormEdge::ApplyValues(const SchemeValues& values) {
    if (values.transparentColor) {
        transparentColor_ = *values.transparentColor;
    }
    if (values.tolerance) {
        transparentColorTolerance_ = *values.tolerance;
    }
    if (values.transparent) {
        transparent_ = *values.transparent;
    }
}

}  // namespace skin
