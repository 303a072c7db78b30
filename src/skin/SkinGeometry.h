// Plain geometry and pixel types of the skin code: rectangles, sizes and 32-bit pictures held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skin {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A picture as 32-bit pixels, rows top to bottom, blue in the lowest byte (the layout of a 32-bit DIB).
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int32_t w, int32_t h, uint32_t fill = 0);

    // A picture with no pixels: width or height below 1.
    bool Empty() const { return width < 1 || height < 1; }
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const uint32_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    bool operator==(const Image&) const = default;
};

}  // namespace skin
