// The rasterizer against a reference: the scanline filler the engine drew with before (several sub-scanlines per
// pixel row, exact horizontal coverage), kept here as the yardstick. With many sub-scanlines its coverage is exact
// to a fraction of a level, so the two must agree to rounding; with its own 8 it is off by up to an eighth of a
// pixel on flat edges. Also: fill paths built from a shape's edge records, outlines far beyond the surface or with
// very many corners, and outlines drawn in bands of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "swf/SwfRender.h"

namespace {

struct Canvas {
    Canvas(int w, int h, uint32_t background = 0) : pixels(static_cast<size_t>(w) * h, background) {
        s.width = w;
        s.height = h;
        s.stride = w;
        s.origin = pixels.data();
    }
    std::vector<uint32_t> pixels;
    swf::Surface s;
};

// A checked background: opaque, translucent and empty pixels, so that blending is seen on every kind.
Canvas Checked(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t kinds[] = {0xFF204060u, 0x80402010u, 0u};
            c.pixels[size_t(y) * w + x] = kinds[(x + 2 * y) % 3];
        }
    }
    return c;
}

// A contour: points, each on the outline or the control point of a quadratic curve to the next one.
struct Pt {
    double x, y;
    bool control = false;
};
using Contour = std::vector<Pt>;

// The old filler: lines with a direction, crossings sorted per sub-scanline, coverage accumulated per pixel.
class Reference {
public:
    explicit Reference(int samples) : samples_(samples) {}

    void Add(const std::vector<Contour>& contours) {
        for (const Contour& c : contours) {
            for (size_t i = 0; i < c.size();) {
                const Pt& a = c[i];
                const Pt& b = c[(i + 1) % c.size()];
                if (b.control) {
                    const Pt& e = c[(i + 2) % c.size()];
                    // Much finer than either renderer's flattening: the curve itself.
                    for (int k = 0; k < 64; ++k) {
                        Line(Q(a.x, b.x, e.x, k / 64.0), Q(a.y, b.y, e.y, k / 64.0), Q(a.x, b.x, e.x, (k + 1) / 64.0),
                             Q(a.y, b.y, e.y, (k + 1) / 64.0));
                    }
                    i += 2;
                } else {
                    Line(a.x, a.y, b.x, b.y);
                    i += 1;
                }
            }
        }
    }

    // exact: the area whose winding passes the rule, as the old filler drew. Otherwise the winding summed over the
    // pixel's area, then the rule applied to that sum: what a signed-area rasterizer gives. The two differ only in
    // pixels where parts of different non-zero windings meet.
    void Fill(const swf::Surface& surface, swf::Rgba color, swf::FillRule rule, bool exact = true) {
        const int width = surface.width;
        std::vector<double> area(width + 2), delta(width + 2);
        const uint32_t a = color.a, r = (color.r * a + 127) / 255, g = (color.g * a + 127) / 255,
                       b = (color.b * a + 127) / 255;
        std::vector<Seg> row;
        for (int y = 0; y < surface.height; ++y) {
            std::fill(area.begin(), area.end(), 0.0);
            std::fill(delta.begin(), delta.end(), 0.0);
            row.clear();
            for (const Seg& l : lines_) {
                if (l.y1 > y && l.y0 < y + 1) {
                    row.push_back(l);
                }
            }
            for (int s = 0; s < samples_; ++s) {
                const double sy = y + (s + 0.5) / samples_;
                std::vector<std::pair<double, int>> crossings;
                for (const Seg& l : row) {
                    if (sy >= l.y0 && sy < l.y1) {
                        crossings.emplace_back(l.x0 + (sy - l.y0) * (l.x1 - l.x0) / (l.y1 - l.y0), l.dir);
                    }
                }
                std::sort(crossings.begin(), crossings.end());
                int winding = 0;
                for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                    winding += crossings[i].second;
                    const bool inside = rule == swf::FillRule::kEvenOdd ? (i % 2) == 0 : winding != 0;
                    const double xa = std::max(crossings[i].first, 0.0);
                    const double xb = std::min(crossings[i + 1].first, double(width));
                    if ((exact && !inside) || xb <= xa) {
                        continue;
                    }
                    const int ia = int(xa), ib = int(xb);
                    const double w = (exact ? 1.0 : double(winding)) / samples_;
                    if (ia == ib) {
                        area[ia] += (xb - xa) * w;
                    } else {
                        area[ia] += (ia + 1 - xa) * w;
                        delta[ia + 1] += w;
                        delta[ib] -= w;
                        area[ib] += (xb - ib) * w;
                    }
                }
            }
            double run = 0;
            for (int x = 0; x < width; ++x) {
                run += delta[x];
                double cover = std::abs(run + area[x]);
                if (!exact && rule == swf::FillRule::kEvenOdd) {
                    cover = std::fmod(cover, 2.0);
                    cover = cover > 1 ? 2 - cover : cover;
                }
                const uint32_t c = uint32_t(std::min(cover, 1.0) * 255 + 0.5);
                const uint32_t sa = (a * c + 127) / 255;
                if (sa == 0) {
                    continue;
                }
                uint32_t& d = surface.Row(y)[x];
                const uint32_t inv = 255 - sa;
                auto ch = [&](uint32_t src, int shift) {
                    return ((src * c + 127) / 255 + (((d >> shift) & 0xFF) * inv + 127) / 255) << shift;
                };
                d = ch(a, 24) | ch(r, 16) | ch(g, 8) | ch(b, 0);
            }
        }
    }

