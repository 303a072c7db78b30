// Border scheme blocks and skin files read back from files our writer made: the good layouts, every point where
// the bytes can end, the wrong signatures and versions, and lengths that point past the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "skin/PictureFiles.h"
#include "skin/SchemeFile.h"
#include "skin/SchemeWriter.h"

namespace {

using namespace skin;

Image Filled(int32_t w, int32_t h, uint32_t colour) {
    // Forces full alpha so the picture is opaque whatever the top byte of colour.
    return Image(w, h, 0xFF000000u | colour);
}

// A scheme of small pictures in each block form: bitmap files on their own, JPEG data behind a zero and kind 2,
// and a bitmap behind a zero and kind 1.
SchemeContent SampleScheme() {
    SchemeContent c;
    c.blocks[kBackground] = TaggedPictureBlock(kJpegKind, EncodeJpeg(Filled(8, 8, 0x204080)));
    c.blocks[kCornerTop] = BitmapPictureBlock(EncodeBitmapFile(Filled(12, 20, 0xFF0000)));
    c.blocks[kCornerBottom] = TaggedPictureBlock(kBitmapKind, EncodeBitmapFile(Filled(12, 10, 0x00FF00)));
    c.blocks[kEdgeTop] = BitmapPictureBlock(EncodeBitmapFile(Filled(4, 20, 0x0000FF)));
    c.blocks[kEdgeBottom] = BitmapPictureBlock(EncodeBitmapFile(Filled(4, 10, 0xFFFF00)));
    c.blocks[kEdgeSide] = BitmapPictureBlock(EncodeBitmapFile(Filled(6, 4, 0x00FFFF)));
    // In the written file, these three values follow the six picture blocks.
    c.transparentColor = 0x00FF00FF;
    c.tolerance = 0x00030201;
    c.transparent = true;
    return c;
}

// Keeps pictures in the order they arrive and ignores which one each is, so later checks index
// them by arrival order; the values go into the optional fields of values.
struct ReadScheme {
    std::vector<PictureData> pictures;
    SchemeValues values;
    void operator()(ByteStream& stream) {
        ReadBorderScheme(
            stream, [&](SchemePicture which, const PictureData& data) { pictures.push_back(data); }, values);
    }
};

TEST(SchemeFile, BorderSchemeReadsEveryBlockFormAndTheValues) {
    const Bytes file = WriteBorderScheme(SampleScheme());
    ByteStream stream(file);
    ReadScheme read;
    read(stream);
    // The reader consumes exactly the whole file, no more and no less.
    EXPECT_EQ(stream.Position(), file.size());
    ASSERT_EQ(read.pictures.size(), size_t(kSchemePictureCount));
    // The background came as kind 2 and is flagged as JPEG; the others, plain or kind 1, come as
    // bitmaps.
    EXPECT_TRUE(read.pictures[kBackground].jpeg);
    const Image background = DecodeJpeg(read.pictures[kBackground].data, read.pictures[kBackground].size);
    EXPECT_EQ(background.width, 8);
    // The green of 0x204080 sits in bits 8 to 15, and lossy coding leaves a margin of 4.
    EXPECT_NEAR(int(background.At(3, 3) >> 8 & 0xFF), 0x40, 4);
    // Row 0 belongs to the background and the loop skips it; the other rows are the width and
    // height of each bitmap.
    const int expected[][2] = {{0, 0}, {12, 20}, {12, 10}, {4, 20}, {4, 10}, {6, 4}};
    for (int i = kCornerTop; i < kSchemePictureCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(read.pictures[i].jpeg);
        const BitmapFileLayout layout = CheckBitmapFile(read.pictures[i].data, read.pictures[i].size);
        EXPECT_EQ(layout.width, expected[i][0]);
        EXPECT_EQ(layout.height, expected[i][1]);
    }
    EXPECT_EQ(read.values.transparentColor, 0x00FF00FFu);
    EXPECT_EQ(read.values.tolerance, 0x00030201u);
    EXPECT_EQ(read.values.transparent, true);
}

TEST(SchemeFile, BorderSchemeCutAnywhereFailsKeepingWhatCameBefore) {
    const SchemeContent content = SampleScheme();
    const Bytes file = WriteBorderScheme(content);
    // Where each picture block ends: a cut there or after still delivers that picture.
    std::vector<size_t> blockEnds;
    // The four-byte signature comes first, so the first block ends at 4 plus its size.
    size_t end = 4;
    for (const Bytes& block : content.blocks) {
        end += block.size();
        blockEnds.push_back(end);
    }
    // Every prefix is read. Each must throw, and the pictures delivered must be exactly the blocks
    // that were whole by then.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE(cut);
        ByteStream stream(file.data(), cut);
        ReadScheme read;
        EXPECT_THROW(read(stream), StreamReadError);
        size_t whole = 0;
        // Counts the blocks that end at or before the cut.
        while (whole < blockEnds.size() && blockEnds[whole] <= cut) {
            ++whole;
        }
        EXPECT_EQ(read.pictures.size(), whole);
        // The colour needs the four bytes after the last block and the tolerance the four after
        // that. The flag comes later still, so a cut below the file size never leaves it whole.
        EXPECT_EQ(read.values.transparentColor.has_value(), cut >= end + 4);
        EXPECT_EQ(read.values.tolerance.has_value(), cut >= end + 8);
        EXPECT_FALSE(read.values.transparent.has_value());
    }
}

