// PNG and GIF data in the JPEG bitmap tags: images written here (zlib for PNG, a plain LZW code stream for GIF)
// and compared pixel by pixel with what they hold; damaged and oversized images end that bitmap only.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "swf/SwfImage.h"
#include "swf/SwfMovie.h"
#include "swf/SwfWriter.h"

namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    Be32(png, static_cast<uint32_t>(body.size()));
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, static_cast<uint32_t>(crc32(0, png.data() + at, static_cast<uInt>(body.size() + 4))));
}

// A PNG of the given header fields whose image data is `raw` (filter bytes included), compressed with zlib.
std::vector<uint8_t> Png(uint32_t w,
                         uint32_t h,
                         uint8_t depth,
                         uint8_t colorType,
                         const std::vector<uint8_t>& raw,
                         bool interlaced = false,
                         const std::vector<uint8_t>& plte = {},
                         const std::vector<uint8_t>& trns = {}) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
    Chunk(png, "IHDR", ihdr);
    if (!plte.empty()) {
        Chunk(png, "PLTE", plte);
    }
    if (!trns.empty()) {
        Chunk(png, "tRNS", trns);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(size);
    // Split over two IDAT chunks: the reader joins them.
    const size_t half = z.size() / 2;
    Chunk(png, "IDAT", std::vector<uint8_t>(z.begin(), z.begin() + static_cast<ptrdiff_t>(half)));
    Chunk(png, "IDAT", std::vector<uint8_t>(z.begin() + static_cast<ptrdiff_t>(half), z.end()));
    Chunk(png, "IEND", {});
    return png;
}

// The bitmap a DefineBitsJPEG2 (or, with an alpha plane after the image, DefineBitsJPEG3) tag of `image` gives.
swf::Bitmap InTag(const std::vector<uint8_t>& image, const std::vector<uint8_t>& alpha = {}) {
    std::vector<uint8_t> body = {7, 0};
    if (alpha.empty()) {
        body.insert(body.end(), image.begin(), image.end());
        return swf::DecodeBitmap(21, body, {});
    }
    for (int shift : {0, 8, 16, 24}) {
        body.push_back(static_cast<uint8_t>(image.size() >> shift));
    }
    body.insert(body.end(), image.begin(), image.end());
    body.insert(body.end(), alpha.begin(), alpha.end());
    return swf::DecodeBitmap(35, body, {});
}

constexpr uint32_t kClear = 0;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST(PngImage, ColourTypesDepthsAndTransparency) {
    // RGBA 8-bit, 2x2: row 0 unfiltered, row 1 with the Up filter (each byte minus the one above). Premultiplied
    // on reading: half-transparent white becomes 0x80808080.
    std::vector<uint8_t> raw = {0, 255, 0, 0, 255, 0, 0, 255, 255, 2};
    // Row 1 is (255,255,255,128) (0,0,255,255); above it (255,0,0,255) (0,0,255,255).
    for (uint8_t v : {0, 255, 255, 129, 0, 0, 0, 0}) {
        raw.push_back(v);
    }
    swf::Bitmap a = InTag(Png(2, 2, 8, 6, raw));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.pixels, (std::vector<uint32_t>{kRed, kBlue, 0x80808080u, kBlue}));

    // Palette at 2 bits with tRNS: index 1 half transparent, index 2 past tRNS (opaque); three pixels and the
    // Sub filter on a packed row (the byte before the first is zero).
    const std::vector<uint8_t> plte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    swf::Bitmap b = InTag(Png(3, 1, 2, 3, {1, 0b00011000}, false, plte, {255, 128}));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{kRed, 0x80008000u, kBlue}));

    // Grey at 16 bits with a transparent key of 0x1234 (compared at full depth: 0x12FF stays).
    swf::Bitmap c = InTag(Png(3, 1, 16, 0, {0, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, false, {}, {0x12, 0x34}));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.pixels, (std::vector<uint32_t>{kClear, 0xFF121212u, kWhite}));

    // Grey at 1 bit, the second row with the Paeth filter: 8 pixels a byte, 1 scaled to 255.
    swf::Bitmap d = InTag(Png(8, 2, 1, 0, {0, 0b10100000, 4, 0b01010000}));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.pixels[0], kWhite);
    EXPECT_EQ(d.pixels[1], 0xFF000000u);
    // Paeth with nothing to the left: the byte above (0b10100000) plus 0b01010000.
    EXPECT_EQ(d.pixels[8], kWhite);
    EXPECT_EQ(d.pixels[9], kWhite);
    EXPECT_EQ(d.pixels[12], 0xFF000000u);

    // Grey and alpha at 8 bits, Average filter: each byte plus half the byte a pixel to its left (no row above).
    swf::Bitmap e = InTag(Png(2, 1, 8, 4, {3, 200, 255, 10, 128}));
    ASSERT_EQ(e.error, "");
    EXPECT_EQ(e.pixels, (std::vector<uint32_t>{0xFFC8C8C8u, 0xFF6E6E6Eu}));

    // RGB at 16 bits: the high bytes count. An alpha plane after PNG data in DefineBitsJPEG3 is not applied.
    swf::Bitmap f =
        InTag(Png(1, 1, 16, 2, {0, 0x80, 0x11, 0x40, 0x22, 0xFF, 0x33}), {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1});
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.pixels, (std::vector<uint32_t>{0xFF8040FFu}));
}

