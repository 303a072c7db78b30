// The rasterizer: coverage, anti-aliased edges, fill rules, alpha and the view mapping.
#include <gtest/gtest.h>

#include "swf/SwfRender.h"
#include "swf/SwfWriter.h"

namespace {

struct Canvas {
    Canvas(int w, int h, bool bottomUp = false) : pixels(static_cast<size_t>(w) * h, 0) {
        s.width = w;
        s.height = h;
        s.stride = bottomUp ? -w : w;
        s.origin = bottomUp ? pixels.data() + static_cast<size_t>(w) * (h - 1) : pixels.data();
    }
    uint32_t At(int x, int y) const { return s.Row(y)[x]; }
    std::vector<uint32_t> pixels;
    swf::Surface s;
};

uint32_t Alpha(uint32_t p) {
    return p >> 24;
}

TEST(Rasterizer, FullPartialAndEmptyCoverage) {
    Canvas c(10, 10);
    swf::Rasterizer r;
    const double square[] = {2.5, 2, 7, 2, 7, 6.25, 2.5, 6.25};
    r.AddPolygon(square, 4);
    r.Fill(c.s, c.s.Bounds(), {255, 0, 0, 255}, swf::FillRule::kEvenOdd, true);
    EXPECT_EQ(c.At(4, 4), 0xFFFF0000u);
    EXPECT_EQ(c.At(0, 0), 0u);
    EXPECT_EQ(c.At(7, 4), 0u);
    // Half of pixel column 2 and a quarter of row 6 are covered: premultiplied partial alpha.
    EXPECT_NEAR(Alpha(c.At(2, 4)), 128, 2);
    EXPECT_EQ((c.At(2, 4) >> 16) & 0xFF, Alpha(c.At(2, 4)));
    EXPECT_EQ(c.At(2, 4) & 0xFFFF, 0u);
    EXPECT_NEAR(Alpha(c.At(4, 6)), 64, 17);
}

TEST(Rasterizer, WithoutAntialiasingPixelsAreAllOrNothing) {
    Canvas c(10, 10);
    swf::Rasterizer r;
    const double tri[] = {0, 0, 10, 0, 0, 10};
    r.AddPolygon(tri, 3);
    r.Fill(c.s, c.s.Bounds(), {0, 0, 255, 255}, swf::FillRule::kEvenOdd, false);
    for (uint32_t p : c.pixels) {
        EXPECT_TRUE(p == 0 || p == 0xFF0000FFu);
    }
    EXPECT_EQ(c.At(1, 1), 0xFF0000FFu);
    EXPECT_EQ(c.At(9, 9), 0u);
}

// Coverage handed to a sink is what an opaque white fill leaves in the alpha channel, run for run, and clipped.
TEST(Rasterizer, CoverageRunsMatchTheColourFill) {
    struct Grid : swf::CoverageSink {
        std::vector<int> cover = std::vector<int>(100, 0);
        void Row(int y, const swf::CoverageRun* runs, int count) override {
            for (int i = 0; i < count; ++i) {
                for (int x = runs[i].x; x < runs[i].x + runs[i].len; ++x) {
                    cover[y * 10 + x] += runs[i].coverage;
                }
            }
        }
    };
    const double ring[] = {1.3, 0.5, 8.6, 1.2, 9, 8.7, 0.4, 9.1};
    const double hole[] = {3, 3, 3, 6.5, 6.5, 6.5, 6.5, 3};
    for (bool antialias : {true, false}) {
        const swf::IntRect clip{0, 2, 10, 9};
        Canvas c(10, 10);
        swf::Rasterizer r;
        r.AddPolygon(ring, 4);
        r.AddPolygon(hole, 4);
        r.Fill(c.s, clip, {255, 255, 255, 255}, swf::FillRule::kEvenOdd, antialias);
        Grid g;
        r.Cover(clip, swf::FillRule::kEvenOdd, antialias, g);
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(g.cover[i], static_cast<int>(Alpha(c.pixels[i]))) << "pixel " << i % 10 << "," << i / 10;
        }
        EXPECT_EQ(g.cover[1 * 10 + 5], 0);  // above the clip
        EXPECT_EQ(g.cover[4 * 10 + 4], 0);  // the hole
        EXPECT_EQ(g.cover[4 * 10 + 1], 255);
    }
}

