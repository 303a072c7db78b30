// Docking to a screen edge: proposals and rectangles.
#include "player/DockGeometry.h"

#include <algorithm>

namespace player {

namespace {

int32_t Width(const Rect& r) {
    return r.right - r.left;
}
int32_t Height(const Rect& r) {
    return r.bottom - r.top;
}

// Where a span of `size` starting at `start` comes to lie so that it shows inside [low, high).
int32_t Pulled(int32_t start, int32_t size, int32_t low, int32_t high) {
    // Example: start 900, size 200, range [0, 1000) gives 800. A span wider than the range ends up
    // at low, so its start shows.
    if (start + size > high) {
        start = high - size;
    }
    return std::max(start, low);
}

}  // namespace

// Bit 0x10 is set whatever the flags. Example: left and bottom only give 0x19.
uint8_t DockEdgesAllowed(bool left, bool top, bool right, bool bottom) {
    return static_cast<uint8_t>(0x10 | (left ? 0x01 : 0) | (top ? 0x02 : 0) | (right ? 0x04 : 0) | (bottom ? 0x08 : 0));
}

// Example: dockSize 0 with minimum 40 gives 40; dockSize 500 with extent 300 gives 300. An extent
// of zero or less cuts nothing.
int32_t DockThickness(int32_t dockSize, int32_t minimum, int32_t extent) {
    if (dockSize < 1) {
        dockSize = minimum;
    }
    if (extent > 0 && dockSize > extent) {
        dockSize = extent;
    }
    return dockSize;
}

int32_t ProposeDockEdge(const Rect& bounds, const Rect& area, uint8_t allowed, int32_t dockEdge) {
    const int32_t snap = kDockSnapDistance;
    // A window at least 20 pixels inside every side floats at once, whichever edges are allowed.
    if (bounds.left - area.left >= snap && bounds.top - area.top >= snap && area.right - bounds.right >= snap &&
        area.bottom - bounds.bottom >= snap) {
        return kDockFloating;
    }
    // Later tests win: the nearest edge is taken, and a tie keeps the edge the window is docked to.
    int32_t proposal = kDockFloating;
    // Each accepted edge sets the distance to its own gap, so a later edge must be strictly
    // nearer. Only left and right win a tie, and only when they are the edge already docked to.
    // Example: top gap 5, left gap 5, docked left: top is taken at 5, then left ties and wins.
    int32_t distance = snap;
    if (bounds.top < area.top + distance && EdgeAllowed(allowed, kDockTop)) {
        proposal = kDockTop;
        distance = bounds.top - area.top;
    }
    if (bounds.bottom > area.bottom - distance && EdgeAllowed(allowed, kDockBottom)) {
        proposal = kDockBottom;
        distance = area.bottom - bounds.bottom;
    }
    if ((bounds.left < area.left + distance || (bounds.left == area.left + distance && dockEdge == kDockLeft)) &&
        EdgeAllowed(allowed, kDockLeft)) {
        proposal = kDockLeft;
        distance = bounds.left - area.left;
    }
    if ((bounds.right > area.right - distance || (bounds.right == area.right - distance && dockEdge == kDockRight)) &&
        EdgeAllowed(allowed, kDockRight)) {
        // Right is the last test, so its distance is not needed afterwards.
        proposal = kDockRight;
    }
    return proposal;
}

Rect DockQueryRect(const Rect& area, int32_t proposal, int32_t screenWidth, int32_t screenHeight) {
    // Only the proposed side is moved out (to 0 for left and top, to the screen's width or height
    // for right and bottom). Floating and none return the area unchanged.
    Rect r = area;
    switch (proposal) {
        case kDockLeft:
            r.left = 0;
            break;
        case kDockTop:
            r.top = 0;
            break;
        case kDockRight:
            r.right = screenWidth;
            break;
        case kDockBottom:
            r.bottom = screenHeight;
            break;
        default:
            break;
    }
    return r;
}

Rect DockedRect(int32_t edge, const Rect& answer, int32_t dockWidth, int32_t dockHeight) {
    // Example: answer {0, 0, 1920, 1040}, right edge, dockWidth 100 gives {1820, 0, 1920, 1040}.
    Rect r = answer;
    switch (edge) {
        case kDockLeft:
            r.right = r.left + dockWidth;
            break;
        case kDockTop:
            r.bottom = r.top + dockHeight;
            break;
        case kDockRight:
            r.left = r.right - dockWidth;
            break;
        case kDockBottom:
            r.top = r.bottom - dockHeight;
            break;
        default:
            break;
    }
    return r;
}

Rect UndockedRect(const Rect& floatingRect, DragPoint cursor) {
    const int32_t width = Width(floatingRect);
    const int32_t height = Height(floatingRect);
    const int32_t left = cursor.x - width / 2;
    // The 5-pixel drop matches the start point DragTick sets when a docked window is pulled off,
    // so the cursor keeps the same hold.
    const int32_t top = cursor.y - 5;
    return {left, top, left + width, top + height};
}

DockMoveEnd EndDockMove(int32_t proposal,
                        int32_t dockEdge,
                        const Rect& window,
                        const Rect& floatingRect,
                        const Rect& area) {
    DockMoveEnd end;
    // Without a proposal the window stays in the state it has: an end of a move never unregisters the toolbar.
    const int32_t p = proposal == kDockNone ? dockEdge : proposal;
    // The proposal is kept only when it is a docked edge equal to the edge already docked to;
    // anything else reports kDockNone.
    end.proposal = p == dockEdge && IsDockedEdge(p) ? p : kDockNone;
    end.floatingRect = floatingRect;
    if (p == kDockFloating) {
        if (dockEdge == kDockFloating) {
            end.floatingRect = window;
        } else if (Width(window) >= Width(area) || Height(window) >= Height(area)) {
            end.floatingRect = {window.left, window.top, window.left + Width(floatingRect),
                                window.top + Height(floatingRect)};
        } else {
            end.floatingRect = window;
        }
    }
    end.edge = p;
    return end;
}

Rect KeepReachable(const Rect& rect, const Rect& area) {
    const int32_t width = Width(rect);
    const int32_t height = Height(rect);
    // The overlap of the rectangle with the area on each axis; it is zero or negative when they do
    // not meet.
    const int32_t shownWidth = std::min(rect.right, area.right) - std::max(rect.left, area.left);
    const int32_t shownHeight = std::min(rect.bottom, area.bottom) - std::max(rect.top, area.top);
    // Example: a 300 x 200 rectangle with 10 columns showing fails (10 < min(300, 20)) and is
    // pulled in. A rectangle narrower than 20 must show its whole width.
    if (shownWidth >= std::min(width, kDockSnapDistance) && shownHeight >= std::min(height, kDockSnapDistance) &&
        shownWidth > 0 && shownHeight > 0) {
        return rect;
    }
    const int32_t left = Pulled(rect.left, width, area.left, area.right);
    const int32_t top = Pulled(rect.top, height, area.top, area.bottom);
    return {left, top, left + width, top + height};
}

}  // namespace player
