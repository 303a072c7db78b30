// Window drag steps and sizing limits.
#include "player/DragGeometry.h"

#include <cstdlib>

#include "player/ShowGeometry.h"

namespace player {

namespace {

int32_t Width(const Rect& r) {
    return r.right - r.left;
}
int32_t Height(const Rect& r) {
    return r.bottom - r.top;
}

bool MovesLeft(int32_t edge) {
    return edge == kSizeLeft || edge == kSizeTopLeft || edge == kSizeBottomLeft;
}
bool MovesRight(int32_t edge) {
    return edge == kSizeRight || edge == kSizeTopRight || edge == kSizeBottomRight;
}
bool MovesTop(int32_t edge) {
    return edge == kSizeTop || edge == kSizeTopLeft || edge == kSizeTopRight;
}
bool MovesBottom(int32_t edge) {
    return edge == kSizeBottom || edge == kSizeBottomLeft || edge == kSizeBottomRight;
}

// A high limit below low means no upper limit, while low always applies. Example: size 50 with
// limits 100 and 0 gives 100.
int32_t Limited(int32_t size, int32_t low, int32_t high) {
    if (size < low) {
        return low;
    }
    if (size > high && high >= low) {
        return high;
    }
    return size;
}

// The sides a sizing frame moves, each clamped by the limits; true when a clamp changed the rectangle.
struct Clamp {
    const SizingLimits& limits;

    // Each clamp keeps the side opposite the dragged one fixed and moves the dragged side; it
    // returns whether the limit changed the size.
    bool Left(Rect& r) const {
        const int32_t width = Limited(Width(r), kMinWindowWidth, limits.maxWidth);
        const bool changed = width != Width(r);
        r.left = r.right - width;
        return changed;
    }
    bool Right(Rect& r) const {
        const int32_t width = Limited(Width(r), kMinWindowWidth, limits.maxWidth);
        const bool changed = width != Width(r);
        r.right = r.left + width;
        return changed;
    }
    bool Top(Rect& r) const {
        const int32_t height = Limited(Height(r), kMinWindowHeight, limits.maxHeight);
        const bool changed = height != Height(r);
        r.top = r.bottom - height;
        return changed;
    }
    bool Bottom(Rect& r) const {
        const int32_t height = Limited(Height(r), kMinWindowHeight, limits.maxHeight);
        const bool changed = height != Height(r);
        r.bottom = r.top + height;
        return changed;
    }
};

// The four keep-aspect adjustments: one side follows the other dimension, then is clamped.
struct Aspect {
    const SizingLimits& limits;
    Clamp clamp{limits};