TEST(Rasterizer, FillRulesAndTranslucentBlending) {
    // Two overlapping squares: even-odd leaves the overlap empty, non-zero fills it.
    const double a[] = {0, 0, 6, 0, 6, 6, 0, 6};
    const double b[] = {3, 3, 9, 3, 9, 9, 3, 9};
    for (auto rule : {swf::FillRule::kEvenOdd, swf::FillRule::kNonZero}) {
        Canvas c(10, 10);
        swf::Rasterizer r;
        r.AddPolygon(a, 4);
        r.AddPolygon(b, 4);
        r.Fill(c.s, c.s.Bounds(), {0, 255, 0, 255}, rule, true);
        EXPECT_EQ(c.At(1, 1), 0xFF00FF00u);
        EXPECT_EQ(c.At(4, 4), rule == swf::FillRule::kEvenOdd ? 0u : 0xFF00FF00u);
    }
    // 50 % white over opaque black gives opaque grey; over nothing, half-transparent premultiplied white.
    Canvas c(4, 1);
    c.pixels[0] = 0xFF000000u;
    swf::Rasterizer r;
    const double row[] = {0, 0, 4, 0, 4, 1, 0, 1};
    r.AddPolygon(row, 4);
    r.Fill(c.s, c.s.Bounds(), {255, 255, 255, 128}, swf::FillRule::kEvenOdd, true);
    EXPECT_EQ(c.At(0, 0), 0xFF808080u);
    EXPECT_EQ(c.At(1, 0), 0x80808080u);
}

TEST(Rasterizer, ClipAndBottomUpSurfaces) {
    Canvas top(8, 8), bottom(8, 8, true);
    for (Canvas* c : {&top, &bottom}) {
        swf::Rasterizer r;
        const double sq[] = {-5, -5, 20, -5, 20, 20, -5, 20};
        r.AddPolygon(sq, 4);
        r.Fill(c->s, {2, 2, 4, 3}, {9, 9, 9, 255}, swf::FillRule::kNonZero, true);
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x < 4 && y == 2;
            EXPECT_EQ(top.At(x, y), inside ? 0xFF090909u : 0u);
            EXPECT_EQ(bottom.At(x, y), top.At(x, y));
        }
    }
    // Row 2 from the top is row 5 in bottom-up memory.
    EXPECT_EQ(bottom.pixels[5 * 8 + 2], 0xFF090909u);
}

TEST(ViewMatrix, ScaleModesMapTheStageIntoTheDestination) {
    swf::Rect stage{0, 2000, 0, 1000};   // 100 x 50 pixels
    swf::IntRect dest{10, 0, 210, 200};  // 200 x 200
    double x, y;
    swf::ViewMatrix(stage, stage, dest, swf::ScaleMode::kShowAll).Apply(2000, 1000, x, y);
    EXPECT_DOUBLE_EQ(x, 210);  // scale 2, centred vertically: 50 px above and below
    EXPECT_DOUBLE_EQ(y, 150);
    swf::ViewMatrix(stage, stage, dest, swf::ScaleMode::kExactFit).Apply(2000, 1000, x, y);
    EXPECT_DOUBLE_EQ(y, 200);
    swf::ViewMatrix(stage, stage, dest, swf::ScaleMode::kNoBorder).Apply(0, 0, x, y);
    EXPECT_DOUBLE_EQ(x, -90);  // scale 4, centred horizontally
    swf::ViewMatrix(stage, stage, dest, swf::ScaleMode::kNoScale).Apply(0, 0, x, y);
    EXPECT_DOUBLE_EQ(x, 60);
    EXPECT_DOUBLE_EQ(y, 75);
    // Zoomed to the left half of the stage.
    swf::ViewMatrix(stage, {0, 1000, 0, 1000}, dest, swf::ScaleMode::kShowAll).Apply(1000, 500, x, y);
    EXPECT_DOUBLE_EQ(x, 210);
    EXPECT_DOUBLE_EQ(y, 100);
}

TEST(RenderDisplayList, ShapesStrokesHolesAndBackground) {
    swf::MovieWriter w(20, 20, 12);
    swf::ShapeBuilder donut;
    int fill = donut.AddFill({0, 0, 255, 255});
    donut.Rectangle(0, 0, 400, 400, fill);
    donut.Rectangle(100, 100, 300, 300, fill);  // the inner outline cuts a hole
    uint16_t donutId = w.DefineShape(donut);
    swf::ShapeBuilder line;
    line.SetLine(line.AddLine(20, {255, 255, 0, 255})).MoveTo(0, 390).LineTo(400, 390);
    uint16_t lineId = w.DefineShape(line, 2);
    w.Place(1, donutId);
    w.Place(2, lineId);
    w.ShowFrame();
    swf::Movie movie = swf::ParseMovie(w.Build(true));
    swf::MoviePlayer player(nullptr);
    player.Load(std::make_shared<swf::Movie>(movie));
    player.Tick();

    for (bool opaque : {false, true}) {
        Canvas c(40, 20);
        swf::RenderOptions o;
        o.dest = {0, 0, 40, 20};
        o.clip = o.dest;
        o.view = swf::ViewMatrix(movie.stage, movie.stage, o.dest, swf::ScaleMode::kShowAll);
        o.paintBackground = opaque;
        o.background = {255, 0, 0, 255};
        swf::RenderDisplayList(movie, player.Display(), c.s, o);
        EXPECT_EQ(c.At(12, 2), 0xFF0000FFu);                 // shape (stage starts at x = 10)
        EXPECT_EQ(c.At(20, 10), opaque ? 0xFFFF0000u : 0u);  // the hole shows the background
        EXPECT_EQ(c.At(2, 10), opaque ? 0xFFFF0000u : 0u);   // beside the stage
        EXPECT_EQ(c.At(20, 19) & 0x00FFFF00u, 0x00FFFF00u);  // the yellow line at the bottom row
    }
}

