// Anti-aliased rasterizing of the display list into 32-bit premultiplied BGRA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/SwfPlayer.h"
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

enum class FillRule { kEvenOdd, kNonZero };

// Anti-aliased filler of closed outlines (lines and quadratic curves, surface pixels) over FreeType's smooth
// rasterizer: exact area coverage per pixel, composited with one colour.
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

enum class ScaleMode { kShowAll = 0, kNoBorder = 1, kExactFit = 2, kNoScale = 3 };

// Maps the visible part of the stage (view, twips) into a destination rectangle (pixels).
Matrix ViewMatrix(const Rect& stage, const Rect& view, const IntRect& dest, ScaleMode mode);

// Receives lines thinner than a pixel and a half as polylines in surface pixels, when a renderer wants to draw
// them itself (the stand-in control draws such hairlines with the system's line function).
using HairlineSink = std::function<void(const std::vector<double>& xy, Rgba color)>;

// Receives static text in a device font: the characters, where their baseline starts and how high they are (surface
// pixels), the colour and the font's name. Without one, such text is not drawn (it has no outlines).
struct DeviceText {
    double x = 0, y = 0;
    double height = 0;
    Rgba color;
    std::u16string text;
    std::string fontName;
};
using TextSink = std::function<void(const DeviceText& text)>;

struct RenderOptions {
    Matrix view;   // stage twips to surface pixels
    IntRect dest;  // the control's rectangle on the surface
    IntRect clip;  // drawing is limited to dest ∩ clip ∩ surface
    bool paintBackground = true;
    Rgba background{255, 255, 255, 255};
    bool antialias = true;
    HairlineSink hairlines;  // empty: every line is rasterized
    TextSink text;           // empty: device text is left out
};

void RenderDisplayList(const Movie& movie,
                       const DisplayList& display,
                       const Surface& surface,
                       const RenderOptions& options);

// Composites one shape; used by the display list renderer and the benchmark.
void RenderShape(Rasterizer& raster,
                 const Shape& shape,
                 const Matrix& toPixels,
                 const ColorTransform& cx,
                 const Surface& surface,
                 const IntRect& clip,
                 bool antialias,
                 const HairlineSink& hairlines = {});

}  // namespace swf