private:
    struct Seg {
        double x0, y0, x1, y1;
        int dir;
    };
    static double Q(double p0, double c, double p1, double t) {
        return (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * c + t * t * p1;
    }
    void Line(double x0, double y0, double x1, double y1) {
        if (y0 < y1) {
            lines_.push_back({x0, y0, x1, y1, 1});
        } else if (y1 < y0) {
            lines_.push_back({x1, y1, x0, y0, -1});
        }
    }
    int samples_;
    std::vector<Seg> lines_;
};

swf::FillStyle Solid(swf::Rgba color) {
    swf::FillStyle fill;
    fill.color = color;
    return fill;
}

void Draw(swf::Rasterizer& r, const std::vector<Contour>& contours) {
    for (const Contour& c : contours) {
        r.MoveTo(c[0].x, c[0].y);
        for (size_t i = 1; i < c.size(); ++i) {
            if (c[i].control) {
                const Pt& e = c[(i + 1) % c.size()];
                r.QuadTo(c[i].x, c[i].y, e.x, e.y);
                ++i;
            } else {
                r.LineTo(c[i].x, c[i].y);
            }
        }
        // A curve back to the start point closes the contour itself.
    }
}

// The first pixel with a channel further off than tolerance, if any (pixels in `skip` left out).
std::string Compare(const Canvas& got, const Canvas& want, int tolerance, const std::vector<bool>& skip = {}) {
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (!skip.empty() && skip[i]) {
            continue;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            const int g = int(got.pixels[i] >> shift) & 0xFF, w = int(want.pixels[i] >> shift) & 0xFF;
            if (std::abs(g - w) > tolerance) {
                char text[160];
                std::snprintf(text, sizeof text, "pixel (%d, %d): %08X, reference %08X", int(i % got.s.width),
                              int(i / got.s.width), got.pixels[i], want.pixels[i]);
                return text;
            }
        }
    }
    return "";
}

Contour Polygon(std::initializer_list<double> xy) {
    Contour c;
    for (auto it = xy.begin(); it != xy.end(); it += 2) {
        c.push_back({it[0], it[1]});
    }
    return c;
}

// A circle of eight quadratic arcs, their control points where the tangents meet.
Contour Circle(double cx, double cy, double radius) {
    Contour c;
    const double step = std::numbers::pi / 4, k = radius / std::cos(step / 2);
    for (int i = 0; i < 8; ++i) {
        const double a = i * step;
        c.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        c.push_back({cx + k * std::cos(a + step / 2), cy + k * std::sin(a + step / 2), true});
    }
    return c;
}

Contour Star(double cx, double cy, double radius) {
    Contour c;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        c.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return c;
}

