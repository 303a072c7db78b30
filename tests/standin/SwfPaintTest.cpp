// Gradient and bitmap fills: the fill records read back, the colour ramps, spread modes, radial and focal
// gradients, lossless and JPEG bitmaps drawn 1:1 and scaled, and damaged bitmap tags.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "swf/SwfMovie.h"
#include "swf/SwfPaint.h"
#include "swf/SwfRender.h"
#include "swf/SwfWriter.h"

namespace {

using swf::GradientSpec;
using swf::GradientType;
using swf::Matrix;
using swf::MovieWriter;
using swf::Rgba;
using swf::ShapeBuilder;

constexpr int kSize = 100;  // stage side in pixels

struct Image {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, 0);
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kSize + x]; }
    int Red(int x, int y) const { return (At(x, y) >> 16) & 0xFF; }
    int Green(int x, int y) const { return (At(x, y) >> 8) & 0xFF; }
    int Blue(int x, int y) const { return At(x, y) & 0xFF; }
};

// The movie's first frame drawn 1:1 over white.
Image Draw(const std::vector<uint8_t>& file) {
    swf::Movie movie = swf::ParseMovie(file);
    swf::DisplayList display;
    for (const swf::DisplayOp& op : movie.frames[0].ops) {
        swf::Placement& p = display[op.depth];
        p.characterId = *op.characterId;
        p.matrix = op.matrix.value_or(Matrix{});
    }
    Image image;
    swf::Surface surface{image.pixels.data(), kSize, kSize, kSize};
    swf::RenderOptions options;
    options.dest = surface.Bounds();
    options.clip = options.dest;
    options.view = swf::ViewMatrix(movie.stage, movie.stage, options.dest, swf::ScaleMode::kShowAll);
    swf::RenderDisplayList(movie, display, surface, options);
    return image;
}

// A matrix scaling by s and moving to (tx, ty) twips.
Matrix ScaleAt(double s, double tx, double ty) {
    Matrix m = Matrix::Translate(tx, ty);
    m.scaleX = m.scaleY = s;
    return m;
}

// A movie with one full-stage rectangle in the given fill.
template <typename AddFill>
std::vector<uint8_t> FilledStage(AddFill addFill, MovieWriter* writer = nullptr) {
    MovieWriter own(kSize, kSize, 12);
    MovieWriter& w = writer ? *writer : own;
    ShapeBuilder s;
    s.Rectangle(0, 0, kSize * 20, kSize * 20, addFill(s));
    w.Place(1, w.DefineShape(s, 3));
    w.ShowFrame();
    return w.Build(false);
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

TEST(FillStyles, GradientAndBitmapRecordsAreKept) {
    MovieWriter w(kSize, kSize, 12);
    ShapeBuilder s;
    GradientSpec g;
    g.type = GradientType::kFocal;
    g.matrix = ScaleAt(0.5, 1000, 800);
    g.stops = {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 128}}, {255, {0, 0, 255, 0}}};
    g.spread = 1;
    g.interpolation = 1;
    g.focalPoint = -0.5;
    const int focal = s.AddGradientFill(g);
    const int bitmap = s.AddBitmapFill(7, ScaleAt(20, 40, 60), false, false);
    const int later = s.AddBitmapFill(2, ScaleAt(20, 0, 0));  // the bitmap defined after the shape
    s.Rectangle(0, 0, 100, 100, focal).Rectangle(200, 0, 300, 100, bitmap).Rectangle(400, 0, 500, 100, later);
    const uint16_t id = w.DefineShape(s, 3);
    ASSERT_EQ(w.DefineBitsLossless(1, 1, {{1, 2, 3, 255}}, false), 2);
    w.ShowFrame();
    const swf::Movie movie = swf::ParseMovie(w.Build(false));
    const auto& fills = movie.shapes.at(id).fills;
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].kind, swf::FillKind::kFocalGradient);
    EXPECT_EQ(fills[0].gradient.spread, swf::SpreadMode::kReflect);
    EXPECT_EQ(fills[0].gradient.interpolation, swf::Interpolation::kLinearRgb);
    EXPECT_DOUBLE_EQ(fills[0].gradient.focalPoint, -0.5);
    ASSERT_EQ(fills[0].gradient.stops.size(), 3u);
    EXPECT_EQ(fills[0].gradient.stops[1].ratio, 128);
    EXPECT_EQ(fills[0].gradient.stops[1].color, (Rgba{0, 255, 0, 128}));
    EXPECT_DOUBLE_EQ(fills[0].matrix.scaleX, 0.5);
    EXPECT_DOUBLE_EQ(fills[0].matrix.translateY, 800);
    EXPECT_EQ(fills[1].kind, swf::FillKind::kBitmap);
    EXPECT_EQ(fills[1].bitmapId, 7);
    EXPECT_FALSE(fills[1].repeat);
    EXPECT_FALSE(fills[1].smooth);
    EXPECT_DOUBLE_EQ(fills[1].matrix.scaleX, 20);
    EXPECT_EQ(fills[1].bitmap, nullptr);  // no such bitmap in the movie
    ASSERT_NE(fills[2].bitmap, nullptr);
    EXPECT_EQ(fills[2].bitmap->pixels, std::vector<uint32_t>{0xFF010203u});
}

