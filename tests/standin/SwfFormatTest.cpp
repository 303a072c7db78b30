// The SWF writer's output parsed back: header, bit packing, tag lengths, shapes, display list tags, CWS.
#include <gtest/gtest.h>

#include <zlib.h>

#include "swf/SwfBitIo.h"
#include "swf/SwfMovie.h"
#include "swf/SwfWriter.h"

namespace {

using swf::ActionBuilder;
using swf::MovieWriter;
using swf::ShapeBuilder;

// Builds a three-frame movie that reaches most writer calls: a filled shape with a
// half-transparent line and a curve, a placement with matrix and colour transform, a label,
// actions, a move, a version 1 placement and both removals; `compressed` chooses CWS over FWS.
std::vector<uint8_t> SampleMovie(bool compressed) {
    // Stage 550 x 400 pixels (11000 x 8000 twips), 24.5 frames per second, version 8, all read
    // back by the tests below.
    MovieWriter w(550, 400, 24.5, 8);
    w.SetBackground({0x12, 0x34, 0x56, 255});
    ShapeBuilder s;
    int red = s.AddFill({255, 0, 0, 255});
    int line = s.AddLine(40, {0, 0, 255, 128});
    s.Rectangle(0, 0, 2000, 1000, red);
    // The 100100-twip line comes back as two edges, 4 and 5 in ParseBack, and the curve comes back
    // as edge 6.
    s.SetLine(line).MoveTo(-100, -100).LineTo(100000, -100).CurveTo(60000, 3000, 50000, 0);
    uint16_t id = w.DefineShape(s, 3);
    swf::Matrix m;
    m.scaleX = 1.5;
    m.scaleY = -0.25;
    m.rotateSkew0 = 0.125;
    m.translateX = -300;
    m.translateY = 4000;
    swf::ColorTransform cx;
    cx.multA = 128;
    cx.addR = -20;
    w.Place(3, id, m, cx);
    w.Label("start");
    w.Actions(ActionBuilder().FsCommand("hello", "world").Stop());
    w.ShowFrame();
    w.Move(3, swf::Matrix::Translate(20, 40));
    w.PlaceV1(1, id);
    w.ShowFrame();
    w.Remove(3);
    w.RemoveV1(id, 1);
    w.ShowFrame();
    return w.Build(compressed);
}

TEST(SwfBits, SignedAndUnsignedFieldsRoundTrip) {
    swf::BitWriter w;
    const int32_t values[] = {0, 1, -1, 2, -2, 255, -256, 65535, -65536, 0x3FFFFFFF, -0x40000000};
    for (int32_t v : values) {
        // Each value is written at exactly its minimum signed width, so the reader must use the
        // same widths; 0x3FFFFFFF needs 31 bits.
        w.SBits(v, swf::BitWriter::SignedBitsFor(v));
    }
    // A 5-bit unsigned field comes last and is read at whatever bit position the signed fields
    // leave.
    w.UBits(0x15, 5);
    auto bytes = w.Take();
    swf::BitReader r(bytes);
    for (int32_t v : values) {
        EXPECT_EQ(r.SBits(swf::BitWriter::SignedBitsFor(v)), v);
    }
    EXPECT_EQ(r.UBits(5), 0x15u);
    // -1 needs only the sign bit, 1 needs a sign and one value bit, and -65536, which is minus 2
    // to the 16th, needs 17.
    EXPECT_EQ(swf::BitWriter::SignedBitsFor(-1), 1);
    EXPECT_EQ(swf::BitWriter::SignedBitsFor(1), 2);
    EXPECT_EQ(swf::BitWriter::SignedBitsFor(-65536), 17);
}

TEST(SwfBits, RectIsPackedWithTheSmallestFieldWidth) {
    // 550 x 400 pixels: 11000 and 8000 twips need 15 signed bits: 5 + 4 * 15 = 65 bits, 9 bytes.
    swf::BitWriter w;
    w.WriteRect({0, 11000, 0, 8000});
    auto bytes = w.Take();
    ASSERT_EQ(bytes.size(), 9u);
    // The top five bits of the first byte hold the field width.
    EXPECT_EQ(bytes[0] >> 3, 15);
    swf::BitReader r(bytes);
    EXPECT_EQ(r.ReadRect(), (swf::Rect{0, 11000, 0, 8000}));
}

TEST(SwfBits, ReaderRefusesToReadPastTheEnd) {
    std::vector<uint8_t> two{1, 2};
    swf::BitReader r(two);
    // Little-endian, so bytes 1 and 2 read as 0x0201, leaving nothing for the U8.
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_THROW(r.U8(), swf::FormatError);
    swf::BitReader bits(two);
    // A fresh reader over the same two bytes has 16 bits, one short of 17.
    EXPECT_THROW(bits.UBits(17), swf::FormatError);
}

TEST(SwfWriter, UncompressedHeaderAndLengthField) {
    auto file = SampleMovie(false);
    ASSERT_GE(file.size(), 21u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "FWS");
    EXPECT_EQ(file[3], 8);
    // Bytes 4 to 7 hold the size of the whole file, header included, little-endian.
    uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (file[7] << 24);
    EXPECT_EQ(length, file.size());
    // Frame rate 24.5 as 8.8 fixed point directly after the 9-byte stage rectangle.
    EXPECT_EQ(file[8 + 9], 0x80);
    // 24.5 is 24 + 128/256, so the fraction byte 0x80 comes first, then the integer byte.
    EXPECT_EQ(file[8 + 10], 24);
    EXPECT_EQ(file[8 + 11], 3);  // frame count
    // The file ends with the end tag.
    EXPECT_EQ(file[file.size() - 2], 0);
    EXPECT_EQ(file[file.size() - 1], 0);
}

TEST(SwfWriter, CompressedBodyInflatesToTheUncompressedFile) {
    auto plain = SampleMovie(false);
    auto packed = SampleMovie(true);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 3), "CWS");
    // Version and length match in both forms, so the CWS length field gives the uncompressed size.
    EXPECT_TRUE(std::equal(packed.begin() + 3, packed.begin() + 8, plain.begin() + 3));
    // Only the bytes after the 8-byte header are zlib data, and they must inflate to exactly the
    // rest of the plain file.
    std::vector<uint8_t> out(plain.size() - 8);
    uLongf n = static_cast<uLongf>(out.size());
    ASSERT_EQ(uncompress(out.data(), &n, packed.data() + 8, static_cast<uLong>(packed.size() - 8)), Z_OK);
    EXPECT_EQ(n, out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin() + 8));
}

