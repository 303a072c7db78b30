// Anti-aliased filling of closed outlines over FreeType's smooth rasterizer.
#include "swf/SwfRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_RENDER_H

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf {

namespace {

// Each channel of a premultiplied pixel times c / 255, rounded. Two channels at a time in 16-bit lanes; the divide
// is exact: for v <= 255 * 255, (t + (t >> 8)) >> 8 with t = v + 128 is v / 255 rounded.
inline uint32_t Scale(uint32_t p, uint32_t c) {
    uint32_t rb = (p & 0x00FF00FFu) * c + 0x00800080u;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * c + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = ((ag + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// src over dst, both premultiplied; no channel can carry into the next, since src's channels are at most its
// alpha and the scaled dst's at most 255 minus it.
inline uint32_t Over(uint32_t dst, uint32_t src, uint32_t inverseAlpha) {
    return src + Scale(dst, inverseAlpha);
}

// A run of pixels set to one value, 16 bytes a store where SSE2 is there (a plain loop is not vectorized at -O2).
void FillRun(uint32_t* d, uint32_t* end, uint32_t value) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; end - d >= 8; d += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), v);
    }
#endif
    for (; d != end; ++d) {
        *d = value;
    }
}

// One source over a run of pixels; four at a time where SSE2 is there, with the same exact divide.
void OverRun(uint32_t* d, uint32_t* end, uint32_t src, uint32_t inverseAlpha) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(inverseAlpha));
    const __m128i source = _mm_set1_epi32(static_cast<int>(src));
    for (; end - d >= 4; d += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), inverse), half);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), inverse), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi8(_mm_packus_epi16(lo, hi), source));
    }
#endif
    for (; d != end; ++d) {
        *d = Over(*d, src, inverseAlpha);
    }
}

// 26.6 fixed point, as FreeType takes coordinates.
constexpr int64_t kOne = 64;
// FreeType refuses outlines beyond 2^24 in 26.6 (262,144 pixels); farther points are clipped first.
constexpr int64_t kGuard = 0xFFFFFF;
// Point and contour indices of a FreeType outline are 16-bit.
constexpr size_t kMaxOutline = 32767;

// Where FreeType's spans go: one colour composited straight into the surface, or a sink that paints them.
struct Paint {
    const Surface* surface = nullptr;
    CoverageSink* sink = nullptr;
    uint32_t full = 0;     // premultiplied colour
    uint32_t inverse = 0;  // 255 - alpha
    bool opaque = false;
    bool antialias = true;
};

void PaintSpans(int y, int count, const FT_Span* spans, void* user) {
    const Paint& p = *static_cast<const Paint*>(user);
    // FreeType's y grows upwards: its scanline y is the surface row -y - 1.
    if (p.sink) {
        CoverageRun runs[64];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t c = spans[i].coverage;
            if (!p.antialias) {
                c = c >= 128 ? 255 : 0;
            }
            if (c == 0) {
                continue;
            }
            runs[n++] = {spans[i].x, spans[i].len, static_cast<uint8_t>(c)};
            if (n == 64) {
                p.sink->Row(-y - 1, runs, n);
                n = 0;
            }
        }
        if (n > 0) {
            p.sink->Row(-y - 1, runs, n);
        }
        return;
    }
    uint32_t* row = p.surface->Row(-y - 1);
    for (int i = 0; i < count; ++i) {
        uint32_t c = spans[i].coverage;
        if (!p.antialias) {
            c = c >= 128 ? 255 : 0;
        }
        if (c == 0) {
            continue;
        }
        uint32_t* d = row + spans[i].x;
        uint32_t* const end = d + spans[i].len;
        if (c == 255) {
            // Interior: the colour itself, or one constant source over each pixel.
            if (p.opaque) {
                FillRun(d, end, p.full);
            } else {
                OverRun(d, end, p.full, p.inverse);
            }
            continue;
        }
        const uint32_t src = Scale(p.full, c);
        const uint32_t inverse = 255 - (src >> 24);
        for (; d != end; ++d) {
            *d = Over(*d, src, inverse);
        }
    }
}

int64_t ToFixed(double v) {
    // Clamped before the conversion: such points are clipped before FreeType sees them.
    return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12) * kOne));
}

