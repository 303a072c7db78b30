// Anti-aliased rasterizing of the display list into 32-bit premultiplied BGRA pixels.
#include "swf/SwfRender.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_RENDER_H

#include <algorithm>
#include <cmath>
#include <utility>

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

// The colour being composited, premultiplied, and where the spans land.
struct Paint {
    const Surface* surface = nullptr;
    uint32_t full = 0;     // premultiplied colour
    uint32_t inverse = 0;  // 255 - alpha
    bool opaque = false;
    bool antialias = true;
};

void PaintSpans(int y, int count, const FT_Span* spans, void* user) {
    const Paint& p = *static_cast<const Paint*>(user);
    // FreeType's y grows upwards: its scanline y is the surface row -y - 1.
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

void Rasterizer::Fill(const Surface& surface, const IntRect& clipIn, Rgba color, FillRule rule, bool antialias) {
    Impl& im = *impl_;
    im.Close();
    // FreeType hands out span positions as 16-bit numbers.
    IntRect clip = clipIn.Intersect(surface.Bounds()).Intersect({0, 0, 32767, 32767});
    if (im.ends.empty() || clip.Empty() || color.a == 0 || !im.Library()) {
        return;
    }
    int64_t minX = im.points[0].x, maxX = minX, minY = im.points[0].y, maxY = minY;
    for (const Impl::Point& p : im.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The outline's box (curves lie inside their control points' box) within the clip: the rows FreeType sweeps.
    const IntRect box = clip.Intersect({static_cast<int>(std::clamp<int64_t>(FloorPixel(minX), -1, clip.right)),
                                        static_cast<int>(std::clamp<int64_t>(FloorPixel(minY), -1, clip.bottom)),
                                        static_cast<int>(std::clamp<int64_t>(FloorPixel(maxX) + 1, -1, clip.right)),
                                        static_cast<int>(std::clamp<int64_t>(FloorPixel(maxY) + 1, -1, clip.bottom))});
    if (box.Empty()) {
        return;
    }
    Paint paint;
    paint.surface = &surface;
    const uint32_t a = color.a;
    paint.full = (a << 24) | Scale((uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b, a);
    paint.inverse = 255 - a;
    paint.opaque = a == 255;
    paint.antialias = antialias;
    const bool fits = minX >= -kGuard && maxX <= kGuard && minY >= -kGuard && maxY <= kGuard;
    if (fits && im.points.size() <= kMaxOutline && im.ends.size() <= kMaxOutline) {
        im.Render(im.points, &im.tags, im.ends, box, rule, paint);
    } else {
        im.RenderClipped(box, rule, paint);
    }
}

Matrix ViewMatrix(const Rect& stage, const Rect& view, const IntRect& dest, ScaleMode mode) {
    double vw = std::max(1, view.xMax - view.xMin), vh = std::max(1, view.yMax - view.yMin);
    double dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    double sx = dw / vw, sy = dh / vh;
    switch (mode) {
        case ScaleMode::kShowAll:
            sx = sy = std::min(sx, sy);
            break;
        case ScaleMode::kNoBorder:
            sx = sy = std::max(sx, sy);
            break;
        case ScaleMode::kExactFit:
            break;
        case ScaleMode::kNoScale: {
            double stageW = std::max(1, stage.xMax - stage.xMin);
            sx = sy = (1.0 / 20.0) * (stageW / vw);
            break;
        }
    }
    Matrix m;
    m.scaleX = sx;
    m.scaleY = sy;
    m.translateX = dest.left + (dw - vw * sx) / 2 - view.xMin * sx;
    m.translateY = dest.top + (dh - vh * sy) / 2 - view.yMin * sy;
    return m;
}

namespace {

// The boundary of fill style `fill` as closed paths in surface pixels: the edges with that fill on one side only,
// turned so that the fill lies on the same side of each, joined end to start. Edges mostly come in path order;
// the others are found by their start point.
void AddFillPaths(Rasterizer& raster, const Shape& shape, uint32_t fill, const Matrix& m) {
    std::vector<Edge> edges;
    for (const Edge& e : shape.edges) {
        // An edge with the same fill on both sides lies inside the fill and is no boundary.
        if ((e.fill0 == fill) == (e.fill1 == fill)) {
            continue;
        }
        edges.push_back(e);
        if (e.fill1 == fill) {
            std::swap(edges.back().x0, edges.back().x1);
            std::swap(edges.back().y0, edges.back().y1);
        }
    }
    const size_t n = edges.size();
    std::vector<size_t> byStart(n);
    for (size_t i = 0; i < n; ++i) {
        byStart[i] = i;
    }
    auto startLess = [&](size_t a, size_t b) {
        return std::pair(edges[a].x0, edges[a].y0) < std::pair(edges[b].x0, edges[b].y0);
    };
    std::sort(byStart.begin(), byStart.end(), startLess);
    std::vector<char> used(n, 0);
    auto next = [&](size_t cur) -> size_t {
        const Edge& e = edges[cur];
        if (cur + 1 < n && !used[cur + 1] && edges[cur + 1].x0 == e.x1 && edges[cur + 1].y0 == e.y1) {
            return cur + 1;
        }
        auto it = std::lower_bound(
            byStart.begin(), byStart.end(), std::pair(e.x1, e.y1),
            [&](size_t a, const std::pair<double, double>& key) { return std::pair(edges[a].x0, edges[a].y0) < key; });
        for (; it != byStart.end() && edges[*it].x0 == e.x1 && edges[*it].y0 == e.y1; ++it) {
            if (!used[*it]) {
                return *it;
            }
        }
        return n;
    };
    for (size_t first = 0; first < n; ++first) {
        if (used[first]) {
            continue;
        }
        double x, y;
        m.Apply(edges[first].x0, edges[first].y0, x, y);
        raster.MoveTo(x, y);
        for (size_t cur = first; cur < n; cur = next(cur)) {
            const Edge& e = edges[cur];
            used[cur] = 1;
            m.Apply(e.x1, e.y1, x, y);
            if (e.curved) {
                double cx, cy;
                m.Apply(e.cx, e.cy, cx, cy);
                raster.QuadTo(cx, cy, x, y);
            } else {
                raster.LineTo(x, y);
            }
            if (e.x1 == edges[first].x0 && e.y1 == edges[first].y0) {
                break;  // closed
            }
        }
        // A path that does not come back to its start is closed by a straight line.
    }
}

}  // namespace

void RenderShape(Rasterizer& raster,
                 const Shape& shape,
                 const Matrix& m,
                 const ColorTransform& cx,
                 const Surface& surface,
                 const IntRect& clip,
                 bool antialias,
                 const HairlineSink& hairlines) {
    for (uint32_t f = 1; f <= shape.fills.size(); ++f) {
        const FillStyle& style = shape.fills[f - 1];
        if (!style.visible) {
            continue;
        }
        raster.Reset();
        AddFillPaths(raster, shape, f, m);
        raster.Fill(surface, clip, cx.Apply(style.color), FillRule::kEvenOdd, antialias);
    }
    double scale = std::sqrt(std::fabs(m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1));
    for (uint32_t s = 1; s <= shape.lines.size(); ++s) {
        const LineStyle& style = shape.lines[s - 1];
        double half = std::max(1.0, style.width * scale) / 2;
        const bool hairline = hairlines && style.width * scale < 1.5;
        raster.Reset();
        for (const Edge& e : shape.edges) {
            if (e.line != s) {
                continue;
            }
            // Flatten, then one quadrilateral per segment and a square cap at every joint.
            double pts[2 * 17];
            int n = 1;
            m.Apply(e.x0, e.y0, pts[0], pts[1]);
            if (e.curved) {
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    double x = u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
                    double y = u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1;
                    m.Apply(x, y, pts[2 * n], pts[2 * n + 1]);
                    ++n;
                }
            } else {
                m.Apply(e.x1, e.y1, pts[2], pts[3]);
                n = 2;
            }
            if (hairline) {
                hairlines(std::vector<double>(pts, pts + 2 * n), cx.Apply(style.color));
                continue;
            }
            for (int i = 0; i + 1 < n; ++i) {
                double ax = pts[2 * i], ay = pts[2 * i + 1], bx = pts[2 * i + 2], by = pts[2 * i + 3];
                double dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
                if (len <= 0) {
                    continue;
                }
                double nx = -dy / len * half, ny = dx / len * half;
                double quad[8] = {ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny};
                raster.AddPolygon(quad, 4);
            }
            for (int i = 0; i < n; i += (n - 1 > 0 ? n - 1 : 1)) {
                double px = pts[2 * i], py = pts[2 * i + 1];
                double cap[8] = {px - half, py - half, px + half, py - half,
                                 px + half, py + half, px - half, py + half};
                raster.AddPolygon(cap, 4);
            }
        }
        raster.Fill(surface, clip, cx.Apply(style.color), FillRule::kNonZero, antialias);
    }
}

static void RenderDeviceText(const Movie& movie,
                             const StaticText& text,
                             const Matrix& toPixels,
                             const ColorTransform& cx,
                             const TextSink& sink) {
    const Matrix m = toPixels.Multiply(text.matrix);
    const double scale = std::sqrt(std::abs(m.scaleX * m.scaleY - m.rotateSkew0 * m.rotateSkew1));
    for (const TextRun& run : text.runs) {
        auto font = movie.fonts.find(run.fontId);
        if (font == movie.fonts.end() || run.glyphs.empty()) {
            continue;
        }
        DeviceText out;
        for (uint16_t glyph : run.glyphs) {
            if (glyph < font->second.codes.size()) {
                out.text.push_back(char16_t(font->second.codes[glyph]));
            }
        }
        m.Apply(run.x, run.y, out.x, out.y);
        out.height = run.height * scale;
        out.color = cx.Apply(run.color);
        out.fontName = font->second.name;
        if (!out.text.empty() && out.color.a != 0) {
            sink(out);
        }
    }
}

void RenderDisplayList(const Movie& movie,
                       const DisplayList& display,
                       const Surface& surface,
                       const RenderOptions& options) {
    IntRect clip = options.dest.Intersect(options.clip).Intersect(surface.Bounds());
    if (clip.Empty()) {
        return;
    }
    if (options.paintBackground) {
        Rgba b = options.background;
        uint32_t px = 0xFF000000u | (static_cast<uint32_t>(b.r) << 16) | (static_cast<uint32_t>(b.g) << 8) | b.b;
        for (int y = clip.top; y < clip.bottom; ++y) {
            FillRun(surface.Row(y) + clip.left, surface.Row(y) + clip.right, px);
        }
    }
    Rasterizer raster;
    for (const auto& [depth, placement] : display) {
        auto it = movie.shapes.find(placement.characterId);
        if (it == movie.shapes.end()) {
            auto text = movie.texts.find(placement.characterId);
            if (text != movie.texts.end() && options.text) {
                RenderDeviceText(movie, text->second, options.view.Multiply(placement.matrix), placement.colorTransform,
                                 options.text);
            }
            continue;
        }
        RenderShape(raster, it->second, options.view.Multiply(placement.matrix), placement.colorTransform, surface,
                    clip, options.antialias, options.hairlines);
    }
}

}  // namespace swf