TEST(GradientRamp, StopsPadAndInterpolationModes) {
    swf::Gradient g;
    g.stops = {{64, {0, 0, 0, 255}}, {192, {255, 255, 255, 255}}};
    swf::ColorTransform none;
    auto red = [](uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
    auto ramp = swf::GradientRamp(g, none);
    EXPECT_EQ(red(ramp[0]), 0);  // before the first stop
    EXPECT_EQ(red(ramp[64]), 0);
    EXPECT_NEAR(red(ramp[128]), 128, 1);
    EXPECT_EQ(red(ramp[192]), 255);
    EXPECT_EQ(red(ramp[255]), 255);  // after the last
    // Linear RGB: the middle of black to white is lighter than halfway in stored values.
    g.interpolation = swf::Interpolation::kLinearRgb;
    EXPECT_NEAR(red(swf::GradientRamp(g, none)[128]), 188, 2);
    // The colour transform applies to the stops; alpha is interpolated straight and the ramp is premultiplied.
    g.interpolation = swf::Interpolation::kRgb;
    g.stops = {{0, {255, 0, 0, 255}}, {255, {255, 0, 0, 0}}};
    swf::ColorTransform half;
    half.multR = 128;
    ramp = swf::GradientRamp(g, half);
    EXPECT_EQ(ramp[0], 0xFF7F0000u);
    EXPECT_EQ(ramp[255], 0u);
    EXPECT_NEAR(static_cast<int>(ramp[128] >> 24), 127, 1);
    EXPECT_NEAR(red(ramp[128]), 64, 1);
}

// Black to white across 40 pixels centred on the stage: the ends, the middle, and the three spreads outside.
TEST(GradientFill, LinearEndsMiddleAndSpreadModes) {
    struct Case {
        uint8_t spread;
        int left, middle, right;  // red at x = 10, 50, 80 (ramp positions -0.49, 0.51, 1.26)
    } cases[] = {{0, 0, 131, 255}, {1, 124, 131, 188}, {2, 131, 131, 67}};
    for (const Case& c : cases) {
        const Image image = Draw(FilledStage([&](ShapeBuilder& s) {
            GradientSpec g;
            g.matrix = ScaleAt(40 * 20 / 32768.0, 50 * 20, 0);
            g.stops = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
            g.spread = c.spread;
            return s.AddGradientFill(g);
        }));
        SCOPED_TRACE(static_cast<int>(c.spread));
        EXPECT_NEAR(image.Red(10, 50), c.left, 3);
        EXPECT_NEAR(image.Red(50, 50), c.middle, 3);
        EXPECT_NEAR(image.Red(80, 50), c.right, 3);
        EXPECT_NEAR(image.Red(30, 5), 3, 3);              // the start: black
        EXPECT_NEAR(image.Red(69, 95), 252, 3);           // the end: white
        EXPECT_EQ(image.Red(50, 20), image.Red(50, 80));  // a linear gradient does not change along y
    }
}

// Red in the centre to blue at a 40-pixel radius; the focal one starts from a point 30 pixels to the right.
TEST(GradientFill, RadialAndFocal) {
    auto draw = [](GradientType type, double focal) {
        return Draw(FilledStage([&](ShapeBuilder& s) {
            GradientSpec g;
            g.type = type;
            g.matrix = ScaleAt(80 * 20 / 32768.0, 50 * 20, 50 * 20);
            g.stops = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
            g.focalPoint = focal;
            return s.AddGradientFill(g);
        }));
    };
    const Image radial = draw(GradientType::kRadial, 0);
    EXPECT_GT(radial.Red(50, 50), 245);
    EXPECT_NEAR(radial.Red(70, 50), 124, 3);  // half the radius (from pixel centres), in every direction
    EXPECT_NEAR(radial.Red(50, 70), 124, 3);
    EXPECT_NEAR(radial.Red(30, 50), 131, 3);
    EXPECT_EQ(radial.At(2, 2), 0xFF0000FFu);  // outside the circle: the last colour
    const Image focal = draw(GradientType::kFocal, 0.75);
    EXPECT_GT(focal.Red(80, 50), 240);       // the focal point has the first colour
    EXPECT_NEAR(focal.Red(30, 50), 74, 4);   // 49.5 of the 70 pixels from the focus to the far edge
    EXPECT_NEAR(focal.Red(85, 50), 115, 6);  // 5.5 of the 10 pixels to the near edge
    EXPECT_EQ(focal.At(2, 2), 0xFF0000FFu);
}

// 4 x 3 pixels, each its own colour, some translucent.
std::vector<Rgba> Checker() {
    std::vector<Rgba> px;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            px.push_back({static_cast<uint8_t>(x * 80), static_cast<uint8_t>(y * 120), 200,
                          static_cast<uint8_t>(x == 3 ? 128 : 255)});
        }
    }
    return px;
}

