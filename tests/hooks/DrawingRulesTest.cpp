// Line points in both bitmap orientations, captured text, the display depth and the aligned-word scan.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "hooks/DrawingRules.h"

namespace {

TEST(DrawingRules, LinePointsLandOnTheSameImageRowInBothOrientations) {
    const int32_t width = 5, height = 4;
    // Point (2, 1) is image row 1: bitmap row 2 bottom-up, row 1 top-down.
    EXPECT_EQ(hooks::LinePixelIndex(2, 1, width, height, 1), std::optional<size_t>(2 * 5 + 2));
    EXPECT_EQ(hooks::LinePixelIndex(2, 1, width, height, -1), std::optional<size_t>(1 * 5 + 2));
    // The same picture drawn both ways: a horizontal line on image row 0 ends in the top row of each.
    std::vector<uint32_t> bottomUp(width * height), topDown(width * height);
    for (int32_t x = 0; x < width; ++x) {
        bottomUp[*hooks::LinePixelIndex(x, 0, width, height, 1)] = 1;
        topDown[*hooks::LinePixelIndex(x, 0, width, height, -1)] = 1;
    }
    for (int32_t x = 0; x < width; ++x) {
        EXPECT_EQ(bottomUp[size_t(height - 1) * width + x], 1u);
        EXPECT_EQ(topDown[size_t(x)], 1u);
    }
    // Points outside the bitmap are skipped, never written past its pixels.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 4}, {100000, 100000}}) {
        EXPECT_FALSE(hooks::LinePixelIndex(x, y, width, height, 1).has_value()) << x << "," << y;
        EXPECT_FALSE(hooks::LinePixelIndex(x, y, width, height, -1).has_value()) << x << "," << y;
    }
}

TEST(DrawingRules, CapturedTextIsCopiedOpaqueAndTheRestKeepsItsAlpha) {
    std::vector<uint32_t> target = {0x00000000u, 0x80102030u, 0x00FFFFFFu, 0x12345678u};
    const std::vector<uint32_t> capture = {0xFFFFFFFFu, 0x00000000u, 0x00FF0000u, 0xFFFFFFFFu};
    hooks::MergeCapturedText(target.data(), capture.data(), target.size());
    EXPECT_EQ(target, (std::vector<uint32_t>{0x00000000u, 0xFF000000u, 0xFFFF0000u, 0x12345678u}));
}

TEST(DrawingRules, PenColourBecomesAnOpaquePixelInThePixelsByteOrder) {
    EXPECT_EQ(hooks::OpaquePixelOf(0x000000FFu), 0xFFFF0000u);  // red
    EXPECT_EQ(hooks::OpaquePixelOf(0x00FF0000u), 0xFF0000FFu);  // blue
    EXPECT_EQ(hooks::OpaquePixelOf(0x00123456u), 0xFF563412u);
}

TEST(DrawingRules, DisplayDepth) {
    EXPECT_EQ(hooks::DisplayDepthAnswer(false, -1, 16), 32);
    EXPECT_EQ(hooks::DisplayDepthAnswer(true, 0, 16), 32);
    EXPECT_EQ(hooks::DisplayDepthAnswer(true, 3, 16), 32);
    EXPECT_EQ(hooks::DisplayDepthAnswer(true, -1, 24), 24);
    EXPECT_EQ(hooks::DisplayDepthAnswer(true, -2, 24), 16);
}

