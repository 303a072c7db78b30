// The movie header: hand-made SWF headers, compressed and plain, whole and cut short.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "player/MovieHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 550 x 400 stage (15-bit rectangle: 0, 11000, 0, 8000), 12 fps, 1 frame, then a white background tag.
const Bytes kBody = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00,  // rectangle
                     0x00, 0x0C, 0x01, 0x00,                                // rate 12.0, one frame
                     0x43, 0x02, 0x12, 0x34, 0x56,                          // background colour #123456
                     0x40, 0x00, 0x00, 0x00};                               // show frame, end

// Builds an SWF file image: the signature byte, then "WS", then the version, then the total length
// as four little-endian bytes counting the 8-byte header plus the uncompressed body. For 'C' only
// the body after those 8 bytes is zlib-compressed, so the stored length stays the uncompressed
// size: for kBody, 8 + 22 = 30.
Bytes Swf(char signature, uint8_t version, const Bytes& body) {
    Bytes swf = {static_cast<uint8_t>(signature), 'W', 'S', version};
    const uint32_t length = static_cast<uint32_t>(8 + body.size());
    for (int i = 0; i < 4; ++i) {
        // Shifting by 0, 8, 16 and 24 and keeping the low byte writes the length least significant
        // byte first.
        swf.push_back(static_cast<uint8_t>(length >> (8 * i)));
    }
    if (signature == 'C') {
        // compressBound gives the largest size the output can need; compress replaces size with
        // the bytes it actually produced, and the resize keeps only those.
        uLongf size = compressBound(body.size());
        Bytes packed(size);
        compress(packed.data(), &size, body.data(), body.size());
        packed.resize(size);
        swf.insert(swf.end(), packed.begin(), packed.end());
    } else {
        swf.insert(swf.end(), body.begin(), body.end());
    }
    return swf;
}

// Hands over the vector's pointer and size, so the empty vector in the signature test reaches the
// reader with a size of 0.
player::MovieHeader Read(const Bytes& b) {
    return player::ReadMovieHeader(b.data(), b.size());
}

TEST(MovieHeader, PlainAndCompressedGiveTheSameFields) {
    // Runs the same checks on the plain 'F' and the compressed 'C' image. SCOPED_TRACE labels any
    // failure with the signature being tested.
    for (char signature : {'F', 'C'}) {
        SCOPED_TRACE(signature);
        const auto h = Read(Swf(signature, 9, kBody));
        EXPECT_EQ(h.Version, 9);
        // The expected length is the one Swf wrote, which counts the uncompressed body even for
        // 'C'.
        EXPECT_EQ(h.FileLength, 8 + kBody.size());
        EXPECT_EQ(h.StageXMin, 0);
        EXPECT_EQ(h.StageXMax, 11000);
        EXPECT_EQ(h.StageYMax, 8000);
        // The expected sizes are the rectangle values divided by twenty: 11000 / 20 = 550 and 8000
        // / 20 = 400.
        EXPECT_EQ(player::StageWidth(h), 550);
        EXPECT_EQ(player::StageHeight(h), 400);
        // FrameRate keeps the raw 16-bit field, 0x0C00, while MovieFrameRateOf turns it into 12.0:
        // the high byte is the whole part and the low byte is in 256ths.
        EXPECT_EQ(h.FrameRate, 0x0C00);
        EXPECT_EQ(h.FrameCount, 1);
        EXPECT_EQ(h.BackColor, 0x123456u);
        EXPECT_FLOAT_EQ(player::MovieFrameRateOf(h), 12.0f);
    }
}

TEST(MovieHeader, UnknownSignatureLeavesEverythingZero) {
    // The three inputs are another signature, no bytes at all, and only two bytes. Each must give
    // a zeroed header.
    for (const Bytes& bytes : {Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes{}, Bytes{'F', 'W'}}) {
        const auto h = Read(bytes);
        EXPECT_EQ(h.Version, 0);
        EXPECT_EQ(h.FileLength, 0u);
        EXPECT_EQ(h.StageXMax, 0);
        // Even with a zero rate field, the rate helper reports 12 fps.
        EXPECT_FLOAT_EQ(player::MovieFrameRateOf(h), 12.0f);
    }
}

