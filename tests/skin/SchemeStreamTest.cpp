// Picture blocks of a border scheme and the stream they are read from.
#include <gtest/gtest.h>

#include <vector>

#include "skin/SchemeStream.h"

namespace {

using namespace skin;

// The four blocks are read back to back from one stream, so each read must leave the position at
// the next block's length field; the final position check proves no block took too few or too many
// bytes.
TEST(SchemeStream, PictureBlocksOfEachKind) {
    const std::vector<uint8_t> bytes = {
        6,  0, 0, 0, 'B', 'M', 1, 2, 3, 4,                    // a bitmap file
        10, 0, 0, 0, 0,   0,   0, 0, 2, 0, 0, 0, 0xFF, 0xD8,  // zero, kind 2: JPEG
        9,  0, 0, 0, 0,   0,   0, 0, 1, 0, 0, 0, 'B',         // zero, kind 1: bitmap
        5,  0, 0, 0, 0,   0,   0, 0, 7,                       // too short for a kind
    };
    ByteStream s(bytes);
    PictureData a = ReadPictureBlock(s);
    EXPECT_FALSE(a.jpeg);
    EXPECT_EQ(a.size, 6u);
    // A block without the zero-and-kind prefix yields a pointer into the caller's own bytes, just
    // after the 4-byte length, rather than a copy.
    EXPECT_EQ(a.data, bytes.data() + 4);
    PictureData b = ReadPictureBlock(s);
    EXPECT_TRUE(b.jpeg);
    EXPECT_EQ(b.size, 2u);
    EXPECT_EQ(b.data[0], 0xFF);
    PictureData c = ReadPictureBlock(s);
    EXPECT_FALSE(c.jpeg);
    EXPECT_EQ(c.size, 1u);
    EXPECT_EQ(c.data[0], 'B');
    PictureData d = ReadPictureBlock(s);
    EXPECT_FALSE(d.jpeg);
    EXPECT_EQ(d.size, 5u) << "handed on whole, for the bitmap reader to refuse";
    EXPECT_EQ(s.Position(), bytes.size());
}

TEST(SchemeStream, ReadsPastTheEndFailAndMoveNothing) {
    const std::vector<uint8_t> bytes = {200, 0, 0, 0, 1, 2, 3};
    ByteStream s(bytes);
    // After the rejected length of 200 the position is 4, so the length field stays consumed; the
    // ReadUInt32 that follows needs 4 bytes where 3 remain and throws without moving, so ReadByte
    // still returns the 1 at offset 4.
    EXPECT_THROW(ReadPictureBlock(s), StreamReadError) << "a length pointing past the end";
    EXPECT_EQ(s.Position(), 4u);
    EXPECT_THROW(s.ReadUInt32(), StreamReadError);
    EXPECT_EQ(s.ReadByte(), 1);
    // SetPosition accepts an offset beyond the end; only the next read throws.
    s.SetPosition(100);
    EXPECT_THROW(s.ReadByte(), StreamReadError);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadUInt32(), 200u);
}

}  // namespace
