// The picture formats of a skin: bitmap file layouts checked against their bytes, JPEG data decoded or refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "skin/PictureFiles.h"
#include "skin/SchemeWriter.h"

namespace {

using namespace skin;

// Writes v as four little-endian bytes starting at at; the caller keeps at + 3 inside b.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (8 * i));
    }
}
// The two-byte form of Set32, low byte first.
void Set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

TEST(PictureFiles, BitmapLayoutIsCheckedAgainstTheBytes) {
    // A 5 × 3 picture gives rows of 15 bytes padded to 16, hence 48 pixel bytes after the 14-byte
    // file header and the 40-byte info header.
    const Bytes good = EncodeBitmapFile(Image(5, 3, 0xFF102030));
    const BitmapFileLayout layout = CheckBitmapFile(good.data(), good.size());
    EXPECT_EQ(layout.width, 5);
    EXPECT_EQ(layout.height, 3);
    EXPECT_EQ(layout.bitsOffset, 54u);
    EXPECT_EQ(layout.bitsSize, 16u * 3);

    // Each damage writes into a standard BMP field: the pixel offset at 10, header size at 14,
    // width at 18, height at 22, planes at 26, bits per pixel at 28, compression at 30, image size
    // at 34 and colours used at 46.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"no BM", [](Bytes& b) { b[1] = 'X'; }},
        {"pixels cut short", [](Bytes& b) { b.pop_back(); }},
        {"header only", [](Bytes& b) { b.resize(54); }},
        {"pixels start inside the header", [](Bytes& b) { Set32(b, 10, 20); }},
        {"pixels start past the end", [](Bytes& b) { Set32(b, 10, 0xFFFFFFF0); }},
        {"header size past the end", [](Bytes& b) { Set32(b, 14, 0x7FFFFFFF); }},
        {"short header", [](Bytes& b) { Set32(b, 14, 12); }},
        {"zero width", [](Bytes& b) { Set32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { Set32(b, 18, uint32_t(-5)); }},
        {"zero height", [](Bytes& b) { Set32(b, 22, 0); }},
        {"lowest height", [](Bytes& b) { Set32(b, 22, 0x80000000u); }},
        {"huge picture", [](Bytes& b) { Set32(b, 18, 0x8000), Set32(b, 22, 0x8000); }},
        {"two planes", [](Bytes& b) { Set16(b, 26, 2); }},
        {"7 bits a pixel", [](Bytes& b) { Set16(b, 28, 7); }},
        {"colour table past the end", [](Bytes& b) { Set16(b, 28, 8), Set32(b, 46, 0x40000000); }},
        {"RLE8 of 24 bits", [](Bytes& b) { Set32(b, 30, 1); }},
        {"RLE of a top-down bitmap", [](Bytes& b) { Set16(b, 28, 8), Set32(b, 30, 1), Set32(b, 22, uint32_t(-3)); }},
        {"RLE size past the end", [](Bytes& b) { Set16(b, 28, 8), Set32(b, 30, 1), Set32(b, 34, 0xFFFFFF00); }},
        {"unknown compression", [](Bytes& b) { Set32(b, 30, 9); }},
    };
    // Among the values, 0x80000000 is the lowest int32_t height, whose negation does not fit.
    // 0x8000 by 0x8000 is 2^30 pixels, and 0x40000000 four-byte colour entries come to 2^32 bytes.
    // Each damaged copy must throw runtime_error with the one message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad);
        try {
            CheckBitmapFile(bad.data(), bad.size());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        }
    }
    // A top-down bitmap is fine.
    Bytes topDown = good;
    // A negative height marks rows stored top row first; it is reported with its sign.
    Set32(topDown, 22, uint32_t(-3));
    EXPECT_EQ(CheckBitmapFile(topDown.data(), topDown.size()).height, -3);
}

