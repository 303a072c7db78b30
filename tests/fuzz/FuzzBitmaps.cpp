// libFuzzer target: the bitmap tags' image readers. The first byte chooses DefineBitsJPEG2, or DefineBitsJPEG3
// with the image's length taken from the next two bytes (what follows the image is its alpha plane); the rest is
// the tag's image data: PNG, GIF or JPEG as its first bytes say. What decodes must fit the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "swf/SwfMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    std::vector<uint8_t> body = {1, 0};
    uint16_t code = 21;
    if (data[0] & 1) {
        code = 35;
        const uint32_t imageSize = static_cast<uint32_t>(data[1] | (data[2] << 8));
        for (int shift : {0, 8, 16, 24}) {
            body.push_back(static_cast<uint8_t>(imageSize >> shift));
        }
    }
    body.insert(body.end(), data + 3, data + size);
    const swf::Bitmap bitmap = swf::DecodeBitmap(code, body, {});
    const size_t pixels = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
    if (bitmap.pixels.size() != pixels || pixels > swf::kMaxBitmapPixels || (pixels == 0) != bitmap.pixels.empty()) {
        std::abort();
    }
    for (uint32_t p : bitmap.pixels) {
        // Premultiplied: no colour channel above the alpha.
        const uint32_t a = p >> 24;
        if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) {
            std::abort();
        }
    }
    return 0;
}
