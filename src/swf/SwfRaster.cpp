// Anti-aliased filling of closed outlines: signed area accumulated per cell into rows, then summed along each row.
#include "swf/SwfRaster.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf {

namespace {

// src over dst, both premultiplied; no channel can carry into the next, since src's channels are at most its
// alpha and the scaled dst's at most 255 minus it.
inline uint32_t Over(uint32_t dst, uint32_t src, uint32_t inverseAlpha) {
    return src + ScalePixel(dst, inverseAlpha);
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

// Runs composited with one colour straight into the surface as they come.
struct ColourPainter {
    const Surface* surface = nullptr;
    uint32_t full = 0;     // premultiplied colour
    uint32_t inverse = 0;  // 255 - alpha
    bool opaque = false;
    uint32_t* row = nullptr;

    void BeginRow(int y) { row = surface->Row(y); }
    void Run(int x, int len, uint32_t c) {
        uint32_t* d = row + x;
        uint32_t* const end = d + len;
        if (c == 255) {
            // Interior: the colour itself, or one constant source over each pixel.
            if (opaque) {
                FillRun(d, end, full);
            } else {
                OverRun(d, end, full, inverse);
            }
            return;
        }
        const uint32_t src = ScalePixel(full, c);
        const uint32_t inverseHere = 255 - (src >> 24);
        for (; d != end; ++d) {
            *d = Over(*d, src, inverseHere);
        }
    }
    void EndRow() {}
};

// Runs gathered a row at a time for a sink.
struct SinkPainter {
    CoverageSink* sink = nullptr;
    CoverageRun* runs = nullptr;
    int y = 0, count = 0;

    void BeginRow(int row) {
        y = row;
        count = 0;
    }
    void Run(int x, int len, uint32_t c) { runs[count++] = {x, len, static_cast<uint8_t>(c)}; }
    void EndRow() {
        if (count > 0) {
            sink->Row(y, runs, count);
        }
    }
};

// Coordinates beyond this are clamped when they are added; everything that far out is clipped away anyway, and the
// clipping arithmetic stays well inside a double's range.
constexpr double kFar = 1e12;
// Spans are limited to what a surface can be.
constexpr int kMaxSide = 32767;
// The accumulation buffer holds at most this many cells; taller outlines go in bands of rows.
constexpr size_t kMaxCells = size_t(1) << 18;
// Curves are flattened to within this distance (pixels) of the true curve.
constexpr double kFlatness = 1.0 / 32;

// A line segment relative to the box being drawn, in pixels, y down.
struct Segment {
    float x0, y0, x1, y1;
};

}  // namespace

struct Rasterizer::Impl {
    struct Point {
        double x, y;
    };
    std::vector<Point> points;
    std::vector<char> control;  // 1 for the control point of a quadratic curve to the next point
    std::vector<size_t> ends;   // each contour's last point
    size_t contourStart = 0;
    bool open = false;
    bool broken = false;  // the open contour has a point that is no number

    // Scratch kept between fills: segments of the outline in the box, the cells of one band (left all zero after
    // every band), a bit per cell that was written, and one row of runs.
    std::vector<Segment> segments;
    std::vector<float> cells;
    std::vector<uint64_t> written;
    std::vector<CoverageRun> runs;
    std::vector<const Segment*> active;

    void Close() {
        if (!open) {
            return;
        }
        open = false;
        if (broken || points.size() - contourStart < 2) {
            points.resize(contourStart);
            control.resize(contourStart);
        } else {
            ends.push_back(points.size() - 1);
        }
        broken = false;
    }

