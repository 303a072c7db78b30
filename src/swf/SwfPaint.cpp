// Gradient and bitmap fills: per-pixel colours composited over the surface with the coverage of each run.
#include "swf/SwfPaint.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Half the side of the gradient square, in its own units (twips before the fill's matrix).
constexpr double kGradientHalf = 16384;

// src (premultiplied) with the given coverage over dst.
inline void Blend(uint32_t& dst, uint32_t src, uint8_t coverage) {
    // Full coverage skips the scaling; otherwise the premultiplied source, alpha included, is
    // scaled by the coverage, so a half-covered pixel adds half its colour and half its opacity.
    if (coverage != 255) {
        src = ScalePixel(src, coverage);
    }
    // Source-over for premultiplied colours is dst = src + dst × (255 − alpha) / 255. An opaque
    // source replaces dst outright and skips the multiply.
    const uint32_t alpha = src >> 24;
    dst = alpha == 255 ? src : src + ScalePixel(dst, 255 - alpha);
}

// The coverage runs of row y blended over the surface with the colour `colourAt(x)` of each pixel.
template <typename ColourAt>
void BlendRuns(const Surface& surface, int y, const CoverageRun* runs, int count, ColourAt colourAt) {
    // Rows outside the surface are dropped whole, so callers may pass any y.
    if (y < 0 || y >= surface.height) {
        return;
    }
    uint32_t* row = surface.Row(y);
    for (int i = 0; i < count; ++i) {
        // Zero-coverage runs are the gaps between spans. Skipping them avoids calling colourAt,
        // which costs a matrix transform per pixel for gradients and bitmaps.
        if (runs[i].coverage == 0) {
            continue;
        }
        // Each run is clipped to [0, width). For example, a run at x = −3 with len 10 on a
        // 5-pixel-wide surface paints x = 0..4.
        const int x0 = std::max(runs[i].x, 0), x1 = std::min(runs[i].x + runs[i].len, surface.width);
        for (int x = x0; x < x1; ++x) {
            Blend(row[x], colourAt(x), runs[i].coverage);
        }
    }
}

// Premultiplies with rounding: adding 127 before dividing by 255 rounds to nearest. For example, r
// = 200 at a = 128 gives (25600 + 127) / 255 = 100.
uint32_t PremultipliedOf(Rgba c) {
    auto mul = [&](uint32_t v) { return (v * c.a + 127) / 255; };
    return (uint32_t{c.a} << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

// Multipliers of 256 with zero offsets leave colours unchanged. BitmapPaint uses this check to
// skip the per-pixel un-premultiply and re-premultiply.
bool IsIdentity(const ColorTransform& cx) {
    return cx.multR == 256 && cx.multG == 256 && cx.multB == 256 && cx.multA == 256 && cx.addR == 0 && cx.addG == 0 &&
           cx.addB == 0 && cx.addA == 0;
}

// The colour transform applied to a premultiplied pixel (through its straight colour).
uint32_t TransformPremultiplied(uint32_t p, const ColorTransform& cx) {
    // Un-premultiplies each channel with rounding (+a/2). The result is capped at 255 for channels
    // larger than alpha, and a fully transparent pixel gives black.
    const uint32_t a = p >> 24;
    auto straight = [&](int shift) {
        return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a));
    };
    // The transform works on straight colour, so the result is premultiplied again with its new
    // alpha.
    return PremultipliedOf(cx.Apply({straight(16), straight(8), straight(0), static_cast<uint8_t>(a)}));
}

