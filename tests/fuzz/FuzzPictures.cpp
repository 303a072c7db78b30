// libFuzzer target: the skin's picture readers on raw bytes. The first byte chooses the bitmap file check, the
// JPEG decoder or the icon directory; a picture that is accepted must lie within the bytes.
#include <cstdlib>
#include <stdexcept>

#include "skin/PictureFiles.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t* begin = data + 1;
    const size_t length = size - 1;
    try {
        switch (data[0] % 3) {
            case 0: {
                const skin::BitmapFileLayout layout = skin::CheckBitmapFile(begin, length);
                Check(layout.bitsOffset + layout.bitsSize <= length);
                Check(layout.infoOffset + layout.infoSize <= layout.bitsOffset);
                break;
            }
            case 1: {
                const skin::Image image = skin::DecodeJpeg(begin, length);
                Check(!image.Empty() && image.pixels.size() == size_t(image.width) * size_t(image.height));
                break;
            }
            default: {
                const skin::IconImageBytes icon = skin::FindIconImage(begin, length, 16);
                Check(icon.data >= begin && icon.data + icon.size <= begin + length);
                break;
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
