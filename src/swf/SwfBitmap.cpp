// Bitmap characters decoded into premultiplied pixels: JPEG (libjpeg, with the movie's shared tables and an
// optional zlib alpha plane), PNG and GIF in the JPEG tags (SwfImage), and the zlib-compressed lossless formats
// (colour-mapped, 15-bit, 24-bit and 32-bit).

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "swf/SwfImage.h"
#include "swf/SwfInflate.h"
#include "swf/SwfMovie.h"

namespace swf {

namespace {

uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (uint32_t{a} << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

void CheckSize(uint32_t width, uint32_t height) {
    if (static_cast<uint64_t>(width) * height > kMaxBitmapPixels) {
        throw FormatError("bitmap is larger than " + std::to_string(kMaxBitmapPixels) + " pixels");
    }
}

// Exactly `size` bytes inflated from a zlib stream.
std::vector<uint8_t> InflateExactly(std::span<const uint8_t> in, size_t size, const char* what) {
    Inflated inflated = InflateUpTo(in, size);
    if (inflated.bytes.size() < size) {
        throw FormatError(std::string(what) + " is damaged or shorter than the bitmap");
    }
    return std::move(inflated.bytes);
}

// DefineBitsLossless (colours straight, opaque) and DefineBitsLossless2 (premultiplied colours with alpha).
void DecodeLossless(BitReader& r, std::span<const uint8_t> body, bool withAlpha, Bitmap& bm) {
    const uint8_t format = r.U8();
    const uint32_t width = r.U16(), height = r.U16();
    CheckSize(width, height);
    if (format != 3 && format != 4 && format != 5) {
        throw FormatError("unknown lossless bitmap format " + std::to_string(format));
    }
    if (format == 4 && withAlpha) {
        throw FormatError("15-bit pixels have no alpha form");
    }
    const uint32_t tableSize = format == 3 ? r.U8() + 1u : 0;
    const size_t entry = withAlpha ? 4 : 3;
    // Rows of colour indices and of 15-bit pixels are padded to 32 bits.
    const size_t rowBytes = format == 3 ? (width + 3) / 4 * 4 : (format == 4 ? (width * 2 + 3) / 4 * 4 : width * 4);
    const size_t tableBytes = tableSize * entry;
    const std::vector<uint8_t> data =
        InflateExactly(body.subspan(r.Position()), tableBytes + rowBytes * height, "the bitmap's pixel data");
    bm.width = static_cast<int>(width);
    bm.height = static_cast<int>(height);
    bm.pixels.resize(static_cast<size_t>(width) * height);
    // Premultiplied input is trusted only as far as a colour channel cannot exceed its alpha.
    auto stored = [withAlpha](uint8_t a, uint8_t r, uint8_t g, uint8_t b) -> uint32_t {
        if (!withAlpha) {
            return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        }
        return (uint32_t{a} << 24) | (uint32_t{std::min(r, a)} << 16) | (uint32_t{std::min(g, a)} << 8) |
               std::min(b, a);
    };
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < tableSize; ++i) {
        const uint8_t* e = &data[i * entry];
        table.push_back(stored(withAlpha ? e[3] : 255, e[0], e[1], e[2]));
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + tableBytes + y * rowBytes;
        uint32_t* out = bm.pixels.data() + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            if (format == 3) {
                out[x] = row[x] < table.size() ? table[row[x]] : 0;  // an index past the table: transparent
            } else if (format == 4) {
                const uint32_t v = (uint32_t{row[2 * x]} << 8) | row[2 * x + 1];
                auto five = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
                out[x] = stored(255, five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
            } else {
                const uint8_t* p = row + 4 * x;
                out[x] = stored(p[0], p[1], p[2], p[3]);
            }
        }
    }
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegExit(j_common_ptr info) {
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Skips the stray end-and-start marker pair some writers put before the real start of a JPEG stream.
std::span<const uint8_t> WithoutStrayMarkers(std::span<const uint8_t> data) {
    if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD9 && data[2] == 0xFF && data[3] == 0xD8) {
        return data.subspan(4);
    }
    return data;
}

// Decodes into straight RGB (3 bytes a pixel). Tables-only streams before the image (the movie's shared tables,
// or a stream that carries its tables and its image one after the other) are taken in as tables. Plain C data only
// between setjmp and longjmp: the error exit jumps over this frame's locals. Returns false with `error` set.
bool DecodeJpegRgb(const std::vector<uint8_t>& stream,
                   std::vector<uint8_t>& rgb,
                   uint32_t& width,
                   uint32_t& height,
                   std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    err.mgr.emit_message = JpegQuiet;
    err.message[0] = 0;
    // Set before setjmp, read after the jump: volatile keeps them out of registers.
    volatile bool created = false;
    volatile bool tooLarge = false;
    if (setjmp(err.jump)) {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
        error = tooLarge ? "bitmap is larger than " + std::to_string(kMaxBitmapPixels) + " pixels"
                         : std::string("JPEG data is damaged: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    created = true;
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    int header = JPEG_HEADER_TABLES_ONLY;
    for (int i = 0; i < 4 && header == JPEG_HEADER_TABLES_ONLY; ++i) {
        header = jpeg_read_header(&info, FALSE);
    }
    if (header != JPEG_HEADER_OK) {
        strcpy(err.message, "no image in the stream");
        longjmp(err.jump, 1);
    }
    if (static_cast<uint64_t>(info.image_width) * info.image_height > kMaxBitmapPixels) {
        tooLarge = true;
        longjmp(err.jump, 1);
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        strcpy(err.message, "unsupported colour components");
        longjmp(err.jump, 1);
    }
    width = info.output_width;
    height = info.output_height;
    bool allocated = true;
    try {
        rgb.resize(static_cast<size_t>(width) * height * 3);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        strcpy(err.message, "not enough memory for the image");
        longjmp(err.jump, 1);
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void DecodeJpeg(std::span<const uint8_t> image,
                std::span<const uint8_t> tables,
                std::span<const uint8_t> alphaData,
                bool withAlpha,
                Bitmap& bm) {
    // PNG and GIF data carry their own transparency: an alpha plane after them is not applied.
    if (IsPngData(image)) {
        DecodePngImage(image, bm);
        return;
    }
    if (IsGifData(image)) {
        DecodeGifImage(image, bm);
        return;
    }
    std::vector<uint8_t> stream;
    tables = WithoutStrayMarkers(tables);
    image = WithoutStrayMarkers(image);
    stream.reserve(tables.size() + image.size());
    stream.insert(stream.end(), tables.begin(), tables.end());
    stream.insert(stream.end(), image.begin(), image.end());
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    std::string error;
    if (!DecodeJpegRgb(stream, rgb, width, height, error)) {
        throw FormatError(error);
    }
    std::vector<uint8_t> alpha;
    if (withAlpha) {
        alpha = InflateExactly(alphaData, static_cast<size_t>(width) * height, "the bitmap's alpha data");
    }
    bm.width = static_cast<int>(width);
    bm.height = static_cast<int>(height);
    bm.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < bm.pixels.size(); ++i) {
        bm.pixels[i] = Premultiply(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], withAlpha ? alpha[i] : 255);
    }
}

}  // namespace

Bitmap DecodeBitmap(uint16_t code, std::span<const uint8_t> body, std::span<const uint8_t> jpegTables) {
    Bitmap bm;
    try {
        BitReader r(body);
        bm.id = r.U16();
        switch (code) {
            case 6:  // DefineBits: the image only, its tables in JPEGTables
                DecodeJpeg(body.subspan(2), jpegTables, {}, false, bm);
                break;
            case 21:  // DefineBitsJPEG2: tables and image
                DecodeJpeg(body.subspan(2), {}, {}, false, bm);
                break;
            case 35:    // DefineBitsJPEG3: tables and image, then a zlib alpha plane
            case 90: {  // DefineBitsJPEG4: the same with a deblocking strength (not applied)
                const uint32_t imageSize = r.U32();
                if (code == 90) {
                    r.U16();
                }
                if (imageSize > r.Remaining()) {
                    throw FormatError("JPEG data runs past the end of its tag");
                }
                const size_t at = r.Position();
                auto image = body.subspan(at, imageSize);
                auto alpha = body.subspan(at + imageSize);
                // Without any alpha plane at all the image is opaque.
                DecodeJpeg(image, {}, alpha, !alpha.empty(), bm);
                break;
            }
            case 20:
            case 36:
                DecodeLossless(r, body, code == 36, bm);
                break;
            default:
                throw FormatError("not a bitmap tag");
        }
    } catch (const FormatError& e) {
        bm.width = bm.height = 0;
        bm.pixels = {};
        bm.error = e.what();
    } catch (const std::bad_alloc&) {
        bm.width = bm.height = 0;
        bm.pixels = {};
        bm.error = "not enough memory for the bitmap";
    }
    return bm;
}

}  // namespace swf