// A straight colour over white, as the renderer leaves it (to within rounding).
void ExpectOverWhite(uint32_t pixel, Rgba c, int tolerance = 2) {
    auto over = [&](int v) { return (v * c.a + 255 * (255 - c.a)) / 255; };
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), over(c.r), tolerance);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), over(c.g), tolerance);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), over(c.b), tolerance);
}

TEST(BitmapFill, LosslessOneToOneScaledRepeatedAndClamped) {
    const std::vector<Rgba> px = Checker();
    struct Case {
        double scale;
        bool repeat, smooth;
    } cases[] = {{1, true, true}, {1, true, false}, {2, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale * 10 + c.repeat * 2 + c.smooth);
        MovieWriter w(kSize, kSize, 12);
        const uint16_t bitmap = w.DefineBitsLossless(4, 3, px, true);
        const Image image = Draw(FilledStage(
            [&](ShapeBuilder& s) {
                return s.AddBitmapFill(bitmap, ScaleAt(20 * c.scale, 200, 400), c.repeat, c.smooth);
            },
            &w));
        const int s = static_cast<int>(c.scale);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Every texel covers s x s pixels from (10, 20).
                ExpectOverWhite(image.At(10 + x * s, 20 + y * s), px[y * 4 + x]);
                ExpectOverWhite(image.At(10 + x * s + s - 1, 20 + y * s + s - 1), px[y * 4 + x]);
            }
        }
        if (c.repeat) {
            ExpectOverWhite(image.At(10 + 4 * s, 20), px[0]);   // the next tile to the right
            ExpectOverWhite(image.At(10 - 1, 20 - 1), px[11]);  // and the one up and to the left
        } else {
            ExpectOverWhite(image.At(90, 20), px[3]);  // the edge pixels extend
            ExpectOverWhite(image.At(0, 0), px[0]);
            ExpectOverWhite(image.At(95, 95), px[11]);
        }
    }
}

