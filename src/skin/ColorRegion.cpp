// The rectangles of a window region cut from a picture by a transparent colour.
#include "skin/ColorRegion.h"

#include <algorithm>

namespace skin {

namespace {

// Splits the tolerance around the colour, with an odd unit going to the high side, and clamps the
// result to 0..255. For example, colour 100 with tolerance 5 gives 98..103, colour 250 with
// tolerance 20 gives 240..255, and tolerance 0 cuts out exactly the one value.
ChannelRange RangeFor(int colour, int tolerance) {
    ChannelRange r;
    r.low = static_cast<uint8_t>(std::max(0, colour - tolerance / 2));
    r.high = static_cast<uint8_t>(std::min(255, colour + (tolerance + 1) / 2));
    return r;
}

// Left and top start at the largest int32 and right and bottom at 0, so the first rectangle's min
// and max replace all four. This relies on the scan's coordinates never being negative.
constexpr Rect kEmptyBounds{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};

// Writes the low byte first, whatever the host's byte order.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutRect(std::vector<uint8_t>& out, const Rect& r) {
    PutLe32(out, static_cast<uint32_t>(r.left));
    PutLe32(out, static_cast<uint32_t>(r.top));
    PutLe32(out, static_cast<uint32_t>(r.right));
    PutLe32(out, static_cast<uint32_t>(r.bottom));
}

}  // namespace

// The colour value holds red in its lowest byte, while TransparentRange::Contains reads pixels
// with blue lowest. Each channel is taken here by the colour layout.
TransparentRange TransparentRangeFor(uint32_t color, uint32_t tolerance) {
    TransparentRange range;
    range.red = RangeFor(color & 0xFF, tolerance & 0xFF);
    range.green = RangeFor((color >> 8) & 0xFF, (tolerance >> 8) & 0xFF);
    range.blue = RangeFor((color >> 16) & 0xFF, (tolerance >> 16) & 0xFF);
    return range;
}

void OpaqueRunBatches(const uint32_t* pixels,
                      int32_t width,
                      int32_t height,
                      size_t stride,
                      const TransparentRange& range,
                      const std::function<void(const RectBatch&)>& batchReady,
                      size_t batchSize) {
    // Room for rectangles is taken 100 at a time, as the batch fills.
    constexpr size_t kGrowStep = 100;
    RectBatch batch;
    batch.bounds = kEmptyBounds;
    batch.rects.reserve(kGrowStep);
    // Once a batch reaches batchSize it is handed on, and then its rectangles are cleared and its
    // bounds reset. This keeps each batch's bounds covering only its own rectangles.
    auto add = [&](int32_t left, int32_t top, int32_t right) {
        if (batch.rects.size() == batch.rects.capacity()) {
            batch.rects.reserve(batch.rects.size() + kGrowStep);
        }
        const Rect r{left, top, right, top + 1};
        batch.rects.push_back(r);
        batch.bounds.left = std::min(batch.bounds.left, r.left);
        batch.bounds.top = std::min(batch.bounds.top, r.top);
        batch.bounds.right = std::max(batch.bounds.right, r.right);
        batch.bounds.bottom = std::max(batch.bounds.bottom, r.bottom);
        if (batch.rects.size() >= batchSize) {
            batchReady(batch);
            batch.rects.clear();
            batch.bounds = kEmptyBounds;
        }
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        int32_t x = 0;
        while (x < width) {
            // Skips the transparent pixels, then takes the following opaque run. For example, a
            // row of five pixels (transparent, opaque, opaque, transparent, opaque) gives
            // (1,y,3,y+1) and (4,y,5,y+1). A row that ends transparent leaves start equal to
            // width, so no empty rectangle is added.
            while (x < width && range.Contains(row[x])) {
                ++x;
            }
            const int32_t start = x;
            while (x < width && !range.Contains(row[x])) {
                ++x;
            }
            if (x > start) {
                add(start, y, x);
            }
        }
    }
    if (!batch.rects.empty()) {
        batchReady(batch);
    }
}

std::vector<uint8_t> RegionDataBytes(const RectBatch& batch) {
    std::vector<uint8_t> out;
    // 32 header bytes plus 16 per rectangle, so a full batch of 2000 rectangles takes 32,032
    // bytes.
    out.reserve(32 + batch.rects.size() * 16);
    PutLe32(out, 32);
    PutLe32(out, 1);
    PutLe32(out, static_cast<uint32_t>(batch.rects.size()));
    PutLe32(out, 0);
    PutRect(out, batch.bounds);
    for (const Rect& r : batch.rects) {
        PutRect(out, r);
    }
    return out;
}

}  // namespace skin
