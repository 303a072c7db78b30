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

// Four pixels each with its own coverage (the bytes of `four`, the first pixel's lowest) under one premultiplied
// source: the source scaled by the coverage, over the pixel. The arithmetic is that of ScalePixel and Over, so a
// coverage of 0 leaves a pixel as it was and one of 255 puts the plain source over it.
__attribute__((always_inline)) inline void BlendFour(uint32_t* d, uint32_t four, uint32_t src) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), ones = _mm_set1_epi16(255);
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);  // two pixels, 16-bit
    auto divide = [&](__m128i v) {  // (v + 128) / 255 rounded down, exact for v <= 255 * 255
        v = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    auto blend = [&](__m128i c, __m128i dst) {  // c: two pixels' coverage, each in its four lanes
        const __m128i s = divide(_mm_mullo_epi16(source, c));
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        return _mm_add_epi16(s, divide(_mm_mullo_epi16(dst, _mm_sub_epi16(ones, alpha))));
    };
    __m128i c = _mm_cvtsi32_si128(static_cast<int>(four));
    c = _mm_unpacklo_epi8(c, c);                  // c0 c0 c1 c1 c2 c2 c3 c3
    c = _mm_unpacklo_epi8(c, zero);               // 16-bit: c0 c0 c1 c1 c2 c2 c3 c3
    const __m128i lo = _mm_unpacklo_epi32(c, c);  // c0 c0 c0 c0 c1 c1 c1 c1
    const __m128i hi = _mm_unpackhi_epi32(c, c);
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_packus_epi16(blend(lo, _mm_unpacklo_epi8(px, zero)), blend(hi, _mm_unpackhi_epi8(px, zero))));
#else
    for (int i = 0; i < 4; ++i, four >>= 8) {
        const uint32_t s = ScalePixel(src, four & 0xFF);
        d[i] = Over(d[i], s, 255 - (s >> 24));
    }
#endif
}

// Runs composited with one colour straight into the surface as they come.
struct ColourPainter {
    const Surface* surface = nullptr;
    uint32_t full = 0;     // premultiplied colour
    uint32_t inverse = 0;  // 255 - alpha
    bool opaque = false;
    uint32_t* row = nullptr;

    void BeginRow(int y) { row = surface->Row(y); }
    // Pixels [x, x + len) all covered c (not 0).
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
        OverRun(d, end, src, 255 - (src >> 24));
    }
    // Pixels [x, x + len) (len at most 4) covered by the bytes of `four`, the first pixel's lowest.
    __attribute__((always_inline)) void Block(int x, uint32_t four, int len) {
        if (four == 0) {
            return;
        }
        uint32_t* d = row + x;
        if (len == 4) {
            if (four == ~0u && opaque) {
                d[0] = d[1] = d[2] = d[3] = full;
            } else {
                BlendFour(d, four, full);
            }
            return;
        }
        for (int i = 0; i < len; ++i, four >>= 8) {
            const uint32_t src = ScalePixel(full, four & 0xFF);
            d[i] = Over(d[i], src, 255 - (src >> 24));
        }
    }
    void EndRow() {}
};

// Runs gathered a row at a time for a sink: those that continue one another with the same coverage are joined,
// and pixels not covered are left out.
struct SinkPainter {
    CoverageSink* sink = nullptr;
    CoverageRun* runs = nullptr;
    int y = 0, count = 0;

    void BeginRow(int row) {
        y = row;
        count = 0;
    }
    void Run(int x, int len, uint32_t c) {
        if (count > 0) {
            CoverageRun& last = runs[count - 1];
            if (last.x + last.len == x && last.coverage == c) {
                last.len += len;
                return;
            }
        }
        runs[count++] = {x, len, static_cast<uint8_t>(c)};
    }
    void Block(int x, uint32_t four, int len) {
        for (int i = 0; i < len; ++i, four >>= 8) {
            if ((four & 0xFF) != 0) {
                Run(x + i, 1, four & 0xFF);
            }
        }
    }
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
        if (y0 == y1) {
            return;
        }
        const float fl = static_cast<float>(left), ft = static_cast<float>(top);
        if (std::min(x0, x1) >= left && std::max(x0, x1) <= right && std::min(y0, y1) >= top &&
            std::max(y0, y1) <= bottom) {
            // Inside the box, as nearly every line is.
            const float fy0 = static_cast<float>(y0 - ft), fy1 = static_cast<float>(y1 - ft);
            if (fy0 != fy1) {
                segments.push_back({static_cast<float>(x0 - fl), fy0, static_cast<float>(x1 - fl), fy1});
            }
            return;
        }
        if ((y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom) || (x0 >= right && x1 >= right)) {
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
        float* row = cells.data() + static_cast<size_t>(yStart - bandTop) * stride;
        uint64_t* bits = written.data() + static_cast<size_t>(yStart - bandTop) * words;
        // Every row but the last down to its bottom, then the last.
        float top = ylo;
        for (int y = yStart; y + 1 < yEnd; ++y) {
            const float bottom = static_cast<float>(y + 1);
            const float dy = bottom - top;
            const float xnext = std::min(std::max(x + dxdy * dy, xmin), xmax);
            Cross(row, bits, x, xnext, dy * dir);
            x = xnext;
            top = bottom;
            row += stride;
            bits += words;
        }
        const float dy = yhi - top;
        Cross(row, bits, x, yhi == y1 ? x1 : std::min(std::max(x + dxdy * dy, xmin), xmax), dy * dir);
    }