    // The client part (the size minus the frame's extra) is scaled by the movie's proportions and
    // the frame is added back. Example: movie 400 x 300, extras 10 wide and 40 high, height 340:
    // client 300 gives width 400 + 10 = 410.
    int32_t WidthFor(const Rect& r) const {
        return MulDivRounded(limits.movieWidth, Height(r) - limits.frameExtraHeight, limits.movieHeight) +
               limits.frameExtraWidth;
    }
    int32_t HeightFor(const Rect& r) const {
        return MulDivRounded(limits.movieHeight, Width(r) - limits.frameExtraWidth, limits.movieWidth) +
               limits.frameExtraHeight;
    }
    // Each adjustment sets one side from the other dimension, then clamps it; true means the clamp
    // broke the proportion.
    bool Left(Rect& r) const {
        r.left = r.right - WidthFor(r);
        return clamp.Left(r);
    }
    bool Right(Rect& r) const {
        r.right = r.left + WidthFor(r);
        return clamp.Right(r);
    }
    bool Top(Rect& r) const {
        r.top = r.bottom - HeightFor(r);
        return clamp.Top(r);
    }
    bool Bottom(Rect& r) const {
        r.bottom = r.top + HeightFor(r);
        return clamp.Bottom(r);
    }
    // The vertical side the edge drags (left or right), from the height.
    bool Vertical(int32_t edge, Rect& r) const { return MovesLeft(edge) ? Left(r) : Right(r); }
    // The horizontal side the edge drags (top or bottom), from the width.
    bool Horizontal(int32_t edge, Rect& r) const { return MovesTop(edge) ? Top(r) : Bottom(r); }
};

}  // namespace

// The cursor must be the arrow or the custom one unless dragDespiteCapture is set, and once a drag
// is on, only the custom cursor allows another.
bool DragCursorAllows(const DragCursor& in) {
    if (!in.isArrow && !in.isCustom && !in.dragDespiteCapture) {
        return false;
    }
    return !in.dragging || in.isCustom;
}

// Only the press is recorded; the window moves once DragTick sees the threshold passed.
void BeginDrag(DragState& state, DragPoint cursor) {
    state.cursorStart = cursor;
    state.started = false;
    state.dragging = true;
}

DragTickResult DragTick(DragState& state, const DragTickInput& in) {
    DragTickResult result;
    // A released button ends the drag without moving the window.
    if (!in.buttonDown) {
        result.ended = true;
        return result;
    }
    int32_t dx = in.cursor.x - state.cursorStart.x;
    int32_t dy = in.cursor.y - state.cursorStart.y;
    Rect window = in.window;
    // A docked window pulled away takes its floating size at once, hanging from the cursor by its top centre.
    if (in.docked && (dx != 0 || dy != 0) && in.dockingEnabled && !in.undocking) {
        result.undocked = true;
        window = in.floatingRect;
        state.cursorStart = {window.left + Width(window) / 2, window.top + 5};
        dx = in.cursor.x - state.cursorStart.x;
        dy = in.cursor.y - state.cursorStart.y;
    }
    // step is how far this tick moves past where the window is now. Example: windowStart.x 100, dx
    // 30, window.left 120 gives step.x 10.
    if (state.started) {
        state.step = {dx + state.windowStart.x - window.left, dy + state.windowStart.y - window.top};
    } else {
        // Until the cursor has moved kDragThreshold on either axis, nothing moves and the drag is
        // not started.
        if (std::abs(dx) < kDragThreshold && std::abs(dy) < kDragThreshold) {
            return result;
        }
        // The first tick past the threshold takes the window's place as the origin and moves
        // nothing; later ticks place it at that origin plus the cursor's whole offset from the
        // press.
        state.step = {};
        state.windowStart = {window.left, window.top};
        dx = 0;
        dy = 0;
    }
    const DragPoint position{state.windowStart.x + dx, state.windowStart.y + dy};
    // moveTo is set only when the position differs, but every started tick asks for a step
    // notification.
    if (position.x != window.left || position.y != window.top) {
        result.moveTo = position;
    }
    result.notifyStep = true;
    state.started = true;
    return result;
}

bool EndDrag(DragState& state, bool throwing) {
    state.started = false;
    state.dragging = false;
    // Without a throw, the last step stays in the state untouched.
    if (!throwing) {
        return false;
    }
    // The last tick's step becomes the throw's speed on each axis and is then cleared.
    state.throwX = state.step.x;
    state.throwY = state.step.y;
    state.step = {};
    return true;
}

Rect ApplySizing(int32_t edge, Rect proposed, const Rect& current, DragPoint cursor, const SizingLimits& limits) {
    Rect r = proposed;
    // An edge outside the sizing range returns the proposal unchanged.
    if (edge < kSizeLeft || edge > kSizeBottomRight) {
        return r;
    }
    if (limits.docked) {
        // A docked bar keeps the size it has; only the dragged sides are put back.
        if (MovesLeft(edge)) {
            r.left = r.right - Width(current);
        }
        if (MovesRight(edge)) {
            r.right = r.left + Width(current);
        }
        if (MovesBottom(edge)) {
            r.bottom = r.top + Height(current);
        }
        if (MovesTop(edge)) {
            r.top = r.bottom - Height(current);
        }
        return r;
    }
    const Clamp clamp{limits};
    // Without keep-aspect, or with no movie size to divide by, each dragged side is only clamped.
    if (!limits.keepAspectRatio || limits.movieWidth <= 0 || limits.movieHeight <= 0) {
        if (MovesLeft(edge)) {
            clamp.Left(r);
        }
        if (MovesRight(edge)) {
            clamp.Right(r);
        }
        if (MovesTop(edge)) {
            clamp.Top(r);
        }
        if (MovesBottom(edge)) {
            clamp.Bottom(r);
        }
        return r;
    }
    const Aspect aspect{limits};
    switch (edge) {
        case kSizeLeft:
        case kSizeRight:
            // On a side edge the width leads: the height follows it, the width is derived again
            // from that height, and if a clamp changed the width, the height follows once more.
            aspect.Bottom(r);
            if (aspect.Vertical(edge, r)) {
                aspect.Bottom(r);
            }
            break;
        case kSizeTop:
        case kSizeBottom:
            // On a top or bottom edge the height leads in the same way, with the right side
            // following.
            aspect.Right(r);
            if (aspect.Horizontal(edge, r)) {
                aspect.Right(r);
            }
            break;
        default: {
            // A corner follows the direction the cursor moved further in: the other side follows it. (Letting the
            // shorter movement lead would hold a corner dragged straight down or across at its size.)
            const int32_t horizontal = std::abs(cursor.x - (MovesLeft(edge) ? current.left : current.right));
            const int32_t vertical = std::abs(cursor.y - (MovesTop(edge) ? current.top : current.bottom));
            // A larger vertical movement lets the height lead and the width follow (Vertical sets
            // left or right from the height); otherwise the width leads. Example: a corner dragged
            // 40 down and 5 across has the height lead.
            if (horizontal < vertical) {
                aspect.Vertical(edge, r);
                if (aspect.Horizontal(edge, r)) {
                    aspect.Vertical(edge, r);
                }
            } else {
                aspect.Horizontal(edge, r);
                if (aspect.Vertical(edge, r)) {
                    aspect.Horizontal(edge, r);
                }
            }
            break;
        }
    }
    return r;
}

SizeLimitResult ClampWindowSize(int32_t width, int32_t height, int32_t unionWidth, int32_t unionHeight) {
    SizeLimitResult result{width, height};
    // The upper limit is checked first, so a union smaller than the minimum size gives the union.
    // Example: width 5000 with unionWidth 3840 gives 3840.
    if (result.width > unionWidth) {
        result.width = unionWidth;
    } else if (result.width < kMinWindowWidth) {
        result.width = kMinWindowWidth;
    }
    if (result.height > unionHeight) {
        result.height = unionHeight;
    } else if (result.height < kMinWindowHeight) {
        result.height = kMinWindowHeight;
    }
    return result;
}

}  // namespace player
