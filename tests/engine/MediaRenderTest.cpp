// Morph shapes at the ratio of their placement, line caps, joins and fills of DefineShape4, and bitmaps attached
// by scripts: movies written here, drawn 1:1 on a 100x100 stage, and compared with pixels worked out from the
// geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineHarness.h"
#include "engine/render/StageRender.h"
#include "swf/SwfBitIo.h"

namespace {

using enginetest::Code;

constexpr int kSize = 100;

uint32_t At(const std::vector<uint8_t>& rgba, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
    return (uint32_t{rgba[i]} << 16) | (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
}

// A path of straight edges through points in pixels, with its fill on the left (fill0) and its line.
struct Path {
    std::vector<std::pair<int, int>> points;
    uint32_t fill0 = 0, line = 0;
};

// Shape records of the paths (16-bit fields) and the end record; without style bits the style changes only move.
void WriteRecords(swf::BitWriter& w, int fillBits, int lineBits, const std::vector<Path>& paths) {
    w.UBits(static_cast<uint32_t>(fillBits), 4);
    w.UBits(static_cast<uint32_t>(lineBits), 4);
    for (const Path& p : paths) {
        w.UBits(0, 1);
        w.UBits(0x01 | (fillBits ? 0x02 : 0) | (lineBits ? 0x08 : 0), 5);
        w.UBits(16, 5);
        w.SBits(p.points[0].first * 20, 16);
        w.SBits(p.points[0].second * 20, 16);
        if (fillBits) {
            w.UBits(p.fill0, fillBits);
        }
        if (lineBits) {
            w.UBits(p.line, lineBits);
        }
        for (size_t i = 1; i < p.points.size(); ++i) {
            w.UBits(0b11, 2);  // an edge, straight
            w.UBits(14, 4);    // 16-bit deltas
            w.UBits(1, 1);     // both of them
            w.SBits((p.points[i].first - p.points[i - 1].first) * 20, 16);
            w.SBits((p.points[i].second - p.points[i - 1].second) * 20, 16);
        }
    }
    w.UBits(0, 6);
    w.Align();
}

Path Square(int x0, int y0, int x1, int y1) {
    return Path{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, 1, 0};
}

// A DefineMorphShape (or, with `second`, DefineMorphShape2) of one fill (its start and end records given), line
// styles none, a start and an end path.
std::vector<uint8_t> Morph(uint16_t id,
                           const std::vector<uint8_t>& fill,
                           const Path& start,
                           const Path& end,
                           bool second) {
    swf::BitWriter w;
    w.U16(id);
    for (int i = 0; i < (second ? 4 : 2); ++i) {
        w.WriteRect({0, kSize * 20, 0, kSize * 20});
        w.Align();
    }
    if (second) {
        w.U8(0);
    }
    swf::BitWriter styled;
    styled.U8(1);
    styled.Bytes(fill);
    styled.U8(0);
    WriteRecords(styled, 1, 0, {start});
    std::vector<uint8_t> first = styled.Take();
    w.U32(static_cast<uint32_t>(first.size()));
    w.Bytes(first);
    WriteRecords(w, 0, 0, {end});
    return w.Take();
}

// PlaceObject2 of a character at a depth with a ratio, or (id 0) a move of what is there to another ratio.
std::vector<uint8_t> PlaceRatio(uint16_t depth, uint16_t id, uint16_t ratio) {
    std::vector<uint8_t> b = {static_cast<uint8_t>(id ? 0x12 : 0x11), static_cast<uint8_t>(depth), 0};
    if (id) {
        b.insert(b.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
    }
    b.insert(b.end(), {static_cast<uint8_t>(ratio), static_cast<uint8_t>(ratio >> 8)});
    return b;
}

std::vector<uint8_t> Draw(swf::MovieWriter& w, int ticks) {
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    engine::Player player(movie, {});
    for (int i = 0; i < ticks; ++i) {
        player.Tick();
    }
    return engine::RenderStageRgba(player, kSize, kSize);
}

TEST(MorphShape, EdgesColoursAndGradientsFollowTheRatio) {
    // Morph 1 goes from a red square (0-40 px) to a blue one (60-100 px); morph 2 from a black-to-white gradient
    // to a white-to-black one across the stage, drawn in the bottom strip only.
    swf::MovieWriter w(kSize, kSize, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    w.Tag(46, Morph(1, {0x00, 255, 0, 0, 255, 0, 0, 255, 255}, Square(0, 0, 40, 40), Square(60, 60, 100, 100), false));
    swf::BitWriter g;
    g.U8(0x10);
    swf::Matrix across;  // the gradient square's 32768 units over the stage's 2000 twips
    across.scaleX = across.scaleY = 2000.0 / 32768;
    across.translateX = across.translateY = 1000;
    g.WriteMatrix(across);
    g.WriteMatrix(across);
    g.U8(2);
    for (uint8_t v : {0, 255}) {
        g.U8(v);  // start ratio and colour, end ratio and colour
        g.WriteRgba({v, v, v, 255});
        g.U8(v);
        g.WriteRgba({uint8_t(255 - v), uint8_t(255 - v), uint8_t(255 - v), 255});
    }
    w.Tag(84, Morph(2, g.Take(), Square(0, 90, 100, 100), Square(0, 90, 100, 100), true));
    w.Tag(26, PlaceRatio(1, 1, 32768));
    w.Tag(26, PlaceRatio(2, 2, 32768));
    w.ShowFrame();
    w.Tag(26, PlaceRatio(1, 0, 65535));
    w.ShowFrame();

    std::vector<uint8_t> half = Draw(w, 1);
    // Half way: a square from 30 to 70 px, its colour half way from red to blue.
    const double t = 32768.0 / 65535;
    const uint32_t mixed = (uint32_t(std::lround(255 * (1 - t))) << 16) | uint32_t(std::lround(255 * t));
    EXPECT_EQ(At(half, 50, 50), mixed);
    EXPECT_EQ(At(half, 31, 31), mixed);
    EXPECT_EQ(At(half, 28, 50), 0xFFFFFFu);
    EXPECT_EQ(At(half, 71, 50), 0xFFFFFFu);
    // Both gradient ends at grey: the strip is one colour.
    const int left = static_cast<int>(At(half, 2, 95) & 0xFF), right = static_cast<int>(At(half, 97, 95) & 0xFF);
    EXPECT_NEAR(left, 128, 2);
    EXPECT_NEAR(right, 128, 2);

    // The second frame moves morph 1 to its end.
    std::vector<uint8_t> end = Draw(w, 2);
    EXPECT_EQ(At(end, 80, 80), 0x0000FFu);
    EXPECT_EQ(At(end, 50, 50), 0xFFFFFFu);
}

// A DefineShape4 of one line style (20 px wide) along a path, red or with a fill style record.
std::vector<uint8_t> Shape4(uint16_t id,
                            uint8_t startCap,
                            uint8_t join,
                            uint8_t endCap,
                            double miterLimit,
                            const std::vector<std::pair<int, int>>& points,
                            const std::vector<uint8_t>& fill = {}) {
    swf::BitWriter w;
    w.U16(id);
    w.WriteRect({0, kSize * 20, 0, kSize * 20});
    w.Align();
    w.WriteRect({0, kSize * 20, 0, kSize * 20});
    w.Align();
    w.U8(0);
    w.U8(0);  // no fills
    w.U8(1);
    w.U16(400);
    w.U8(static_cast<uint8_t>(startCap << 6 | join << 4 | (fill.empty() ? 0 : 0x08)));
    w.U8(endCap);
    if (join == 2) {
        w.U16(static_cast<uint16_t>(miterLimit * 256));
    }
    if (fill.empty()) {
        w.WriteRgba({255, 0, 0, 255});
    } else {
        w.Bytes(fill);
    }
    WriteRecords(w, 0, 1, {Path{points, 0, 1}});
    return w.Take();
}

std::vector<uint8_t> DrawShape(const std::vector<uint8_t>& shape4) {
    swf::MovieWriter w(kSize, kSize, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    w.Tag(83, shape4);
    w.Place(1, 1, swf::Matrix{});
    w.ShowFrame();
    return Draw(w, 1);
}

TEST(LineStyle2, CapsJoinsAndGradientFill) {
    constexpr uint32_t kRed = 0xFF0000u, kWhite = 0xFFFFFFu;
    // A line from (20, 50) to (80, 50), 10 px to each side. 5 px before its start lies inside a round or square
    // cap; 9 px before and 9 px up only inside the square.
    struct Cap {
        uint8_t cap;
        uint32_t near, corner;
    };
    for (const Cap& c : {Cap{1, kWhite, kWhite}, Cap{0, kRed, kWhite}, Cap{2, kRed, kRed}}) {
        const auto rgba = DrawShape(Shape4(1, c.cap, 0, c.cap, 3, {{20, 50}, {80, 50}}));
        EXPECT_EQ(At(rgba, 50, 50), kRed);
        EXPECT_EQ(At(rgba, 15, 50), c.near) << int(c.cap);
        EXPECT_EQ(At(rgba, 11, 41), c.corner) << int(c.cap);
        EXPECT_EQ(At(rgba, 85, 50), c.near) << int(c.cap);
    }
    // A right angle at (50, 50): the outer corner is square for a miter, a quarter circle for a round join, cut
    // off along x - y = 10 (around the joint) for a bevel; a miter limit below the corner's reach (1.41) bevels.
    struct Join {
        uint8_t join;
        double limit;
        uint32_t inner, outer;
    };
    for (const Join& j :
         {Join{2, 3, kRed, kRed}, Join{0, 3, kRed, kWhite}, Join{1, 3, kWhite, kWhite}, Join{2, 1.2, kWhite, kWhite}}) {
        const auto rgba = DrawShape(Shape4(1, 1, j.join, 1, j.limit, {{20, 50}, {50, 50}, {50, 80}}));
        EXPECT_EQ(At(rgba, 54, 46), kRed) << int(j.join);
        EXPECT_EQ(At(rgba, 55, 44), j.inner) << int(j.join) << " " << j.limit;
        EXPECT_EQ(At(rgba, 58, 41), j.outer) << int(j.join) << " " << j.limit;
    }
    // A line painted with a red-to-blue gradient across the stage: red a quarter of the way, blue at three
    // quarters, nothing outside the stroke.
    swf::BitWriter g;
    g.U8(0x10);
    swf::Matrix across;
    across.scaleX = across.scaleY = 2000.0 / 32768;
    across.translateX = across.translateY = 1000;
    g.WriteMatrix(across);
    g.U8(2);
    g.U8(0);
    g.WriteRgba({255, 0, 0, 255});
    g.U8(255);
    g.WriteRgba({0, 0, 255, 255});
    const auto rgba = DrawShape(Shape4(1, 1, 0, 1, 3, {{10, 50}, {90, 50}}, g.Take()));
    EXPECT_NEAR(static_cast<int>(At(rgba, 25, 50) >> 16), 191, 4);
    EXPECT_NEAR(static_cast<int>(At(rgba, 25, 50) & 0xFF), 64, 4);
    EXPECT_NEAR(static_cast<int>(At(rgba, 75, 50) & 0xFF), 191, 4);
    EXPECT_EQ(At(rgba, 25, 30), kWhite);
}

TEST(AttachBitmap, TheBitmapIsDrawnAsItIsNowAtTheClipsPlace) {
    // b = new BitmapData(10, 10, false, red); a clip at (20, 20) attaches it, then one pixel turns green.
    swf::MovieWriter w(kSize, kSize, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    Code c;
    c.S("b").N(0xFF0000);
    c.a.PushBool(false);
    c.N(10).N(10).I(4).GetVar("flash").S("display").Op(0x4E).S("BitmapData").Op(0x53).Op(0x1D);
    c.I(5).S("d").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.GetVar("d").S("_x").N(20).Op(0x4F);
    c.GetVar("d").S("_y").N(20).Op(0x4F);
    c.N(1).GetVar("b").CallMethodOn("d", "attachBitmap", 2).Op(0x17);
    c.N(0x00FF00).N(0).N(0).CallMethodOn("b", "setPixel", 3).Op(0x17);
    c.GetVar("d").S("_width").Op(0x4E).Trace();
    w.Actions(c.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::vector<std::string> lines;
    engine::Player player(movie, [&lines](const std::string& s) { lines.push_back(s); });
    player.Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"10"}));
    const auto rgba = engine::RenderStageRgba(player, kSize, kSize);
    EXPECT_EQ(At(rgba, 20, 20), 0x00FF00u);
    EXPECT_EQ(At(rgba, 25, 25), 0xFF0000u);
    EXPECT_EQ(At(rgba, 29, 29), 0xFF0000u);
    EXPECT_EQ(At(rgba, 30, 30), 0xFFFFFFu);
    EXPECT_EQ(At(rgba, 19, 25), 0xFFFFFFu);
}

}  // namespace