TEST(SchemeFile, BorderSchemeRefusesAWrongSignatureAndLengthsPastTheEnd) {
    Bytes file = WriteBorderScheme(SampleScheme());
    Bytes wrong = file;
    // Flipping one bit of the first byte fails the signature, which is checked before any picture
    // is delivered.
    wrong[0] ^= 1;
    ByteStream stream(wrong);
    ReadScheme read;
    try {
        read(stream);
        FAIL() << "no error";
    } catch (const SchemeError& e) {
        EXPECT_STREQ(e.what(), "Bad border scheme format!");
    }
    EXPECT_TRUE(read.pictures.empty());

    // The second block's length claims more bytes than the file holds: the first picture stays read.
    const size_t second = 4 + SampleScheme().blocks[0].size();
    // The file's own size is more than remains at that point; the other two lengths are near 2^32,
    // where adding them to a position would wrap.
    for (uint32_t length : {uint32_t(file.size()), 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        Bytes bad = file;
        for (int i = 0; i < 4; ++i) {
            bad[second + i] = uint8_t(length >> (8 * i));
        }
        ByteStream s(bad);
        ReadScheme r;
        // The failure is StreamReadError rather than SchemeError, and the first picture was
        // already delivered.
        EXPECT_THROW(r(s), StreamReadError) << length;
        EXPECT_EQ(r.pictures.size(), 1u);
    }
}

ButtonPictures SomeButtons() {
    ButtonPictures buttons;
    // Slots 0, 7 and 11 are filled, one of them with JPEG data. Slot 11 is wider than the 14-pixel
    // square, so its width shows which slot was read.
    buttons[0] = {"TBitmap", EncodeBitmapFile(Filled(14, 14, 0x808080))};
    buttons[7] = {"TJPEGImage", EncodeJpeg(Filled(14, 14, 0xC00000))};
    buttons[11] = {"TBitmap", EncodeBitmapFile(Filled(16, 14, 0x0000C0))};
    return buttons;
}

std::map<size_t, ButtonEntry> ReadWholeSkin(const Bytes& file, ReadScheme& scheme) {
    // Keyed by slot, so a slot delivered twice keeps its last entry and empty slots stay absent.
    std::map<size_t, ButtonEntry> slots;
    ByteStream stream(file);
    ReadSkinFile(
        stream, [&](ByteStream& s) { scheme(s); }, [&](size_t slot, const ButtonEntry& e) { slots[slot] = e; });
    return slots;
}

TEST(SchemeFile, SkinFileReadsTheSchemeAndTheButtonsAfterTheDeclaredBlock) {
    const Bytes scheme = WriteBorderScheme(SampleScheme());
    // Version 3 with unused bytes inside the declared block: the buttons are read from the byte after it.
    for (auto [version, padding] : {std::pair{2u, size_t(0)}, std::pair{3u, size_t(37)}}) {
        SCOPED_TRACE(version);
        ReadScheme read;
        const Bytes file = WriteSkinFile(scheme, SomeButtons(), version, padding);
        const auto slots = ReadWholeSkin(file, read);
        EXPECT_EQ(read.pictures.size(), size_t(kSchemePictureCount));
        ASSERT_EQ(slots.size(), 3u);
        // Class names map to picture kinds: TBitmap to Bitmap and TJPEGImage to Jpeg.
        EXPECT_EQ(slots.at(0).pictureClass, ButtonPictureClass::Bitmap);
        EXPECT_EQ(CheckBitmapFile(slots.at(0).data, slots.at(0).size).width, 14);
        EXPECT_EQ(slots.at(7).pictureClass, ButtonPictureClass::Jpeg);
        EXPECT_EQ(DecodeJpeg(slots.at(7).data, slots.at(7).size).height, 14);
        EXPECT_EQ(CheckBitmapFile(slots.at(11).data, slots.at(11).size).width, 16);
    }
    ReadScheme read;
    const Bytes noButtons = WriteSkinFile(scheme, ButtonPictures{});
    // With every slot empty, no entry is delivered at all.
    EXPECT_TRUE(ReadWholeSkin(noButtons, read).empty()) << "all slots empty";
}

TEST(SchemeFile, SkinFileHeaderErrors) {
    const Bytes scheme = WriteBorderScheme(SampleScheme());
    const Bytes good = WriteSkinFile(scheme, SomeButtons());
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* error;  // null: the header reads
    } cases[] = {
        {"wrong signature", 0, 0xA5A4A402, "Invalid signature"},
        {"a scheme's signature", 0, kBorderSchemeSignature, "Invalid signature"},
        {"version 1", 4, 1, "Invalid file version"},
        {"version 0", 4, 0, "Invalid file version"},
        {"version 7", 4, 7, nullptr},
    };
    // Each case overwrites one little-endian word of a good file: the signature at 0 or the
    // version at 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        for (int i = 0; i < 4; ++i) {
            file[c.offset + i] = uint8_t(c.value >> (8 * i));
        }
        ByteStream stream(file);
        if (!c.error) {
            // The result is where the buttons start: 12 header bytes (signature, version and block
            // length) plus the scheme block. Versions above 1 pass, as 7 shows.
            EXPECT_EQ(ReadSkinHeader(stream), 12 + scheme.size());
            continue;
        }
        try {
            ReadSkinHeader(stream);
            FAIL() << "no error";
        } catch (const SchemeError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // A block length past the end: the scheme still loads, the buttons find no bytes.
    Bytes file = good;
    file[8] = file[9] = file[10] = file[11] = 0xFF;
    ByteStream stream(file);
    // The returned position is held at the file size instead of 12 plus 0xFFFFFFFF.
    EXPECT_EQ(ReadSkinHeader(stream), file.size());
    ReadScheme read;
    EXPECT_THROW(ReadWholeSkin(file, read), StreamReadError);
    // The button read fails only after all six pictures came through.
    EXPECT_EQ(read.pictures.size(), size_t(kSchemePictureCount));
}