TEST(PictureFiles, JpegDecodesItsColours) {
    Image picture(32, 16);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // The left half is 0xE0 in bits 16 to 23, and the right half is 0xE0 in the low byte.
            picture.At(x, y) = x < 16 ? 0xFFE00000 : 0xFF0000E0;
        }
    }
    const Bytes jpeg = EncodeJpeg(picture, 95);
    const Image back = DecodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_EQ(back.width, 32);
    ASSERT_EQ(back.height, 16);
    EXPECT_EQ(back.At(4, 8) >> 24, 0xFFu) << "opaque";
    // JPEG is lossy, so each channel gets a margin of 8. The samples sit at x 4 and 28, away from
    // the colour change at x 16.
    EXPECT_NEAR(int(back.At(4, 8) >> 16 & 0xFF), 0xE0, 8);
    EXPECT_NEAR(int(back.At(4, 8) & 0xFF), 0, 8);
    EXPECT_NEAR(int(back.At(28, 8) & 0xFF), 0xE0, 8);
}

TEST(PictureFiles, DamagedJpegDataIsRefused) {
    const Bytes jpeg = EncodeJpeg(Image(24, 24, 0xFF336699), 80);
    // Every cut, the end marker included, fails the picture.
    for (size_t cut = 0; cut < jpeg.size(); ++cut) {
        try {
            DecodeJpeg(jpeg.data(), cut);
            ADD_FAILURE() << "accepted a cut at " << cut;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "JPEG image is not valid");
        }
    }
    // A null pointer with zero length, and a bitmap file, are refused as well.
    EXPECT_THROW(DecodeJpeg(nullptr, 0), std::runtime_error);
    const Bytes bitmap = EncodeBitmapFile(Image(4, 4));
    EXPECT_THROW(DecodeJpeg(bitmap.data(), bitmap.size()), std::runtime_error);
    // A frame header claiming 65000 x 65000 pixels is refused before anything that size is made.
    Bytes huge = jpeg;
    // The search starts past the two-byte start marker and keeps i + 8 inside the data. FF C0
    // opens a baseline frame header, whose height and width are two-byte big-endian values at i +
    // 5 and i + 7, after the length and precision bytes.
    for (size_t i = 2; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFD;
            huge[i + 6] = huge[i + 8] = 0xE8;
            break;
        }
    }
    EXPECT_THROW(DecodeJpeg(huge.data(), huge.size()), std::runtime_error);
}

TEST(PictureFiles, IconImageIsChosenBySizeAndMustLieInTheFile) {
    // The entries are stored as 32, 16, 48, which is not sorted by size.
    const Bytes icon = EncodeIconFile({Image(32, 32, 0xFF0000FF), Image(16, 16, 0xFF00FF00), Image(48, 48)});
    struct Case {
        int32_t wanted;
        int32_t width;
    } sizes[] = {{16, 16}, {20, 16}, {32, 32}, {64, 48}, {8, 16}};
    // The cases expect the exact size where one exists, 16 for 20 and for 8, and 48 for 64; the
    // returned bytes must end within the file.
    for (const Case& c : sizes) {
        const IconImageBytes image = FindIconImage(icon.data(), icon.size(), c.wanted);
        EXPECT_EQ(image.width, c.width) << c.wanted;
        EXPECT_LE(image.data + image.size, icon.data() + icon.size());
    }
    struct Damage {
        const char* name;
        std::function<void(Bytes&)> damage;
    } damages[] = {
        {"not an icon", [](Bytes& b) { b[2] = 2; }},
        {"no images", [](Bytes& b) { Set16(b, 4, 0); }},
        {"more entries than bytes", [](Bytes& b) { Set16(b, 4, 900); }},
        {"image past the end", [](Bytes& b) { Set32(b, 6 + 16 + 12, uint32_t(b.size() - 10)); }},
        {"size past the end", [](Bytes& b) { Set32(b, 6 + 8, 0xFFFFFFF0); }},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 1); }},
    };
    // The damages are a type of 2 in bytes 2 and 3, and an image count of 0 or of 900, which needs
    // 6 + 900 × 16 directory bytes. They also put the second entry's offset (at 6 + 16 + 12) ten
    // bytes before the end and the first entry's size (at 6 + 8) near 2^32. Each must throw.
    for (const Damage& d : damages) {
        Bytes bad = icon;
        d.damage(bad);
        EXPECT_THROW(FindIconImage(bad.data(), bad.size(), 16), std::runtime_error) << d.name;
    }
}

}  // namespace
