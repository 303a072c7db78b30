// The movie renderer on one 550 x 400 frame of 50 shapes (ellipses and slightly turned rectangles with curved
// two-pixel lines, a third of them translucent; the stand-in control's benchmark movie), drawn with the background
// into a 32-bit surface, against a memcpy and a std::fill of the same frame in the same run. The three alternate
// their order over the rounds; each round gives a ratio, and medians with min and max are printed.
//   raster_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FiftyShapesMovie.h"
#include "swf/SwfPlayer.h"
#include "swf/SwfRender.h"
#include "swf/SwfWriter.h"

namespace {

constexpr int kWidth = 550;
constexpr int kHeight = 400;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

using testing_support::FiftyShapes;

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Series {
    std::vector<double> v;
    double Median() const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    double Min() const { return *std::min_element(v.begin(), v.end()); }
    double Max() const { return *std::max_element(v.begin(), v.end()); }
};

void Print(const char* name, const Series& s, const char* unit) {
    std::printf("%-28s median %8.3f%s  min %8.3f  max %8.3f\n", name, s.Median(), unit, s.Min(), s.Max());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(FiftyShapes()));
    swf::MoviePlayer player(nullptr);
    player.Load(movie);
    player.Tick();

    std::vector<uint32_t> frame(kPixels), source(kPixels, 0xFF102030u);
    swf::Surface surface;
    surface.origin = frame.data();
    surface.width = kWidth;
    surface.height = kHeight;
    surface.stride = kWidth;
    swf::RenderOptions options;
    options.dest = {0, 0, kWidth, kHeight};
    options.clip = options.dest;
    options.view = swf::ViewMatrix(movie->stage, movie->stage, options.dest, swf::ScaleMode::kShowAll);
    options.background = movie->background.value_or(swf::Rgba{255, 255, 255, 255});

    // The plain passes take a few hundredths of a millisecond: each timing covers a batch of them.
    constexpr int kBatch = 20;
    volatile uint32_t sink = 0;
    auto draw = [&] {
        swf::RenderDisplayList(*movie, player.Display(), surface, options);
        sink = sink + frame[kPixels / 2];
    };
    auto copy = [&] {
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(frame.data(), source.data(), kPixels * 4);
            sink = sink + frame[(kPixels / 2 + i) % kPixels];
        }
    };
    auto fill = [&] {
        for (int i = 0; i < kBatch; ++i) {
            std::fill(frame.begin(), frame.end(), 0xFF000000u | uint32_t(i));
            sink = sink + frame[(kPixels / 2 + i) % kPixels];
        }
    };
    for (int i = 0; i < 3; ++i) {  // warm caches and the allocator
        draw();
        copy();
        fill();
    }

    Series drawMs, copyMs, fillMs, toCopy, toFill;
    for (int r = 0; r < rounds; ++r) {
        double t[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = (r + k) % 3;  // the order turns every round
            const double start = Now();
            if (which == 0) {
                draw();
            } else if (which == 1) {
                copy();
            } else {
                fill();
            }
            t[which] = Now() - start;
        }
        drawMs.v.push_back(t[0]);
        copyMs.v.push_back(t[1] / kBatch);
        fillMs.v.push_back(t[2] / kBatch);
        toCopy.v.push_back(t[0] / (t[1] / kBatch));
        toFill.v.push_back(t[0] / (t[2] / kBatch));
    }
    std::printf("frame %dx%d, 50 shapes, %d rounds\n", kWidth, kHeight, rounds);
    Print("draw frame", drawMs, " ms");
    Print("memcpy of the frame", copyMs, " ms");
    Print("std::fill of the frame", fillMs, " ms");
    Print("draw / memcpy", toCopy, "x ");
    Print("draw / std::fill", toFill, "x ");
    std::printf("goal: draw / std::fill <= 15\n");
    return sink == 12345 ? 1 : 0;
}
