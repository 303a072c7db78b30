// The arithmetic of docking the main window to a screen edge as a desktop toolbar: the allowed edges, the bar's
// thickness, the edge proposed while the window moves, the docked rectangle, the floating rectangle a window pulled
// off an edge takes, and the end of a docking move. Platform-free, so every rule is checked by a table of cases.
#pragma once

#include <cstdint>

#include "player/DragGeometry.h"
#include "player/Monitors.h"

namespace player {

// Docking states: the four edges, "unregister" and floating.
inline constexpr int32_t kDockLeft = 0;
inline constexpr int32_t kDockTop = 1;
inline constexpr int32_t kDockRight = 2;
inline constexpr int32_t kDockBottom = 3;
inline constexpr int32_t kDockNone = 4;  // as a proposal: none; as a state: the toolbar is unregistered
inline constexpr int32_t kDockFloating = 5;

// A window this close to an edge of the docking area docks there when dropped.
inline constexpr int32_t kDockSnapDistance = 20;

inline bool IsDockedEdge(int32_t edge) {
    return edge >= kDockLeft && edge <= kDockBottom;
}

// Bit 0 left, bit 1 top, bit 2 right, bit 3 bottom, bit 4 floating (always).
uint8_t DockEdgesAllowed(bool left, bool top, bool right, bool bottom);
inline bool EdgeAllowed(uint8_t allowed, int32_t edge) {
    return edge >= 0 && edge <= 4 && (allowed & (1u << edge)) != 0;
}

// The bar's thickness for a docking size: a size below 1 would make the bar vanish, so it takes the smallest window
// a sizing frame leaves (`minimum`); a size beyond the docking area is cut to the area (`extent`).
int32_t DockThickness(int32_t dockSize, int32_t minimum, int32_t extent);

// The edge proposed for a window at `bounds` in the docking area: floating while it is at least 20 pixels inside all
// four sides, else the nearest allowed edge within 20 pixels (a tie keeps the edge it is docked to).
int32_t ProposeDockEdge(const Rect& bounds, const Rect& area, uint8_t allowed, int32_t dockEdge);

// The rectangle the shell is asked about for a bar docked at `edge`: the docking area, with the side of the
// proposed edge taken out to the screen's edge.
Rect DockQueryRect(const Rect& area, int32_t proposal, int32_t screenWidth, int32_t screenHeight);
// The bar's rectangle on `edge` from the shell's answer: the thickness measured from that edge.
Rect DockedRect(int32_t edge, const Rect& answer, int32_t dockWidth, int32_t dockHeight);

// A window pulled off an edge takes the size of its floating rectangle, hanging from the cursor by its top centre.
Rect UndockedRect(const Rect& floatingRect, DragPoint cursor);

struct DockMoveEnd {
    int32_t edge = kDockFloating;  // the state to apply
    int32_t proposal = kDockNone;  // the proposal before it is applied
    Rect floatingRect;             // the floating rectangle to keep
    friend bool operator==(const DockMoveEnd&, const DockMoveEnd&) = default;
};
// The end of a move: the proposed edge is applied, and a window dropped floating keeps its new place (a bar that
// was docked keeps its previous floating size when it covers the whole area in either direction).
DockMoveEnd EndDockMove(int32_t proposal,
                        int32_t dockEdge,
                        const Rect& window,
                        const Rect& floatingRect,
                        const Rect& area);

// A rectangle that the monitors no longer show (they changed, or a saved place was far away) is moved into `area`
// so that it can be reached again; one that shows at least a corner of 20 x 20 pixels stays where it is.
Rect KeepReachable(const Rect& rect, const Rect& area);

}  // namespace player
