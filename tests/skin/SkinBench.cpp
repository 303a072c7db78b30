// Skin benchmark, a plain timing program (never run by ctest). Prints ratios measured in one run on the same data:
//   tiling: a 4096-pixel strip tiled by doubling against copying the tile once per position;
//   region (Windows): the window region of a 1024 x 768 skin with 16 opaque runs per row (12288 rectangles) built
//   in batches of 2000 rectangles and or'ed together, against one region made from all rectangles at once.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "skin/ColorRegion.h"
#include "skin/EdgePieces.h"

#ifdef _WIN32
#include <windows.h>

#include "skin/SkinGdi.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double Seconds(int rounds, F f) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        f();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

skin::Image TilePerPosition(const skin::Image& tile, int32_t width) {
    skin::Image out(width, tile.height);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < width; x += tile.width) {
            const int32_t n = std::min(tile.width, width - x);
            std::memcpy(out.Row(y) + x, tile.Row(y), static_cast<size_t>(n) * 4);
        }
    }
    return out;
}

}  // namespace

int main() {
    skin::Image tile(3, 32, 0x123456);
    volatile uint32_t sink = 0;
    const int rounds = 2000;
    const double doubling = Seconds(rounds, [&] { sink = sink + skin::TileHorizontally(tile, 4096).At(4095, 31); });
    const double perTile = Seconds(rounds, [&] { sink = sink + TilePerPosition(tile, 4096).At(4095, 31); });
    std::printf("tiling 3 -> 4096 x 32: doubling / per-tile copy time = %.2f\n", doubling / perTile);

    // Bars 32 pixels wide with gaps of the transparent colour between them.
    const int w = 1024;
    const int h = 768;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels[static_cast<size_t>(y) * w + x] = x % 64 < 32 ? 0xFFFFFF : 0;
        }
    }
    const skin::TransparentRange range = skin::TransparentRangeFor(0, 0);
    size_t rects = 0;
    const double scan = Seconds(5, [&] {
        rects = 0;
        skin::OpaqueRunBatches(pixels.data(), w, h, w, range,
                               [&](const skin::RectBatch& b) { rects += b.rects.size(); });
    });
    std::printf("scan %dx%d: %zu rectangles, %.1f ms per scan\n", w, h, rects, scan / 5 * 1000);
#ifdef _WIN32
    const double batched = Seconds(5, [&] {
        win::UniqueRegion r = skin::TransparentColorRegion(pixels.data(), w, h, w, 0, 0);
        sink = sink + (r ? 1 : 0);
    });
    const double single = Seconds(5, [&] {
        skin::RectBatch all;
        all.bounds = {0, 0, w, h};
        skin::OpaqueRunBatches(
            pixels.data(), w, h, w, range,
            [&](const skin::RectBatch& b) { all.rects.insert(all.rects.end(), b.rects.begin(), b.rects.end()); },
            static_cast<size_t>(-1));
        const std::vector<uint8_t> data = skin::RegionDataBytes(all);
        HRGN r =
            ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
        sink = sink + (r ? 1 : 0);
        DeleteObject(r);
    });
    std::printf("region %dx%d: batches of 2000 / one region of all rectangles time = %.2f (%.1f ms per region)\n", w, h,
                batched / single, batched / 5 * 1000);
#endif
    return sink == 12345 ? 1 : 0;
}