struct Case {
    const char* name;
    std::vector<Contour> contours;
    // Channel levels allowed: coverage is summed in single precision, and curves are flattened to 1/32 pixel.
    int tolerance;
};

std::vector<Case> Cases() {
    return {
        {"square on the grid", {Polygon({2, 2, 14, 2, 14, 11, 2, 11})}, 1},
        {"square off the grid", {Polygon({2.25, 1.75, 13.5, 1.75, 13.5, 10.375, 2.25, 10.375})}, 1},
        {"thin horizontal sliver", {Polygon({1.3, 5.3, 14.7, 5.3, 14.7, 5.45, 1.3, 5.45})}, 2},
        {"thin vertical sliver", {Polygon({7.1, 0.5, 7.2, 0.5, 7.2, 11.5, 7.1, 11.5})}, 2},
        {"thin slanted sliver", {Polygon({0.5, 1.2, 15.5, 10.1, 15.5, 10.35, 0.5, 1.45})}, 3},
        {"triangle with fractional corners", {Polygon({0.3, 11.7, 8.61, 0.2, 15.9, 9.05})}, 2},
        {"self-intersecting star", {Star(8, 6.5, 6.2)}, 2},
        {"bow tie", {Polygon({1.5, 1.5, 14.5, 10.5, 14.5, 1.5, 1.5, 10.5})}, 2},
        {"squares winding the same way",
         {Polygon({1, 1, 9.5, 1, 9.5, 8.5, 1, 8.5}), Polygon({5.25, 3.25, 15, 3.25, 15, 11.5, 5.25, 11.5})},
         1},
        {"squares winding opposite ways",
         {Polygon({1, 1, 9.5, 1, 9.5, 8.5, 1, 8.5}), Polygon({5.25, 3.25, 5.25, 11.5, 15, 11.5, 15, 3.25})},
         1},
        {"circle of curves", {Circle(8, 6, 5.3)}, 16},
        {"sub-pixel circle", {Circle(4.4, 4.6, 0.7), Circle(10.5, 6.5, 0.35)}, 16},
        {"ring: circle in circle", {Circle(8, 6, 5.6), Circle(8.2, 6.1, 2.9)}, 16},
        {"circle cut by the left and top sides", {Circle(1.5, 2.25, 4.2)}, 16},
        {"triangle past the right and bottom sides", {Polygon({6.5, 3.2, 19.3, 7.9, 9.1, 14.6})}, 2},
    };
}

TEST(RasterizerReference, ShapesMatchTheOldFillerToRounding) {
    const swf::Rgba colours[] = {{200, 30, 90, 255}, {20, 220, 120, 160}};
    swf::Rasterizer r;  // one for all: nothing of one fill may stay behind for the next
    for (const Case& c : Cases()) {
        for (auto rule : {swf::FillRule::kNonZero, swf::FillRule::kEvenOdd}) {
            for (const swf::Rgba& colour : colours) {
                SCOPED_TRACE(std::string(c.name) + (rule == swf::FillRule::kNonZero ? ", non-zero" : ", even-odd") +
                             (colour.a == 255 ? ", opaque" : ", translucent"));
                Canvas got = Checked(16, 12), fine = Checked(16, 12), summed = Checked(16, 12), old = Checked(16, 12);
                r.Reset();
                Draw(r, c.contours);
                r.Fill(got.s, got.s.Bounds(), colour, rule, true);
                Reference exact(256);
                exact.Add(c.contours);
                exact.Fill(fine.s, colour, rule);
                exact.Fill(summed.s, colour, rule, false);
                // Everywhere the summed winding, and the exact area wherever the two agree (all pixels but those
                // where a self-intersecting or overlapping outline has parts of different windings meet).
                std::vector<bool> windingsMeet(got.pixels.size());
                for (size_t i = 0; i < windingsMeet.size(); ++i) {
                    windingsMeet[i] = fine.pixels[i] != summed.pixels[i];
                }
                EXPECT_EQ(Compare(got, summed, c.tolerance), "");
                EXPECT_EQ(Compare(got, fine, c.tolerance, windingsMeet), "");
                // The old filler as it drew: an eighth of a pixel on flat edges, at most a sixteenth of a level
                // more for every further edge in a pixel.
                Reference eight(8);
                eight.Add(c.contours);
                eight.Fill(old.s, colour, rule);
                EXPECT_EQ(Compare(got, old, 255 / 8 + c.tolerance + 2, windingsMeet), "");
                EXPECT_NE(got.pixels, Checked(16, 12).pixels);  // something was drawn
            }
        }
    }
}