TEST(PngImage, InterlacedPassesLandWhereTheyBelong) {
    // A 5x5 RGB image whose pixel (x, y) is (x * 50, y * 50, 7), split here into the seven interlace passes.
    const int n = 5;
    struct Pass {
        int x0, y0, dx, dy;
    };
    const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<uint8_t> raw;
    for (const Pass& p : passes) {
        for (int y = p.y0; y < n; y += p.dy) {
            if (p.x0 >= n) {
                break;
            }
            raw.push_back(0);
            for (int x = p.x0; x < n; x += p.dx) {
                raw.insert(raw.end(), {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 50), 7});
            }
        }
    }
    swf::Bitmap b = InTag(Png(n, n, 8, 2, raw, true));
    ASSERT_EQ(b.error, "");
    ASSERT_EQ(b.pixels.size(), 25u);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const uint32_t want = 0xFF000000u | (uint32_t(x * 50) << 16) | (uint32_t(y * 50) << 8) | 7;
            EXPECT_EQ(b.pixels[static_cast<size_t>(y * n + x)], want) << x << "," << y;
        }
    }
}

TEST(PngImage, DamagedOrOversizedImagesEndThatBitmapOnly) {
    const std::vector<uint8_t> good = Png(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6});
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 30);
    std::vector<uint8_t> badCrc = good;
    badCrc[29] ^= 0xFF;  // inside IHDR's checksum: not checked, the image still decodes
    const Case cases[] = {
        {"cut inside its data", cut},
        {"too large", Png(70000, 70000, 8, 2, {0})},
        {"no pixels", Png(0, 5, 8, 2, {0})},
        {"bad depth", Png(1, 1, 3, 2, {0, 0})},
        {"unknown filter", Png(2, 1, 8, 2, {9, 1, 2, 3, 4, 5, 6})},
        {"palette missing", Png(1, 1, 8, 3, {0, 0})},
        {"data shorter than the image", Png(2, 2, 8, 2, {0, 1, 2, 3, 4, 5, 6})},
    };
    for (const Case& c : cases) {
        swf::Bitmap b = InTag(c.data);
        EXPECT_NE(b.error, "") << c.what;
        EXPECT_TRUE(b.pixels.empty()) << c.what;
    }
    EXPECT_EQ(InTag(badCrc).pixels, (std::vector<uint32_t>{0xFF010203u, 0xFF040506u}));
}

// LSB-first packing of GIF codes.
struct CodePacker {
    std::vector<uint8_t> bytes;
    int used = 0;
    void Put(uint32_t code, int bits) {
        for (int i = 0; i < bits; ++i, ++used) {
            if (used % 8 == 0) {
                bytes.push_back(0);
            }
            bytes.back() |= static_cast<uint8_t>(((code >> i) & 1) << (used % 8));
        }
    }
};

