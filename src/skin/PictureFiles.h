// Picture formats of the skin, read without the platform: the layout of a Windows bitmap file checked against its
// bytes, JPEG data decoded with libjpeg, and the image an icon file holds. Each fails with a runtime_error naming
// the format rather than reading outside the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "skin/SkinGeometry.h"

namespace skin {

inline constexpr char kInvalidBitmapText[] = "Bitmap image is not valid";
inline constexpr char kInvalidJpegText[] = "JPEG image is not valid";
inline constexpr char kInvalidIconText[] = "Icon image is not valid";

// A decoded picture may claim any size; a skin has no use for more pixels than this.
inline constexpr int64_t kMaximumPicturePixels = 64 * 1024 * 1024;

// Where the parts of a bitmap file lie; every offset and size is inside the file.
struct BitmapFileLayout {
    int32_t width = 0;
    int32_t height = 0;  // negative for a top-down bitmap
    size_t infoOffset = 14;
    size_t infoSize = 0;  // the header with its colour table or masks
    size_t bitsOffset = 0;
    size_t bitsSize = 0;
};

// Checks a bitmap file held in memory: the headers, the colour table and the pixel data must lie within `size`
// bytes, the size must be sensible and the format one the system draws. Throws runtime_error(kInvalidBitmapText).
BitmapFileLayout CheckBitmapFile(const uint8_t* data, size_t size);

// Decodes JPEG data (baseline or progressive, grey or colour) into an opaque picture. Throws
// runtime_error(kInvalidJpegText) on damaged or truncated data or a picture above kMaximumPicturePixels.
Image DecodeJpeg(const uint8_t* data, size_t size);

// The image of an icon file that best fits `size` pixels square (the largest not above it, else the smallest),
// as the bytes of that one image. Throws runtime_error(kInvalidIconText) when the directory or the image does
// not lie within the file.
struct IconImageBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
};
IconImageBytes FindIconImage(const uint8_t* data, size_t size, int32_t wanted);

}  // namespace skin