TEST(DrawingRules, AlignedWordScanCountsEveryMatchUpToTheLimit) {
    for (const size_t width : {size_t(4), size_t(8)}) {
        if (width > sizeof(uintptr_t)) {
            continue;  // a stored address is as wide as a pointer: a 32-bit program has no 8-byte targets
        }
        SCOPED_TRACE(width);
        alignas(8) uint8_t memory[256] = {};
        const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
        const uintptr_t a = width == 8 ? 0x1122334455667788ull : 0x11223344u;
        const uintptr_t b = width == 8 ? 0x0102030405060708ull : 0x01020304u;
        auto put = [&](size_t offset, uintptr_t v) { std::memcpy(memory + offset, &v, width); };
        put(0, a);
        put(width * 3, b);
        put(width * 5 + 1, a);  // not on a word: never found
        put(width * 9, a);
        put(width * 20, b);
        const uintptr_t targets[] = {a, b};
        hooks::ScanRequest request;
        request.begin = base;
        request.end = base + sizeof memory;
        request.targets = targets;
        request.limit = 10;
        request.width = width;
        std::vector<std::pair<size_t, size_t>> found;
        const hooks::AddressRange all[] = {{base, base + sizeof memory}};
        const auto record = [&](uintptr_t at, size_t t) { found.push_back({size_t(at - base), t}); };
        EXPECT_EQ(hooks::ScanAlignedWords(request, all, record), 4u);
        EXPECT_EQ(found,
                  (std::vector<std::pair<size_t, size_t>>{{0, 0}, {width * 3, 1}, {width * 9, 0}, {width * 20, 1}}));
        // The limit stops the scan; unreadable memory is not read.
        found.clear();
        request.limit = 2;
        EXPECT_EQ(hooks::ScanAlignedWords(request, all, record), 2u);
        found.clear();
        request.limit = 10;
        const hooks::AddressRange holes[] = {{base + width, base + width * 9}, {base + width * 10, base + 256}};
        EXPECT_EQ(hooks::ScanAlignedWords(request, holes, record), 2u);
        EXPECT_EQ(found, (std::vector<std::pair<size_t, size_t>>{{width * 3, 1}, {width * 20, 1}}));
    }
}

// Against comparing every word with every target: words built from the targets' own bytes, so that most of them
// share some byte with a target without being one, and targets that share bytes with each other.
TEST(DrawingRules, AlignedScanFindsWhatComparingEveryWordFinds) {
    for (const size_t width : {size_t(4), size_t(8)}) {
        if (width > sizeof(uintptr_t)) {
            continue;  // a stored address is as wide as a pointer: a 32-bit program has no 8-byte targets
        }
        SCOPED_TRACE(width);
        std::vector<uintptr_t> targets;
        for (uint64_t i = 0; i < 10; ++i) {
            const uint64_t value = width == 8 ? 0x00007FF800000000ull | (0x10 + i % 3) << 24 | (i * 0x2345 & 0xFFFF)
                                              : 0x7C000000u | (0x10 + i % 3) << 16 | (i * 0x2345 & 0xFFFF);
            targets.push_back(uintptr_t(value));
        }
        std::vector<uint64_t> words(4096);
        std::mt19937 random{static_cast<unsigned>(width)};
        auto* bytes = reinterpret_cast<uint8_t*>(words.data());
        for (size_t i = 0; i < words.size() * sizeof(uint64_t); ++i) {
            bytes[i] = uint8_t(targets[random() % targets.size()] >> (8 * (random() % width)));
        }
        for (size_t offset = 0; offset + width <= words.size() * sizeof(uint64_t);
             offset += width * (1 + random() % 9)) {
            const uintptr_t t = targets[random() % targets.size()];
            std::memcpy(bytes + offset, &t, width);
        }
        const uintptr_t base = reinterpret_cast<uintptr_t>(bytes);
        std::vector<std::pair<size_t, size_t>> expected;
        for (size_t offset = 0; offset + width <= words.size() * sizeof(uint64_t); offset += width) {
            uint64_t value = 0;
            std::memcpy(&value, bytes + offset, width);
            for (size_t t = 0; t < targets.size(); ++t) {
                if (value == (width == 8 ? uint64_t(targets[t]) : uint32_t(targets[t]))) {
                    expected.push_back({offset, t});
                    break;
                }
            }
        }
        ASSERT_GT(expected.size(), 500u);
        hooks::ScanRequest request;
        request.begin = base;
        request.end = base + words.size() * sizeof(uint64_t);
        request.targets = targets;
        request.limit = 100000;
        request.width = width;
        std::vector<std::pair<size_t, size_t>> found;
        const hooks::AddressRange all[] = {{request.begin, request.end}};
        hooks::ScanAlignedWords(request, all, [&](uintptr_t at, size_t t) { found.push_back({size_t(at - base), t}); });
        EXPECT_EQ(found, expected);
    }
}

}  // namespace