// Smoothing blends neighbouring texels when the bitmap is scaled up; without it the nearest one is taken.
TEST(BitmapFill, SmoothingInterpolatesBetweenTexels) {
    const std::vector<Rgba> px = {{0, 0, 0, 255}, {200, 0, 0, 255}};
    for (bool smooth : {true, false}) {
        MovieWriter w(kSize, kSize, 12);
        const uint16_t bitmap = w.DefineBitsLossless(2, 1, px, false);
        const Image image = Draw(FilledStage(
            [&](ShapeBuilder& s) { return s.AddBitmapFill(bitmap, ScaleAt(20 * 10, 0, 0), false, smooth); }, &w));
        // Texel centres at x = 5 and 15: x = 10 lies halfway between them.
        EXPECT_EQ(image.Red(4, 0), 0);
        EXPECT_EQ(image.Red(15, 0), 200);
        EXPECT_NEAR(image.Red(10, 0), smooth ? 110 : 200, 3);
    }
}

TEST(BitmapFill, ColourTransformApplies) {
    MovieWriter w(kSize, kSize, 12);
    const uint16_t bitmap = w.DefineBitsLossless(1, 1, {{200, 100, 50, 255}}, false);
    ShapeBuilder s;
    s.Rectangle(0, 0, 1000, 1000, s.AddBitmapFill(bitmap, ScaleAt(20, 0, 0)));
    const uint16_t shape = w.DefineShape(s, 3);
    swf::ColorTransform cx;
    cx.multR = 128;
    cx.addB = 100;
    w.Place(1, shape, {}, cx);
    w.ShowFrame();
    const swf::Movie movie = swf::ParseMovie(w.Build(false));
    swf::DisplayList display;
    display[1].characterId = shape;
    display[1].colorTransform = cx;
    Image image;
    swf::Surface surface{image.pixels.data(), kSize, kSize, kSize};
    swf::RenderOptions options;
    options.dest = options.clip = surface.Bounds();
    options.view = swf::ViewMatrix(movie.stage, movie.stage, options.dest, swf::ScaleMode::kShowAll);
    swf::RenderDisplayList(movie, display, surface, options);
    EXPECT_EQ(image.At(75, 75), 0xFFFFFFFFu);  // outside the 50-pixel square
    EXPECT_NEAR(image.Red(0, 0), 100, 1);
    EXPECT_EQ(image.Green(0, 0), 100);
    EXPECT_EQ(image.Blue(0, 0), 150);
}

// Colour-mapped and 15-bit rows padded to 32 bits, and 32-bit pixels with alpha.
TEST(LosslessBitmap, EveryPixelFormat) {
    struct Case {
        uint16_t code;
        std::vector<uint8_t> head;  // format, width, height (and colour table size)
        std::vector<uint8_t> data;  // before compression
        std::vector<uint32_t> expected;
    } cases[] = {
        // 3 x 2, three table entries (RGB); rows of 3 indices padded to 4; index 9 lies past the table.
        {20,
         {3, 3, 0, 2, 0, 2},
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 1, 2, 0, 2, 9, 1, 0},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0, 0xFF00FF00}},
        // The same with premultiplied RGBA entries, one half transparent, one with colour above its alpha.
        {36, {3, 2, 0, 1, 0, 1}, {128, 0, 0, 128, 90, 90, 90, 40, 1, 0, 0, 0}, {0x28282828, 0x80800000}},
        // 15-bit, 3 x 1: 6 bytes padded to 8; big-endian 0RRRRRGGGGGBBBBB.
        {20, {4, 3, 0, 1, 0}, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
        // 24-bit (reserved byte first), 2 x 1.
        {20, {5, 2, 0, 1, 0}, {0, 1, 2, 3, 99, 4, 5, 6}, {0xFF010203, 0xFF040506}},
        // 32-bit premultiplied ARGB.
        {36, {5, 2, 0, 1, 0}, {255, 1, 2, 3, 64, 32, 16, 8}, {0xFF010203, 0x40201008}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head[0] * 100 + c.code);
        std::vector<uint8_t> body = {5, 0};
        body.insert(body.end(), c.head.begin(), c.head.end());
        const auto packed = Compress(c.data);
        body.insert(body.end(), packed.begin(), packed.end());
        const swf::Bitmap bm = swf::DecodeBitmap(c.code, body, {});
        EXPECT_EQ(bm.error, "");
        EXPECT_EQ(bm.id, 5);
        EXPECT_EQ(bm.pixels, c.expected);
    }
}

