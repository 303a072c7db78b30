// Masks: clipping layers placed by the timeline and masks set by scripts, as drawn and as hit tests see them;
// what else hit tests with the shape flag find.
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "engine/render/StageRender.h"

namespace {

using enginetest::Code;

// The pixel at (x, y) of a 100x100 picture as 0xRRGGBB.
uint32_t Pixel(const std::vector<uint8_t>& rgba, int x, int y) {
    size_t i = (static_cast<size_t>(y) * 100 + static_cast<size_t>(x)) * 4;
    return (uint32_t{rgba[i]} << 16) | (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
}

uint16_t Rectangle(swf::MovieWriter& w, int x0, int y0, int x1, int y1, swf::Rgba color) {
    swf::ShapeBuilder shape;
    shape.Rectangle(x0, y0, x1, y1, shape.AddFill(color));
    return w.DefineShape(shape);
}

// Traces clip.hitTest(x, y, true) for each point.
void TraceHits(Code& c, const std::string& clip, std::initializer_list<std::pair<int, int>> points) {
    for (auto [x, y] : points) {
        c.a.PushBool(true);
        c.N(y).N(x).CallMethodOn(clip, "hitTest", 3).Trace();
    }
}

// Nested clipping layers on a 100x100 stage (pixels; shapes in twips): the outer mask (depth 1, up to depth 4)
// is the band 20 <= x < 80, the inner one (depth 2, up to depth 3) the band 20.5 <= y < 50. Red fills the
// stage at depth 3, blue the rows from 60 down at depth 4, and a black square sits at depth 5, outside both.
TEST(Masks, NestedClippingLayersLimitDrawingAndHitTests) {
    swf::MovieWriter w(100, 100, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    uint16_t outer = Rectangle(w, 400, 0, 1600, 2000, {0, 255, 0, 255});
    uint16_t inner = Rectangle(w, 0, 410, 2000, 1000, {0, 255, 0, 128});
    uint16_t red = Rectangle(w, 0, 0, 2000, 2000, {255, 0, 0, 255});
    uint16_t blue = Rectangle(w, 0, 1200, 2000, 2000, {0, 0, 255, 255});
    uint16_t black = Rectangle(w, 1800, 0, 2000, 200, {0, 0, 0, 255});
    w.PlaceClipLayer(1, outer, 4);
    w.PlaceClipLayer(2, inner, 3);
    w.Place(3, red);
    w.Place(4, blue);
    w.Place(5, black);
    Code c;
    TraceHits(c, "_root", {{50, 30}, {10, 30}, {50, 10}, {50, 55}, {50, 80}, {10, 80}, {90, 5}});
    w.Actions(c.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::vector<std::string> lines;
    engine::Player player(movie, [&](const std::string& s) { lines.push_back(s); });
    player.Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"true", "false", "false", "false", "true", "false", "true"}));

    std::vector<uint8_t> rgba = engine::RenderStageRgba(player, 100, 100);
    const struct {
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {50, 30, 0xFF0000},  // inside both masks
        {10, 30, 0xFFFFFF},  // outside the outer mask
        {50, 10, 0xFFFFFF},  // outside the inner mask
        {50, 55, 0xFFFFFF},  // inside the outer mask only: the red is the inner one's, and the masks are not drawn
        {50, 80, 0x0000FF},  // depth 4: under the outer mask only
        {10, 80, 0xFFFFFF}, {90, 5, 0x000000},  // above both ranges
        {85, 30, 0xFFFFFF},                     // beside the outer mask
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Pixel(rgba, k.x, k.y), k.rgb) << k.x << "," << k.y;
    }
    // The inner mask covers half of row 20: half its red over the white background (the mask's alpha of 128
    // plays no part).
    uint32_t edge = Pixel(rgba, 50, 20);
    EXPECT_EQ(edge >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>(edge & 0xFF), 128, 6);
}

// A script masks a drawn clip with a clip inside another (moved 10 pixels right), then takes the mask away.
TEST(Masks, SetMaskLimitsAClipUntilTakenAway) {
    swf::MovieWriter w(100, 100, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    Code c;
    auto rectangle = [&](const std::string& clip, uint32_t color, int x0, int y0, int x1, int y1) {
        c.N(color).CallMethodOn(clip, "beginFill", 1).Op(0x17);
        c.N(y0).N(x0).CallMethodOn(clip, "moveTo", 2).Op(0x17);
        for (auto [x, y] : {std::pair{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
            c.N(y).N(x).CallMethodOn(clip, "lineTo", 2).Op(0x17);
        }
        c.CallMethodOn(clip, "endFill", 0).Op(0x17);
    };
    c.I(1).S("c").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    rectangle("c", 0xFF0000, 0, 0, 50, 100);
    c.I(2).S("h").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.GetVar("h").S("_x").N(10).Op(0x4F);  // h._x = 10
    c.S("m");
    c.I(1).S("m").CallMethodOn("h", "createEmptyMovieClip", 2).Op(0x1D);  // m = h.createEmptyMovieClip("m", 1)
    rectangle("m", 0x00FF00, 10, 20, 50, 60);
    c.GetVar("m").CallMethodOn("c", "setMask", 1).Op(0x17);
    TraceHits(c, "c", {{40, 40}, {10, 10}});
    w.Actions(c.a);
    w.ShowFrame();
    Code off;
    off.a.PushNull();
    off.CallMethodOn("c", "setMask", 1).Op(0x17);
    TraceHits(off, "c", {{10, 10}});
    off.Op(0x07);  // stop
    w.Actions(off.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::vector<std::string> lines;
    engine::Player player(movie, [&](const std::string& s) { lines.push_back(s); });

    player.Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"true", "false"}));
    std::vector<uint8_t> rgba = engine::RenderStageRgba(player, 100, 100);
    EXPECT_EQ(Pixel(rgba, 40, 40), 0xFF0000u);
    EXPECT_EQ(Pixel(rgba, 10, 10), 0xFFFFFFu);  // outside the mask
    EXPECT_EQ(Pixel(rgba, 40, 70), 0xFFFFFFu);
    EXPECT_EQ(Pixel(rgba, 55, 40), 0xFFFFFFu);  // the mask itself is not drawn
    EXPECT_EQ(Pixel(rgba, 15, 40), 0xFFFFFFu);  // the mask's parent moves it right of x = 20

    player.Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"true", "false", "true"}));
    rgba = engine::RenderStageRgba(player, 100, 100);
    EXPECT_EQ(Pixel(rgba, 10, 10), 0xFF0000u);
    EXPECT_EQ(Pixel(rgba, 55, 40), 0x00FF00u);  // drawn again once it masks nothing
}

// Static text in a device font (no outlines) is hit in the box of its run: its advances wide (0.6 of the
// height a character here), from the baseline up by its height. "AB" at (200, 1000) twips, 400 high, spans
// pixels 10 to 34 across and 30 to 50 down.
TEST(ShapeHits, DeviceFontStaticTextByItsRunsBox) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t font = w.DefineDeviceFont("_sans", u"AB");
    uint16_t text = w.DefineStaticText(font, u"AB", u"AB", 200, 1000, 400, {0, 0, 0, 255});
    w.Place(1, text);
    Code c;
    TraceHits(c, "_root", {{20, 40}, {33, 31}, {40, 40}, {20, 55}, {20, 25}});
    w.Actions(c.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::vector<std::string> lines;
    engine::Player player(movie, [&](const std::string& s) { lines.push_back(s); });
    player.Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"true", "true", "false", "false", "false"}));
}

}  // namespace
