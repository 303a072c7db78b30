// The transparent painters: the window takes the shape of the movie. Layered windows get a 32-bit picture with
// per-pixel alpha through UpdateLayeredWindow; other windows get a region cut from the pixels the movie covered and
// the picture copied in. Both draw the movie into off-screen bitmaps kept between paints, and count on the one-second
// paint-rate sample to choose how exactly transparency is worked out.
#pragma once

#include <windows.h>

#include <cstdint>

#include "player/Monitors.h"
#include "win/UniqueHandle.h"

namespace player {

class MainForm;
class MainWindow;
struct WindowState;

// PaintedRect's bottom while no visible area has been worked out for full-screen.
inline constexpr int32_t kNoAreaMarker = int32_t(0x80000001u);

// A region of the window's coordinates from a bottom-up 32-bit picture: its covered pixels (alpha not zero), only
// inside `area` and relative to its corner when one is given. Null for a picture wider than 4096 pixels (no region:
// the whole rectangle); an empty region when nothing is covered.
HRGN RegionFromBitmap(const uint32_t* bits, int32_t width, int32_t height, const Rect* area = nullptr);

class ShapePainter {
public:
    ShapePainter(MainForm& form, MainWindow& window);
    ShapePainter(const ShapePainter&) = delete;
    ShapePainter& operator=(const ShapePainter&) = delete;

    // One paint in transparent mode: the layered painter on a layered window, else the region painter; then the
    // clone windows get the painted area.
    void Paint();
    void PaintLayered(HWND window);
    void PaintRegion();
    // (Re)makes the movie's picture and, for a version 8 player, the second picture drawn on white: bottom-up, 32
    // bits, the size of the movie control (at least the window's, so that a paint never reads past them).
    void MakeOffscreenBitmaps();
    // The one-second paint-rate sample.
    void SamplePaintRate();

    HBITMAP MovieBitmap() const { return movieBitmap_.Get(); }
    int32_t BitmapWidth() const { return bitmapWidth_; }
    int32_t BitmapHeight() const { return bitmapHeight_; }

private:
    SIZE WantedBitmapSize() const;
    // Makes the pictures when missing or no longer of the wanted size; false when they cannot be made.
    bool EnsureBitmaps();
    void DrawMovieInto(HDC dc);
    void Mirror(HDC source);

    MainForm& form_;
    MainWindow& window_;
    WindowState& state_;
    win::UniqueBitmap movieBitmap_;
    win::UniqueBitmap whiteBitmap_;
    uint32_t* movieBits_ = nullptr;
    uint32_t* whiteBits_ = nullptr;
    int32_t bitmapWidth_ = 0;
    int32_t bitmapHeight_ = 0;
    bool painting_ = false;
};

}  // namespace player