TEST(RasterizerReference, FillRulesDifferWhereTheWindingIsTwo) {
    // The star's centre is wound twice: empty under even-odd, covered under non-zero; the opposite squares'
    // overlap is wound zero times: empty under both.
    for (auto rule : {swf::FillRule::kNonZero, swf::FillRule::kEvenOdd}) {
        Canvas star(16, 12), squares(16, 12);
        swf::Rasterizer r;
        Draw(r, {Star(8, 6.5, 6.2)});
        r.Fill(star.s, star.s.Bounds(), {0, 0, 255, 255}, rule, true);
        EXPECT_EQ(star.pixels[6 * 16 + 8], rule == swf::FillRule::kNonZero ? 0xFF0000FFu : 0u);
        r.Reset();
        Draw(r, Cases()[9].contours);
        r.Fill(squares.s, squares.s.Bounds(), {0, 0, 255, 255}, rule, true);
        EXPECT_EQ(squares.pixels[5 * 16 + 7], 0u);
        EXPECT_EQ(squares.pixels[2 * 16 + 2], 0xFF0000FFu);
    }
}

TEST(RasterizerReference, OutlinesFarOutAndWithManyCorners) {
    // Points up to a billion pixels out, and a polygon of 40,000 corners: clipped to the surface first, they draw
    // what the reference draws.
    std::vector<Case> cases;
    cases.push_back({"far corner", {Polygon({-3e6, -1e6, 15.5, 2.25, 1.25, 11.75})}, 2});
    cases.push_back({"plane around the surface", {Polygon({-1e9, -1e9, 1e9, -1e9, 1e9, 1e9, -1e9, 1e9})}, 0});
    Contour round;
    for (int i = 0; i < 40000; ++i) {
        const double a = 2 * std::numbers::pi * i / 40000;
        round.push_back({8 + 5.5 * std::cos(a), 6 + (i % 2 ? 5.2 : 5.5) * std::sin(a)});
    }
    cases.push_back({"40,000 corners", {round}, 2});
    Contour spiky = round;  // reaching far out on every side
    for (size_t i = 0; i < spiky.size(); i += 400) {
        spiky[i].x = 8 + (spiky[i].x - 8) * 1e5;
        spiky[i].y = 6 + (spiky[i].y - 6) * 1e5;
    }
    cases.push_back({"40,000 corners, 100 spikes far out", {spiky}, 3});
    for (const Case& c : cases) {
        for (auto rule : {swf::FillRule::kNonZero, swf::FillRule::kEvenOdd}) {
            SCOPED_TRACE(c.name);
            Canvas got = Checked(16, 12), fine = Checked(16, 12);
            swf::Rasterizer r;
            Draw(r, c.contours);
            r.Fill(got.s, got.s.Bounds(), {90, 10, 200, 220}, rule, true);
            Reference exact(64);  // fewer sub-scanlines for the many lines: a level more to allow
            exact.Add(c.contours);
            exact.Fill(fine.s, {90, 10, 200, 220}, rule);
            EXPECT_EQ(Compare(got, fine, c.tolerance), "");
        }
    }
}