int64_t FloorPixel(int64_t v) {
    return v >= 0 ? v / kOne : -((-v + kOne - 1) / kOne);
}

}  // namespace

struct Rasterizer::Impl {
    struct Point {
        int64_t x, y;  // 26.6, y down as on the surface
    };
    std::vector<Point> points;
    std::vector<char> tags;    // FT_CURVE_TAG_ON or FT_CURVE_TAG_CONIC
    std::vector<size_t> ends;  // each contour's last point
    size_t contourStart = 0;
    bool open = false;
    bool broken = false;  // the open contour has a point that is no number

    FT_Library library = nullptr;
    bool libraryTried = false;
    std::vector<FT_Vector> ftPoints;
    std::vector<char> ftTags;
    std::vector<short> ftContours;
    // Scratch of the clipping path.
    std::vector<Point> flat, clipped;
    std::vector<size_t> flatEnds;

    ~Impl() {
        if (library) {
            FT_Done_FreeType(library);
        }
    }

    bool Library() {
        if (!libraryTried) {
            libraryTried = true;
            if (FT_Init_FreeType(&library) != 0) {
                library = nullptr;
            } else if (FT_Module smooth = FT_Get_Module(library, "smooth")) {
                // The anti-aliasing rasterizer answers every outline; the monochrome one is never asked first.
                FT_Set_Renderer(library, reinterpret_cast<FT_Renderer>(smooth), 0, nullptr);
            }
        }
        return library != nullptr;
    }

    void Close() {
        if (!open) {
            return;
        }
        open = false;
        if (broken || points.size() - contourStart < 2) {
            points.resize(contourStart);
            tags.resize(contourStart);
        } else {
            ends.push_back(points.size() - 1);
        }
        broken = false;
    }

