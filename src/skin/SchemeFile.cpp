// Border scheme blocks and skin files read from memory.
#include "skin/SchemeFile.h"

namespace skin {

namespace {

// Reads a 32-bit length and then that many bytes as text. When the length is longer than the bytes
// that remain, Take throws before any copy, and the position is left just after the length. A zero
// length gives an empty string.
std::string ReadShortString(ByteStream& stream) {
    const uint32_t length = stream.ReadUInt32();
    const uint8_t* text = stream.Take(length);
    return std::string(reinterpret_cast<const char*>(text), length);
}

}  // namespace

// Reads in a fixed order: the signature, the six picture blocks, then the colour, the tolerance
// and the flag. Each picture goes to the callback as soon as it is read, so pictures handed over
// before a later failure have already been used.
void ReadBorderScheme(ByteStream& stream,
                      const std::function<void(SchemePicture which, const PictureData& data)>& picture,
                      SchemeValues& values) {
    if (stream.ReadUInt32() != kBorderSchemeSignature) {
        throw SchemeError(kBadSchemeText);
    }
    for (int i = 0; i < kSchemePictureCount; ++i) {
        const PictureData data = ReadPictureBlock(stream);
        picture(static_cast<SchemePicture>(i), data);
    }
    // Each value is stored right after its own read. If the flag byte is missing, the colour and
    // tolerance stay set and only `transparent` stays empty.
    values.transparentColor = stream.ReadUInt32();
    values.tolerance = stream.ReadUInt32();
    values.transparent = stream.ReadByte() != 0;
}

// The reads before `length` leave the position no greater than Size(), so the subtraction cannot
// wrap. For example, with Size 100 the position after the header is 12. A length of 50 returns 62,
// and a length of 200 (more than the 88 that remain) returns 100.
size_t ReadSkinHeader(ByteStream& stream) {
    if (stream.ReadUInt32() != kSkinFileSignature) {
        throw SchemeError(kInvalidSignatureText);
    }
    // Any version from 2 upwards is accepted; 0 or 1 throws.
    if (stream.ReadUInt32() < kSkinFileVersion) {
        throw SchemeError(kInvalidVersionText);
    }
    const uint32_t length = stream.ReadUInt32();
    const size_t position = stream.Position();
    return length > stream.Size() - position ? stream.Size() : position + length;
}

// The match is exact and case-sensitive, so "tbitmap" or an empty name gives Unknown.
ButtonPictureClass ButtonClassOf(const std::string& className) {
    if (className == "TBitmap") {
        return ButtonPictureClass::Bitmap;
    }
    if (className == "TIcon") {
        return ButtonPictureClass::Icon;
    }
    if (className == "TJPEGImage") {
        return ButtonPictureClass::Jpeg;
    }
    return ButtonPictureClass::Unknown;
}

// An empty class name means no data string follows, so nothing more is read for that slot and the
// callback is skipped. An Unknown class still has its data string read past and is still reported.
void ReadButtonEntries(ByteStream& stream, const std::function<void(size_t slot, const ButtonEntry& entry)>& slot) {
    for (size_t i = 0; i < kButtonSlotCount; ++i) {
        ButtonEntry entry;
        entry.className = ReadShortString(stream);
        if (entry.className.empty()) {
            continue;
        }
        entry.pictureClass = ButtonClassOf(entry.className);
        try {
            const uint32_t length = stream.ReadUInt32();
            entry.data = stream.Take(length);
            entry.size = length;
        } catch (const StreamReadError&) {
            // The slot stays empty; what follows is read from the end, where the next class name fails.
            stream.SetPosition(stream.Size());
            entry.data = nullptr;
            entry.size = 0;
        }
        // Reached with null data only after a failed take, which has already moved the stream to
        // its end.
        slot(i, entry);
    }
}

// If `readScheme` throws, the exception passes out and no button entries are read.
void ReadSkinFile(ByteStream& stream,
                  const std::function<void(ByteStream& stream)>& readScheme,
                  const std::function<void(size_t slot, const ButtonEntry& entry)>& slot) {
    const size_t blockEnd = ReadSkinHeader(stream);
    readScheme(stream);
    // The stream is moved to the declared block end whether the scheme reader stopped short of it
    // or read past it.
    stream.SetPosition(blockEnd);
    ReadButtonEntries(stream, slot);
}

// Here the picture data has no length of its own: it is all the bytes after the name. For example,
// 30 bytes holding a "TBitmap" name take 4 + 7 = 11 bytes, leaving data at offset 11 with size 19.
ButtonEntry ReadButtonStreamItem(const uint8_t* data, size_t size) {
    ButtonEntry entry;
    ByteStream stream(data, size);
    try {
        entry.className = ReadShortString(stream);
    } catch (const StreamReadError&) {
        // On failure the entry keeps an empty name, Unknown class and null data.
        return entry;
    }
    entry.pictureClass = ButtonClassOf(entry.className);
    entry.data = data + stream.Position();
    entry.size = size - stream.Position();
    return entry;
}

}  // namespace skin
