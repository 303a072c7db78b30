// The arithmetic of moving and sizing the main window with the mouse: when a press may start a window drag, one
// step of the drag on the player timer, its hand-over to the throwing behaviour, and the limits and proportions a
// sizing frame keeps. Platform-free, so every rule is checked by a table of cases.
#pragma once

#include <cstdint>
#include <optional>

#include "player/Monitors.h"

namespace player {

struct DragPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const DragPoint&, const DragPoint&) = default;
};

// The cursor must have left a square of this many pixels around the press before the window moves.
inline constexpr int32_t kDragThreshold = 8;

// Smallest window a sizing frame leaves; the largest is the union of all monitors.
inline constexpr int32_t kMinWindowWidth = 70;
inline constexpr int32_t kMinWindowHeight = 40;

// Whether the cursor shown at a press lets a window drag start: the arrow or the custom cursor (the arrow when the
// package brings none) does, a movie button's hand does not unless the author asked to drag anyway. While a drag is
// under way only the custom cursor starts a new one.
struct DragCursor {
    bool isArrow = true;
    bool isCustom = false;  // the cursor the package brought; the arrow counts when there is none
    bool dragDespiteCapture = false;
    bool dragging = false;
};
bool DragCursorAllows(const DragCursor& in);

struct DragState {
    bool dragging = false;
    bool started = false;  // the threshold was passed
    DragPoint cursorStart;
    DragPoint windowStart;
    DragPoint step;  // the window's last movement per tick
    double throwX = 0;
    double throwY = 0;
};

// A press that drags: the cursor's place is remembered and the threshold is armed again.
void BeginDrag(DragState& state, DragPoint cursor);

struct DragTickInput {
    DragPoint cursor;
    bool buttonDown = true;
    Rect window;
    // Docking: a docked window pulled by the cursor first takes its floating rectangle.
    bool docked = false;
    bool dockingEnabled = false;
    bool undocking = false;
    Rect floatingRect;
};

struct DragTickResult {
    bool ended = false;     // the button is up: the caller ends the drag
    bool undocked = false;  // the window takes `floatingRect` before anything else this tick
    std::optional<DragPoint> moveTo;
    bool notifyStep = false;  // the movie hears of the drag (the threshold is passed)
};

// One tick of the player timer while a drag is under way.
DragTickResult DragTick(DragState& state, const DragTickInput& in);

// Ends a drag. With the throwing behaviour the last step becomes its velocity; true when it was handed over.
bool EndDrag(DragState& state, bool throwing);

// Sizing edges of WM_SIZING.
enum SizingEdge : int32_t {
    kSizeLeft = 1,
    kSizeRight = 2,
    kSizeTop = 3,
    kSizeTopLeft = 4,
    kSizeTopRight = 5,
    kSizeBottom = 6,
    kSizeBottomLeft = 7,
    kSizeBottomRight = 8,
};

struct SizingLimits {
    // Docked to an edge (0 to 3) with docking allowed: the window keeps its size.
    bool docked = false;
    bool keepAspectRatio = false;
    int32_t movieWidth = 0;
    int32_t movieHeight = 0;
    int32_t frameExtraWidth = 0;
    int32_t frameExtraHeight = 0;
    int32_t maxWidth = 0;  // the union of all monitors
    int32_t maxHeight = 0;
};

// The rectangle a sizing frame may take: `proposed` is the system's rectangle for a drag of `edge`, `current` the
// window's rectangle before this step and `cursor` the cursor in screen coordinates.
Rect ApplySizing(int32_t edge, Rect proposed, const Rect& current, DragPoint cursor, const SizingLimits& limits);

struct SizeLimitResult {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const SizeLimitResult&, const SizeLimitResult&) = default;
};
// At the end of a size or move: no wider or higher than the union of the monitors, no smaller than 70 x 40.
SizeLimitResult ClampWindowSize(int32_t width, int32_t height, int32_t unionWidth, int32_t unionHeight);

}  // namespace player
