// GDI glue of the skin: pictures to and from bitmaps, drawing, and regions cut by a transparent colour.
#include "skin/SkinGdi.h"

#include <cstring>
#include <limits>
#include <vector>

#include "skin/ColorRegion.h"
#include "win/ScopeGuards.h"

namespace skin {

namespace {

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

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Compressed pixel data can claim any size; a frame picture has no use for more than this.
constexpr int64_t kMaximumPixels = 64 * 1024 * 1024;

[[noreturn]] void InvalidBitmap() {
    throw std::runtime_error("Bitmap image is not valid");
}

}  // namespace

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

Image ImageFromBitmapFile(const uint8_t* data, size_t size) {
    constexpr size_t kFileHeader = 14;
    if (!data || size < kFileHeader + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M') {
        InvalidBitmap();
    }
    const uint32_t bitsOffset = ReadLe32(data + 10);
    BITMAPINFOHEADER header;
    std::memcpy(&header, data + kFileHeader, sizeof header);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size - kFileHeader || header.biWidth < 1 ||
        header.biHeight == 0 || header.biHeight == std::numeric_limits<LONG>::min() || header.biWidth > 0x8000 ||
        header.biHeight > 0x8000 || header.biHeight < -0x8000 || header.biPlanes != 1) {
        InvalidBitmap();
    }
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    if (width * height > kMaximumPixels) {
        InvalidBitmap();
    }
    // The colour table (or bit masks) between the header and the pixels.
    uint64_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8) {
        colours = uint64_t(1) << header.biBitCount;
    }
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) {
        colours = std::max<uint64_t>(colours, 3);  // the masks follow a short header; longer ones hold them
    }
    const uint64_t tableEnd = kFileHeader + uint64_t(header.biSize) + colours * 4;
    uint64_t pixelBytes = 0;
    switch (header.biCompression) {
        case BI_RGB:
        case BI_BITFIELDS:
            if (header.biBitCount != 1 && header.biBitCount != 4 && header.biBitCount != 8 && header.biBitCount != 16 &&
                header.biBitCount != 24 && header.biBitCount != 32) {
                InvalidBitmap();
            }
            pixelBytes = uint64_t((width * header.biBitCount + 31) / 32) * 4 * uint64_t(height);
            break;
        case BI_RLE8:
        case BI_RLE4:
            pixelBytes = header.biSizeImage;
            break;
        default:
            InvalidBitmap();
    }
    if (tableEnd > size || bitsOffset < tableEnd || uint64_t(bitsOffset) + pixelBytes > size || pixelBytes == 0) {
        InvalidBitmap();
    }

    // The system reads the file's format into a 32-bit picture.
    std::vector<uint8_t> info(data + kFileHeader, data + tableEnd);
    Image image(static_cast<int32_t>(width), static_cast<int32_t>(height));
    BITMAPINFO target = TopDown32(image.width, image.height);
    void* bits = nullptr;
    win::UniqueBitmap dib(::CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0));
    win::UniqueDc dc(::CreateCompatibleDC(nullptr));
    if (!dib || !dc) {
        InvalidBitmap();
    }
    win::SelectObjectGuard select(dc.Get(), dib.Get());
    if (::SetDIBitsToDevice(dc.Get(), 0, 0, image.width, image.height, 0, 0, 0, image.height, data + bitsOffset,
                            reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == 0) {
        InvalidBitmap();
    }
    ::GdiFlush();
    std::memcpy(image.pixels.data(), bits, image.pixels.size() * 4);
    return image;
}

std::function<Image(const uint8_t* data, size_t size)> JpegPictureReader;

Image ImageFromPictureData(const PictureData& picture) {
    if (!picture.jpeg) {
        return ImageFromBitmapFile(picture.data, picture.size);
    }
    if (!JpegPictureReader) {
        throw std::runtime_error("JPEG image is not supported");
    }
    return JpegPictureReader(picture.data, picture.size);
}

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

void DrawImage(HDC dc, const Image& image, int x, int y) {
    if (image.Empty()) {
        return;
    }
    BITMAPINFO bmi = TopDown32(image.width, image.height);
    ::SetDIBitsToDevice(dc, x, y, image.width, image.height, 0, 0, 0, image.height, image.pixels.data(), &bmi,
                        DIB_RGB_COLORS);
}

uint32_t ResolveColor(uint32_t color) {
    if (color & 0x80000000u) {
        return ::GetSysColor(static_cast<int>(color & 0xFF));
    }
    return color & 0x00FFFFFF;
}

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
    if (!result) {
        result.Reset(::CreateRectRgn(0, 0, 0, 0));
        if (!result) {
            throw AssertionError();
        }
    }
    return result;
}

}  // namespace skin
