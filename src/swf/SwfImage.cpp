// PNG (zlib and the five row filters) and GIF (LZW) readers for the bitmap tags. Every read is checked against
// the data's end and every size against the bitmap limit before memory is claimed.
#include "swf/SwfImage.h"

#include "swf/SwfInflate.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace swf {

namespace {

// Scales each channel by alpha, rounding to nearest. For example, r = 255 with a = 128 gives
// (32640 + 127) / 255 = 128.
uint32_t Premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Both sizes are 64-bit, so the product of two 32-bit PNG dimensions cannot wrap before the
// comparison. An empty image is rejected as well as an oversized one.
void CheckImageSize(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) {
        throw FormatError("image has no pixels");
    }
    if (width * height > kMaxBitmapPixels) {
        throw FormatError("image is larger than " + std::to_string(kMaxBitmapPixels) + " pixels");
    }
}

// Big-endian, as PNG stores its lengths and types. Callers make sure at + 3 lies inside d.
uint32_t Be32(std::span<const uint8_t> d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// The PNG predictor picks whichever of left (a), up (b) or upper-left (c) is closest to a + b - c,
// with ties going to a, then b. For example, a = 10, b = 20, c = 15 gives p = 15, pa = 5, pb = 5
// and pc = 0, so c wins.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// Undoes the row filters of one pass in place: rows of 1 + rowBytes bytes, `bpp` bytes to a whole pixel.
void Unfilter(uint8_t* data, size_t rows, size_t rowBytes, size_t bpp) {
    // On the pass's first row there is no prior row, so up and upper-left count as 0.
    const uint8_t* prior = nullptr;
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* row = data + y * (rowBytes + 1);
        const uint8_t filter = row[0];
        uint8_t* p = row + 1;
        for (size_t i = 0; i < rowBytes; ++i) {
            // The left neighbour is read from p itself, which is already unfiltered for indices
            // below i. For sub-byte pixels, bpp is 1, so the left neighbour is simply the previous
            // byte.
            const int a = i >= bpp ? p[i - bpp] : 0;
            const int b = prior ? prior[i] : 0;
            const int c = prior && i >= bpp ? prior[i - bpp] : 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    p[i] = static_cast<uint8_t>(p[i] + a);
                    break;
                case 2:
                    p[i] = static_cast<uint8_t>(p[i] + b);
                    break;
                case 3:
                    // The sum is taken in int before halving, so the average cannot wrap at 8
                    // bits. The division floors, as the filter requires.
                    p[i] = static_cast<uint8_t>(p[i] + (a + b) / 2);
                    break;
                case 4:
                    p[i] = static_cast<uint8_t>(p[i] + Paeth(a, b, c));
                    break;
                default:
                    throw FormatError("PNG row has an unknown filter");
            }
        }
        // The next row must see this row's reconstructed bytes, not its filtered ones. That is why
        // rows are processed top to bottom in place.
        prior = p;
    }
}

// Gathered from IHDR, PLTE and tRNS in chunk order. Later chunks rely on the header having been
// read first.
struct PngInfo {
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = 0, channels = 0;
    bool interlaced = false;
    // PLTE stores entries opaque, and tRNS then replaces only their alpha byte.
    std::array<uint32_t, 256> palette{};  // straight 0xAARRGGBB
    size_t paletteSize = 0;
    bool hasKey = false;
    uint16_t key[3] = {};  // the transparent grey or RGB of tRNS, at the image's depth
};

