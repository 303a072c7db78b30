// Line points, captured text, the display depth and the aligned-word scan of the drawing replacements.
#include "hooks/DrawingRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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
    std::vector<uint64_t> targets;
    for (uintptr_t t : request.targets) {
        targets.push_back(width == 8 ? uint64_t(t) : uint32_t(t));
    }
    // A word is compared with the targets only when its byte at `index` is one of theirs there: the position where
    // the targets take the fewest values, avoiding the bytes code and data are full of (0x00 and 0xFF).
    size_t index = 0;
    std::array<bool, 256> wanted{};
    size_t bestScore = SIZE_MAX;
    for (size_t i = 0; i < width; ++i) {
        std::array<bool, 256> seen{};
        size_t score = 0;
        for (uint64_t t : targets) {
            const uint8_t b = uint8_t(t >> (8 * i));
            score += seen[b] ? 0 : (b == 0x00 || b == 0xFF ? 1000 : 1);
            seen[b] = true;
        }
        if (score < bestScore) {
            bestScore = score;
            index = i;
            wanted = seen;
        }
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
            if (!wanted[uint8_t(value >> (8 * index))]) {
                continue;
            }
            for (size_t t = 0; t < targets.size(); ++t) {
                if (value == targets[t]) {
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