TEST(RasterizerReference, WideTallOutlinesAreDrawnInBandsOfRows) {
    // Wider than 2,600 pixels: fewer than 100 rows at a time fit the rasterizer's buffer, so these 300 rows take
    // several bands, with lines reaching across band borders.
    constexpr int kW = 3000, kH = 300;
    Contour star;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({1500.3 + 1480 * std::cos(a), 150.6 + 147.7 * std::sin(a)});
    }
    Contour ellipse;
    for (int i = 0; i < 720; ++i) {
        const double a = 2 * std::numbers::pi * i / 720;
        ellipse.push_back({1000.2 + 900 * std::cos(a), 150.1 + 148.3 * std::sin(a)});
    }
    for (auto rule : {swf::FillRule::kNonZero, swf::FillRule::kEvenOdd}) {
        Canvas got(kW, kH), summed(kW, kH);
        swf::Rasterizer r;
        Draw(r, {star, ellipse});
        r.Fill(got.s, got.s.Bounds(), {250, 120, 10, 255}, rule, true);
        Reference reference(64);
        reference.Add({star, ellipse});
        reference.Fill(summed.s, {250, 120, 10, 255}, rule, false);
        EXPECT_EQ(Compare(got, summed, 4), "");
        // Inside the star's middle, which it winds twice, and outside the ellipse.
        EXPECT_EQ(got.pixels[150 * kW + 1950], rule == swf::FillRule::kNonZero ? 0xFFFA780Au : 0u);
    }
}