TEST(SchemeFile, SkinFileCutAnywhereFails) {
    const Bytes file = WriteSkinFile(WriteBorderScheme(SampleScheme()), SomeButtons());
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The prefix is copied, so no byte past the cut exists to be read.
        const Bytes part(file.begin(), file.begin() + cut);
        ReadScheme read;
        bool failed = false;
        std::map<size_t, ButtonEntry> slots;
        try {
            ByteStream stream(part);
            ReadSkinFile(
                stream, [&](ByteStream& s) { read(s); }, [&](size_t slot, const ButtonEntry& e) { slots[slot] = e; });
        } catch (const std::exception&) {
            failed = true;
        }
        // Only a cut inside the last slot's data string reads through: that slot is reported without data.
        if (!failed) {
            ASSERT_EQ(slots.count(11), 1u);
            EXPECT_EQ(slots.at(11).data, nullptr);
        }
        // Whatever was delivered, each data span must end inside the prefix.
        for (const auto& [slot, entry] : slots) {
            if (entry.data) {
                EXPECT_LE(entry.data + entry.size, part.data() + part.size());
            }
        }
    }
}

TEST(SchemeFile, ButtonEntriesSkipUnknownClassesAndStopAtShortData) {
    ButtonPictures buttons = SomeButtons();
    // Slot 3 gets an unknown class with ten bytes of data.
    buttons[3] = {"TMetafile", Bytes(10, 7)};
    const Bytes file = WriteSkinFile(WriteBorderScheme(SampleScheme()), buttons);
    ReadScheme read;
    const auto slots = ReadWholeSkin(file, read);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots.at(3).className, "TMetafile");
    EXPECT_EQ(slots.at(3).pictureClass, ButtonPictureClass::Unknown);
    EXPECT_EQ(slots.at(7).className, "TJPEGImage") << "the unknown class's data was skipped";

    // Slot 7's data length points past the end: it is reported empty, and the next class name cannot be read.
    Bytes cut = WriteSkinFile(WriteBorderScheme(SampleScheme()), SomeButtons());
    const ButtonPictures buttonsMade = SomeButtons();
    const Bytes& jpeg = buttonsMade[7].data;
    // Counting back from the end: slot 11's entry (four bytes, the seven letters of TBitmap, four
    // bytes and its data), then four bytes for each of the empty slots 8 to 10, then slot 7's JPEG
    // data and four bytes more. This lands on slot 7's data length.
    const size_t lengthAt = cut.size() - (4 + 7 + 4 + buttonsMade[11].data.size()) - 3 * 4 - jpeg.size() - 4;
    // Setting its top byte, little-endian, to 0x7F makes the length at least 0x7F000000, far past
    // the end.
    cut[lengthAt + 3] = 0x7F;
    std::map<size_t, ButtonEntry> got;
    ByteStream stream(cut);
    ReadScheme r;
    EXPECT_THROW(ReadSkinFile(
                     stream, [&](ByteStream& s) { r(s); }, [&](size_t slot, const ButtonEntry& e) { got[slot] = e; }),
                 StreamReadError);
    // Slot 0 came with data and slot 7 with none, and reading stopped before slots 8 to 11.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got.at(0).data, nullptr);
    EXPECT_EQ(got.at(7).data, nullptr);
}

TEST(SchemeFile, ButtonStreamItems) {
    const Bytes bitmap = EncodeBitmapFile(Filled(14, 14, 0x123456));
    const Bytes item = WriteButtonStreamItem("TBitmap", bitmap);
    ButtonEntry e = ReadButtonStreamItem(item.data(), item.size());
    EXPECT_EQ(e.pictureClass, ButtonPictureClass::Bitmap);
    EXPECT_EQ(Bytes(e.data, e.data + e.size), bitmap);
    // Cuts of 0, 3 and 5 bytes cannot hold even the seven-letter class name, so no name and no
    // data come back, and no exception is thrown.
    for (size_t cut : {size_t(0), size_t(3), size_t(5)}) {
        e = ReadButtonStreamItem(item.data(), cut);
        EXPECT_EQ(e.data, nullptr) << cut;
        EXPECT_TRUE(e.className.empty());
    }
}

}  // namespace