// Sample `index` of a row at the image's depth.
uint32_t Sample(const uint8_t* row, size_t index, int depth) {
    // Depths 1, 2 and 4 pack samples most significant bit first. For example, depth 2 at index 5
    // starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
    switch (depth) {
        case 16:
            return (uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
        case 8:
            return row[index];
        default: {
            const size_t bit = index * static_cast<size_t>(depth);
            return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        }
    }
}

// 8-bit form of a sample.
uint32_t To8(uint32_t v, int depth) {
    // 16-bit samples keep their high byte. Smaller depths stretch to 0..255: at depth 4, 15
    // becomes 255 and 7 becomes 119.
    if (depth == 16) {
        return v >> 8;
    }
    return v * 255 / ((1u << depth) - 1);
}

// x counts pixels within the current pass row, and its first sample index is x * channels. Colour
// keys are compared at the image's own depth, before conversion to 8 bits. The default case covers
// colour type 6, RGB with alpha.
uint32_t PngPixel(const PngInfo& info, const uint8_t* row, size_t x) {
    const int d = info.depth;
    const size_t base = x * static_cast<size_t>(info.channels);
    switch (info.colorType) {
        case 0: {
            const uint32_t v = Sample(row, base, d), g = To8(v, d);
            return Premultiplied(g, g, g, info.hasKey && v == info.key[0] ? 0 : 255);
        }
        case 2: {
            const uint32_t r = Sample(row, base, d), g = Sample(row, base + 1, d), b = Sample(row, base + 2, d);
            const bool clear = info.hasKey && r == info.key[0] && g == info.key[1] && b == info.key[2];
            return Premultiplied(To8(r, d), To8(g, d), To8(b, d), clear ? 0 : 255);
        }
        case 3: {
            const uint32_t i = Sample(row, base, d);
            // A palette index past the palette gives opaque black.
            if (i >= info.paletteSize) {
                return 0xFF000000u;  // an index past the palette: black
            }
            const uint32_t c = info.palette[i];
            // The palette alpha is 255 unless tRNS set it.
            return Premultiplied((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
        }
        case 4: {
            const uint32_t g = To8(Sample(row, base, d), d);
            return Premultiplied(g, g, g, To8(Sample(row, base + 1, d), d));
        }
        default: {
            return Premultiplied(To8(Sample(row, base, d), d), To8(Sample(row, base + 1, d), d),
                                 To8(Sample(row, base + 2, d), d), To8(Sample(row, base + 3, d), d));
        }
    }
}

}  // namespace

bool IsPngData(std::span<const uint8_t> data) {
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() >= 8 && std::equal(kSignature, kSignature + 8, data.begin());
}

bool IsGifData(std::span<const uint8_t> data) {
    return data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
           (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

void DecodePngImage(std::span<const uint8_t> data, Bitmap& out) {
    if (!IsPngData(data)) {
        throw FormatError("not a PNG image");
    }
    PngInfo info;
    bool haveHeader = false;
    std::vector<uint8_t> idat;
    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, 12 + length bytes in
    // all. The CRC is not checked. The scan ends once fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= data.size();) {
        const uint32_t length = Be32(data, at);
        // Written as a subtraction so that at + 12 + length cannot overflow. The loop condition
        // already keeps at + 12 within the data.
        if (length > data.size() - at - 12) {
            throw FormatError("PNG chunk runs past the end of the image");
        }
        const std::span<const uint8_t> body = data.subspan(at + 8, length);
        const uint32_t type = Be32(data, at + 4);
        // The position moves past the chunk before its type is looked at, so chunks of any other
        // type are simply skipped.
        at += 12 + length;
        if (type == 0x49484452) {  // IHDR
            if (length < 13) {
                throw FormatError("PNG header is too short");
            }
            info.width = Be32(body, 0);
            info.height = Be32(body, 4);
            info.depth = body[8];
            info.colorType = body[9];
            info.interlaced = body[12] == 1;
            const int d = info.depth;
            const bool valid =
                (info.colorType == 0 && (d == 1 || d == 2 || d == 4 || d == 8 || d == 16)) ||
                (info.colorType == 3 && (d == 1 || d == 2 || d == 4 || d == 8)) ||
                ((info.colorType == 2 || info.colorType == 4 || info.colorType == 6) && (d == 8 || d == 16));
            // Compression and filter methods must be 0, and the interlace method must be 0 or 1.
            if (!valid || body[10] != 0 || body[11] != 0 || body[12] > 1) {
                throw FormatError("PNG colour type, depth or method is not valid");
            }
            info.channels = info.colorType == 2 ? 3 : (info.colorType == 4 ? 2 : (info.colorType == 6 ? 4 : 1));
            CheckImageSize(info.width, info.height);
            haveHeader = true;
        } else if (!haveHeader) {
            throw FormatError("PNG image does not start with its header");
        } else if (type == 0x504C5445) {  // PLTE
            // A palette over 256 entries is cut to 256. A tRNS chunk shorter than the palette
            // leaves the remaining entries opaque.
            info.paletteSize = std::min<size_t>(length / 3, 256);
            for (size_t i = 0; i < info.paletteSize; ++i) {
                info.palette[i] =
                    0xFF000000u | (uint32_t{body[3 * i]} << 16) | (uint32_t{body[3 * i + 1]} << 8) | body[3 * i + 2];
            }
        } else if (type == 0x74524E53) {  // tRNS
            if (info.colorType == 3) {
                // Alpha values past the palette's size are stored but never shown, because
                // PngPixel turns those indices into black.
                for (size_t i = 0; i < std::min<size_t>(length, 256); ++i) {
                    info.palette[i] = (info.palette[i] & 0x00FFFFFFu) | (uint32_t{body[i]} << 24);
                }
            } else if ((info.colorType == 0 && length >= 2) || (info.colorType == 2 && length >= 6)) {
                info.hasKey = true;
                for (uint32_t i = 0; i < length / 2 && i < 3; ++i) {
                    info.key[i] = static_cast<uint16_t>((body[2 * i] << 8) | body[2 * i + 1]);
                }
            }
        } else if (type == 0x49444154) {  // IDAT
            // The limit is checked before inserting, so the gathered IDAT data never exceeds
            // kMaxMovieBytes.
            if (idat.size() + length > kMaxMovieBytes) {
                throw FormatError("PNG image data is too large");
            }
            idat.insert(idat.end(), body.begin(), body.end());
        } else if (type == 0x49454E44) {  // IEND
            break;
        }
    }
    if (!haveHeader) {
        throw FormatError("PNG image has no header");
    }
    if (info.colorType == 3 && info.paletteSize == 0) {
        throw FormatError("PNG image has no palette");
    }
    // The passes: where each starts and how far apart its pixels lie; one pass covering all without interlacing.
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    // Each pass is given by its start column, start row, column step and row step.
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const Pass kWhole[] = {{0, 0, 1, 1}};
    const std::span<const Pass> passes = info.interlaced ? std::span<const Pass>(kAdam7) : std::span(kWhole);
    const size_t bitsPerPixel = static_cast<size_t>(info.channels) * static_cast<size_t>(info.depth);
    // The filters step back by whole pixels in bytes: 6 for 16-bit RGB, and at least 1 when pixels
    // are smaller than a byte.
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
    size_t total = 0;
    for (const Pass& p : passes) {
        // The pass width is ceil((width - x0) / dx). For example, width 10 in the second pass (x0
        // = 4, dx = 8) gives (6 + 7) / 8 = 1. Passes that get no pixels hold no rows in the data.
        const size_t w = info.width > p.x0 ? (info.width - p.x0 + p.dx - 1) / p.dx : 0;
        const size_t h = info.height > p.y0 ? (info.height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w > 0 && h > 0) {
            // Each row is one filter byte plus its packed pixels. For example, 10 pixels of 1-bit
            // grey take 1 + 2 = 3 bytes.
            total += h * (1 + (w * bitsPerPixel + 7) / 8);
        }
    }
    // Inflation stops at the expected size, so extra compressed data is never expanded into
    // memory.
    std::vector<uint8_t> raw = InflateUpTo(idat, total).bytes;
    if (raw.size() < total) {
        throw FormatError("PNG image data is damaged or shorter than the image");
    }
    out.width = static_cast<int>(info.width);
    out.height = static_cast<int>(info.height);
    out.pixels.assign(static_cast<size_t>(info.width) * info.height, 0);
    size_t offset = 0;
    for (const Pass& p : passes) {
        const size_t w = info.width > p.x0 ? (info.width - p.x0 + p.dx - 1) / p.dx : 0;
        const size_t h = info.height > p.y0 ? (info.height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w == 0 || h == 0) {
            continue;
        }
        const size_t rowBytes = (w * bitsPerPixel + 7) / 8;
        // Each pass is unfiltered on its own, its first row again without a prior row.
        Unfilter(raw.data() + offset, h, rowBytes, bpp);
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* row = raw.data() + offset + y * (rowBytes + 1) + 1;
            const size_t py = p.y0 + y * p.dy;
            for (size_t x = 0; x < w; ++x) {
                // Turns a pass coordinate back into an image coordinate: pass pixel x lies at
                // column x0 + x * dx of row y0 + y * dy.
                out.pixels[py * info.width + p.x0 + x * p.dx] = PngPixel(info, row, x);
            }
        }
        // Steps over this pass's rows and filter bytes, the same amount the total counted for it.
        offset += h * (rowBytes + 1);
    }
}

// Decodes only the first image in the GIF, drawn onto the logical screen. It uses the global or
// local colour table, and the transparent index from a graphic control extension before that
// image. Reads go through need, which throws past the end.
void DecodeGifImage(std::span<const uint8_t> data, Bitmap& out) {
    if (!IsGifData(data)) {
        throw FormatError("not a GIF image");
    }
    size_t at = 6;
    // Compared against the bytes left, so at + n is never computed and cannot overflow.
    auto need = [&](size_t n) {
        if (n > data.size() - at) {
            throw FormatError("GIF image is cut short");
        }
    };
    auto u16 = [&](size_t pos) { return static_cast<uint32_t>(data[pos] | (data[pos + 1] << 8)); };
    // The logical screen descriptor is 7 bytes: width, height, flags, background index and aspect.
    need(7);
    const uint32_t screenW = u16(at), screenH = u16(at + 2);
    const uint8_t screenFlags = data[at + 4];
    at += 7;
    std::array<uint32_t, 256> global{}, local{};
    size_t globalSize = 0;
    auto readTable = [&](std::array<uint32_t, 256>& table, size_t count) {
        need(count * 3);
        for (size_t i = 0; i < count; ++i) {
            table[i] = (uint32_t{data[at]} << 16) | (uint32_t{data[at + 1]} << 8) | data[at + 2];
            at += 3;
        }
    };
    if (screenFlags & 0x80) {
        // The table holds 2 to the power (n + 1) entries, so the largest value, 7, gives 256 and
        // exactly fills the array.
        globalSize = size_t{2} << (screenFlags & 7);
        readTable(global, globalSize);
    }
    auto skipSubBlocks = [&]() {
        for (;;) {
            need(1);
            const size_t n = data[at++];
            if (n == 0) {
                return;
            }
            need(n);
            at += n;
        }
    };
    // Stays -1 (no transparency) unless a graphic control extension with its flag bit set comes
    // before the image.
    int transparent = -1;
    for (;;) {
        need(1);
        const uint8_t introducer = data[at++];
        // The trailer came before any image descriptor.
        if (introducer == 0x3B) {
            throw FormatError("GIF holds no image");
        }
        if (introducer == 0x21) {
            need(1);
            const uint8_t label = data[at++];
            if (label == 0xF9) {
                need(6);
                // data[at] is the extension's block size, followed by the packed flags, the delay
                // and the transparent index. Because at still points at the block size,
                // skipSubBlocks reads it as a sub-block length and skips the block.
                if (data[at] >= 4) {
                    transparent = (data[at + 1] & 1) ? data[at + 4] : -1;
                }
            }
            skipSubBlocks();
            continue;
        }
        // Only extensions and image descriptors may come before the first image.
        if (introducer != 0x2C) {
            throw FormatError("GIF block is not known");
        }
        need(9);
        const uint32_t left = u16(at), top = u16(at + 2), w = u16(at + 4), h = u16(at + 6);
        const uint8_t flags = data[at + 8];
        at += 9;
        // A local colour table replaces the global one for this image only.
        const std::array<uint32_t, 256>* colors = &global;
        size_t colorCount = globalSize;
        if (flags & 0x80) {
            colorCount = size_t{2} << (flags & 7);
            readTable(local, colorCount);
            colors = &local;
        }
        // The logical screen holds the image; a screen of no size takes the image's.
        const uint32_t width = screenW ? screenW : left + w, height = screenH ? screenH : top + h;
        CheckImageSize(width, height);
        // The frame's own size is also limited. Zero sizes are raised to 1 here, so an empty frame
        // is accepted and decodes no pixels.
        CheckImageSize(std::max<uint32_t>(w, 1), std::max<uint32_t>(h, 1));
        need(1);
        const int minBits = data[at++];
        // Sizes 1 to 11 keep the clear code, the end code and the first new code within the
        // 4096-entry table.
        if (minBits < 1 || minBits > 11) {
            throw FormatError("GIF code size is not valid");
        }
        // The LZW data, gathered from its sub-blocks.
        std::vector<uint8_t> lzw;
        for (;;) {
            // A missing block terminator is tolerated: whatever LZW data was read is decoded.
            if (at >= data.size()) {
                break;  // cut short: decode what there is
            }
            const size_t n = data[at++];
            if (n == 0) {
                break;
            }
            const size_t take = std::min(n, data.size() - at);
            lzw.insert(lzw.end(), data.begin() + static_cast<ptrdiff_t>(at),
                       data.begin() + static_cast<ptrdiff_t>(at + take));
            at += take;
        }
        // LZW: codes least significant bit first, growing from minBits + 1 to 12 bits.
        std::vector<uint8_t> indices;
        indices.reserve(static_cast<size_t>(w) * h);
        const size_t wanted = static_cast<size_t>(w) * h;
        // Sized for 12-bit codes. first[] holds the first index of each code's string, so a code
        // that refers to itself can be expanded without walking its chain.
        std::vector<uint16_t> prefix(4096);
        std::vector<uint8_t> suffix(4096), first(4096), stack;
        // Codes below clear stand for the literal indices 0 to clear - 1.
        const uint32_t clear = 1u << minBits, end = clear + 1;
        uint32_t next = clear + 2, bits = static_cast<uint32_t>(minBits) + 1;
        int previous = -1;
        for (uint32_t i = 0; i < clear; ++i) {
            suffix[i] = first[i] = static_cast<uint8_t>(i);
        }
        size_t bitPos = 0;
        // Stops once the frame has all its indices or too few bits remain for another whole code.
        while (indices.size() < wanted && bitPos + bits <= lzw.size() * 8) {
            uint32_t code = 0;
            for (uint32_t b = 0; b < bits; ++b, ++bitPos) {
                code |= ((lzw[bitPos / 8] >> (bitPos % 8)) & 1u) << b;
            }
            if (code == clear) {
                next = clear + 2;
                bits = static_cast<uint32_t>(minBits) + 1;
                previous = -1;
                continue;
            }
            if (code == end) {
                break;
            }
            // The code not yet in the table is valid only right after another code, since its
            // string is built from the previous one.
            if (code > next || (code == next && previous < 0)) {
                break;  // a code not yet defined: damage, keep what came before
            }
            uint32_t walk = code;
            stack.clear();
            // The string is the previous code's string followed by its own first index. That index
            // is pushed first because the stack is emptied in reverse.
            if (code == next) {
                stack.push_back(first[static_cast<size_t>(previous)]);
                walk = static_cast<uint32_t>(previous);
            }
            // Follows the suffix chain back to a literal, collecting indices from last to first.
            while (walk >= clear) {
                stack.push_back(suffix[walk]);
                walk = prefix[walk];
            }
            stack.push_back(static_cast<uint8_t>(walk));
            // The first index of the decoded string becomes the new table entry's suffix.
            const uint8_t head = static_cast<uint8_t>(walk);
            // Output is cut at the frame's size, so surplus data adds nothing.
            for (auto it = stack.rbegin(); it != stack.rend() && indices.size() < wanted; ++it) {
                indices.push_back(*it);
            }
            // Adds the previous string plus head. Once next reaches 4096, entries stop being added
            // until a clear code. The code width grows when next reaches 2^bits, up to 12 bits.
            // For example, with minBits 2, codes start at 3 bits and widen to 4 when next reaches
            // 8.
            if (previous >= 0 && next < 4096) {
                prefix[next] = static_cast<uint16_t>(previous);
                suffix[next] = head;
                first[next] = first[static_cast<size_t>(previous)];
                ++next;
                if (next == (1u << bits) && bits < 12) {
                    ++bits;
                }
            }
            previous = static_cast<int>(code);
        }
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd
        // from 1.
        std::vector<uint32_t> rowOf(h);
        if (flags & 0x40) {
            uint32_t r = 0;
            for (auto [start, step] : {std::pair{0u, 8u}, {4u, 8u}, {2u, 4u}, {1u, 2u}}) {
                for (uint32_t y = start; y < h; y += step) {
                    rowOf[r++] = y;
                }
            }
        } else {
            for (uint32_t y = 0; y < h; ++y) {
                rowOf[y] = y;
            }
        }
        out.width = static_cast<int>(width);
        out.height = static_cast<int>(height);
        // Screen pixels outside the frame stay 0, which is fully transparent.
        out.pixels.assign(static_cast<size_t>(width) * height, 0);
        for (size_t i = 0; i < indices.size(); ++i) {
            // w is never 0 here: a zero-width frame yields no indices, so this loop does not run.
            const uint32_t x = left + static_cast<uint32_t>(i % w), y = top + rowOf[i / w];
            const uint8_t index = indices[i];
            // An index equal to the transparent value, or a pixel falling outside the screen,
            // leaves 0. With no transparency, -1 never matches a uint8_t index.
            if (x >= width || y >= height || index == transparent) {
                continue;
            }
            // GIF colours are opaque, so no premultiplying is needed. An index past the colour
            // table gives opaque black.
            out.pixels[static_cast<size_t>(y) * width + x] =
                index < colorCount ? 0xFF000000u | (*colors)[index] : 0xFF000000u;
        }
        // Any images or blocks after the first image are not read.
        return;
    }
}

}  // namespace swf
