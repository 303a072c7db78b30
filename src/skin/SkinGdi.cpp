// GDI glue of the skin: pictures to and from bitmaps, drawing, and regions cut by a transparent colour.
#include "skin/SkinGdi.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "skin/ColorRegion.h"
#include "skin/PictureFiles.h"
#include "win/ScopeGuards.h"

namespace skin {

namespace {

// The negative height makes the rows top-down, so row 0 of the bitmap is row 0 of the Image. Four
// bytes per pixel match the `pixels.size() * 4` copies in this file.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

[[noreturn]] void InvalidBitmap() {
    throw std::runtime_error(kInvalidBitmapText);
}

}  // namespace

// Returns an empty Image for a null handle, a failed GetObjectA or a size below 1. GetDIBits must
// convert all `height` rows or the result is also empty.
Image ImageFromBitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info) || info.bmWidth < 1 || info.bmHeight < 1) {
        return Image();
    }
    Image image(info.bmWidth, info.bmHeight);
    BITMAPINFO bmi = TopDown32(image.width, image.height);
    win::WindowDc screen(nullptr);
    if (::GetDIBits(screen.Get(), bitmap, 0, image.height, image.pixels.data(), &bmi, DIB_RGB_COLORS) != image.height) {
        return Image();
    }
    return image;
}

// CheckBitmapFile throws before any pixel is read, so the offsets used below lie within `size`.
Image ImageFromBitmapFile(const uint8_t* data, size_t size) {
    const BitmapFileLayout layout = CheckBitmapFile(data, size);
    // The system reads the file's format into a 32-bit picture.
    std::vector<uint8_t> info(data + layout.infoOffset, data + layout.infoOffset + layout.infoSize);
    // A top-down source has a negative height; the target is always top-down and 32-bit, so the
    // system converts any source depth and row order.
    Image image(layout.width, layout.height < 0 ? -layout.height : layout.height);
    BITMAPINFO target = TopDown32(image.width, image.height);
    void* bits = nullptr;
    win::UniqueBitmap dib(::CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0));
    win::UniqueDc dc(::CreateCompatibleDC(nullptr));
    if (!dib || !dc) {
        InvalidBitmap();
    }
    win::SelectObjectGuard select(dc.Get(), dib.Get());
    // A return of 0 means nothing was drawn. That failure is reported as an invalid bitmap, as is
    // a failure to create the DIB section or DC.
    if (::SetDIBitsToDevice(dc.Get(), 0, 0, image.width, image.height, 0, 0, 0, image.height, data + layout.bitsOffset,
                            reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == 0) {
        InvalidBitmap();
    }
    ::GdiFlush();
    // GdiFlush above makes any batched GDI drawing reach `bits` before the pixels are copied from
    // there.
    std::memcpy(image.pixels.data(), bits, image.pixels.size() * 4);
    return image;
}

Image ImageFromPictureData(const PictureData& picture) {
    if (!picture.jpeg) {
        return ImageFromBitmapFile(picture.data, picture.size);
    }
    return DecodeJpeg(picture.data, picture.size);
}