    void Add(double x, double y, char isControl) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            broken = true;
            return;
        }
        points.push_back({std::clamp(x, -kFar, kFar), std::clamp(y, -kFar, kFar)});
        control.push_back(isControl);
    }

    // A line of the outline, clipped to the box [left, right] x [top, bottom]: parts above or below it are dropped,
    // parts left of it become vertical lines on its left side (they keep their winding for the pixels to their
    // right), parts right of it are dropped. Inside the box the coverage is unchanged.
    void AddLine(double x0, double y0, double x1, double y1, double left, double top, double right, double bottom) {
        if (y0 == y1 || (y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom) || (x0 >= right && x1 >= right)) {
            return;
        }
        if (y0 < top || y0 > bottom || y1 < top || y1 > bottom) {
            const double dxdy = (x1 - x0) / (y1 - y0);
            auto atY = [&](double y) { return x0 + (y - y0) * dxdy; };
            double ya = std::clamp(y0, top, bottom), yb = std::clamp(y1, top, bottom);
            const double xa = ya == y0 ? x0 : atY(ya), xb = yb == y1 ? x1 : atY(yb);
            x0 = xa;
            y0 = ya;
            x1 = xb;
            y1 = yb;
            if (y0 == y1) {
                return;
            }
        }
        const float fl = static_cast<float>(left), ft = static_cast<float>(top);
        auto push = [&](double ax, double ay, double bx, double by) {
            const float fay = static_cast<float>(ay - ft), fby = static_cast<float>(by - ft);
            if (fay != fby) {  // a line too flat for floats covers nothing
                segments.push_back({static_cast<float>(std::clamp(ax, left, right) - fl), fay,
                                    static_cast<float>(std::clamp(bx, left, right) - fl), fby});
            }
        };
        if (x0 >= left && x1 >= left && x0 <= right && x1 <= right) {
            push(x0, y0, x1, y1);
            return;
        }
        // Cut where the line crosses the box's left and right sides; each piece lies on one side or inside.
        double cuts[4] = {0, 1, 1, 1};
        int n = 1;
        const double dx = x1 - x0;
        for (double side : {left, right}) {
            if (dx != 0) {
                const double t = (side - x0) / dx;
                if (t > 0 && t < 1) {
                    cuts[n++] = t;
                }
            }
        }
        if (n == 3 && cuts[1] > cuts[2]) {
            std::swap(cuts[1], cuts[2]);
        }
        cuts[n] = 1;
        const double dy = y1 - y0;
        for (int k = 0; k < n; ++k) {
            const double ta = cuts[k], tb = cuts[k + 1];
            const double ya = k == 0 ? y0 : y0 + ta * dy, yb = k + 1 == n ? y1 : y0 + tb * dy;
            const double middle = x0 + (ta + tb) / 2 * dx;
            if (middle >= right) {
                continue;
            }
            if (middle <= left) {
                push(left, ya, left, yb);
            } else {
                push(k == 0 ? x0 : x0 + ta * dx, ya, k + 1 == n ? x1 : x0 + tb * dx, yb);
            }
        }
    }

    // The outline as lines within the box: curves flattened adaptively (those that lie wholly above, below or right
    // of the box need no flattening; wholly left of it, their chord carries the same winding).
    void BuildSegments(double left, double top, double right, double bottom) {
        segments.clear();
        size_t start = 0;
        for (size_t end : ends) {
            Point from = points[start];
            for (size_t i = start + 1; i <= end;) {
                if (!control[i]) {
                    AddLine(from.x, from.y, points[i].x, points[i].y, left, top, right, bottom);
                    from = points[i++];
                    continue;
                }
                // A control point is never last but for a curve back to the contour's start.
                const Point c = points[i], to = i + 1 <= end ? points[i + 1] : points[start];
                AddCurve(from, c, to, left, top, right, bottom);
                from = to;
                i += 2;
            }
            // The closing line (nothing when the last curve came back to the start).
            AddLine(from.x, from.y, points[start].x, points[start].y, left, top, right, bottom);
            start = end + 1;
        }
    }

    void
    AddCurve(const Point& from, const Point& c, const Point& to, double left, double top, double right, double bottom) {
        const double minY = std::min({from.y, c.y, to.y}), maxY = std::max({from.y, c.y, to.y});
        const double minX = std::min({from.x, c.x, to.x}), maxX = std::max({from.x, c.x, to.x});
        if (maxY <= top || minY >= bottom || minX >= right || maxX <= left) {
            AddLine(from.x, from.y, to.x, to.y, left, top, right, bottom);
            return;
        }
        const double ddx = from.x - 2 * c.x + to.x, ddy = from.y - 2 * c.y + to.y;
        const double deviation = std::sqrt(ddx * ddx + ddy * ddy) / 4;
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / kFlatness))), 1, 256);
        const double ax = 2 * (c.x - from.x), ay = 2 * (c.y - from.y);
        Point p = from;
        for (int k = 1; k < n; ++k) {
            const double t = double(k) / n;
            const Point q{from.x + t * (ax + t * ddx), from.y + t * (ay + t * ddy)};
            AddLine(p.x, p.y, q.x, q.y, left, top, right, bottom);
            p = q;
        }
        AddLine(p.x, p.y, to.x, to.y, left, top, right, bottom);
    }

    // One segment's signed area into the cells of rows [bandTop, bandTop + rows) (row-relative to the band): each
    // cell gets the share of the segment's height times the part of the pixel right of it that is not yet counted
    // in the cells to its left, so that the sum of a row's cells up to a pixel is that pixel's winding-weighted
    // coverage.
    void Deposit(const Segment& s, int bandTop, int rows, size_t stride, size_t words) {
        float x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
        float dir = 1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            dir = -1;
        }
        const float bandTopF = static_cast<float>(bandTop), bandBottomF = static_cast<float>(bandTop + rows);
        const float ylo = std::max(y0, bandTopF), yhi = std::min(y1, bandBottomF);
        if (!(ylo < yhi)) {
            return;
        }
        const float dxdy = (x1 - x0) / (y1 - y0);
        const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
        float x = ylo == y0 ? x0 : std::min(std::max(x0 + (ylo - y0) * dxdy, xmin), xmax);
        // All values are at least zero here: truncation is the floor.
        const int yStart = static_cast<int>(ylo);
        int yEnd = static_cast<int>(yhi);
        yEnd += static_cast<float>(yEnd) < yhi;
        for (int y = yStart; y < yEnd; ++y) {
            const bool last = y + 1 == yEnd;
            const float dy = (last ? yhi : static_cast<float>(y + 1)) - (y == yStart ? ylo : static_cast<float>(y));
            const float xnext = last && yhi == y1 ? x1 : std::min(std::max(x + dxdy * dy, xmin), xmax);
            const float d = dy * dir;
            float* row = cells.data() + static_cast<size_t>(y - bandTop) * stride;
            uint64_t* bits = written.data() + static_cast<size_t>(y - bandTop) * words;
            const float xa = std::min(x, xnext), xb = std::max(x, xnext);
            const int ia = static_cast<int>(xa);
            const float xaFloor = static_cast<float>(ia);
            int ib = static_cast<int>(xb);
            ib += static_cast<float>(ib) < xb;
            if (ib <= ia + 1) {
                const float middle = 0.5f * (x + xnext) - xaFloor;
                row[ia] += d - d * middle;
                row[ia + 1] += d * middle;
                bits[ia >> 6] |= uint64_t(1) << (ia & 63);
                bits[(ia + 1) >> 6] |= uint64_t(1) << ((ia + 1) & 63);
            } else {
                const float s1 = 1.0f / (xb - xa);
                const float fa = xa - xaFloor;
                const float a0 = 0.5f * s1 * (1.0f - fa) * (1.0f - fa);
                const float fb = xb - static_cast<float>(ib) + 1.0f;
                const float am = 0.5f * s1 * fb * fb;
                row[ia] += d * a0;
                if (ib == ia + 2) {
                    row[ia + 1] += d * (1.0f - a0 - am);
                } else {
                    const float a1 = s1 * (1.5f - fa);
                    row[ia + 1] += d * (a1 - a0);
                    const float step = d * s1;
                    for (int i = ia + 2; i < ib - 1; ++i) {
                        row[i] += step;
                    }
                    const float a2 = a1 + static_cast<float>(ib - ia - 3) * s1;
                    row[ib - 1] += d * (1.0f - a2 - am);
                }
                row[ib] += d * am;
                Mark(bits, ia, ib);
            }
            x = xnext;
        }
    }

    static void Mark(uint64_t* bits, int from, int to) {
        const int first = from >> 6, last = to >> 6;
        const uint64_t low = ~uint64_t(0) << (from & 63), high = ~uint64_t(0) >> (63 - (to & 63));
        if (first == last) {
            bits[first] |= low & high;
            return;
        }
        bits[first] |= low;
        for (int w = first + 1; w < last; ++w) {
            bits[w] = ~uint64_t(0);
        }
        bits[last] |= high;
    }

    // The coverage (0-255) of a summed winding under the fill rule.
    template <bool evenOdd, bool antialias>
    static uint32_t Coverage(float winding) {
        float a = std::fabs(winding);
        if (evenOdd) {
            if (a > 1) {
                a -= 2 * std::floor(a * 0.5f);
                a = a > 1 ? 2 - a : a;
            }
        } else {
            a = std::min(a, 1.0f);
        }
        const uint32_t c = static_cast<uint32_t>(a * 255 + 0.5f);
        return antialias ? c : (c >= 128 ? 255u : 0u);
    }

    // Rows of the band summed along x into runs of one coverage, handed to paint; the cells and bits are left zero.
    template <bool evenOdd, bool antialias, class Paint>
    void Sweep(int bandTop, int rows, const IntRect& box, size_t stride, size_t words, Paint& paint) {
        const int width = box.right - box.left;
        for (int r = 0; r < rows; ++r) {
            float* row = cells.data() + static_cast<size_t>(r) * stride;
            uint64_t* bits = written.data() + static_cast<size_t>(r) * words;
            paint.BeginRow(box.top + bandTop + r);
            // Runs come in order of x and leave no pixel out: one is held back while the next ones continue it
            // with the same coverage.
            int heldX = 0, heldLen = 0;
            uint32_t held = 0;
            auto emit = [&](int x, int len, uint32_t c) {
                if (c == held) {
                    heldLen += len;
                    return;
                }
                if (held != 0) {
                    paint.Run(box.left + heldX, heldLen, held);
                }
                heldX = x;
                heldLen = len;
                held = c;
            };
            float winding = 0;
            int at = 0;  // pixels before it are done
            for (size_t w = 0; w < words; ++w) {
                uint64_t word = bits[w];
                if (word == 0) {
                    continue;
                }
                bits[w] = 0;
                do {
                    const int x = static_cast<int>(w * 64) + __builtin_ctzll(word);
                    word &= word - 1;
                    if (x >= width) {
                        row[x] = 0;  // the cells past the last pixel only close the row's sum
                        continue;
                    }
                    if (x > at) {
                        emit(at, x - at, Coverage<evenOdd, antialias>(winding));
                    }
                    winding += row[x];
                    row[x] = 0;
                    emit(x, 1, Coverage<evenOdd, antialias>(winding));
                    at = x + 1;
                } while (word != 0);
            }
            if (at < width) {
                emit(at, width - at, Coverage<evenOdd, antialias>(winding));
            }
            if (held != 0) {
                paint.Run(box.left + heldX, heldLen, held);
            }
            paint.EndRow();
        }
    }

    template <class Paint>
    void Sweep(int bandTop,
               int rows,
               const IntRect& box,
               size_t stride,
               size_t words,
               FillRule rule,
               bool antialias,
               Paint& paint) {
        if (rule == FillRule::kEvenOdd) {
            antialias ? Sweep<true, true>(bandTop, rows, box, stride, words, paint)
                      : Sweep<true, false>(bandTop, rows, box, stride, words, paint);
        } else {
            antialias ? Sweep<false, true>(bandTop, rows, box, stride, words, paint)
                      : Sweep<false, false>(bandTop, rows, box, stride, words, paint);
        }
    }

    // The outline inside clip, a band of rows at a time.
    template <class Paint>
    void Draw(const IntRect& clipIn, FillRule rule, bool antialias, Paint& paint) {
        Close();
        const IntRect clip = clipIn.Intersect({0, 0, kMaxSide, kMaxSide});
        if (ends.empty() || clip.Empty()) {
            return;
        }
        double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (const Point& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The outline's box (curves lie inside their control points' box) within the clip.
        const IntRect box = clip.Intersect({static_cast<int>(std::clamp(std::floor(minX), -1.0, 1.0 * kMaxSide)),
                                            static_cast<int>(std::clamp(std::floor(minY), -1.0, 1.0 * kMaxSide)),
                                            static_cast<int>(std::clamp(std::floor(maxX) + 1, -1.0, 1.0 * kMaxSide)),
                                            static_cast<int>(std::clamp(std::floor(maxY) + 1, -1.0, 1.0 * kMaxSide))});
        if (box.Empty()) {
            return;
        }
        BuildSegments(box.left, box.top, box.right, box.bottom);
        if (segments.empty()) {
            return;
        }
        const int width = box.right - box.left, height = box.bottom - box.top;
        // A cell past the last pixel takes what a line on the right side leaves for the next pixel.
        const size_t stride = static_cast<size_t>(width) + 2;
        const size_t words = (stride + 63) / 64;
        const int bandRows = static_cast<int>(std::clamp<size_t>(kMaxCells / stride, 1, static_cast<size_t>(height)));
        if (cells.size() < stride * bandRows) {
            cells.resize(stride * bandRows, 0.0f);
        }
        if (written.size() < words * bandRows) {
            written.resize(words * bandRows, 0);
        }
        if (runs.size() < static_cast<size_t>(width)) {
            runs.resize(width);
        }
        if constexpr (std::is_same_v<Paint, SinkPainter>) {
            paint.runs = runs.data();
        }
        if (bandRows >= height) {
            for (const Segment& s : segments) {
                Deposit(s, 0, height, stride, words);
            }
            Sweep(0, height, box, stride, words, rule, antialias, paint);
            return;
        }
        // In bands: the segments by their top, and those that reach into the band at hand.
        std::sort(segments.begin(), segments.end(),
                  [](const Segment& a, const Segment& b) { return std::min(a.y0, a.y1) < std::min(b.y0, b.y1); });
        active.clear();
        size_t next = 0;
        for (int bandTop = 0; bandTop < height; bandTop += bandRows) {
            const int rows = std::min(bandRows, height - bandTop);
            const float bandBottom = static_cast<float>(bandTop + rows);
            for (; next < segments.size() && std::min(segments[next].y0, segments[next].y1) < bandBottom; ++next) {
                active.push_back(&segments[next]);
            }
            for (const Segment* s : active) {
                Deposit(*s, bandTop, rows, stride, words);
            }
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](const Segment* s) { return std::max(s->y0, s->y1) <= bandBottom; }),
                         active.end());
            Sweep(bandTop, rows, box, stride, words, rule, antialias, paint);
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

