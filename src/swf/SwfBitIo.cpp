// Bit-level writing and bounds-checked reading of SWF records.
#include "swf/SwfBitIo.h"

#include <algorithm>
#include <cmath>

namespace swf {

// Aligning first closes a partly written bit byte; its unused low bits stay zero.
void BitWriter::U8(uint8_t v) {
    Align();
    data_.push_back(v);
}

// Multi-byte integers are written little-endian.
void BitWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void BitWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void BitWriter::Bytes(std::span<const uint8_t> data) {
    Align();
    data_.insert(data_.end(), data.begin(), data.end());
}

void BitWriter::String(const std::string& s) {
    Align();
    data_.insert(data_.end(), s.begin(), s.end());
    data_.push_back(0);
}

// Writes the low `bits` bits most-significant first, starting a new zero byte whenever the
// position wraps to 0. For example, UBits(5, 3) then UBits(1, 1) gives one byte 1011_0000 = 0xB0.
void BitWriter::UBits(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (bitPos_ == 0) {
            data_.push_back(0);
        }
        if ((value >> i) & 1u) {
            data_.back() |= static_cast<uint8_t>(0x80u >> bitPos_);
        }
        bitPos_ = (bitPos_ + 1) & 7;
    }
}

void BitWriter::SBits(int32_t value, int bits) {
    // Keeps the low `bits` bits of the two's-complement value: −3 in 4 bits is written as 1101.
    UBits(static_cast<uint32_t>(value) & (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)), bits);
}

// Only resets the bit position; the partial byte already in `data_` is kept.
void BitWriter::Align() {
    bitPos_ = 0;
}

// The smallest two's-complement width that holds `v`: 0 and −1 need 1 bit, 1 needs 2, 3 and −4
// need 3, and 256 needs 10.
int BitWriter::SignedBitsFor(int32_t v) {
    int bits = 1;
    while (bits < 32) {
        int32_t lo = -(int32_t{1} << (bits - 1));
        int32_t hi = (int32_t{1} << (bits - 1)) - 1;
        if (v >= lo && v <= hi) {
            break;
        }
        ++bits;
    }
    return bits;
}

// The count of significant bits: 0 needs 0 and 5 needs 3.
int BitWriter::UnsignedBitsFor(uint32_t v) {
    int bits = 0;
    while (bits < 32 && (v >> bits) != 0) {
        ++bits;
    }
    return bits;
}

// A 5-bit field gives the common width, which is at least 1. A rect with xMax 100 and the other
// three values 0 uses 8 bits per value, so 5 + 4 × 8 = 37 bits are written before the final
// alignment.
void BitWriter::WriteRect(const Rect& r) {
    Align();
    int n = 1;
    for (int32_t v : {r.xMin, r.xMax, r.yMin, r.yMax}) {
        n = std::max(n, SignedBitsFor(v));
    }
    UBits(static_cast<uint32_t>(n), 5);
    SBits(r.xMin, n);
    SBits(r.xMax, n);
    SBits(r.yMin, n);
    SBits(r.yMax, n);
    Align();
}

namespace {
// Converts to 16.16 fixed point, rounded: 1.5 becomes 98304.
int32_t ToFixed(double v) {
    return static_cast<int32_t>(std::lround(v * 65536.0));
}
}  // namespace

void BitWriter::WriteMatrix(const Matrix& m) {
    Align();
    // The scale part is omitted when both scales are exactly 1.0, and the rotate part when both
    // skews are 0.0. The translation width is 0 when both offsets are zero.
    bool hasScale = m.scaleX != 1.0 || m.scaleY != 1.0;
    UBits(hasScale, 1);
    if (hasScale) {
        int32_t sx = ToFixed(m.scaleX), sy = ToFixed(m.scaleY);
        int n = std::max(SignedBitsFor(sx), SignedBitsFor(sy));
        UBits(static_cast<uint32_t>(n), 5);
        SBits(sx, n);
        SBits(sy, n);
    }
    bool hasRotate = m.rotateSkew0 != 0.0 || m.rotateSkew1 != 0.0;
    UBits(hasRotate, 1);
    if (hasRotate) {
        int32_t r0 = ToFixed(m.rotateSkew0), r1 = ToFixed(m.rotateSkew1);
        int n = std::max(SignedBitsFor(r0), SignedBitsFor(r1));
        UBits(static_cast<uint32_t>(n), 5);
        SBits(r0, n);
        SBits(r1, n);
    }
    int32_t tx = static_cast<int32_t>(std::lround(m.translateX));
    int32_t ty = static_cast<int32_t>(std::lround(m.translateY));
    int n = (tx == 0 && ty == 0) ? 0 : std::max(SignedBitsFor(tx), SignedBitsFor(ty));
    UBits(static_cast<uint32_t>(n), 5);
    if (n > 0) {
        SBits(tx, n);
        SBits(ty, n);
    }
    Align();
}

