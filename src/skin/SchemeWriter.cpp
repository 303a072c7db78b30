// Writing border schemes and skin files.
#include "skin/SchemeWriter.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace skin {

namespace {

// Writes the low byte first, which is the order ByteStream::ReadUInt32 reads.
void Put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
// This is the layout ReadShortString reads back: a 32-bit length and then the bytes, with no
// terminator.
void PutString(Bytes& out, const std::string& text) {
    Put32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}
// A length-prefixed block, as read by ReadPictureBlock and by the button data string.
void PutBlock(Bytes& out, const Bytes& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    Append(out, data);
}

}  // namespace

// The 54 is the 14-byte file header plus the 40-byte info header. The stride rounds each row of 3
// bytes per pixel up to a multiple of 4: a width of 5 gives 15 bytes, rounded to 16.
Bytes EncodeBitmapFile(const Image& image) {
    if (image.Empty()) {
        throw std::invalid_argument("a bitmap needs at least one pixel");
    }
    const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t bitsSize = stride * static_cast<uint32_t>(image.height);
    Bytes out;
    out.reserve(54 + bitsSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + bitsSize);
    Put32(out, 0);
    // The pixel data starts right after the headers because a 24-bit bitmap has no colour table.
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, 24);
    // Compression 0 means uncompressed. The two 2835 values are pixels per metre, about 72 dpi.
    Put32(out, 0);
    Put32(out, bitsSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height marks a bottom-up file, so the last image row is written first. Each pixel
    // is written as its low three bytes in blue, green, red order, and the top byte is dropped.
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const uint32_t* row = image.Row(y);
        for (int32_t x = 0; x < image.width; ++x) {
            out.push_back(static_cast<uint8_t>(row[x]));
            out.push_back(static_cast<uint8_t>(row[x] >> 8));
            out.push_back(static_cast<uint8_t>(row[x] >> 16));
        }
        // Pads the row with zeros up to the stride, for example 1 byte when the width is 5.
        out.resize(out.size() + (stride - static_cast<uint32_t>(image.width) * 3), 0);
    }
    return out;
}

Bytes EncodeJpeg(const Image& image, int quality) {
    if (image.Empty()) {
        throw std::invalid_argument("a JPEG picture needs at least one pixel");
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);  // the writer gets pixels it made itself: errors end the program
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    // libjpeg allocates and grows `buffer`. Its final size is known only after
    // jpeg_finish_compress, which is why the copy and free come after it.
    jpeg_mem_dest(&info, &buffer, &bufferSize);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults are chosen from the input colour space, so that field is set first. The quality is
    // set after the defaults so they do not replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    while (info.next_scanline < info.image_height) {
        const uint32_t* in = image.Row(static_cast<int32_t>(info.next_scanline));
        for (int32_t x = 0; x < image.width; ++x) {
            // Image pixels hold red in bits 16 to 23 and blue in the low byte, and libjpeg wants
            // them in red, green, blue order.
            row[size_t(x) * 3] = static_cast<uint8_t>(in[x] >> 16);
            row[size_t(x) * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
            row[size_t(x) * 3 + 2] = static_cast<uint8_t>(in[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + bufferSize);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// The 6-byte header is a reserved zero, type 1 and the image count. It is followed by one 16-byte
// directory entry per image, then the image bodies in the same order.
Bytes EncodeIconFile(const std::vector<Image>& images) {
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(images.size()));
    std::vector<Bytes> bodies;
    for (const Image& image : images) {
        // This check runs before any directory entry is written, so a bad picture throws and
        // nothing is returned.
        if (image.Empty() || image.width > 256 || image.height > 256) {
            throw std::invalid_argument("an icon picture is 1 to 256 pixels square");
        }
        // Each mask row uses one bit per pixel, padded to 4 bytes. A width of 14 gives 4 bytes; a
        // width of 33 gives 8.
        const uint32_t maskStride = ((static_cast<uint32_t>(image.width) + 31) / 32) * 4;
        Bytes body;
        Put32(body, 40);
        Put32(body, static_cast<uint32_t>(image.width));
        Put32(body, static_cast<uint32_t>(image.height) * 2);  // the colour rows and the mask rows
        Put16(body, 1);
        Put16(body, 32);
        // The six zero words are the compression, image size, both resolutions and the two colour
        // counts.
        for (int i = 0; i < 6; ++i) {
            Put32(body, 0);
        }
        for (int32_t y = image.height - 1; y >= 0; --y) {
            for (int32_t x = 0; x < image.width; ++x) {
                Put32(body, image.At(x, y));
            }
        }
        // The mask is left as all zero bytes, so no pixel is masked out by it.
        body.resize(body.size() + maskStride * static_cast<uint32_t>(image.height), 0);
        bodies.push_back(std::move(body));
    }
    // The first body starts after the header and directory. With two images that is 6 + 32 = 38,
    // and each later offset adds the size of the body before it.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // A 256-pixel side is stored as 0, which the icon format reads as 256.
        out.push_back(static_cast<uint8_t>(images[i].width & 0xFF));
        out.push_back(static_cast<uint8_t>(images[i].height & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<uint32_t>(bodies[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const Bytes& body : bodies) {
        Append(out, body);
    }
    return out;
}

Bytes BitmapPictureBlock(const Bytes& bitmapFile) {
    Bytes out;
    PutBlock(out, bitmapFile);
    return out;
}

// ReadPictureBlock strips the zero and the kind, which are 8 bytes, to find the data again.
Bytes TaggedPictureBlock(uint32_t kind, const Bytes& data) {
    Bytes inner;
    Put32(inner, 0);
    Put32(inner, kind);
    Append(inner, data);
    Bytes out;
    PutBlock(out, inner);
    return out;
}

// The blocks are copied unchanged and given no length here. They must already be picture blocks
// from BitmapPictureBlock or TaggedPictureBlock, or the reader will misread everything after them.
Bytes WriteBorderScheme(const SchemeContent& content) {
    Bytes out;
    Put32(out, kBorderSchemeSignature);
    for (const Bytes& block : content.blocks) {
        Append(out, block);
    }
    Put32(out, content.transparentColor);
    Put32(out, content.tolerance);
    out.push_back(content.transparent ? 1 : 0);
    return out;
}

// The declared length counts the padding, so ReadSkinHeader's block end falls after it. A slot
// with an empty name writes only its zero length and no data block, which matches
// ReadButtonEntries skipping the data for empty names.
Bytes WriteSkinFile(const Bytes& schemeBlock, const ButtonPictures& buttons, uint32_t version, size_t padding) {
    Bytes out;
    Put32(out, kSkinFileSignature);
    Put32(out, version);
    Put32(out, static_cast<uint32_t>(schemeBlock.size() + padding));
    Append(out, schemeBlock);
    out.resize(out.size() + padding, 0);
    for (const ButtonPicture& button : buttons) {
        PutString(out, button.className);
        if (!button.className.empty()) {
            PutBlock(out, button.data);
        }
    }
    return out;
}

// No length is written before the data; ReadButtonStreamItem takes everything after the name.
Bytes WriteButtonStreamItem(const std::string& className, const Bytes& data) {
    Bytes out;
    PutString(out, className);
    Append(out, data);
    return out;
}

}  // namespace skin