// The inverse of `m` as surface-to-source coefficients; false for a matrix without one.
bool Invert(const Matrix& m, double inv[6]) {
    // A zero or non-finite determinant means the matrix flattens the fill to a line or point.
    // There is then no inverse, and the paint reports itself invalid.
    const double det = m.scaleX * m.scaleY - m.rotateSkew1 * m.rotateSkew0;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        return false;
    }
    // The forward map is px = scaleX·x + rotateSkew1·y + translateX and py = rotateSkew0·x +
    // scaleY·y + translateY; these are its inverse's rows. For example, a pure scale of 2 gives
    // inv[0] = inv[4] = 0.5.
    inv[0] = m.scaleY / det;
    inv[1] = -m.rotateSkew1 / det;
    inv[3] = -m.rotateSkew0 / det;
    inv[4] = m.scaleX / det;
    // The offset is the original translation run through the inverted linear part and negated, so
    // (translateX, translateY) maps back to the origin.
    inv[2] = -(inv[0] * m.translateX + inv[1] * m.translateY);
    inv[5] = -(inv[3] * m.translateX + inv[4] * m.translateY);
    // A tiny but accepted determinant can still overflow the divisions, and one non-finite
    // coefficient would spoil every pixel.
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(inv[i])) {
            return false;
        }
    }
    return true;
}

// The sRGB decoding curve: linear below 0.04045, a 2.4 power above.
double ToLinear(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The matching encoding curve. The input is clamped so the rounded byte stays within 0-255.
uint8_t FromLinear(double c) {
    c = std::clamp(c, 0.0, 1.0);
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(v * 255));
}

}  // namespace

// Without stops the ramp is all zero, i.e. transparent; GradientPaint reports such a style invalid
// anyway.
std::array<uint32_t, 256> GradientRamp(const Gradient& gradient, const ColorTransform& cx) {
    std::array<uint32_t, 256> ramp{};
    const auto& stops = gradient.stops;
    if (stops.empty()) {
        return ramp;
    }
    // The colour transform is applied to each stop before interpolation, so entries blend
    // already-transformed colours.
    std::vector<Rgba> colors;
    for (const GradientStop& s : stops) {
        colors.push_back(cx.Apply(s.color));
    }
    // Linear RGB affects only the colour channels; alpha always mixes plainly.
    const bool linear = gradient.interpolation == Interpolation::kLinearRgb;
    size_t next = 0;  // the first stop whose ratio is at or past the entry
    for (int i = 0; i < 256; ++i) {
        // As i only grows, next only advances, giving one pass over the stops. This relies on the
        // stops being in ascending ratio.
        while (next < stops.size() && stops[next].ratio < i) {
            ++next;
        }
        Rgba c;
        // Entries before the first stop's ratio take its colour; entries past the last take the
        // last stop's colour.
        if (next == 0) {
            c = colors.front();
        } else if (next == stops.size()) {
            c = colors.back();
        } else {
            // For example, with stops at ratios 0 and 255 and i = 51, next is 1 and t = 51 / 255 =
            // 0.2.
            const int r0 = stops[next - 1].ratio, r1 = stops[next].ratio;
            const double t = r1 == r0 ? 1.0 : static_cast<double>(i - r0) / (r1 - r0);
            const Rgba a = colors[next - 1], b = colors[next];
            auto mix = [&](uint8_t x, uint8_t y) {
                return static_cast<uint8_t>(std::lround(x + (static_cast<double>(y) - x) * t));
            };
            auto mixLinear = [&](uint8_t x, uint8_t y) {
                return FromLinear(ToLinear(x) + (ToLinear(y) - ToLinear(x)) * t);
            };
            if (linear) {
                c = {mixLinear(a.r, b.r), mixLinear(a.g, b.g), mixLinear(a.b, b.b), mix(a.a, b.a)};
            } else {
                c = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
            }
        }
        // Mixing is done in straight alpha and premultiplied only here, so a fade towards a
        // transparent stop does not darken midway.
        ramp[static_cast<size_t>(i)] = PremultipliedOf(c);
    }
    return ramp;
}

// ---------------------------------------------------------------------------------------------------------------
// Gradients

GradientPaint::GradientPaint(const Surface& surface,
                             const FillStyle& style,
                             const Matrix& toPixels,
                             const ColorTransform& cx)
    : surface_(surface), kind_(style.kind), spread_(style.gradient.spread) {
    // A focal point on the circle itself leaves no inside to spread from; keep it just within.
    focal_ = std::clamp(style.gradient.focalPoint, -0.998, 0.998) * kGradientHalf;
    // Valid needs stops and an invertible combined fill-to-pixel matrix. inv_ then maps pixel
    // positions into the gradient square, which spans ±16384.
    ramp_ = GradientRamp(style.gradient, cx);
    valid_ = !style.gradient.stops.empty() && Invert(toPixels.Multiply(style.matrix), inv_);
}

