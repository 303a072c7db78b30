// zlib streams inside a movie: the compressed body, lossless bitmaps, alpha planes and PNG image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace swf {

struct Inflated {
    std::vector<uint8_t> bytes;  // at most the size asked for; fewer when the stream ends or breaks early
    bool broken = false;         // zlib reported damaged data (the bytes before the damage are kept)
};

// Up to `size` bytes inflated from a zlib stream. The buffer grows only as data arrives, so a large size over a
// short stream claims little memory. Throws FormatError when zlib cannot start.
Inflated InflateUpTo(std::span<const uint8_t> in, size_t size);

}  // namespace swf