void FillRect(const Surface& surface, const IntRect& rect, uint32_t pixel) {
    const IntRect r = rect.Intersect(surface.Bounds());
    for (int y = r.top; y < r.bottom; ++y) {
        FillRun(surface.Row(y) + r.left, surface.Row(y) + r.right, pixel);
    }
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}

Rasterizer::~Rasterizer() = default;

void Rasterizer::Reset() {
    impl_->points.clear();
    impl_->control.clear();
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
    impl_->Add(x, y, 0);
}

void Rasterizer::LineTo(double x, double y) {
    if (!impl_->open) {
        MoveTo(x, y);
        return;
    }
    impl_->Add(x, y, 0);
}

void Rasterizer::QuadTo(double cx, double cy, double x, double y) {
    if (!impl_->open) {
        MoveTo(x, y);
        return;
    }
    impl_->Add(cx, cy, 1);
    impl_->Add(x, y, 0);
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
    ColourPainter paint;
    paint.surface = &surface;
    const uint32_t a = color.a;
    paint.full = (a << 24) | ScalePixel((uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b, a);
    paint.inverse = 255 - a;
    paint.opaque = a == 255;
    impl_->Draw(clip.Intersect(surface.Bounds()), rule, antialias, paint);
}

void Rasterizer::Cover(const IntRect& clip, FillRule rule, bool antialias, CoverageSink& sink) {
    SinkPainter paint;
    paint.sink = &sink;
    impl_->Draw(clip, rule, antialias, paint);
}

}  // namespace swf
