// The desktop as the movie commands and the movement behaviours see it: work area, virtual desktop, the list of
// visible top-level windows, and the window search of the on-top-of-windows behaviour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "commands/Geometry.h"
#include "commands/Movement.h"

namespace commands {

Rect ToRect(const RECT& r);
RECT ToRECT(const Rect& r);

// The primary monitor's work area, read afresh.
Rect PrimaryWorkArea();
// The whole desktop over all monitors.
Rect VirtualDesktopRect();
// The low 32 bits of the performance counter.
std::optional<uint32_t> PerformanceCounterLow();

// The window rectangles of the visible top-level windows in z-order, without empty ones, the hidden application
// window parked at (-32000, -32000) and the shell's "Program Manager"; nothing when the enumeration failed.
std::optional<std::vector<Rect>> VisibleTopLevelWindowRects();

// The window search of the on-top-of-windows behaviour on the real desktop.
WindowId DesktopWindowFromPoint(Point point);
WindowId DesktopTopLevelWindowAt(WindowId start, Point point);
std::optional<Rect> DesktopWindowRect(WindowId window);

}  // namespace commands