TEST(SwfWriter, TagLengthsUseTheLongFormWhenNeeded) {
    MovieWriter w(10, 10, 12);
    // 62 bytes still fit the 6-bit length; 63 equals the 0x3F marker, so that tag takes the long
    // form with a 32-bit length.
    w.Tag(200, std::vector<uint8_t>(62, 7));
    w.Tag(201, std::vector<uint8_t>(63, 7));
    // The third argument forces the long form even for a one-byte body.
    w.Tag(202, std::vector<uint8_t>(1, 7), true);
    auto file = w.Build(false);
    // Header 8 + rect (5 + 4 * 9 bits = 6 bytes) + rate 2 + count 2.
    size_t p = 8 + 6 + 4;
    // A short tag header is the code shifted left by 6 with the length in the low 6 bits, stored
    // little-endian.
    EXPECT_EQ(file[p] | (file[p + 1] << 8), (200 << 6) | 62);
    p += 2 + 62;
    EXPECT_EQ(file[p] | (file[p + 1] << 8), (201 << 6) | 0x3F);
    EXPECT_EQ(file[p + 2] | (file[p + 3] << 8), 63);
    // Skips the 2-byte header, the 4-byte length and the 63 body bytes.
    p += 6 + 63;
    EXPECT_EQ(file[p] | (file[p + 1] << 8), (202 << 6) | 0x3F);
    EXPECT_EQ(file[p + 2], 1);
}

class ParseBack : public testing::TestWithParam<bool> {};

