// Reading a border scheme block from memory: a byte stream with a position, and the picture blocks it holds
// (a length, then either a whole bitmap file or a zero, a kind and the image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace skin {

class StreamReadError : public std::runtime_error {
public:
    StreamReadError() : std::runtime_error("Stream read error") {}
};

// A border scheme that does not start with its signature.
class SchemeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint32_t kBorderSchemeSignature = 0xF0CB170F;
inline constexpr char kBadSchemeText[] = "Bad border scheme format!";

// Bytes held elsewhere, read from a position that may be moved anywhere; a read past the end fails and moves
// nothing.
class ByteStream {
public:
    ByteStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteStream(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    size_t Size() const { return size_; }
    size_t Position() const { return position_; }
    void SetPosition(size_t position) { position_ = position; }

    // The next `count` bytes; throws StreamReadError when fewer remain.
    const uint8_t* Take(size_t count);
    uint32_t ReadUInt32();
    uint8_t ReadByte();

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// One picture of a scheme, still encoded.
struct PictureData {
    bool jpeg = false;  // otherwise a Windows bitmap file
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Reads a picture block. A block whose first 32-bit value is not zero is a whole bitmap file; otherwise the
// second value is the kind (2 = JPEG) and the image follows. A block too short for the values it needs is handed
// on as (invalid) bitmap data: the picture reader rejects it without reading outside the block.
PictureData ReadPictureBlock(ByteStream& stream);

}  // namespace skin
