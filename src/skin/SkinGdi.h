// GDI glue of the skin: pictures to and from bitmaps, drawing a picture, and a window region cut from pixels by a
// transparent colour.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "skin/SchemeFile.h"
#include "skin/SchemeStream.h"
#include "skin/SkinGeometry.h"
#include "win/UniqueHandle.h"

namespace skin {

// Raised when region memory or a region cannot be had; names the component the failure belongs to.
class AssertionError : public std::runtime_error {
public:
    AssertionError() : std::runtime_error("Assertion failure (XovFormEdge)") {}
};

// A bitmap's pixels as a picture (palettes realized through the screen's device context). Empty on failure.
Image ImageFromBitmap(HBITMAP bitmap);
// A Windows bitmap file held in memory. Throws std::runtime_error("Bitmap image is not valid") when the headers
// or the pixel data do not fit in `size` bytes or the system cannot read them.
Image ImageFromBitmapFile(const uint8_t* data, size_t size);
// A picture of a border scheme: a bitmap file, or JPEG data. Throws the reader's error.
Image ImageFromPictureData(const PictureData& picture);

// The picture of a caption button slot in its class's format: a bitmap file, JPEG data or an icon file (the image
// nearest 14 pixels, drawn over transparent black). Throws the reader's error; an unknown class throws too.
Image ImageFromButtonEntry(const ButtonEntry& entry);

// A 32-bit bitmap holding the picture's pixels.
win::UniqueBitmap BitmapFromImage(const Image& image);

// Draws the picture with its top-left corner at (x, y); the context's clipping applies.
void DrawImage(HDC dc, const Image& image, int x, int y);

// A colour value with a system colour ($80000000 or'ed with the colour's index) replaced by its RGB value.
uint32_t ResolveColor(uint32_t color);

// The window region of every pixel outside the transparent colour's range, built in batches of 2000 rectangles
// that are or'ed together; an empty region when every pixel is transparent. `pixels` holds `height` rows of
// `stride` values, top row first. Throws AssertionError when the system cannot make a region.
win::UniqueRegion TransparentColorRegion(const uint32_t* pixels,
                                         int width,
                                         int height,
                                         size_t stride,
                                         uint32_t transparentColor,
                                         uint32_t tolerance);

}  // namespace skin