    void Add(double x, double y, char tag) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            broken = true;
            return;
        }
        points.push_back({ToFixed(x), ToFixed(y)});
        tags.push_back(tag);
    }

    // One outline (points [from, to) with contour ends relative to nothing) handed to FreeType.
    void Render(const std::vector<Point>& pts,
                const std::vector<char>* curveTags,
                const std::vector<size_t>& contourEnds,
                const IntRect& box,
                FillRule rule,
                Paint& paint) {
        ftPoints.resize(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            ftPoints[i].x = static_cast<FT_Pos>(pts[i].x);
            ftPoints[i].y = static_cast<FT_Pos>(-pts[i].y);
        }
        if (curveTags) {
            ftTags = *curveTags;
        } else {
            ftTags.assign(pts.size(), FT_CURVE_TAG_ON);
        }
        ftContours.resize(contourEnds.size());
        for (size_t i = 0; i < contourEnds.size(); ++i) {
            ftContours[i] = static_cast<short>(contourEnds[i]);
        }
        FT_Outline outline{};
        outline.n_points = static_cast<short>(ftPoints.size());
        outline.n_contours = static_cast<short>(ftContours.size());
        outline.points = ftPoints.data();
        outline.tags = ftTags.data();
        outline.contours = ftContours.data();
        outline.flags = rule == FillRule::kEvenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = PaintSpans;
        params.user = &paint;
        params.clip_box.xMin = box.left;
        params.clip_box.xMax = box.right;
        params.clip_box.yMin = -box.bottom;
        params.clip_box.yMax = -box.top;
        FT_Outline_Render(library, &outline, &params);
    }

    // The outline as polygons (curves flattened), for the clipping path.
    void Flatten() {
        flat.clear();
        flatEnds.clear();
        size_t start = 0;
        for (size_t end : ends) {
            for (size_t i = start; i <= end; ++i) {
                if (tags[i] != FT_CURVE_TAG_CONIC) {
                    flat.push_back(points[i]);
                    continue;
                }
                const Point a = flat.back(), c = points[i], b = i + 1 <= end ? points[i + 1] : points[start];
                const double ddx = double(a.x) - 2.0 * c.x + b.x, ddy = double(a.y) - 2.0 * c.y + b.y;
                const double deviation = std::sqrt(ddx * ddx + ddy * ddy) / 4 / kOne;
                const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / 0.1))), 1, 64);
                for (int k = 1; k < n; ++k) {
                    const double t = double(k) / n, u = 1 - t;
                    flat.push_back({std::llround(u * u * a.x + 2 * u * t * c.x + t * t * b.x),
                                    std::llround(u * u * a.y + 2 * u * t * c.y + t * t * b.y)});
                }
            }
            flatEnds.push_back(flat.size() - 1);
            start = end + 1;
        }
    }

    // The flattened polygons clipped to [left, right] x [top, bottom] (26.6): every segment is cut where it
    // crosses a side of the box and its points are clamped into it. Parts beyond the top or bottom become
    // horizontal runs on that side, which cover nothing; parts beyond the left or right become vertical runs on
    // it, which keep their winding for the pixels to their right. Inside the box the coverage is unchanged.
    // Runs along one side are merged, so the result stays small however large the polygons.
    void Clip(int64_t left, int64_t top, int64_t right, int64_t bottom, std::vector<size_t>& clippedEnds) {
        clipped.clear();
        clippedEnds.clear();
        auto clamp = [&](double x, double y) {
            return Point{std::llround(std::clamp<double>(x, left, right)),
                         std::llround(std::clamp<double>(y, top, bottom))};
        };
        auto onOneSide = [&](const Point& a, const Point& b, const Point& c) {
            return (a.x == b.x && b.x == c.x && (a.x == left || a.x == right)) ||
                   (a.y == b.y && b.y == c.y && (a.y == top || a.y == bottom));
        };
        auto push = [&](size_t from, const Point& p) {
            const size_t n = clipped.size() - from;
            if (n >= 1 && clipped.back().x == p.x && clipped.back().y == p.y) {
                return;
            }
            if (n >= 2 && onOneSide(clipped[clipped.size() - 2], clipped.back(), p)) {
                clipped.back() = p;
                return;
            }
            clipped.push_back(p);
        };
        size_t start = 0;
        for (size_t end : flatEnds) {
            const size_t from = clipped.size();
            for (size_t i = start; i <= end; ++i) {
                const Point& p = flat[i];
                const Point& q = flat[i == end ? start : i + 1];
                push(from, clamp(double(p.x), double(p.y)));
                double cuts[4];
                int n = 0;
                const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
                for (int64_t side : {left, right}) {
                    if (dx != 0) {
                        const double t = (side - double(p.x)) / dx;
                        if (t > 0 && t < 1) {
                            cuts[n++] = t;
                        }
                    }
                }
                for (int64_t side : {top, bottom}) {
                    if (dy != 0) {
                        const double t = (side - double(p.y)) / dy;
                        if (t > 0 && t < 1) {
                            cuts[n++] = t;
                        }
                    }
                }
                std::sort(cuts, cuts + n);
                for (int k = 0; k < n; ++k) {
                    push(from, clamp(p.x + cuts[k] * dx, p.y + cuts[k] * dy));
                }
            }
            // The closing joint too: the last point may continue a run that the first one starts.
            while (clipped.size() - from >= 3 &&
                   onOneSide(clipped[clipped.size() - 2], clipped.back(), clipped[from])) {
                clipped.pop_back();
            }
            if (clipped.size() - from >= 3) {
                clippedEnds.push_back(clipped.size() - 1);
            } else {
                clipped.resize(from);  // a closed run on one line covers nothing
            }
            start = end + 1;
        }
    }

    // Outlines FreeType cannot take as they are (too far out, or too many points): clipped to the box, and drawn in
    // bands of rows small enough for its indices.
    void RenderClipped(const IntRect& box, FillRule rule, Paint& paint) {
        Flatten();
        std::vector<size_t> clippedEnds;
        std::vector<std::pair<int, int>> bands{{box.top, box.bottom}};
        while (!bands.empty()) {
            const auto [top, bottom] = bands.back();
            bands.pop_back();
            Clip((box.left - 1) * kOne, (top - 1) * kOne, (box.right + 1) * kOne, (bottom + 1) * kOne, clippedEnds);
            if (clippedEnds.empty()) {
                continue;
            }
            if (clipped.size() <= kMaxOutline && clippedEnds.size() <= kMaxOutline) {
                Render(clipped, nullptr, clippedEnds, {box.left, top, box.right, bottom}, rule, paint);
            } else if (bottom - top > 1) {
                const int middle = top + (bottom - top) / 2;
                bands.emplace_back(middle, bottom);
                bands.emplace_back(top, middle);
            }
            // A single row with more than 32,767 corners inside it is left out.
        }
    }
    // The outline inside clip, through FreeType directly or clipped and in bands.
    void Draw(const IntRect& clipIn, FillRule rule, Paint& paint) {
        Close();
        // FreeType hands out span positions as 16-bit numbers.
        const IntRect clip = clipIn.Intersect({0, 0, 32767, 32767});
        if (ends.empty() || clip.Empty() || !Library()) {
            return;
        }
        int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (const Point& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The outline's box (curves lie inside their control points' box) within the clip: the rows FreeType
        // sweeps.
        const IntRect box =
            clip.Intersect({static_cast<int>(std::clamp<int64_t>(FloorPixel(minX), -1, clip.right)),
                            static_cast<int>(std::clamp<int64_t>(FloorPixel(minY), -1, clip.bottom)),
                            static_cast<int>(std::clamp<int64_t>(FloorPixel(maxX) + 1, -1, clip.right)),
                            static_cast<int>(std::clamp<int64_t>(FloorPixel(maxY) + 1, -1, clip.bottom))});
        if (box.Empty()) {
            return;
        }
        const bool fits = minX >= -kGuard && maxX <= kGuard && minY >= -kGuard && maxY <= kGuard;
        if (fits && points.size() <= kMaxOutline && ends.size() <= kMaxOutline) {
            Render(points, &tags, ends, box, rule, paint);
        } else {
            RenderClipped(box, rule, paint);
        }
    }
};

