// Fills that vary from pixel to pixel (gradients and bitmaps), painted through the rasterizer's coverage runs.
#pragma once

#include <array>
#include <cstdint>

#include "swf/SwfMovie.h"
#include "swf/SwfRaster.h"
#include "swf/SwfTypes.h"

namespace swf {

// 256 premultiplied colours from the gradient's first ratio to its last: the stops, colour-transformed, are
// interpolated with straight alpha in RGB or in linear RGB. Before the first stop and after the last the colour
// stays that of the stop.
std::array<uint32_t, 256> GradientRamp(const Gradient& gradient, const ColorTransform& cx);

// Composites a gradient fill style over a surface, run by run. `toPixels` maps shape coordinates to surface pixels.
class GradientPaint : public CoverageSink {
public:
    GradientPaint(const Surface& surface, const FillStyle& style, const Matrix& toPixels, const ColorTransform& cx);
    // False when the gradient's matrix collapses it (nothing sensible to paint).
    bool Valid() const { return valid_; }
    // The ramp position 0-255 at a point of the surface, spread applied.
    int IndexAt(double x, double y) const;
    void Row(int y, const CoverageRun* runs, int count) override;

private:
    Surface surface_;
    FillKind kind_;
    SpreadMode spread_;
    double focal_ = 0;
    std::array<uint32_t, 256> ramp_{};
    double inv_[6] = {};  // surface pixels to the gradient square: x = a*px + b*py + c, y = d*px + e*py + f
    bool valid_ = false;
};

// Composites a bitmap fill style: every surface pixel maps back into the bitmap through the inverse of the fill's
// matrix; outside it the bitmap repeats or its edge pixels extend; bilinear sampling when the style smooths.
class BitmapPaint : public CoverageSink {
public:
    BitmapPaint(const Surface& surface, const FillStyle& style, const Matrix& toPixels, const ColorTransform& cx);
    bool Valid() const { return valid_; }
    // The premultiplied colour the fill gives the surface pixel (x, y), colour transform applied.
    uint32_t ColorAt(int x, int y) const;
    void Row(int y, const CoverageRun* runs, int count) override;

private:
    uint32_t Texel(int u, int v) const;
    Surface surface_;
    const Bitmap* bitmap_ = nullptr;
    bool repeat_ = true, smooth_ = true;
    ColorTransform cx_;
    bool identity_ = true;
    double inv_[6] = {};
    bool valid_ = false;
};

// Paints the rasterizer's current outline with a gradient or bitmap fill style. Returns false when the style has
// nothing to paint (no bitmap, a collapsed matrix); the caller may then fall back to the style's single colour.
bool PaintFill(Rasterizer& raster,
               const FillStyle& style,
               const Matrix& toPixels,
               const ColorTransform& cx,
               const Surface& surface,
               const IntRect& clip,
               FillRule rule,
               bool antialias);

}  // namespace swf