TEST_P(ParseBack, EverythingWrittenIsReadBack) {
    auto file = SampleMovie(GetParam());
    swf::Movie m = swf::ParseMovie(file);
    EXPECT_EQ(m.compressed, GetParam());
    EXPECT_EQ(m.version, 8);
    EXPECT_EQ(m.stage, (swf::Rect{0, 11000, 0, 8000}));
    EXPECT_DOUBLE_EQ(m.frameRate, 24.5);
    ASSERT_EQ(m.frames.size(), 3u);
    ASSERT_TRUE(m.background);
    EXPECT_EQ(*m.background, (swf::Rgba{0x12, 0x34, 0x56, 255}));

    ASSERT_EQ(m.shapes.size(), 1u);
    const swf::Shape& s = m.shapes.begin()->second;
    ASSERT_EQ(s.fills.size(), 1u);
    EXPECT_EQ(s.fills[0].color, (swf::Rgba{255, 0, 0, 255}));
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].width, 40);
    EXPECT_EQ(s.lines[0].color, (swf::Rgba{0, 0, 255, 128}));
    // 4 rectangle edges, the long line split in two, one curve.
    ASSERT_EQ(s.edges.size(), 7u);
    // The red fill was added first and is referenced as 1.
    EXPECT_EQ(s.edges[0].fill0, 1u);
    EXPECT_EQ(s.edges[1].x1, 2000);
    EXPECT_EQ(s.edges[1].y1, 1000);
    EXPECT_EQ(s.edges[4].line, 1u);
    EXPECT_EQ(s.edges[4].x0, -100);
    EXPECT_EQ(s.edges[5].x1, 100000);
    EXPECT_TRUE(s.edges[6].curved);
    EXPECT_EQ(s.edges[6].cx, 60000);
    EXPECT_EQ(s.edges[6].cy, 3000);
    EXPECT_EQ(s.edges[6].x1, 50000);
    // The bounds extend past the farthest point by half of the 40-twip line width.
    EXPECT_EQ(s.bounds.xMax, 100000 + 20);

    const swf::Frame& f0 = m.frames[0];
    EXPECT_EQ(f0.label, "start");
    ASSERT_EQ(f0.ops.size(), 1u);
    EXPECT_EQ(f0.ops[0].depth, 3);
    ASSERT_TRUE(f0.ops[0].matrix);
    // Scale and skew are compared within 1e-4, while translations are compared exactly.
    EXPECT_NEAR(f0.ops[0].matrix->scaleX, 1.5, 1e-4);
    EXPECT_NEAR(f0.ops[0].matrix->scaleY, -0.25, 1e-4);
    EXPECT_NEAR(f0.ops[0].matrix->rotateSkew0, 0.125, 1e-4);
    EXPECT_EQ(f0.ops[0].matrix->translateX, -300);
    EXPECT_EQ(f0.ops[0].matrix->translateY, 4000);
    ASSERT_TRUE(f0.ops[0].colorTransform);
    EXPECT_EQ(f0.ops[0].colorTransform->multA, 128);
    EXPECT_EQ(f0.ops[0].colorTransform->addR, -20);
    ASSERT_EQ(f0.actions.size(), 1u);

    const swf::Frame& f1 = m.frames[1];
    ASSERT_EQ(f1.ops.size(), 2u);
    EXPECT_TRUE(f1.ops[0].move);
    // A move changes the matrix at depth 3 and names no character.
    EXPECT_FALSE(f1.ops[0].characterId);
    EXPECT_EQ(f1.ops[1].depth, 1);
    EXPECT_EQ(*f1.ops[1].characterId, s.id);

    const swf::Frame& f2 = m.frames[2];
    ASSERT_EQ(f2.ops.size(), 2u);
    EXPECT_TRUE(f2.ops[0].remove);
    EXPECT_TRUE(f2.ops[1].remove);
    EXPECT_EQ(f2.ops[1].depth, 1);
    // The lookup ignores case, so "START" finds "start", and it returns the frame index, or -1
    // when the label is absent.
    EXPECT_EQ(m.FindLabel("START"), 0);
    EXPECT_EQ(m.FindLabel("nowhere"), -1);
}

INSTANTIATE_TEST_SUITE_P(FwsAndCws, ParseBack, testing::Values(false, true));

TEST(SwfParser, DamagedFilesAreRejected) {
    auto plain = SampleMovie(false);
    auto packed = SampleMovie(true);
    // Both helpers take the vector by value, so each damaged case is its own copy.
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n);
        return v;
    };
    auto patch = [](std::vector<uint8_t> v, size_t at, uint8_t value) {
        v[at] = value;
        return v;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        cut(plain, 7),
        patch(plain, 0, 'X'),
        cut(plain, plain.size() - 1),           // shorter than its length field
        cut(packed, packed.size() - 10),        // compressed stream cut
        patch(packed, 12, packed[12] ^ 0xFF),   // compressed stream damaged
        patch(patch(plain, 6, 0x40), 7, 0x00),  // length far beyond the data
        patch(patch(plain, 7, 0xFF), 6, 0xFF),  // length beyond the accepted maximum
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_THROW(swf::ParseMovie(bad[i]), swf::FormatError) << "case " << i;
    }
}

