// The transparent painters' own pixel work on a 1280 x 720 frame, against a memcpy of two frames in the same run:
// the layered paint with a screen copy (the copy, the almost-opaque mark, the cut-out of untouched pixels), the
// layered paint in exact mode (two clears and the per-pixel alpha), and the region of a frame with a complex
// outline. The movie's own drawing is the control's and is not counted. Each is paired with the copy in the same
// rounds; medians of the paired ratios with the least and greatest.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Paired.h"
#include "player/ShapeRegion.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// A frame with a complex outline: rings of covered pixels, anti-aliased edges, and scattered specks.
void DrawOutline(std::vector<uint32_t>& frame) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double ring = std::fmod(r, 24.0);
            uint32_t alpha = ring < 12 ? 255 : ring < 13 ? 128 : 0;
            if ((x * 7 + y * 13) % 97 == 0) {
                alpha = 255;
            }
            frame[size_t(y) * kWidth + x] = (alpha << 24) | 0x00336699u;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const player::Rect all{0, 0, kWidth, kHeight};
    std::vector<uint32_t> screen(kPixels), a(kPixels), b(kPixels), c(kPixels);
    // The desktop under the window: a mix of flat areas, text-like detail and picture-like noise.
    const std::vector<uint8_t> desktop = bench::MixedBytes(kPixels * 4, 11);
    std::memcpy(screen.data(), desktop.data(), kPixels * 4);
    DrawOutline(c);
    volatile uint32_t sink = 0;

    const bench::Side copyTwo{"memcpy of two frames", [&] {
                                  std::memcpy(a.data(), screen.data(), kPixels * 4);
                                  std::memcpy(b.data(), c.data(), kPixels * 4);
                                  sink = sink + a[kPixels / 2] + b[kPixels / 3];
                              }};
    const bench::Side screenCopy{"layered, screen copy", [&] {
                                     std::memcpy(a.data(), screen.data(), kPixels * 4);  // the screen under the window
                                     player::MarkScreenCopy(a.data(), b.data(), kWidth, kHeight, all);
                                     player::CutOutUnchanged(a.data(), b.data(), kWidth, kHeight, all);
                                     sink = sink + a[kPixels / 2];
                                 }};
    const bench::Side exact{"layered, exact mode", [&] {
                                player::FillPixels(a.data(), kWidth, kHeight, all, 0xFF000000u);
                                player::FillPixels(b.data(), kWidth, kHeight, all, 0xFFFFFFFFu);
                                player::ComposeExact(a.data(), b.data(), kWidth, kHeight, all);
                                sink = sink + a[kPixels / 2];
                            }};
    size_t rects = 0;
    const bench::Side region{"region of a complex outline", [&] {
                                 const auto data = player::RegionDataFromBitmap(c.data(), kWidth, kHeight);
                                 rects = data ? data->count : 0;
                             }};
    std::printf("frame %dx%d, %d paired rounds per figure\n", kWidth, kHeight, rounds);
    bench::Report(bench::RunPaired(rounds, screenCopy, copyTwo), screenCopy, copyTwo, "<= 3");
    bench::Report(bench::RunPaired(rounds, exact, copyTwo), exact, copyTwo, "<= 5");
    bench::Report(bench::RunPaired(rounds, region, copyTwo), region, copyTwo, "");
    std::printf("(%zu rectangles in the region)\n", rects);
    return sink == 12345 ? 1 : 0;
}