// A GIF89a of a screen size, a four-colour global table (red, green, blue, white), an optional transparent index
// and one image of the given LZW code bytes (minimum code size 2).
std::vector<uint8_t> Gif(uint16_t screenW,
                         uint16_t screenH,
                         uint16_t left,
                         uint16_t top,
                         uint16_t w,
                         uint16_t h,
                         const std::vector<uint8_t>& codes,
                         int transparent = -1,
                         bool interlaced = false) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&g](uint16_t v) {
        g.push_back(static_cast<uint8_t>(v));
        g.push_back(static_cast<uint8_t>(v >> 8));
    };
    u16(screenW);
    u16(screenH);
    g.insert(g.end(), {0x81, 0, 0});  // global table of 4
    g.insert(g.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    g.insert(g.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // a comment, skipped
    if (transparent >= 0) {
        g.insert(g.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(transparent), 0});
    }
    g.push_back(0x2C);
    u16(left);
    u16(top);
    u16(w);
    u16(h);
    g.push_back(interlaced ? 0x40 : 0);
    g.push_back(2);
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        g.push_back(static_cast<uint8_t>(n));
        g.insert(g.end(), codes.begin() + static_cast<ptrdiff_t>(at), codes.begin() + static_cast<ptrdiff_t>(at + n));
    }
    g.insert(g.end(), {0, 0x3B});
    return g;
}

// Indices as 3-bit codes with a clear code before every two, so that the code size never grows.
std::vector<uint8_t> PlainCodes(const std::vector<uint8_t>& indices) {
    CodePacker p;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) {
            p.Put(4, 3);
        }
        p.Put(indices[i], 3);
    }
    p.Put(5, 3);
    return p.bytes;
}

TEST(GifImage, LzwStringsTransparencyInterlaceAndTheScreen) {
    // Five pixels of index 0 from the codes clear, 0, 6 (the string being defined: 0 0), 6, then the end code in
    // four bits: the table reached 8 entries and the code size grew.
    CodePacker p;
    for (uint32_t code : {4u, 0u, 6u, 6u}) {
        p.Put(code, 3);
    }
    p.Put(5, 4);
    swf::Bitmap a = InTag(Gif(5, 1, 0, 0, 5, 1, p.bytes));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.pixels, std::vector<uint32_t>(5, kRed));

    // A 2x2 image at (1, 0) on a 3x3 screen, index 3 transparent: the rest of the screen is transparent too.
    swf::Bitmap b = InTag(Gif(3, 3, 1, 0, 2, 2, PlainCodes({1, 3, 2, 0}), 3));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.pixels, (std::vector<uint32_t>{kClear, kGreen, kClear, kClear, kBlue, kRed, kClear, kClear, kClear}));

    // Interlaced rows arrive in the order 0, 4, 2, 1, 3.
    swf::Bitmap c = InTag(Gif(1, 5, 0, 0, 1, 5, PlainCodes({0, 1, 2, 3, 1}), -1, true));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.pixels, (std::vector<uint32_t>{kRed, kWhite, kBlue, kGreen, kGreen}));

    // Codes that stop early keep the pixels decoded; the rest stays transparent.
    std::vector<uint8_t> codes = PlainCodes({1, 1, 1, 1});
    codes.resize(1);
    swf::Bitmap d = InTag(Gif(4, 1, 0, 0, 4, 1, codes));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.pixels[0], kGreen);
    EXPECT_EQ(d.pixels[3], kClear);
}

TEST(GifImage, DamagedImagesEndThatBitmapOnly) {
    const std::vector<uint8_t> good = Gif(2, 1, 0, 0, 2, 1, PlainCodes({0, 1}));
    std::vector<uint8_t> noImage(good.begin(), good.begin() + 25);
    noImage.push_back(0x3B);
    std::vector<uint8_t> badCodeSize = good;
    badCodeSize[good.size() - 2 - PlainCodes({0, 1}).size() - 2] = 12;
    const std::vector<uint8_t> cases[] = {
        std::vector<uint8_t>(good.begin(), good.begin() + 20),  // cut inside the colour table
        noImage,
        Gif(5000, 5000, 0, 0, 1, 1, PlainCodes({0})),  // a screen over the pixel limit
        badCodeSize,
    };
    for (const auto& data : cases) {
        swf::Bitmap b = InTag(data);
        EXPECT_NE(b.error, "");
        EXPECT_TRUE(b.pixels.empty());
    }
}

}  // namespace