TEST(RenderShape, ThinLinesGoToTheHairlineSinkWhenThereIsOne) {
    swf::ShapeBuilder b;
    b.SetLine(b.AddLine(20, {1, 2, 3, 255})).MoveTo(0, 100).LineTo(200, 100).CurveTo(300, 100, 300, 200);
    swf::Shape shape = swf::ParseShape(b.Encode(1, 3), 3);
    swf::Matrix toPixels;
    toPixels.scaleX = toPixels.scaleY = 1.0 / 20;
    std::vector<std::vector<double>> lines;
    Canvas c(20, 20);
    swf::Rasterizer r;
    swf::RenderShape(r, shape, toPixels, {}, c.s, c.s.Bounds(), true,
                     [&](const std::vector<double>& xy, swf::Rgba color) {
                         lines.push_back(xy);
                         EXPECT_EQ(color, (swf::Rgba{1, 2, 3, 255}));
                     });
    // Edges that follow on from each other are one polyline: the straight edge, then the curve as 16 segments.
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 36u);
    EXPECT_EQ(std::vector<double>(lines[0].begin(), lines[0].begin() + 4), (std::vector<double>{0, 5, 10, 5}));
    EXPECT_DOUBLE_EQ(lines[0].back(), 10);
    for (uint32_t p : c.pixels) {
        EXPECT_EQ(p, 0u);
    }
    // Without a sink the same line is rasterized.
    swf::RenderShape(r, shape, toPixels, {}, c.s, c.s.Bounds(), true);
    EXPECT_NEAR(static_cast<int>(c.At(5, 5) >> 24), 128, 2);  // half of a one-pixel line on the row boundary
}

}  // namespace

namespace {

TEST(RenderDisplayList, StaticTextInADeviceFontGoesToTheTextSink) {
    swf::MovieWriter w(200, 100, 12);
    const std::u16string characters = u"Hi!";
    const uint16_t font = w.DefineDeviceFont("_sans", characters);
    // "Hix" at (10, 40) pixels, 20 pixels high: the font lacks "x", which is left out.
    const uint16_t text = w.DefineStaticText(font, characters, u"Hix!", 200, 800, 400, {0, 0, 255, 255});
    swf::Matrix moved = swf::Matrix::Translate(100, 200);  // 5 and 10 pixels further
    w.Place(1, text, moved);
    w.ShowFrame();
    const swf::Movie movie = swf::ParseMovie(w.Build(true));
    ASSERT_EQ(movie.fonts.count(font), 1u);
    EXPECT_EQ(movie.fonts.at(font).name, "_sans");
    EXPECT_EQ(movie.fonts.at(font).codes, (std::vector<uint16_t>{u'H', u'i', u'!'}));
    ASSERT_EQ(movie.texts.count(text), 1u);
    ASSERT_EQ(movie.texts.at(text).runs.size(), 1u);
    EXPECT_EQ(movie.texts.at(text).runs[0].glyphs, (std::vector<uint16_t>{0, 1, 2}));

    swf::MoviePlayer player(nullptr);
    player.Load(std::make_shared<swf::Movie>(movie));
    player.Tick();
    Canvas c(400, 200);
    swf::RenderOptions o;
    o.dest = {0, 0, 400, 200};
    o.clip = o.dest;
    o.view = swf::ViewMatrix(movie.stage, movie.stage, o.dest, swf::ScaleMode::kExactFit);  // twice the size
    o.paintBackground = false;
    std::vector<swf::DeviceText> drawn;
    o.text = [&](const swf::DeviceText& t) { drawn.push_back(t); };
    swf::RenderDisplayList(movie, player.Display(), c.s, o);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, u"Hi!");
    EXPECT_DOUBLE_EQ(drawn[0].x, 30);
    EXPECT_DOUBLE_EQ(drawn[0].y, 100);
    EXPECT_DOUBLE_EQ(drawn[0].height, 40);
    EXPECT_EQ(drawn[0].color, (swf::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(drawn[0].fontName, "_sans");
    // Without a sink the text has no outlines to draw: nothing lands on the surface.
    o.text = nullptr;
    swf::RenderDisplayList(movie, player.Display(), c.s, o);
    for (uint32_t p : c.pixels) {
        ASSERT_EQ(p, 0u);
    }
}

}  // namespace
