// Anti-aliased filling of closed outlines into 32-bit premultiplied BGRA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "swf/SwfTypes.h"

namespace swf {

struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    IntRect Intersect(const IntRect& o) const;
};

// 32-bit pixels, 0xAARRGGBB (blue in the lowest byte), premultiplied alpha. Row 0 is the top row;
// stride is in pixels and negative for bottom-up memory.
struct Surface {
    uint32_t* origin = nullptr;  // pixel (0, 0)
    int width = 0, height = 0;
    ptrdiff_t stride = 0;
    uint32_t* Row(int y) const { return origin + static_cast<ptrdiff_t>(y) * stride; }
    IntRect Bounds() const { return {0, 0, width, height}; }
};

// Sets the pixels of rect (within the surface) to one premultiplied value, 16 bytes a store where the processor
// allows: the background under a frame.
void FillRect(const Surface& surface, const IntRect& rect, uint32_t pixel);

enum class FillRule { kEvenOdd, kNonZero };

// Each channel of a premultiplied pixel times c / 255, rounded. Two channels at a time in 16-bit lanes; the divide
// is exact: for v <= 255 * 255, (t + (t >> 8)) >> 8 with t = v + 128 is v / 255 rounded.
inline uint32_t ScalePixel(uint32_t p, uint32_t c) {
    uint32_t rb = (p & 0x00FF00FFu) * c + 0x00800080u;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * c + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = ((ag + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// Pixels [x, x + len) of one row, all covered to the same degree (0-255).
struct CoverageRun {
    int x = 0;
    int len = 0;
    uint8_t coverage = 0;
};

// Receives a fill's coverage a row at a time (rows in any order, each row once per band); the fills that are no
// single colour (gradients, bitmaps) paint through it.
class CoverageSink {
public:
    virtual ~CoverageSink() = default;
    virtual void Row(int y, const CoverageRun* runs, int count) = 0;
};

// Anti-aliased filler of closed outlines (lines and quadratic curves, surface pixels): the signed area of each
// pixel cell the outline passes, summed along the rows, gives exact area coverage per pixel, composited with one
// colour or handed out as runs.
class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    void Reset();
    // Starts a contour (closing the one before); a contour is closed by a line back to its start.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void QuadTo(double cx, double cy, double x, double y);
    // A closed polygon, turned so that all polygons of one fill wind the same way (for non-zero unions).
    void AddPolygon(const double* xy, int points);
    bool Empty() const;
    // Composites `color` (straight alpha) over the surface inside clip. Without antialiasing a pixel is drawn
    // when at least half of it is covered.
    void Fill(const Surface& surface, const IntRect& clip, Rgba color, FillRule rule, bool antialias);
    // The coverage of the outline inside clip (limited to the surface's possible size), handed to `sink`; without
    // antialiasing every coverage is 0 or 255.
    void Cover(const IntRect& clip, FillRule rule, bool antialias, CoverageSink& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace swf
