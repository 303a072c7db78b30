// Reading a border scheme block from memory.
#include "skin/SchemeStream.h"

namespace skin {

const uint8_t* ByteStream::Take(size_t count) {
    // The first test is needed because SetPosition may place the position past the end. Comparing
    // `count` with the remainder avoids the overflow that `position_ + count` could cause.
    if (position_ > size_ || count > size_ - position_) {
        throw StreamReadError();
    }
    const uint8_t* p = data_ + position_;
    position_ += count;
    return p;
}

uint32_t ByteStream::ReadUInt32() {
    const uint8_t* p = Take(4);
    // The value is little-endian: bytes 01 02 03 04 give 0x04030201.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t ByteStream::ReadByte() {
    return *Take(1);
}

PictureData ReadPictureBlock(ByteStream& stream) {
    const uint32_t length = stream.ReadUInt32();
    const uint8_t* block = stream.Take(length);
    ByteStream inner(block, length);
    // With fewer than 8 bytes, or a first word that is not zero, the whole block is passed on as a
    // bitmap file.
    if (length < 8 || inner.ReadUInt32() != 0) {
        return {false, block, length};
    }
    const uint32_t kind = inner.ReadUInt32();
    // Only kind 2 is JPEG; every other kind is read as bitmap data, with the 8 bytes of zero and
    // kind removed.
    return {kind == 2, block + 8, length - 8};
}

}  // namespace skin
