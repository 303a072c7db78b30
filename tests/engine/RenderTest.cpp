// Pictures of the stage: the display tree drawn with the rasterizer, written as PNG and read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include "EngineHarness.h"
#include "engine/render/Png.h"
#include "engine/render/StageRender.h"

namespace {

using enginetest::Code;

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Reads back what EncodePng writes (8-bit RGBA, filter 0), checking the signature and every chunk's CRC.
bool DecodePng(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba) {
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) {
        return false;
    }
    std::vector<uint8_t> idat;
    bool ended = false;
    for (size_t at = 8; at + 12 <= file.size() && !ended;) {
        uint32_t length = ReadU32(file, at);
        if (length > file.size() - at - 12) {
            return false;
        }
        std::string type(file.begin() + static_cast<ptrdiff_t>(at + 4), file.begin() + static_cast<ptrdiff_t>(at + 8));
        const uint8_t* data = file.data() + at + 8;
        uLong crc = crc32(crc32(0L, Z_NULL, 0), file.data() + at + 4, length + 4);
        if (crc != ReadU32(file, at + 8 + length)) {
            return false;
        }
        if (type == "IHDR") {
            width = static_cast<int>(ReadU32(file, at + 8));
            height = static_cast<int>(ReadU32(file, at + 12));
            if (data[8] != 8 || data[9] != 6 || data[12] != 0) {
                return false;
            }
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw((rowBytes + 1) * static_cast<size_t>(height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (!ended || uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
        rawSize != raw.size()) {
        return false;
    }
    rgba.clear();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raw.data() + (rowBytes + 1) * static_cast<size_t>(y);
        if (row[0] != 0) {
            return false;
        }
        rgba.insert(rgba.end(), row + 1, row + 1 + rowBytes);
    }
    return true;
}

TEST(Render, PngRoundTripsAndRejectsBadSizes) {
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> file = engine::EncodePng(rgba, 3, 2);
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodePng(file, w, h, back));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, rgba);
    file[20] ^= 1;  // inside IHDR: its CRC no longer matches
    EXPECT_FALSE(DecodePng(file, w, h, back));
    EXPECT_TRUE(engine::EncodePng(rgba, 4, 2).empty());  // fewer pixels than the size needs
    EXPECT_TRUE(engine::EncodePng({}, 0, 0).empty());
}

// The pixel at (x, y) as 0xRRGGBB.
uint32_t Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return (uint32_t{rgba[i]} << 16) | (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
}

TEST(Render, ClipsInsideClipsAndDrawingsAreDrawnWithTheirTransforms) {
    // A 100x100 stage on white: sprite 2 holds a red 20x20 square (shape 1) and is placed at (50, 0) with its
    // colour multiplied to half red; a script draws a blue square at (10, 60) on an empty clip.
    swf::MovieWriter w(100, 100, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    swf::ShapeBuilder square;
    int red = square.AddFill({255, 0, 0, 255});
    square.Rectangle(0, 0, 400, 400, red);
    uint16_t shape = w.DefineShape(square);
    std::vector<uint8_t> sprite = {2, 0, 1, 0, 0x85, 0x06, 0x02, 0x01, 0x00, static_cast<uint8_t>(shape), 0};
    sprite.insert(sprite.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    w.Tag(39, sprite);
    swf::Matrix at;
    at.translateX = 1000;
    swf::ColorTransform half;
    half.multR = 128;
    w.Place(1, 2, at, half);
    Code c;
    c.I(5).S("d").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.N(0x0000FF).CallMethodOn("d", "beginFill", 1).Op(0x17);
    c.N(60).N(10).CallMethodOn("d", "moveTo", 2).Op(0x17);
    for (auto [x, y] : {std::pair{30, 60}, {30, 80}, {10, 80}}) {
        c.N(y).N(x).CallMethodOn("d", "lineTo", 2).Op(0x17);
    }
    c.CallMethodOn("d", "endFill", 0).Op(0x17);
    w.Actions(c.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    engine::Player player(movie, {});
    player.Tick();
    std::vector<uint8_t> rgba = engine::RenderStageRgba(player, 100, 100);
    int width = 0, height = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodePng(engine::EncodePng(rgba, 100, 100), width, height, back));
    ASSERT_EQ(back, rgba);
    EXPECT_EQ(Pixel(back, 100, 60, 10), 0x7F0000u);  // inside the sprite's square: red at half
    EXPECT_EQ(Pixel(back, 100, 40, 10), 0xFFFFFFu);  // left of it
    EXPECT_EQ(Pixel(back, 100, 20, 70), 0x0000FFu);  // the drawn square
    EXPECT_EQ(Pixel(back, 100, 20, 90), 0xFFFFFFu);
}

// Scripts draw a black-to-white gradient across the stage's top half (a "box" matrix) and a BitmapData of one
// colour as a bitmap fill in the bottom half.
TEST(Render, GradientAndBitmapFillsOfTheDrawingApi) {
    swf::MovieWriter w(100, 100, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    Code c;
    c.I(5).S("d").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    auto rectangle = [&](int x0, int y0, int x1, int y1) {
        c.N(y0).N(x0).CallMethodOn("d", "moveTo", 2).Op(0x17);
        for (auto [x, y] : {std::pair{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
            c.N(y).N(x).CallMethodOn("d", "lineTo", 2).Op(0x17);
        }
        c.CallMethodOn("d", "endFill", 0).Op(0x17);
    };
    // The box matrix {matrixType, x, y, w, h, r}, then the ratios, alphas and colours as arrays (InitArray).
    c.S("matrixType").S("box").S("x").N(0).S("y").N(0).S("w").N(100).S("h").N(50).S("r").N(0).I(6).Op(0x43);
    c.N(255).N(0).I(2).Op(0x42);
    c.N(100).N(100).I(2).Op(0x42);
    c.N(0xFFFFFF).N(0).I(2).Op(0x42);
    c.S("linear").CallMethodOn("d", "beginGradientFill", 5).Op(0x17);
    rectangle(0, 0, 100, 50);
    // b = new flash.display.BitmapData(2, 2, false, 0x00C000); d.beginBitmapFill(b)
    c.S("b").N(0x00C000);
    c.a.PushBool(false);
    c.N(2).N(2).I(4).GetVar("flash").S("display").Op(0x4E).S("BitmapData").Op(0x53).Op(0x1D);
    c.GetVar("b").CallMethodOn("d", "beginBitmapFill", 1).Op(0x17);
    rectangle(0, 60, 100, 100);
    w.Actions(c.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    engine::Player player(movie, {});
    player.Tick();
    std::vector<uint8_t> rgba = engine::RenderStageRgba(player, 100, 100);
    auto red = [&](int x, int y) { return static_cast<int>(Pixel(rgba, 100, x, y) >> 16); };
    EXPECT_LT(red(2, 25), 10);
    EXPECT_NEAR(red(50, 25), 128, 4);
    EXPECT_GT(red(97, 25), 245);
    EXPECT_EQ(red(50, 10), red(50, 40));
    EXPECT_EQ(Pixel(rgba, 100, 50, 55), 0xFFFFFFu);  // between the two
    EXPECT_EQ(Pixel(rgba, 100, 10, 70), 0x00C000u);  // the bitmap, repeated across the rectangle
    EXPECT_EQ(Pixel(rgba, 100, 90, 95), 0x00C000u);
}

}  // namespace