// Rows several hundred pixels wide, the clip's sides at odd pixels: colour fills match the reference inside the
// clip and leave everything outside it alone, and the coverage handed to a sink comes as ordered runs, those with
// the same coverage joined where they touch, that add up to the colour fill's alpha.
TEST(RasterizerReference, WideRowsAndOddClipsGiveTheSameCoverageBothWays) {
    constexpr int kW = 301, kH = 24;
    const std::vector<Contour> contours = {
        Polygon({0.5, 3.3, 300.2, 1.6, 300.6, 2.9, 0.9, 4.7}),  // a long slanted sliver
        Polygon({2.5, 20.5, 298.75, 19.25, 297.5, 23.5}),       // a long flat triangle
        Circle(62.7, 12.2, 6.1),
        Circle(128.1, 12.5, 5.3),
        Circle(255.9, 11.8, 6.6),
        Circle(294.2, 12, 5.9)};
    const swf::IntRect clip{3, 1, 297, 23};
    for (auto rule : {swf::FillRule::kNonZero, swf::FillRule::kEvenOdd}) {
        swf::Rasterizer r;
        Draw(r, contours);
        Canvas got = Checked(kW, kH), want = Checked(kW, kH), white(kW, kH);
        r.Fill(got.s, clip, {30, 200, 100, 190}, rule, true);
        Reference exact(64);
        exact.Add(contours);
        exact.Fill(want.s, {30, 200, 100, 190}, rule);
        const Canvas background = Checked(kW, kH);
        std::vector<bool> outside(got.pixels.size());
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                outside[size_t(y) * kW + x] = !in;
                if (!in) {
                    ASSERT_EQ(got.pixels[size_t(y) * kW + x], background.pixels[size_t(y) * kW + x])
                        << "outside the clip at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(Compare(got, want, 16, outside), "");

        r.Fill(white.s, clip, {255, 255, 255, 255}, rule, true);
        struct Runs : swf::CoverageSink {
            std::vector<int> cover = std::vector<int>(size_t(kW) * kH, 0);
            std::string fault;
            void Row(int y, const swf::CoverageRun* runs, int count) override {
                for (int i = 0; i < count; ++i) {
                    const swf::CoverageRun& run = runs[i];
                    if (run.len <= 0 || run.coverage == 0 ||
                        (i > 0 &&
                         (run.x < runs[i - 1].x + runs[i - 1].len ||
                          (run.x == runs[i - 1].x + runs[i - 1].len && run.coverage == runs[i - 1].coverage)))) {
                        fault = "row " + std::to_string(y) + ", run " + std::to_string(i);
                    }
                    for (int x = run.x; x < run.x + run.len; ++x) {
                        cover[size_t(y) * kW + x] += run.coverage;
                    }
                }
            }
        } sink;
        r.Cover(clip, rule, true, sink);
        EXPECT_EQ(sink.fault, "");
        for (size_t i = 0; i < sink.cover.size(); ++i) {
            ASSERT_EQ(sink.cover[i], int(white.pixels[i] >> 24)) << "pixel " << i % kW << "," << i / kW;
        }
    }
}

TEST(RasterizerReference, PointsThatAreNoNumbersDropTheirContourOnly) {
    Canvas c(16, 12);
    swf::Rasterizer r;
    r.MoveTo(1, 1);
    r.LineTo(NAN, 5);
    r.LineTo(8, 8);
    Draw(r, {Polygon({9, 2, 15, 2, 15, 10, 9, 10})});
    r.Fill(c.s, c.s.Bounds(), {255, 255, 255, 255}, swf::FillRule::kNonZero, true);
    EXPECT_EQ(c.pixels[3 * 16 + 3], 0u);
    EXPECT_EQ(c.pixels[5 * 16 + 12], 0xFFFFFFFFu);
}

// A shape's fill from its edge records: out of order, with the fill on either side, and with shared edges.
TEST(RenderShapeFills, EdgesAreJoinedIntoClosedPathsInAnyOrder) {
    auto edge = [](double x0, double y0, double x1, double y1, uint32_t fill0, uint32_t fill1) {
        swf::Edge e;
        e.x0 = x0 * 20;
        e.y0 = y0 * 20;
        e.x1 = x1 * 20;
        e.y1 = y1 * 20;
        e.fill0 = fill0;
        e.fill1 = fill1;
        return e;
    };
    swf::Shape shape;
    shape.fills = {Solid({255, 0, 0, 255}), Solid({0, 0, 255, 255})};
    // Left square: fill 1 on the left of its edges but for its top edge, which runs the other way (fill 1 on its
    // right); right square: fill 2 on the right of all its edges; the middle edge is shared (fill 1 on one side,
    // fill 2 on the other). A curved top on the right. Given in a scrambled order.
    swf::Edge curve = edge(16, 2, 8, 2, 0, 2);
    curve.curved = true;
    curve.cx = 12 * 20;
    curve.cy = 0;
    shape.edges = {edge(8, 10, 2, 10, 1, 0),  curve,
                   edge(16, 10, 16, 2, 0, 2), edge(8, 2, 2, 2, 0, 1),
                   edge(8, 2, 8, 10, 1, 2),   edge(2, 10, 2, 2, 1, 0),
                   edge(8, 10, 16, 10, 0, 2)};
    swf::Matrix toPixels;
    toPixels.scaleX = toPixels.scaleY = 1.0 / 20;
    Canvas c(18, 12);
    swf::Rasterizer r;
    swf::RenderShape(r, shape, toPixels, {}, c.s, c.s.Bounds(), true);
    EXPECT_EQ(c.pixels[5 * 18 + 4], 0xFFFF0000u);
    EXPECT_EQ(c.pixels[5 * 18 + 12], 0xFF0000FFu);
    // Both sides of the shared edge are covered fully: no seam.
    EXPECT_EQ(c.pixels[5 * 18 + 7], 0xFFFF0000u);
    EXPECT_EQ(c.pixels[5 * 18 + 8], 0xFF0000FFu);
    // The curve bulges above y = 2 by up to a pixel; outside the squares nothing is drawn.
    EXPECT_GT(c.pixels[1 * 18 + 12] >> 24, 224u);  // nearly covered
    EXPECT_EQ(c.pixels[1 * 18 + 4], 0u);
    EXPECT_EQ(c.pixels[10 * 18 + 4], 0u);
    EXPECT_EQ(c.pixels[5 * 18 + 17], 0u);
}

TEST(RenderShapeFills, AnOpenPathIsClosedByAStraightLine) {
    // Two sides of a triangle only: the missing side is the straight line back to the start.
    swf::Shape shape;
    shape.fills = {Solid({0, 255, 0, 255})};
    swf::Edge a, b;
    a.x1 = 200;
    a.y1 = 0;
    b.x0 = 200;
    b.x1 = 0;
    b.y1 = 200;
    a.fill0 = b.fill0 = 1;
    shape.edges = {a, b};
    swf::Matrix toPixels;
    toPixels.scaleX = toPixels.scaleY = 1.0 / 20;
    Canvas c(12, 12);
    swf::Rasterizer r;
    swf::RenderShape(r, shape, toPixels, {}, c.s, c.s.Bounds(), true);
    EXPECT_EQ(c.pixels[2 * 12 + 2], 0xFF00FF00u);
    EXPECT_EQ(c.pixels[8 * 12 + 8], 0u);
}

}  // namespace
