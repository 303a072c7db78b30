// The drawing replacements of the movie control: a display answers a 32-bit depth, text and one-pixel lines drawn
// into a 32-bit DIB section come out opaque (the system's text and line functions leave alpha alone), and the
// orientation of the last DIB section the control made is kept so that its pixels can be addressed. Installed over
// the stored addresses of the control's module once, right after the import hooks; never removed.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace hooks {

// What the depth answer reads from the rest of the player (the main window itself is State().mainWindow).
struct DrawingState {
    std::atomic<int32_t> fullScreenDisplayMode{0};  // the record's display-mode request
    std::atomic<int32_t> setModeBitsPerPixel{32};   // depth of the display mode the player switched to
};
DrawingState& Drawing();

// 1 while the last DIB section made through the replacement is bottom-up, -1 when top-down.
int32_t BitmapOrientation();

// Patches the control's module: GetDeviceCaps always, the nine other functions only when the window is not opaque.
// Every match counts toward the limit of 10, patched or not. Runs once per process (later calls return 0); returns
// the number of matches.
size_t PatchDrawingFunctions(HMODULE controlModule, bool opaque);

// The scan itself, for a module and window of the caller's choice (the tests patch a module of their own).
size_t PatchDrawingModule(HMODULE module, size_t windowSize, size_t limit, bool opaque);

}  // namespace hooks
