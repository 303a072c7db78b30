// PNG files of 8-bit RGBA images (one IDAT stream over zlib, no interlacing).
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// `rgba` holds width * height pixels, four bytes each (red first), rows from the top. Empty on failure.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace engine
