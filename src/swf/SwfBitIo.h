// Bit-level writing and bounds-checked reading of SWF records (little-endian bytes, bit fields MSB first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "swf/SwfTypes.h"

namespace swf {

// Raised for any read beyond the data or any malformed record.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BitWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Bytes(std::span<const uint8_t> data);
    void String(const std::string& s);  // zero-terminated
    void UBits(uint32_t value, int bits);
    void SBits(int32_t value, int bits);
    void Align();  // pads the current byte with zero bits

    void WriteRect(const Rect& r);
    void WriteMatrix(const Matrix& m);
    void WriteColorTransform(const ColorTransform& cx, bool withAlpha);
    void WriteRgb(Rgba c);
    void WriteRgba(Rgba c);

    // Bits needed for a value in a signed (SB) or unsigned (UB) field.
    static int SignedBitsFor(int32_t v);
    static int UnsignedBitsFor(uint32_t v);

    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t> Take() {
        Align();
        return std::move(data_);
    }
    size_t Size() const { return data_.size(); }

private:
    std::vector<uint8_t> data_;
    int bitPos_ = 0;  // bits used in the last byte, 0 when aligned
};

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    std::span<const uint8_t> Bytes(size_t n);
    std::string String();  // zero-terminated
    uint32_t UBits(int bits);
    int32_t SBits(int bits);
    double FBits(int bits);  // 16.16 fixed point
    void Align() { bitPos_ = 0; }

    Rect ReadRect();
    Matrix ReadMatrix();
    ColorTransform ReadColorTransform(bool withAlpha);
    Rgba ReadRgb();
    Rgba ReadRgba();

    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    void Need(size_t n) const;
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    int bitPos_ = 0;  // bits consumed of data_[pos_ - 1] when non-zero
    uint8_t current_ = 0;
};

}  // namespace swf
