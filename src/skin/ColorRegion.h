// The rectangles of a window region cut from a picture by a transparent colour: every run of pixels outside the
// colour's tolerance range becomes one rectangle, and the rectangles come in batches of region data that the
// glue turns into regions and combines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "skin/SkinGeometry.h"

namespace skin {

struct ChannelRange {
    uint8_t low = 0;
    uint8_t high = 0;
    bool Contains(uint8_t value) const { return value >= low && value <= high; }
};

struct TransparentRange {
    ChannelRange red;
    ChannelRange green;
    ChannelRange blue;
    // `pixel` as a 32-bit DIB holds it: blue in the lowest byte.
    bool Contains(uint32_t pixel) const {
        return blue.Contains(pixel & 0xFF) && green.Contains((pixel >> 8) & 0xFF) && red.Contains((pixel >> 16) & 0xFF);
    }
};

// The range cut out for a colour and a per-channel tolerance, both as colour values ($00BBGGRR, system colours
// already resolved): low = colour - tolerance / 2, high = colour + (tolerance + 1) / 2, held within 0..255.
TransparentRange TransparentRangeFor(uint32_t color, uint32_t tolerance);

inline constexpr size_t kRegionBatchSize = 2000;

// One piece of region data: rectangles and the rectangle that bounds them.
struct RectBatch {
    Rect bounds;  // starts empty at ($7FFFFFFF, $7FFFFFFF, 0, 0) and grows to cover every rectangle
    std::vector<Rect> rects;
};

// Scans rows top to bottom; each run of pixels not in `range` becomes (start, row, end, row + 1). Hands on a batch
// whenever it holds `batchSize` rectangles, and the rest at the end (nothing when there is no rectangle at all).
// `pixels` holds `height` rows of `stride` 32-bit values, top row first.
void OpaqueRunBatches(const uint32_t* pixels,
                      int32_t width,
                      int32_t height,
                      size_t stride,
                      const TransparentRange& range,
                      const std::function<void(const RectBatch&)>& batchReady,
                      size_t batchSize = kRegionBatchSize);

// Region data as the system reads it: a 32-byte header (size 32, type 1 = rectangles, count, 0, bounds) followed
// by the rectangles, all little-endian 32-bit values.
std::vector<uint8_t> RegionDataBytes(const RectBatch& batch);

}  // namespace skin