// Null data, left by a button data string that could not be read, is reported as the same
// StreamReadError as a failed read.
Image ImageFromButtonEntry(const ButtonEntry& entry) {
    if (!entry.data) {
        throw StreamReadError();
    }
    switch (entry.pictureClass) {
        case ButtonPictureClass::Bitmap:
            return ImageFromBitmapFile(entry.data, entry.size);
        case ButtonPictureClass::Jpeg:
            return DecodeJpeg(entry.data, entry.size);
        case ButtonPictureClass::Icon: {
            // Asks for the image that best fits 14 pixels square.
            const IconImageBytes bytes = FindIconImage(entry.data, entry.size, 14);
            // The system reads the one image; it copies the bytes it keeps.
            std::vector<uint8_t> copy(bytes.data, bytes.data + bytes.size);
            HICON icon = ::CreateIconFromResourceEx(copy.data(), static_cast<DWORD>(copy.size()), TRUE, 0x00030000,
                                                    bytes.width, bytes.height, LR_DEFAULTCOLOR);
            if (!icon) {
                throw std::runtime_error(kInvalidIconText);
            }
            Image image(bytes.width, bytes.height);
            BITMAPINFO bmi = TopDown32(image.width, image.height);
            void* bits = nullptr;
            win::UniqueBitmap dib(::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
            win::UniqueDc dc(::CreateCompatibleDC(nullptr));
            // `drawn` stays false unless DrawIconEx succeeds. The icon is destroyed on every path
            // before the throw below.
            bool drawn = false;
            if (dib && dc) {
                win::SelectObjectGuard select(dc.Get(), dib.Get());
                drawn = ::DrawIconEx(dc.Get(), 0, 0, icon, image.width, image.height, 0, nullptr, DI_NORMAL) != 0;
                ::GdiFlush();
                if (drawn) {
                    std::memcpy(image.pixels.data(), bits, image.pixels.size() * 4);
                }
            }
            ::DestroyIcon(icon);
            if (!drawn) {
                throw std::runtime_error(kInvalidIconText);
            }
            return image;
        }
        case ButtonPictureClass::Unknown:
            break;
    }
    // Any name without a known class ends here, including an empty name from ReadButtonStreamItem.
    throw std::runtime_error("Class " + entry.className + " not found");
}

// Returns an empty handle for an empty image or when the DIB section cannot be made.
win::UniqueBitmap BitmapFromImage(const Image& image) {
    if (image.Empty()) {
        return win::UniqueBitmap();
    }
    BITMAPINFO bmi = TopDown32(image.width, image.height);
    void* bits = nullptr;
    win::UniqueBitmap dib(::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (dib) {
        std::memcpy(bits, image.pixels.data(), image.pixels.size() * 4);
    }
    return dib;
}

// The picture is drawn at its own size with its top-left at (x, y). The result of
// SetDIBitsToDevice is not checked.
void DrawImage(HDC dc, const Image& image, int x, int y) {
    if (image.Empty()) {
        return;
    }
    BITMAPINFO bmi = TopDown32(image.width, image.height);
    ::SetDIBitsToDevice(dc, x, y, image.width, image.height, 0, 0, 0, image.height, image.pixels.data(), &bmi,
                        DIB_RGB_COLORS);
}

// With the high bit set, the low byte is a system colour index, so 0x80000005 gives
// GetSysColor(5). Otherwise the top byte is dropped, so 0x01FF0000 gives 0x00FF0000.
uint32_t ResolveColor(uint32_t color) {
    if (color & 0x80000000u) {
        return ::GetSysColor(static_cast<int>(color & 0xFF));
    }
    return color & 0x00FFFFFF;
}

// Both the colour and the tolerance go through ResolveColor. Each batch of opaque runs becomes a
// region that is OR-ed into the result, and any GDI failure throws AssertionError.
win::UniqueRegion TransparentColorRegion(const uint32_t* pixels,
                                         int width,
                                         int height,
                                         size_t stride,
                                         uint32_t transparentColor,
                                         uint32_t tolerance) {
    win::UniqueRegion result;
    const TransparentRange range = TransparentRangeFor(ResolveColor(transparentColor), ResolveColor(tolerance));
    OpaqueRunBatches(pixels, width, height, stride, range, [&](const RectBatch& batch) {
        const std::vector<uint8_t> data = RegionDataBytes(batch);
        win::UniqueRegion part(
            ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data())));
        if (!part) {
            throw AssertionError();
        }
        if (!result) {
            result = std::move(part);
        } else if (::CombineRgn(result.Get(), result.Get(), part.Get(), RGN_OR) == ERROR) {
            throw AssertionError();
        }
    });
    // When no pixel is opaque, no batch arrives, and an empty rectangle region is returned instead
    // of a null handle.
    if (!result) {
        result.Reset(::CreateRectRgn(0, 0, 0, 0));
        if (!result) {
            throw AssertionError();
        }
    }
    return result;
}

}  // namespace skin
