// Picture formats of the skin read without the platform.
#include "skin/PictureFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace skin {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

[[noreturn]] void InvalidBitmap() {
    throw std::runtime_error(kInvalidBitmapText);
}

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

}  // namespace

BitmapFileLayout CheckBitmapFile(const uint8_t* data, size_t size) {
    if (!data || size < kFileHeaderSize + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M') {
        InvalidBitmap();
    }
    const uint8_t* info = data + kFileHeaderSize;
    const uint32_t bitsOffset = Le32(data + 10);
    const uint32_t headerSize = Le32(info);
    const int32_t width = static_cast<int32_t>(Le32(info + 4));
    const int32_t height = static_cast<int32_t>(Le32(info + 8));
    const uint16_t planes = Le16(info + 12);
    const uint16_t bitCount = Le16(info + 14);
    const uint32_t compression = Le32(info + 16);
    const uint32_t imageSize = Le32(info + 20);
    const uint32_t coloursUsed = Le32(info + 32);
    if (headerSize < kInfoHeaderSize || headerSize > size - kFileHeaderSize || width < 1 || width > 0x8000 ||
        height == 0 || height > 0x8000 || height < -0x8000 || planes != 1) {
        InvalidBitmap();
    }
    const int64_t rows = height < 0 ? -int64_t(height) : height;
    if (int64_t(width) * rows > kMaximumPicturePixels) {
        InvalidBitmap();
    }
    // The colour table (or bit masks) between the header and the pixels.
    uint64_t colours = coloursUsed;
    if (colours == 0 && bitCount <= 8) {
        colours = uint64_t(1) << bitCount;
    }
    if (compression == kBitfields && headerSize == kInfoHeaderSize && colours < 3) {
        colours = 3;  // the masks follow a short header; longer ones hold them
    }
    const uint64_t tableEnd = kFileHeaderSize + uint64_t(headerSize) + colours * 4;
    uint64_t pixelBytes = 0;
    switch (compression) {
        case kRgb:
        case kBitfields:
            if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
                InvalidBitmap();
            }
            if (compression == kBitfields && bitCount != 16 && bitCount != 32) {
                InvalidBitmap();
            }
            pixelBytes = uint64_t((int64_t(width) * bitCount + 31) / 32) * 4 * uint64_t(rows);
            break;
        case kRle8:
        case kRle4:
            if ((compression == kRle8 && bitCount != 8) || (compression == kRle4 && bitCount != 4) || height < 0) {
                InvalidBitmap();
            }
            pixelBytes = imageSize;
            break;
        default:
            InvalidBitmap();
    }
    if (tableEnd > size || bitsOffset < tableEnd || pixelBytes == 0 || uint64_t(bitsOffset) + pixelBytes > size) {
        InvalidBitmap();
    }
    BitmapFileLayout layout;
    layout.width = width;
    layout.height = height;
    layout.infoSize = static_cast<size_t>(tableEnd - kFileHeaderSize);
    layout.bitsOffset = bitsOffset;
    layout.bitsSize = static_cast<size_t>(pixelBytes);
    return layout;
}

namespace {

// libjpeg reports errors through a function that must not return: it jumps back to the decoder.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated;
};

void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings are not shown; the one for data that ends before the picture does is remembered.
void JpegWarning(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegError*>(info->err)->truncated = true;
    }
}
void JpegNoOutput(j_common_ptr) {}

// Everything the decoder owns lives here, outside the frame that setjmp returns to twice.
struct JpegDecode {
    jpeg_decompress_struct info{};
    JpegError error{};
    Image image;
    std::vector<uint8_t> row;
    ~JpegDecode() { jpeg_destroy_decompress(&info); }
};

bool DecodeInto(JpegDecode& d, const uint8_t* data, size_t size) {
    if (setjmp(d.error.jump)) {
        return false;
    }
    jpeg_create_decompress(&d.info);
    // Progressive pictures keep every coefficient in memory; no skin picture needs more than this.
    d.info.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (d.info.image_width < 1 || d.info.image_height < 1 ||
        int64_t(d.info.image_width) * d.info.image_height > kMaximumPicturePixels) {
        return false;
    }
    // Colour pictures are written by the library straight into the picture's rows as blue, green, red and an
    // opaque alpha, the layout of Image; grey ones go through one row.
    const bool grey = d.info.num_components == 1;
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != (grey ? 1 : 4) || d.info.output_width != d.info.image_width ||
        d.info.output_height != d.info.image_height) {
        return false;
    }
    d.image = Image(static_cast<int32_t>(d.info.output_width), static_cast<int32_t>(d.info.output_height));
    if (grey) {
        d.row.resize(d.info.output_width);
    }
    while (d.info.output_scanline < d.info.output_height) {
        const int32_t y = static_cast<int32_t>(d.info.output_scanline);
        uint32_t* out = d.image.Row(y);
        JSAMPROW rows[1] = {grey ? d.row.data() : reinterpret_cast<JSAMPROW>(out)};
        if (jpeg_read_scanlines(&d.info, rows, 1) != 1) {
            return false;
        }
        if (grey) {
            for (int32_t x = 0; x < d.image.width; ++x) {
                const uint32_t v = d.row[size_t(x)];
                out[x] = 0xFF000000u | v << 16 | v << 8 | v;
            }
        }
    }
    // Data that ends before the picture is complete is padded by the library with a warning; it is refused.
    if (d.error.truncated) {
        return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

}  // namespace

Image DecodeJpeg(const uint8_t* data, size_t size) {
    if (!data || size < 4 || size > 0xFFFFFFFFu) {
        throw std::runtime_error(kInvalidJpegText);
    }
    JpegDecode d;
    d.info.err = jpeg_std_error(&d.error.manager);
    d.error.manager.error_exit = JpegErrorExit;
    d.error.manager.emit_message = JpegWarning;
    d.error.manager.output_message = JpegNoOutput;
    if (!DecodeInto(d, data, size)) {
        throw std::runtime_error(kInvalidJpegText);
    }
    return std::move(d.image);
}

IconImageBytes FindIconImage(const uint8_t* data, size_t size, int32_t wanted) {
    constexpr size_t kDirectory = 6, kEntry = 16;
    if (!data || size < kDirectory || Le16(data) != 0 || Le16(data + 2) != 1) {
        throw std::runtime_error(kInvalidIconText);
    }
    const size_t count = Le16(data + 4);
    if (count == 0 || count > (size - kDirectory) / kEntry) {
        throw std::runtime_error(kInvalidIconText);
    }
    IconImageBytes best;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kDirectory + i * kEntry;
        const int32_t w = entry[0] ? entry[0] : 256;
        const int32_t h = entry[1] ? entry[1] : 256;
        const uint32_t bytes = Le32(entry + 8);
        const uint32_t offset = Le32(entry + 12);
        if (bytes == 0 || offset > size || bytes > size - offset) {
            throw std::runtime_error(kInvalidIconText);
        }
        const bool fits = w <= wanted;
        const bool better = !best.data || (fits && (best.width > wanted || w > best.width)) ||
                            (!fits && best.width > wanted && w < best.width);
        if (better) {
            best = {data + offset, bytes, w, h};
        }
    }
    return best;
}

}  // namespace skin