TEST(MovieHeader, FirstTagOtherThanBackgroundGivesBlack) {
    // Keeps the first 13 body bytes (rectangle, rate and frame count), then puts a show-frame tag
    // ahead of the colour tag, so the colour tag is no longer the first tag.
    Bytes body(kBody.begin(), kBody.begin() + 13);
    body.insert(body.end(), {0x40, 0x00, 0x43, 0x02, 0xFF, 0xFF, 0xFF});
    // The white colour tag that follows is not used; the colour stays 0.
    EXPECT_EQ(Read(Swf('F', 6, body)).BackColor, 0u);
}

TEST(MovieHeader, RateCountsFromVersionThree) {
    Bytes body = kBody;
    // A low rate byte of 0x80 adds 128 / 256 = 0.5, so a version 3 movie runs at 12.5 fps.
    body[9] = 0x80;  // 12.5 fps
    EXPECT_FLOAT_EQ(player::MovieFrameRateOf(Read(Swf('F', 3, body))), 12.5f);
    // The field is now 0x1E80, or 30.5 fps, yet a version 2 movie still reports 12.
    body[10] = 0x1E;  // 30.5 fps, but version 2 movies run at 12
    EXPECT_FLOAT_EQ(player::MovieFrameRateOf(Read(Swf('F', 2, body))), 12.0f);
}

TEST(MovieHeader, ShortDataKeepsWhatWasRead) {
    // The full image is 30 bytes: the 8-byte header followed by kBody.
    const Bytes whole = Swf('F', 7, kBody);
    // Cut inside the rectangle: version and length survive, the stage does not.
    auto h = Read(Bytes(whole.begin(), whole.begin() + 13));
    // Thirteen bytes keep the whole 8-byte header and the first 5 rectangle bytes, so the version
    // and the length are both read.
    EXPECT_EQ(h.Version, 7);
    EXPECT_EQ(h.FileLength, whole.size());
    EXPECT_EQ(h.StageXMax, 11000) << "the first two values fit in the five bytes kept";
    EXPECT_EQ(h.StageYMax, 0);
    // Cut inside the colour tag.
    h = Read(Bytes(whole.begin(), whole.begin() + 8 + 16));
    // Cutting at 8 + 16 bytes keeps the header, rectangle, rate, frame count and only three bytes
    // of the colour tag. The frame count is read, but the colour is not.
    EXPECT_EQ(h.FrameCount, 1);
    EXPECT_EQ(h.BackColor, 0u);
    // Only the signature and part of the length.
    h = Read(Bytes(whole.begin(), whole.begin() + 6));
    // Six bytes hold the signature, the version and two of the four length bytes. The version is
    // kept and the length stays 0.
    EXPECT_EQ(h.Version, 7);
    EXPECT_EQ(h.FileLength, 0u);
}

TEST(MovieHeader, DamagedCompressedBodyIsSwallowed) {
    Bytes swf = Swf('C', 8, kBody);
    // Replaces every byte after the 8-byte header with 0xA5 XOR its index, so only the
    // uncompressed header is still intact.
    for (size_t i = 8; i < swf.size(); ++i) {
        swf[i] = static_cast<uint8_t>(0xA5 ^ i);
    }
    const auto h = Read(swf);
    // The version comes from the uncompressed header, so it survives. The stage and the colour,
    // which sit in the damaged stream, stay zero.
    EXPECT_EQ(h.Version, 8);
    EXPECT_EQ(h.StageXMax, 0);
    EXPECT_EQ(h.BackColor, 0u);
}

}  // namespace

namespace {

TEST(MovieHeader, FlashMovieSignatures) {
    // Each case is eight bytes: the signature, a version byte, then the length.
    struct Case {
        const char* bytes;
        bool flash;
    } cases[] = {
        {"FWS\x06\x10\0\0\0", true},  {"CWS\x08\x10\0\0\0", true}, {"ZWS\x0d\x10\0\0\0", true},
        {"XWS\x06\x10\0\0\0", false}, {"FWS\0\x10\0\0\0", false},  {"This is text", false},
    };
    for (const Case& c : cases) {
        // Every case is checked with 8 bytes. On failure the case is printed up to its first zero
        // byte.
        EXPECT_EQ(player::IsFlashMovie(reinterpret_cast<const uint8_t*>(c.bytes), 8), c.flash) << c.bytes;
    }
    // Only three bytes are given: the signature matches, but the call still returns false.
    EXPECT_FALSE(player::IsFlashMovie(reinterpret_cast<const uint8_t*>("FWS"), 3));
}

}  // namespace