// A JPEG of one flat colour written by libjpeg: whole, or as a tables-only stream and an abbreviated image.
struct Jpeg {
    std::vector<uint8_t> whole, tables, image;
};

Jpeg EncodeJpeg(int width, int height, Rgba color) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb.insert(rgb.end(), {color.r, color.g, color.b});
    }
    auto take = [](unsigned char*& buffer, unsigned long size) {
        std::vector<uint8_t> out(buffer, buffer + size);
        free(buffer);
        buffer = nullptr;
        return out;
    };
    Jpeg out;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            jpeg_mem_dest(&info, &buffer, &size);
            jpeg_suppress_tables(&info, FALSE);  // the first pass marked them as written
            jpeg_write_tables(&info);
            out.tables = take(buffer, size);
        }
        jpeg_mem_dest(&info, &buffer, &size);
        jpeg_start_compress(&info, pass == 0 ? TRUE : FALSE);
        for (int y = 0; y < height; ++y) {
            JSAMPROW row = rgb.data() + static_cast<size_t>(y) * width * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        (pass == 0 ? out.whole : out.image) = take(buffer, size);
    }
    jpeg_destroy_compress(&info);
    return out;
}

void ExpectNearPixel(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), tolerance)
            << std::hex << actual << " against " << expected;
    }
}

