// How the main window shows the movie, decided once when the window is made and read by every part that cares:
// opaque (the window's own rectangle), layered (per-pixel transparency through a layered window), or region
// (transparency cut out as a window region where layered windows are not available or not wanted).
#pragma once

#include "package/SettingsRecord.h"

namespace player {

enum class WindowSurface { Opaque, Layered, Region };

// From the record's transparency settings and whether the system offers layered windows (Windows 2000 or later,
// at least 15 bits per pixel).
WindowSurface ChooseWindowSurface(const package::SettingsRecord& record, bool layeredWindowsSupported);

inline bool IsTransparent(WindowSurface surface) {
    return surface != WindowSurface::Opaque;
}

}  // namespace player