    // The part of a segment within one row, from x to xnext, of height d (signed by its direction).
    __attribute__((always_inline)) static void Cross(float* row, uint64_t* bits, float x, float xnext, float d) {
        const float xa = std::min(x, xnext), xb = std::max(x, xnext);
        const int ia = static_cast<int>(xa);
        const float xaFloor = static_cast<float>(ia);
        if (xb <= xaFloor + 1.0f) {  // within one pixel's width: its cell and the next
            const float middle = 0.5f * (x + xnext) - xaFloor;
            row[ia] += d - d * middle;
            row[ia + 1] += d * middle;
            const int b0 = ia >> 2, b1 = (ia + 1) >> 2;
            bits[b0 >> 6] |= uint64_t(1) << (b0 & 63);
            bits[b1 >> 6] |= uint64_t(1) << (b1 & 63);
            return;
        }
        int ib = static_cast<int>(xb);
        ib += static_cast<float>(ib) < xb;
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
        Mark(bits, ia >> 2, ib >> 2);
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

    // Four cells of a row summed onto the winding so far (left in `winding`), the cells set back to zero. Returns
    // their coverage, a byte each, the first cell's lowest.
    template <bool evenOdd, bool antialias>
    static uint32_t SumBlock(float* cells, float& winding) {
#if defined(__SSE2__)
        __m128 v = _mm_loadu_ps(cells);
        _mm_storeu_ps(cells, _mm_setzero_ps());
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, _mm_set1_ps(winding));
        winding = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 0xFF));
        __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        if (evenOdd) {
            // Folded over 2 (the windings are far too small for the truncation to overflow).
            const __m128 halves = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(0.5f))));
            a = _mm_sub_ps(a, _mm_add_ps(halves, halves));
            a = _mm_min_ps(a, _mm_sub_ps(_mm_set1_ps(2.0f), a));
        } else {
            a = _mm_min_ps(a, _mm_set1_ps(1.0f));
        }
        __m128i c = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
        if (!antialias) {
            c = _mm_and_si128(_mm_cmpgt_epi32(c, _mm_set1_epi32(127)), _mm_set1_epi32(255));
        }
        c = _mm_packs_epi32(c, c);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
#else
        uint32_t four = 0;
        for (int i = 0; i < 4; ++i) {
            winding += cells[i];
            cells[i] = 0;
            four |= Coverage<evenOdd, antialias>(winding) << (8 * i);
        }
        return four;
#endif
    }

    // Rows of the band summed along x, handed to paint; the cells and bits are left zero. Each marked block of
    // cells goes to paint as four coverage bytes; between marked blocks the coverage is constant: one run.
    template <bool evenOdd, bool antialias, class Paint>
    void Sweep(int bandTop, int rows, const IntRect& box, size_t stride, size_t words, Paint& paint) {
        const int width = box.right - box.left;
        for (int r = 0; r < rows; ++r) {
            float* row = cells.data() + static_cast<size_t>(r) * stride;
            uint64_t* bits = written.data() + static_cast<size_t>(r) * words;
            paint.BeginRow(box.top + bandTop + r);
            float winding = 0;
            uint32_t c = 0;  // the coverage from `at` on until the next marked block
            int at = 0;      // pixels before it are done
            for (size_t w = 0; w < words; ++w) {
                uint64_t word = bits[w];
                if (word == 0) {
                    continue;
                }
                bits[w] = 0;
                do {
                    const int x = (static_cast<int>(w * 64) + __builtin_ctzll(word)) * 4;
                    word &= word - 1;
                    if (x >= width) {
                        // The cells past the last pixel only close the row's sum.
                        row[x] = row[x + 1] = row[x + 2] = row[x + 3] = 0;
                        continue;
                    }
                    if (x > at && c != 0) {
                        paint.Run(box.left + at, x - at, c);
                    }
                    const uint32_t four = SumBlock<evenOdd, antialias>(row + x, winding);
                    const int len = std::min(4, width - x);
                    paint.Block(box.left + x, four, len);
                    c = (four >> (8 * (len - 1))) & 0xFF;
                    at = x + len;
                } while (word != 0);
            }
            if (at < width && c != 0) {
                paint.Run(box.left + at, width - at, c);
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
        // Rows are summed four cells at a time: a bit marks each block of four cells that was written.
        const size_t stride = (static_cast<size_t>(width) + 2 + 3) & ~size_t(3);
        const size_t words = (stride / 4 + 63) / 64;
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
