// PNG and GIF images, which DefineBitsJPEG2, 3 and 4 may hold instead of JPEG data.
#pragma once

#include <cstdint>
#include <span>

#include "swf/SwfMovie.h"

namespace swf {

bool IsPngData(std::span<const uint8_t> data);
bool IsGifData(std::span<const uint8_t> data);

// A PNG image (every colour type and bit depth, palette and tRNS transparency, Adam7 interlacing) into
// premultiplied pixels. Throws FormatError for damaged data or a size over kMaxBitmapPixels; the checksums are
// not checked.
void DecodePngImage(std::span<const uint8_t> data, Bitmap& out);

// The first image of a GIF (87a or 89a) on its logical screen, transparent where the image leaves it uncovered
// or where its graphic control extension names a transparent colour. Throws FormatError; a picture whose LZW data
// ends early keeps what was decoded.
void DecodeGifImage(std::span<const uint8_t> data, Bitmap& out);

}  // namespace swf