void BitWriter::WriteColorTransform(const ColorTransform& cx, bool withAlpha) {
    Align();
    // 256 is the multiplier treated as neutral and 0 the neutral add. Alpha counts only with
    // `withAlpha`.
    bool hasMult = cx.multR != 256 || cx.multG != 256 || cx.multB != 256 || (withAlpha && cx.multA != 256);
    bool hasAdd = cx.addR != 0 || cx.addG != 0 || cx.addB != 0 || (withAlpha && cx.addA != 0);
    // The width starts at 1 and goes in a 4-bit field. A multiplier of 256 needs 10 bits; the zero
    // placeholder for a missing alpha adds nothing beyond 1.
    int n = 1;
    if (hasMult) {
        for (int v : {cx.multR, cx.multG, cx.multB, withAlpha ? cx.multA : int16_t{0}}) {
            n = std::max(n, SignedBitsFor(v));
        }
    }
    if (hasAdd) {
        for (int v : {cx.addR, cx.addG, cx.addB, withAlpha ? cx.addA : int16_t{0}}) {
            n = std::max(n, SignedBitsFor(v));
        }
    }
    // The add flag comes before the multiply flag, but the values are written multiply first; the
    // reader follows the same order.
    UBits(hasAdd, 1);
    UBits(hasMult, 1);
    UBits(static_cast<uint32_t>(n), 4);
    if (hasMult) {
        SBits(cx.multR, n);
        SBits(cx.multG, n);
        SBits(cx.multB, n);
        if (withAlpha) {
            SBits(cx.multA, n);
        }
    }
    if (hasAdd) {
        SBits(cx.addR, n);
        SBits(cx.addG, n);
        SBits(cx.addB, n);
        if (withAlpha) {
            SBits(cx.addA, n);
        }
    }
    Align();
}

void BitWriter::WriteRgb(Rgba c) {
    U8(c.r);
    U8(c.g);
    U8(c.b);
}

void BitWriter::WriteRgba(Rgba c) {
    WriteRgb(c);
    U8(c.a);
}

// Compares against the remaining length instead of adding to `pos_`, so a huge `n` cannot wrap the
// check.
void BitReader::Need(size_t n) const {
    if (n > data_.size() - pos_) {
        throw FormatError("record runs past the end of the data");
    }
}

// Aligning first discards any unread bits of the current byte.
uint8_t BitReader::U8() {
    Align();
    Need(1);
    return data_[pos_++];
}

uint16_t BitReader::U16() {
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
}

uint32_t BitReader::U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
}

std::span<const uint8_t> BitReader::Bytes(size_t n) {
    Align();
    Need(n);
    auto r = data_.subspan(pos_, n);
    pos_ += n;
    return r;
}

// Reads up to the zero byte and drops it. A missing terminator ends in FormatError from Need.
std::string BitReader::String() {
    Align();
    std::string s;
    for (;;) {
        uint8_t c = U8();
        if (c == 0) {
            return s;
        }
        s.push_back(static_cast<char>(c));
    }
}

// Reads most-significant bit first, loading the next byte into `current_` whenever the position is
// at 0. Running out of data throws FormatError.
uint32_t BitReader::UBits(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i) {
        if (bitPos_ == 0) {
            Need(1);
            current_ = data_[pos_++];
        }
        v = (v << 1) | ((current_ >> (7 - bitPos_)) & 1u);
        bitPos_ = (bitPos_ + 1) & 7;
    }
    return v;
}

int32_t BitReader::SBits(int bits) {
    if (bits == 0) {
        return 0;
    }
    uint32_t v = UBits(bits);
    // Sign-extends from the top read bit: 4 bits of 1101 give 0xFFFFFFFD = −3. A full 32-bit read
    // needs no extension.
    if (bits < 32 && (v & (1u << (bits - 1)))) {
        v |= ~((1u << bits) - 1);
    }
    return static_cast<int32_t>(v);
}

double BitReader::FBits(int bits) {
    // Treats the value as 16.16 fixed point: 98304 becomes 1.5.
    return SBits(bits) / 65536.0;
}

Rect BitReader::ReadRect() {
    Align();
    int n = static_cast<int>(UBits(5));
    Rect r;
    r.xMin = SBits(n);
    r.xMax = SBits(n);
    r.yMin = SBits(n);
    r.yMax = SBits(n);
    Align();
    return r;
}

Matrix BitReader::ReadMatrix() {
    Align();
    Matrix m;
    if (UBits(1)) {
        int n = static_cast<int>(UBits(5));
        m.scaleX = FBits(n);
        m.scaleY = FBits(n);
    }
    if (UBits(1)) {
        int n = static_cast<int>(UBits(5));
        m.rotateSkew0 = FBits(n);
        m.rotateSkew1 = FBits(n);
    }
    // A translation width of 0 reads no bits, and both offsets become 0 through SBits.
    int n = static_cast<int>(UBits(5));
    m.translateX = SBits(n);
    m.translateY = SBits(n);
    Align();
    return m;
}

ColorTransform BitReader::ReadColorTransform(bool withAlpha) {
    Align();
    ColorTransform cx;
    bool hasAdd = UBits(1);
    bool hasMult = UBits(1);
    // The 4-bit width is shared by all terms read; a width of 0 yields zeros.
    int n = static_cast<int>(UBits(4));
    if (hasMult) {
        cx.multR = static_cast<int16_t>(SBits(n));
        cx.multG = static_cast<int16_t>(SBits(n));
        cx.multB = static_cast<int16_t>(SBits(n));
        if (withAlpha) {
            cx.multA = static_cast<int16_t>(SBits(n));
        }
    }
    if (hasAdd) {
        cx.addR = static_cast<int16_t>(SBits(n));
        cx.addG = static_cast<int16_t>(SBits(n));
        cx.addB = static_cast<int16_t>(SBits(n));
        if (withAlpha) {
            cx.addA = static_cast<int16_t>(SBits(n));
        }
    }
    Align();
    return cx;
}

Rgba BitReader::ReadRgb() {
    Rgba c;
    c.r = U8();
    c.g = U8();
    c.b = U8();
    return c;
}

Rgba BitReader::ReadRgba() {
    Rgba c = ReadRgb();
    c.a = U8();
    return c;
}

}  // namespace swf
