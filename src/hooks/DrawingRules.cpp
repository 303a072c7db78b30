// Line points, captured text, the display depth and the aligned-word scan of the drawing replacements.
#include "hooks/DrawingRules.h"

#include <algorithm>
#include <cstring>

namespace hooks {

std::optional<size_t> LinePixelIndex(int32_t x, int32_t y, int32_t width, int32_t height, int32_t orientation) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return std::nullopt;
    }
    const int64_t row = orientation > 0 ? int64_t(height) - y - 1 : y;
    return size_t(row * width + x);
}

void MergeCapturedText(uint32_t* target, const uint32_t* capture, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = capture[i];
        target[i] = c != 0xFFFFFFFFu ? (c | 0xFF000000u) : target[i];
    }
}

int32_t DisplayDepthAnswer(bool mainWindowExists, int32_t fullScreenDisplayMode, int32_t setModeBitsPerPixel) {
    if (!mainWindowExists) {
        return 32;
    }
    if (fullScreenDisplayMode == -1) {
        return setModeBitsPerPixel;
    }
    return fullScreenDisplayMode < 0 ? 16 : 32;
}

size_t ScanAlignedWords(const ScanRequest& request, std::span<const AddressRange> readable, const WordMatch& match) {
    const size_t width = request.width == 8 ? 8 : 4;
    size_t count = 0;
    if (request.limit == 0) {
        return 0;
    }
    for (const AddressRange& range : readable) {
        const uintptr_t from = std::max(range.begin, request.begin);
        const uintptr_t to = std::min(range.end, request.end);
        if (from >= to) {
            continue;
        }
        // The first word of the window's grid at or after `from`.
        uintptr_t p = request.begin + (from - request.begin + width - 1) / width * width;
        for (; p < to && to - p >= width; p += width) {
            uint64_t value = 0;
            if (width == 8) {
                std::memcpy(&value, reinterpret_cast<const void*>(p), 8);
            } else {
                uint32_t v;
                std::memcpy(&v, reinterpret_cast<const void*>(p), 4);
                value = v;
            }
            for (size_t t = 0; t < request.targets.size(); ++t) {
                const uint64_t target = width == 8 ? uint64_t(request.targets[t]) : uint32_t(request.targets[t]);
                if (value == target) {
                    match(p, t);
                    if (++count >= request.limit) {
                        return count;
                    }
                    break;
                }
            }
        }
    }
    return count;
}

}  // namespace hooks
