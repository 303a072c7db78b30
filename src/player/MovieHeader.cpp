// The header of the main movie, read as a bit stream most significant bit first.
#include "player/MovieHeader.h"

#include <zlib.h>

#include <vector>

namespace player {

namespace {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Accumulates count bits into value, the first bit read ending highest. For example, with
    // count 5 on the byte 0x78 (0111 1000) the result is 01111 = 15, and bit_ is left at 5. If the
    // bytes run out it returns false and leaves value untouched, though the bits already taken
    // stay consumed. A count of 0 gives 0.
    bool ReadBits(int count, uint32_t* value) {
        uint32_t result = 0;
        for (int i = 0; i < count; ++i) {
            if (byte_ >= size_) {
                return false;
            }
            // bit_ counts from the top of the byte, so bit_ 0 is the 0x80 bit.
            const int bit = (data_[byte_] >> (7 - bit_)) & 1;
            result = (result << 1) | static_cast<uint32_t>(bit);
            if (++bit_ == 8) {
                bit_ = 0;
                ++byte_;
            }
        }
        *value = result;
        return true;
    }

    // Drops the rest of a partly read byte: the rectangle's bit fields can end anywhere, and the
    // byte fields after them start on the next whole byte.
    void AlignToByte() {
        if (bit_ != 0) {
            bit_ = 0;
            ++byte_;
        }
    }

    // The cap of 4 keeps the result within 32 bits, and the min keeps the subtraction from
    // wrapping if the cursor stands at or past the end.
    bool ReadBytes(size_t count, uint32_t* littleEndian) {
        AlignToByte();
        if (count > 4 || size_ - std::min(size_, byte_) < count) {
            return false;
        }
        uint32_t result = 0;
        // Byte i goes into bits 8*i. For example, the bytes 00 18 give 0x1800, which as the 8.8
        // frame rate is 24.0.
        for (size_t i = 0; i < count; ++i) {
            result |= static_cast<uint32_t>(data_[byte_ + i]) << (8 * i);
        }
        byte_ += count;
        *littleEndian = result;
        return true;
    }

