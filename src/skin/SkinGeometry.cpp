// Plain geometry and pixel types of the skin code.
#include "skin/SkinGeometry.h"

namespace skin {

Image::Image(int32_t w, int32_t h, uint32_t fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    pixels.assign(static_cast<size_t>(width) * height, fill);
}

}  // namespace skin
