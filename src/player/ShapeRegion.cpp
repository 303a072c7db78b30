// The window region from the movie's picture and the layered painter's pixel passes.
#include "player/ShapeRegion.h"

#include <algorithm>
#include <cstring>

namespace player {

namespace {

Rect Clip(Rect r, int32_t width, int32_t height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r;
}

bool Empty(const Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void Put32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}

uint32_t Get32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// The first pixel of image row y in a bottom-up bitmap.
template <typename T>
T* Row(T* bits, int32_t width, int32_t height, int32_t y) {
    return bits + ptrdiff_t(height - 1 - y) * width;
}

}  // namespace

std::optional<RegionData> RegionDataFromBitmap(const uint32_t* bits, int32_t width, int32_t height, const Rect* area) {
    if (!bits || width > kRegionMaxWidth || width < 0 || height < 0) {
        return std::nullopt;
    }
    // Clipping to the bitmap keeps every row and column read inside the pixels; given an area
    // partly outside, only its overlap is scanned.
    Rect scan = Clip(area ? *area : Rect{0, 0, width, height}, width, height);
    // An area wholly outside the bitmap can clip to an inverted rectangle, for example left 50 and
    // right 20. Widening right and bottom to at least left and top leaves a zero-size scan, so no
    // row is read and the header bounds are never inverted.
    if (Empty(scan)) {
        scan = {scan.left, scan.top, std::max(scan.left, scan.right), std::max(scan.top, scan.bottom)};
    }
    // The offsets come from the unclipped area's corner, not the scan's. Rectangles therefore stay
    // relative to where the area starts, even when part of it lay off the bitmap.
    const int32_t dx = area ? area->left : 0;
    const int32_t dy = area ? area->top : 0;
    RegionData data;
    // A row holds at most one run in two pixels: 16 bytes each, width * 8 bytes a row.
    const size_t rowMost = size_t(scan.right - scan.left + 1) / 2 * 16;
    data.capacity = size_t(width) * 8 + 40;
    data.bytes.resize(data.capacity);
    size_t used = kRegionHeaderSize;
    for (int32_t y = scan.top; y < scan.bottom; ++y) {
        // The buffer is grown before a row is scanned, doubling until the worst case fits. The
        // Put32 writes below can then never run past the vector's end.
        if (used + rowMost > data.capacity) {
            while (used + rowMost > data.capacity) {
                data.capacity *= 2;
            }
            data.bytes.resize(data.capacity);
        }
        const uint32_t* row = Row(bits, width, height, y);
        int32_t x = scan.left;
        while (x < scan.right) {
            // Only the alpha byte decides coverage. A pixel with colour but zero alpha counts as
            // uncovered.
            while (x < scan.right && (row[x] >> 24) == 0) {
                ++x;
            }
            if (x == scan.right) {
                break;
            }
            const int32_t start = x;
            while (x < scan.right && (row[x] >> 24) != 0) {
                ++x;
            }
            uint8_t* r = data.bytes.data() + used;
            Put32(r, uint32_t(start - dx));
            Put32(r + 4, uint32_t(y - dy));
            Put32(r + 8, uint32_t(x - dx));
            // Each run becomes a rectangle one row high, with right and bottom exclusive.
            Put32(r + 12, uint32_t(y + 1 - dy));
            used += 16;
            ++data.count;
        }
    }
    uint8_t* h = data.bytes.data();
    Put32(h, kRegionHeaderSize);
    Put32(h + 4, kRegionRectangles);
    Put32(h + 8, data.count);
    // The header is written last because the count is only known after the scan. The trailing
    // resize then drops the unused growth, so the byte size matches the header and rectangles
    // exactly.
    Put32(h + 12, 0);
    Put32(h + 16, uint32_t(scan.left - dx));
    Put32(h + 20, uint32_t(scan.top - dy));
    Put32(h + 24, uint32_t(scan.right - dx));
    Put32(h + 28, uint32_t(scan.bottom - dy));
    data.bytes.resize(used);
    return data;
}

std::vector<Rect> RegionRects(const RegionData& data) {
    std::vector<Rect> rects;
    for (uint32_t i = 0; i < data.count; ++i) {
        const uint8_t* r = data.bytes.data() + kRegionHeaderSize + size_t(i) * 16;
        rects.push_back({int32_t(Get32(r)), int32_t(Get32(r + 4)), int32_t(Get32(r + 8)), int32_t(Get32(r + 12))});
    }
    return rects;
}

void FillPixels(uint32_t* bits, int32_t width, int32_t height, Rect r, uint32_t value) {
    r = Clip(r, width, height);
    if (Empty(r)) {
        return;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // Row() turns the image row into the bottom-up storage row, so r keeps top-down image
        // coordinates.
        std::fill_n(Row(bits, width, height, y) + r.left, r.right - r.left, value);
    }
}

void MarkScreenCopy(uint32_t* a, uint32_t* b, int32_t width, int32_t height, Rect r) {
    r = Clip(r, width, height);
    if (Empty(r)) {
        return;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* pa = Row(a, width, height, y) + r.left;
        uint32_t* pb = Row(b, width, height, y) + r.left;
        for (int32_t i = 0, n = r.right - r.left; i < n; ++i) {
            // At least 0xFE is forced into the alpha of both pictures. A pixel the movie later
            // leaves untouched therefore stays equal in the two, and CutOutUnchanged can find it.
            const uint32_t v = pa[i] | 0xFE000000u;
            pa[i] = v;
            pb[i] = v;
        }
    }
}

void CutOutUnchanged(uint32_t* a, const uint32_t* b, int32_t width, int32_t height, Rect r) {
    r = Clip(r, width, height);
    if (Empty(r)) {
        return;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* pa = Row(a, width, height, y) + r.left;
        const uint32_t* pb = Row(b, width, height, y) + r.left;
        for (int32_t i = 0, n = r.right - r.left; i < n; ++i) {
            // Any pixel equal in both pictures becomes fully transparent (0), colour included.
            pa[i] = pa[i] == pb[i] ? 0 : pa[i];
        }
    }
}

void ComposeExact(uint32_t* a, const uint32_t* b, int32_t width, int32_t height, Rect r) {
    r = Clip(r, width, height);
    if (Empty(r)) {
        return;
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* pa = Row(a, width, height, y) + r.left;
        const uint32_t* pb = Row(b, width, height, y) + r.left;
        for (int32_t i = 0, n = r.right - r.left; i < n; ++i) {
            pa[i] = ExactPixel(pa[i], pb[i]);
        }
    }
}

bool ExactTransparency(bool isPlayer8, int32_t redrawMode, int32_t paintsPerSecond) {
    return isPlayer8 && (redrawMode == 2 || (redrawMode == 1 && paintsPerSecond < 5));
}

int32_t SamplePaintRate(std::array<int32_t, 3>& history, int32_t& paintCount) {
    // For example, history {3, 4, 5} and 8 paints this second give (8 + 3 + 4 + 5) / 4 = 5.
    // History then becomes {4, 5, 8}.
    const int32_t perSecond = (paintCount + history[0] + history[1] + history[2]) / 4;
    history = {history[1], history[2], paintCount};
    paintCount = 0;
    return perSecond;
}

}  // namespace player