IntRect IntRect::Intersect(const IntRect& o) const {
    IntRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.Empty()) {
        return {};
    }
    return r;
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}

Rasterizer::~Rasterizer() = default;

void Rasterizer::Reset() {
    impl_->points.clear();
    impl_->tags.clear();
    impl_->ends.clear();
    impl_->open = false;
    impl_->broken = false;
}

bool Rasterizer::Empty() const {
    return impl_->ends.empty() && (!impl_->open || impl_->points.size() - impl_->contourStart < 2);
}

void Rasterizer::MoveTo(double x, double y) {
    impl_->Close();
    impl_->contourStart = impl_->points.size();
    impl_->open = true;
    impl_->Add(x, y, FT_CURVE_TAG_ON);
}

void Rasterizer::LineTo(double x, double y) {
    if (!impl_->open) {
        MoveTo(x, y);
        return;
    }
    impl_->Add(x, y, FT_CURVE_TAG_ON);
}

void Rasterizer::QuadTo(double cx, double cy, double x, double y) {
    if (!impl_->open) {
        MoveTo(x, y);
        return;
    }
    impl_->Add(cx, cy, FT_CURVE_TAG_CONIC);
    impl_->Add(x, y, FT_CURVE_TAG_ON);
}

void Rasterizer::AddPolygon(const double* xy, int points) {
    if (points < 3) {
        return;
    }
    double area = 0;
    for (int i = 0; i < points; ++i) {
        int j = (i + 1) % points;
        area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    for (int k = 0; k < points; ++k) {
        const int i = area >= 0 ? k : points - 1 - k;
        if (k == 0) {
            MoveTo(xy[2 * i], xy[2 * i + 1]);
        } else {
            LineTo(xy[2 * i], xy[2 * i + 1]);
        }
    }
    impl_->Close();
}

void Rasterizer::Fill(const Surface& surface, const IntRect& clip, Rgba color, FillRule rule, bool antialias) {
    if (color.a == 0) {
        return;
    }
    Paint paint;
    paint.surface = &surface;
    const uint32_t a = color.a;
    paint.full = (a << 24) | Scale((uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b, a);
    paint.inverse = 255 - a;
    paint.opaque = a == 255;
    paint.antialias = antialias;
    impl_->Draw(clip.Intersect(surface.Bounds()), rule, paint);
}

void Rasterizer::Cover(const IntRect& clip, FillRule rule, bool antialias, CoverageSink& sink) {
    Paint paint;
    paint.sink = &sink;
    paint.antialias = antialias;
    impl_->Draw(clip, rule, paint);
}

}  // namespace swf