int GradientPaint::IndexAt(double px, double py) const {
    // The point in gradient-square coordinates.
    const double x = inv_[0] * px + inv_[1] * py + inv_[2];
    const double y = inv_[3] * px + inv_[4] * py + inv_[5];
    double t;
    if (kind_ == FillKind::kLinearGradient) {
        // A linear gradient depends on x alone: −16384 gives 0, 0 gives 0.5 and +16384 gives 1.
        t = (x + kGradientHalf) / (2 * kGradientHalf);
    } else if (kind_ == FillKind::kRadialGradient || focal_ == 0) {
        // Radial (or focal with the focus at the centre) is distance over radius; for example,
        // (8192, 0) gives 0.5.
        t = std::sqrt(x * x + y * y) / kGradientHalf;
    } else {
        // The ray from the focal point through (x, y) meets the circle at F + k (P - F): t = 1 / k.
        const double dx = x - focal_, dy = y;
        // Solving |F + k·D|² = R² with D = P − F gives dd·k² + 2·fd·k + c = 0, taking the positive
        // root. The focus itself gives t = 0 and points on the circle give t = 1.
        const double dd = dx * dx + dy * dy;
        if (dd == 0) {
            t = 0;
        } else {
            const double fd = focal_ * dx;
            const double c = focal_ * focal_ - kGradientHalf * kGradientHalf;  // < 0: the focus lies inside
            const double k = (-fd + std::sqrt(std::max(0.0, fd * fd - dd * c))) / dd;
            // A non-positive k is treated as far outside, so each spread mode places it past the
            // end.
            t = k > 0 ? 1 / k : 1e9;
        }
    }
    // NaN or infinity becomes a large finite value so the clamp and floor below behave.
    if (!std::isfinite(t)) {
        t = 1e9;
    }
    // Pad clamps t. Repeat keeps the fraction (1.25 → 0.25). Reflect mirrors with period 2: 1.25 →
    // 0.75, and −0.25 → 0.25 through fabs.
    switch (spread_) {
        case SpreadMode::kPad:
            t = std::clamp(t, 0.0, 1.0);
            break;
        case SpreadMode::kRepeat:
            t -= std::floor(t);
            break;
        case SpreadMode::kReflect:
            t = std::fabs(t);
            t -= 2 * std::floor(t / 2);
            if (t > 1) {
                t = 2 - t;
            }
            break;
    }
    // Maps [0, 1] onto 256 entries; t = 1 exactly gives 256, clamped to 255.
    return std::clamp(static_cast<int>(t * 256), 0, 255);
}

void GradientPaint::Row(int y, const CoverageRun* runs, int count) {
    // Each pixel is sampled at its centre.
    BlendRuns(surface_, y, runs, count, [&](int x) { return ramp_[static_cast<size_t>(IndexAt(x + 0.5, y + 0.5))]; });
}

// ---------------------------------------------------------------------------------------------------------------
// Bitmaps

BitmapPaint::BitmapPaint(const Surface& surface,
                         const FillStyle& style,
                         const Matrix& toPixels,
                         const ColorTransform& cx)
    : surface_(surface),
      bitmap_(style.bitmap.get()),
      repeat_(style.repeat),
      smooth_(style.smooth),
      cx_(cx),
      identity_(IsIdentity(cx)) {
    // Requiring pixels.size() == width × height keeps Texel's row-major index inside the vector.
    valid_ = bitmap_ && bitmap_->width > 0 && bitmap_->height > 0 &&
             bitmap_->pixels.size() == static_cast<size_t>(bitmap_->width) * bitmap_->height &&
             Invert(toPixels.Multiply(style.matrix), inv_);
}