TEST(JpegBitmap, SharedTablesStrayMarkersAndAlpha) {
    const Rgba color{200, 40, 60, 255};
    const Jpeg jpeg = EncodeJpeg(8, 6, color);
    auto u32 = [](std::vector<uint8_t>& v, uint32_t n) {
        v.insert(v.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    };
    MovieWriter w(kSize, kSize, 12);
    w.Tag(8, jpeg.tables);
    const uint16_t bits = w.DefineBitmapTag(6, jpeg.image);  // DefineBits with JPEGTables
    std::vector<uint8_t> stray = {0xFF, 0xD9, 0xFF, 0xD8};
    stray.insert(stray.end(), jpeg.whole.begin(), jpeg.whole.end());
    const uint16_t jpeg2 = w.DefineBitmapTag(21, stray);
    // DefineBitsJPEG3 and 4: the alpha plane goes from opaque on the left to transparent on the right.
    std::vector<uint8_t> alpha;
    for (int i = 0; i < 8 * 6; ++i) {
        alpha.push_back(static_cast<uint8_t>(i % 8 < 4 ? 255 : 64));
    }
    std::vector<uint8_t> jpeg3, jpeg4;
    u32(jpeg3, static_cast<uint32_t>(jpeg.whole.size()));
    jpeg4 = jpeg3;
    jpeg4.insert(jpeg4.end(), {0, 1});  // deblocking
    for (auto* v : {&jpeg3, &jpeg4}) {
        v->insert(v->end(), jpeg.whole.begin(), jpeg.whole.end());
        const auto packed = Compress(alpha);
        v->insert(v->end(), packed.begin(), packed.end());
    }
    const uint16_t withAlpha3 = w.DefineBitmapTag(35, jpeg3);
    const uint16_t withAlpha4 = w.DefineBitmapTag(90, jpeg4);
    w.ShowFrame();
    const swf::Movie movie = swf::ParseMovie(w.Build(true));
    const uint32_t opaque = 0xFF000000u | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
    for (uint16_t id : {bits, jpeg2, withAlpha3, withAlpha4}) {
        SCOPED_TRACE(id);
        const swf::Bitmap& bm = *movie.bitmaps.at(id);
        EXPECT_EQ(bm.error, "");
        ASSERT_EQ(bm.width, 8);
        ASSERT_EQ(bm.height, 6);
        ExpectNearPixel(bm.pixels[8 + 1], opaque, 4);
        const bool translucent = id == withAlpha3 || id == withAlpha4;
        // Premultiplied: colour times a quarter where the alpha plane says 64.
        ExpectNearPixel(bm.pixels[8 + 6],
                        translucent ? 0x40000000u | ((color.r * 64 / 255) << 16) | ((color.g * 64 / 255) << 8) |
                                          (color.b * 64 / 255)
                                    : opaque,
                        4);
    }
}

// Damaged bitmap tags: each is an error for that bitmap alone; the movie still reads and a shape filled with the
// bitmap draws nothing.
TEST(DamagedBitmap, IsAnErrorForThatCharacterOnly) {
    const Jpeg jpeg = EncodeJpeg(8, 8, {10, 20, 30, 255});
    auto with = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    std::vector<uint8_t> cut(jpeg.whole.begin(), jpeg.whole.begin() + static_cast<ptrdiff_t>(jpeg.whole.size() / 3));
    struct Case {
        uint16_t code;
        std::vector<uint8_t> rest;
        const char* error;  // part of the message
    } cases[] = {
        {35, with({0xFF, 0xFF, 0, 0}, jpeg.whole), "past the end"},  // image size beyond the tag
        {35, with({0xFF, 0xFF, 0xFF}, {}), "past the end"},          // the size field itself is cut
        {35,
         with({static_cast<uint8_t>(jpeg.whole.size()), static_cast<uint8_t>(jpeg.whole.size() >> 8), 0, 0},
              with(jpeg.whole, {0x78, 0x9C, 1, 2})),
         "alpha"},                                                      // damaged alpha plane
        {21, with({0xFF, 0xD8, 0xFF, 0xE0, 0, 2}, {}), "JPEG"},         // a JPEG that stops at once
        {21, cut, ""},                                                  // a third of a JPEG: grey, or an error
        {21, {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0}, "PNG"},          // PNG data is not decoded
        {20, {5, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C}, "larger"},        // 65535 x 65535
        {20, with({5, 4, 0, 4, 0}, Compress({1, 2, 3})), "shorter"},    // too few pixels
        {36, with({4, 1, 0, 1, 0}, Compress({0, 0, 0, 0})), "15-bit"},  // 15-bit with alpha
        {20, {9, 1, 0, 1, 0}, "format"},                                // unknown format
        {6, jpeg.image, "JPEG"},                                        // DefineBits without its tables
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.error);
        MovieWriter w(kSize, kSize, 12);
        const uint16_t id = w.DefineBitmapTag(c.code, c.rest);
        const auto file = FilledStage([&](ShapeBuilder& s) { return s.AddBitmapFill(id, ScaleAt(20, 0, 0)); }, &w);
        const Image image = Draw(file);
        const swf::Movie parsed = swf::ParseMovie(file);
        const swf::Bitmap& bm = *parsed.bitmaps.at(id);
        if (std::string(c.error).empty()) {
            // libjpeg fills a truncated image's missing rows; either way nothing is read past the data.
            EXPECT_TRUE(!bm.error.empty() || bm.pixels.size() == 64u);
            continue;
        }
        EXPECT_NE(bm.error.find(c.error), std::string::npos) << bm.error;
        EXPECT_TRUE(bm.pixels.empty());
        EXPECT_EQ(image.At(5, 5), 0xFFFFFFFFu);
    }
}

}  // namespace
