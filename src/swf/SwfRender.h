// Anti-aliased rasterizing of the display list into 32-bit premultiplied BGRA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/SwfPlayer.h"
#include "swf/SwfRaster.h"
#include "swf/SwfTypes.h"

namespace swf {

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

// Draws a glyph of `font` at `size` twips with its origin (on the baseline) at (x, y) in the space `toPixels`
// maps from, in one colour (already transformed).
void RenderGlyph(Rasterizer& raster,
                 const Font& font,
                 int glyph,
                 double x,
                 double y,
                 double size,
                 const Matrix& toPixels,
                 Rgba color,
                 const Surface& surface,
                 const IntRect& clip,
                 bool antialias);

// Static text: runs in fonts with outlines are drawn from their glyphs; runs in device fonts go to `sink` (when
// given). `toPixels` maps the placement's space (the text's own matrix is applied on top).
void RenderStaticText(Rasterizer& raster,
                      const Movie& movie,
                      const StaticText& text,
                      const Matrix& toPixels,
                      const ColorTransform& cx,
                      const Surface& surface,
                      const IntRect& clip,
                      bool antialias,
                      const TextSink& sink);

}  // namespace swf
