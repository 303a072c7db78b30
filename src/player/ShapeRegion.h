// The window's shape taken from the movie's picture: a window region made of the runs of covered pixels, and the
// pixel passes of the layered painter (clearing, the per-pixel alpha of exact mode, the untouched-pixel cut-out).
// Every bitmap here is a 32-bit bottom-up bitmap (image row y is stored in row height - 1 - y), blue in the lowest
// byte and alpha in the highest. Platform-free.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "player/Monitors.h"

namespace player {

// Wider bitmaps get no region: the window keeps its whole rectangle.
inline constexpr int32_t kRegionMaxWidth = 4096;

// The bytes of a region description as the system's region call takes it: a 32-byte header (size 32, type
// rectangles (1), rectangle count, 0, bounds) followed by `count` rectangles of four 32-bit values.
struct RegionData {
    std::vector<uint8_t> bytes;  // header and rectangles; its size is what the system call is given
    uint32_t count = 0;          // no rectangle: the region is empty
    size_t capacity = 0;         // the buffer as grown while the rows were collected
};

inline constexpr uint32_t kRegionHeaderSize = 32;
inline constexpr uint32_t kRegionRectangles = 1;

// One rectangle for each run of pixels whose alpha is not zero, rows from the scan area's top down. The scan area is
// the whole bitmap, or its intersection with `area`; given an area, the rectangles and the bounds are relative to the
// area's top-left corner, so that the region fits a window placed over exactly that area. Nothing for a bitmap wider
// than kRegionMaxWidth, or for no bitmap.
std::optional<RegionData> RegionDataFromBitmap(const uint32_t* bits,
                                               int32_t width,
                                               int32_t height,
                                               const Rect* area = nullptr);

// The rectangles of a region description, for reading it back.
std::vector<Rect> RegionRects(const RegionData& data);

// ---- The layered painter's pixel passes, over the image rectangle `r` (clipped to the bitmap) ----

// Every pixel of `r` becomes `value`.
void FillPixels(uint32_t* bits, int32_t width, int32_t height, Rect r, uint32_t value);

// A screen copy made almost opaque: a |= 0xFE000000, and the second picture takes the same value, so that a pixel the
// movie leaves alone is equal in both afterwards.
void MarkScreenCopy(uint32_t* a, uint32_t* b, int32_t width, int32_t height, Rect r);

// After the movie was drawn over the screen copy: a pixel it left unchanged (a equal to b) is cut out (0).
void CutOutUnchanged(uint32_t* a, const uint32_t* b, int32_t width, int32_t height, Rect r);

// Exact transparency from one picture drawn on opaque black (a) and one drawn on opaque white (b). On black a covered
// colour is c * alpha, on white c * alpha + 255 * (1 - alpha): each channel's difference gives alpha, and the least
// of the three is taken. The same formula covers the two plain cases without a branch: a pixel the movie covered
// fully is equal in both pictures (every term 255: opaque, its colour kept), one it left untouched is black in one
// and white in the other (every term 0, and no colour: fully transparent).
inline uint32_t ExactPixel(uint32_t a, uint32_t b) {
    const uint32_t blue = ((a & 0xFF) - (b & 0xFF) + 255) & 0xFF;
    const uint32_t green = (((a >> 8) & 0xFF) - ((b >> 8) & 0xFF) + 255) & 0xFF;
    const uint32_t red = (((a >> 16) & 0xFF) - ((b >> 16) & 0xFF) + 255) & 0xFF;
    const uint32_t least = blue < green ? blue : green;
    const uint32_t alpha = least < red ? least : red;
    return (a & 0x00FFFFFFu) | (alpha << 24);
}

// ExactPixel over every pixel of `r`, the result in a.
void ComposeExact(uint32_t* a, const uint32_t* b, int32_t width, int32_t height, Rect r);

// ---- How often the window paints ----

// Exact transparency needs two drawings of the movie: always with redraw mode 2, with mode 1 only while the movie
// paints fewer than 5 times a second. Only a version 8 player draws the way it needs.
bool ExactTransparency(bool isPlayer8, int32_t redrawMode, int32_t paintsPerSecond);

// The one-second sample: the average of this second's paints and the three previous samples (integer division);
// the oldest sample is dropped, this second's count becomes the newest and the count starts again at 0.
int32_t SamplePaintRate(std::array<int32_t, 3>& history, int32_t& paintCount);

}  // namespace player