TEST(SwfParser, TagLengthBeyondTheFileIsRejected) {
    MovieWriter w(10, 10, 12);
    w.Tag(swf::tag::kDoAction, {0});
    auto file = w.Build(false);
    // The first tag follows the 8-byte header, the 6-byte stage rect (9-bit fields for 200 twips:
    // 5 + 4 * 9 = 41 bits), the rate and the count.
    size_t tagAt = 8 + 6 + 4;
    // Rewrites the header in long form: the 10-bit code shifted left by 6 spans both bytes, and
    // the low byte carries its two low bits above 0x3F.
    file[tagAt] = static_cast<uint8_t>((swf::tag::kDoAction << 6) | 0x3F);
    file[tagAt + 1] = static_cast<uint8_t>(swf::tag::kDoAction >> 2);
    // The inserted length, 0x7FFFFFFF, points far beyond the end of the file.
    file.insert(file.begin() + static_cast<ptrdiff_t>(tagAt) + 2, {0xFF, 0xFF, 0xFF, 0x7F});
    // The file length is updated so that only the tag length is wrong; two low bytes suffice for a
    // file this small.
    uint32_t n = static_cast<uint32_t>(file.size());
    file[4] = static_cast<uint8_t>(n);
    file[5] = static_cast<uint8_t>(n >> 8);
    EXPECT_THROW(swf::ParseMovie(file), swf::FormatError);
}

TEST(SwfParser, ShapeWithUndefinedStyleIsRejected) {
    ShapeBuilder s;
    s.AddFill({1, 2, 3, 255});
    s.Rectangle(0, 0, 100, 100, 1);
    auto body = s.Encode(1, 3);
    // The well-formed body parses first, so the throw below comes from the hand-written body
    // alone.
    swf::Shape ok = swf::ParseShape(body, 3);
    EXPECT_EQ(ok.edges.size(), 4u);
    swf::BitWriter w;
    w.U16(1);
    w.WriteRect({0, 100, 0, 100});
    w.U8(0);  // no fill styles
    w.U8(0);  // no line styles
    w.UBits(2, 4);
    w.UBits(0, 4);
    w.UBits(0b000010, 6);  // style change: fill style 0 follows
    // Selects fill style 3 in a shape that defines no fill styles.
    w.UBits(3, 2);
    w.UBits(0, 6);
    auto badBody = w.Take();
    EXPECT_THROW(swf::ParseShape(badBody, 3), swf::FormatError);
}

// DefineShape4 adds the bounds without lines and a flags byte after the bounds, and line styles with caps, joins
// (a miter limit for mitered ones) and a fill in place of the colour; the shape records are as in DefineShape3.
TEST(SwfParser, DefineShape4ReadsItsLineStylesAndEdges) {
    ShapeBuilder s;
    int fill = s.AddFill({1, 2, 3, 255});
    int line = s.AddLine(40, {9, 9, 9, 255});
    s.SetLine(line);
    s.Rectangle(0, 0, 100, 100, fill);
    auto v3 = s.Encode(7, 3);
    swf::Shape three = swf::ParseShape(v3, 3);
    swf::BitWriter rect;
    rect.WriteRect(three.bounds);
    // Bytes of the version 3 body before its shape records: the 2-byte id, the bounds, a count
    // with a 5-byte solid fill (type and RGBA), and a count with a 6-byte line (width and RGBA).
    size_t records = 2 + rect.Take().size() + (1 + 5) + (1 + 6);  // id, bounds, one solid fill, one line
    swf::BitWriter w;
    w.U16(7);
    w.WriteRect(three.bounds);
    w.WriteRect(three.bounds);
    w.U8(0);  // no winding rule, no stroke scaling flags
    w.U8(1);
    w.U8(0x00);
    w.WriteRgba({1, 2, 3, 255});
    w.U8(1);
    w.U16(40);
    w.U8(0x28);  // round start cap, miter join, a fill follows
    w.U8(0x00);
    // 3.0 in 8.8 fixed point.
    w.U16(3 * 256);  // miter limit
    w.U8(0x00);      // a solid fill as the line's colour
    w.WriteRgba({200, 100, 50, 255});
    // The version 3 shape records are appended unchanged, and the loop below checks that they
    // parse to the same edges.
    w.Bytes(std::span<const uint8_t>(v3).subspan(records));
    swf::Shape four = swf::ParseShape(w.Take(), 4);
    ASSERT_EQ(four.lines.size(), 1u);
    EXPECT_EQ(four.lines[0].width, 40);
    // The line's colour comes from its fill, not from the version 3 colour.
    EXPECT_EQ(four.lines[0].color.r, 200);
    EXPECT_EQ(four.lines[0].color.b, 50);
    ASSERT_EQ(four.fills.size(), 1u);
    EXPECT_EQ(four.bounds, three.bounds);
    ASSERT_EQ(four.edges.size(), three.edges.size());
    for (size_t i = 0; i < four.edges.size(); ++i) {
        EXPECT_EQ(four.edges[i].x1, three.edges[i].x1);
        EXPECT_EQ(four.edges[i].y1, three.edges[i].y1);
        EXPECT_EQ(four.edges[i].line, three.edges[i].line);
    }
}

}  // namespace
