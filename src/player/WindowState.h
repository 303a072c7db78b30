// The state the main form's parts share, in one place. The form owns it (MainForm::State()); each group names the
// part that writes it, and any part may read it. A value only one part needs stays private to that part, and the
// form's own data (the settings record, the package's items, its folders) stays on the form.
#pragma once

#include <windows.h>

#include <array>
#include <bitset>
#include <cstdint>

#include "player/MovieHeader.h"

namespace player {

using SetLayeredWindowAttributesFunction = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
using UpdateLayeredWindowFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, void*, DWORD);

struct WindowState {
    // Written by the form while it is made.
    // The main movie's header, read once from the package; the frame rate the player drives the movie at.
    MovieHeader Header;
    float MovieFrameRate = 12.0f;
    // The virtual desktop's size and bounds.
    int32_t DesktopWidth = 0;
    int32_t DesktopHeight = 0;
    RECT DesktopBounds{};
    // The window may be closed; cleared by movie commands that forbid it.
    bool CloseEnabled = true;
    // The window's area follows the movie again (set when the form goes away).
    bool AreaFromMovie = false;
    // The speed of the bouncing movement, from the record when that movement is chosen.
    int32_t CurrentBouncingSpeed = 0;
    // The layered window calls, looked up only where the window is layered (else null).
    SetLayeredWindowAttributesFunction SetLayeredWindowAttributesProc = nullptr;
    UpdateLayeredWindowFunction UpdateLayeredWindowProc = nullptr;

    // Written by MonitorChoice: the chosen monitor (-1: the primary screen), its rectangle and its work area.
    int32_t ChosenMonitor = -1;
    RECT MonitorRect{};
    RECT WorkRect{};

    // Written by MovieControl: the movie's background as the screen shows it, and the key colour (the same colour
    // with red and blue swapped) that transparent painting leaves out.
    uint32_t BackColor = 0;
    uint32_t KeyColor = 0;

    // Written by MainWindow from here on.
    // Painting: the last paint counts and the count since creation, whether the window painted at all, and where the
    // window was when it last painted.
    std::array<int32_t, 3> PaintHistory{};
    int32_t PaintCount = 0;
    // The average paints per second over the last four one-second samples.
    int32_t PaintsPerSecond = 12;
    bool HasPainted = false;
    RECT PaintedRect{};
    // A move asked for by the movie, applied by the painting (or by a posted message while painting is opaque).
    bool PendingMove = false;
    int32_t PendingLeft = 0;
    int32_t PendingTop = 0;
    // Input: a menu is open, the keys the movie saw go down and not up, the last mouse position the movie saw.
    bool InMenu = false;
    std::bitset<256> KeyDownMap;
    int32_t LastMouseX = 0;
    int32_t LastMouseY = 0;
    // The close handler has run.
    bool Closing = false;
    // Size and place: the movie's stage size, what the frame (skin or system) adds, the floating rectangle kept for
    // docking, and the bounds the window was shown with.
    int32_t MovieWidth = 0;
    int32_t MovieHeight = 0;
    int32_t FrameExtraWidth = 0;
    int32_t FrameExtraHeight = 0;
    bool StartMaximized = false;
    RECT FloatingRect{};
    RECT ReferenceBounds{};
    // Full-screen: on, or asked for by the record and switched on once the window shows.
    bool FullScreenActive = false;
    bool FullScreenPending = false;
    // Dragging the window, and the player timer that steps the drag and the movements.
    bool Dragging = false;
    UINT_PTR DragTimerId = 0;
    // Docking: the edge the window is docked to and the edge proposed while it moves (0 left, 1 top, 2 right,
    // 3 bottom; a proposal of 4 proposes nothing).
    int32_t DockEdge = 5;
    int32_t DockEdgeProposal = 4;
    bool DockingEnabled = false;
    bool Undocking = false;
    // The skin's border scheme was read.
    bool SchemeLoaded = false;
};

}  // namespace player