uint32_t BitmapPaint::Texel(int u, int v) const {
    const int w = bitmap_->width, h = bitmap_->height;
    // C++ % keeps the dividend's sign, so negative results are lifted by the size: u = −1 with w =
    // 4 becomes 3. Without repeat, edge texels extend outward.
    if (repeat_) {
        u %= w;
        v %= h;
        u += u < 0 ? w : 0;
        v += v < 0 ? h : 0;
    } else {
        u = std::clamp(u, 0, w - 1);
        v = std::clamp(v, 0, h - 1);
    }
    return bitmap_->pixels[static_cast<size_t>(v) * w + u];
}

uint32_t BitmapPaint::ColorAt(int px, int py) const {
    // Pixel centres are mapped into bitmap units, one unit per texel.
    const double cxp = px + 0.5, cyp = py + 0.5;
    double u = inv_[0] * cxp + inv_[1] * cyp + inv_[2];
    double v = inv_[3] * cxp + inv_[4] * cyp + inv_[5];
    // Far outside any sensible range the position only needs to stay an int.
    constexpr double kLimit = 1 << 30;
    u = std::clamp(u, -kLimit, kLimit);
    v = std::clamp(v, -kLimit, kLimit);
    uint32_t p;
    // Nearest sampling floors the position, so u = 2.9 reads texel 2.
    if (!smooth_) {
        p = Texel(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
    } else {
        // Bilinear between the four texel centres around the point, weights in 1/256.
        u -= 0.5;
        v -= 0.5;
        const double fu = std::floor(u), fv = std::floor(v);
        const int iu = static_cast<int>(fu), iv = static_cast<int>(fv);
        const uint32_t wu = static_cast<uint32_t>((u - fu) * 256), wv = static_cast<uint32_t>((v - fv) * 256);
        const uint32_t p00 = Texel(iu, iv), p10 = Texel(iu + 1, iv), p01 = Texel(iu, iv + 1),
                       p11 = Texel(iu + 1, iv + 1);
        p = 0;
        // Each byte, alpha included, is mixed separately, which suits premultiplied texels.
        // Products reach at most 255 × 65536, which fits in 32 bits, and +32768 rounds the >> 16.
        for (int shift = 0; shift < 32; shift += 8) {
            auto ch = [shift](uint32_t q) { return (q >> shift) & 0xFF; };
            const uint32_t top = ch(p00) * (256 - wu) + ch(p10) * wu;
            const uint32_t bottom = ch(p01) * (256 - wu) + ch(p11) * wu;
            const uint32_t value = (top * (256 - wv) + bottom * wv + 32768) >> 16;
            p |= std::min<uint32_t>(value, 255) << shift;
        }
    }
    // Identity transforms skip the per-pixel un-premultiply.
    return identity_ ? p : TransformPremultiplied(p, cx_);
}

void BitmapPaint::Row(int y, const CoverageRun* runs, int count) {
    // The same y selects the surface row and the sampled row.
    BlendRuns(surface_, y, runs, count, [&](int x) { return ColorAt(x, y); });
}

bool PaintFill(Rasterizer& raster,
               const FillStyle& style,
               const Matrix& toPixels,
               const ColorTransform& cx,
               const Surface& surface,
               const IntRect& clip,
               FillRule rule,
               bool antialias) {
    // Painting is limited to the clip's overlap with the surface.
    const IntRect area = clip.Intersect(surface.Bounds());
    if (style.kind == FillKind::kBitmap) {
        BitmapPaint paint(surface, style, toPixels, cx);
        // An invalid bitmap returns false for the caller's fallback. A valid fill with an empty
        // area still returns true: nothing is visible, but nothing needs a fallback.
        if (!paint.Valid()) {
            return false;
        }
        if (!area.Empty()) {
            raster.Cover(area, rule, antialias, paint);
        }
        return true;
    }
    // Solid fills are handed back with false; every other kind is painted as a gradient.
    if (style.kind == FillKind::kSolid) {
        return false;
    }
    GradientPaint paint(surface, style, toPixels, cx);
    if (!paint.Valid()) {
        return false;
    }
    if (!area.Empty()) {
        raster.Cover(area, rule, antialias, paint);
    }
    return true;
}

}  // namespace swf