    // Goes through ReadBytes, so it aligns to a byte first just as the wider reads do.
    bool ReadByte(uint8_t* value) {
        uint32_t v = 0;
        if (!ReadBytes(1, &v)) {
            return false;
        }
        *value = static_cast<uint8_t>(v);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    // byte_ and bit_ together are the cursor: the next bit is bit bit_, counted from the top, of
    // data_[byte_].
    size_t byte_ = 0;
    int bit_ = 0;
};

// The header needs at most 5 + 4 * 31 bits of rectangle, 4 bytes of rate and count and 5 of the colour tag.
constexpr size_t kHeaderBodyBytes = 64;

// Inflates only the first wanted bytes of a zlib stream, enough for the header, not the whole
// movie. The result is shorter when the stream ends, is damaged or runs out of input, and empty
// when zlib cannot start.
std::vector<uint8_t> InflatePrefix(const uint8_t* data, size_t size, size_t wanted) {
    std::vector<uint8_t> out(wanted);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return {};
    }
    stream.next_in = const_cast<Bytef*>(data);
    // avail_in is a 32-bit uInt, so the input length is capped to fit it.
    stream.avail_in = static_cast<uInt>(std::min<size_t>(size, 0x7FFFFFFF));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(wanted);
    // Only Z_OK with output space left goes on; Z_STREAM_END, a data error or a buffer error each
    // stop the loop.
    while (stream.avail_out > 0) {
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK) {
            break;  // end of stream, damaged data or no more input: keep what came out
        }
    }
    // The vector shrinks to what inflate produced: wanted less the unused output space.
    out.resize(wanted - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

}  // namespace

// Checks the signature, reads the version and the 32-bit length from the uncompressed first eight
// bytes, then reads the body in order: rectangle, rate, count and an optional leading colour tag.
// Each early return hands back the fields read so far.
MovieHeader ReadMovieHeader(const uint8_t* swf, size_t size) {
    MovieHeader header;
    // Only "FWS" and "CWS" pass here, so a "ZWS" movie gets the default header with Version 0.
    if (size < 3 || swf[1] != 'W' || swf[2] != 'S' || (swf[0] != 'F' && swf[0] != 'C')) {
        return header;
    }
    const bool compressed = swf[0] == 'C';
    // The reader starts past the signature, so its first byte is the version and the next four are
    // the little-endian length.
    BitReader start(swf + 3, size - 3);
    uint8_t version = 0;
    if (!start.ReadByte(&version)) {
        return header;
    }
    header.Version = version;
    uint32_t length = 0;
    if (!start.ReadBytes(4, &length)) {
        return header;
    }
    header.FileLength = length;

    std::vector<uint8_t> inflated;
    // The length read above succeeds only when size is at least 8, so size - 8 cannot wrap here.
    // In "CWS" files the zlib data starts at byte 8.
    const uint8_t* body = swf + 8;
    size_t bodySize = size - 8;
    if (compressed) {
        inflated = InflatePrefix(swf + 8, size - 8, kHeaderBodyBytes);
        body = inflated.data();
        bodySize = inflated.size();
    }

    BitReader reader(body, bodySize);
    uint32_t bits = 0;
    // A 5-bit field width n (0 to 31) comes first, then four n-bit values in twips. For example, n
    // = 15 takes 5 + 60 = 65 bits, which is nine bytes once aligned.
    if (!reader.ReadBits(5, &bits)) {
        return header;
    }
    int32_t* const stage[] = {&header.StageXMin, &header.StageXMax, &header.StageYMin, &header.StageYMax};
    for (int32_t* field : stage) {
        uint32_t value = 0;
        if (!reader.ReadBits(static_cast<int>(bits), &value)) {
            return header;
        }
        *field = static_cast<int32_t>(value);
    }
    // ReadBytes aligns first, so the rate starts on the byte after the rectangle's last bit.
    uint32_t value = 0;
    if (!reader.ReadBytes(2, &value)) {
        return header;
    }
    header.FrameRate = static_cast<uint16_t>(value);
    if (!reader.ReadBytes(2, &value)) {
        return header;
    }
    header.FrameCount = static_cast<uint16_t>(value);

    uint8_t tag[2] = {};
    // The colour is read only when the first tag after the header carries these two fixed bytes;
    // otherwise BackColor stays 0.
    if (!reader.ReadByte(&tag[0]) || !reader.ReadByte(&tag[1]) || tag[0] != 0x43 || tag[1] != 0x02) {
        return header;
    }
    uint8_t rgb[3] = {};
    if (reader.ReadByte(&rgb[0]) && reader.ReadByte(&rgb[1]) && reader.ReadByte(&rgb[2])) {
        // The bytes arrive red, green, blue and are packed high to low. For example, FF 80 00
        // gives 0xFF8000.
        header.BackColor = (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
    }
    return header;
}

// For example, FrameRate 0x0C80 gives 3200 / 256 = 12.5 at version 3 or later; below version 3 the
// stored rate is ignored.
float MovieFrameRateOf(const MovieHeader& header) {
    return header.Version >= 3 ? static_cast<float>(header.FrameRate) / 256.0f : 12.0f;
}

// The difference is taken in 64 bits so two extreme int32 values cannot overflow, then truncated
// to whole pixels. For example, 0 to 11000 twips gives 550.
int StageWidth(const MovieHeader& header) {
    return static_cast<int>((static_cast<int64_t>(header.StageXMax) - header.StageXMin) / 20);
}

int StageHeight(const MovieHeader& header) {
    return static_cast<int>((static_cast<int64_t>(header.StageYMax) - header.StageYMin) / 20);
}

// Requires the full eight-byte prefix and a non-zero version byte; only the signature is checked,
// nothing of the body.
bool IsFlashMovie(const uint8_t* swf, size_t size) {
    if (!swf || size < 8) {
        return false;
    }
    // "ZWS" (LZMA) movies are Flash movies too, even where the header reader cannot look inside them.
    return (swf[0] == 'F' || swf[0] == 'C' || swf[0] == 'Z') && swf[1] == 'W' && swf[2] == 'S' && swf[3] != 0;
}

}  // namespace player
