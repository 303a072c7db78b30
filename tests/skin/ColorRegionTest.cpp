// Region rectangles cut from a small pixel grid by a transparent colour, with and without tolerance, in batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/ColorRegion.h"

namespace {

using namespace skin;

// A grid from text rows: '.' is the transparent colour (DIB pixel $00102030), 'n' a near colour ($00182838, 8 above
// in every channel), 'f' a far one ($00192939, 9 above), '#' white.
std::vector<uint32_t> Grid(const std::vector<std::string>& rows, size_t stride) {
    std::vector<uint32_t> px(rows.size() * stride, 0xDEADBEEF);
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            px[y * stride + x] = c == '.' ? 0x00102030 : c == 'n' ? 0x00182838 : c == 'f' ? 0x00192939 : 0x00FFFFFF;
        }
    }
    return px;
}

// The colour $00102030 in the DIB is red $10, green $20, blue $30: as a colour value $00302010.
constexpr uint32_t kColor = 0x00302010;

std::vector<RectBatch> Scan(const std::vector<std::string>& rows, uint32_t tolerance, size_t batch = kRegionBatchSize) {
    const size_t stride = rows[0].size() + 3;  // padding that must not be read as pixels
    const std::vector<uint32_t> px = Grid(rows, stride);
    std::vector<RectBatch> out;
    OpaqueRunBatches(
        px.data(), static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), stride,
        TransparentRangeFor(kColor, tolerance), [&](const RectBatch& b) { out.push_back(b); }, batch);
    return out;
}

TEST(ColorRegion, RangesHalveTheTolerancePerChannel) {
    const TransparentRange exact = TransparentRangeFor(kColor, 0);
    EXPECT_EQ(exact.red.low, 0x10);
    EXPECT_EQ(exact.red.high, 0x10);
    const TransparentRange sixteen = TransparentRangeFor(kColor, 0x101010);
    EXPECT_EQ(sixteen.red.low, 0x08);
    EXPECT_EQ(sixteen.red.high, 0x18);
    EXPECT_EQ(sixteen.blue.low, 0x28);
    EXPECT_EQ(sixteen.blue.high, 0x38);
    // Odd tolerance: one less below than above; the ends are held within 0..255; each channel has its own.
    const TransparentRange mixed = TransparentRangeFor(0x00FF0002, 0x00100007);
    EXPECT_EQ(mixed.red.low, 0);
    EXPECT_EQ(mixed.red.high, 6);
    EXPECT_EQ(mixed.green.low, 0);
    EXPECT_EQ(mixed.green.high, 0);
    EXPECT_EQ(mixed.blue.low, 0xF7);
    EXPECT_EQ(mixed.blue.high, 0xFF);
}

TEST(ColorRegion, RunsOfOtherColoursBecomeRowRectangles) {
    const std::vector<std::string> rows = {
        "..##..#",
        ".......",
        "#nf.###",
    };
    const auto exact = Scan(rows, 0);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].rects, (std::vector<Rect>{{2, 0, 4, 1}, {6, 0, 7, 1}, {0, 2, 3, 3}, {4, 2, 7, 3}}));
    EXPECT_EQ(exact[0].bounds, (Rect{0, 0, 7, 3}));
    // With 16 in each channel the near colour is cut out too, the far one is not.
    const auto tolerant = Scan(rows, 0x101010);
    ASSERT_EQ(tolerant.size(), 1u);
    EXPECT_EQ(tolerant[0].rects,
              (std::vector<Rect>{{2, 0, 4, 1}, {6, 0, 7, 1}, {0, 2, 1, 3}, {2, 2, 3, 3}, {4, 2, 7, 3}}));
}

TEST(ColorRegion, AllTransparentGivesNoBatch) {
    EXPECT_TRUE(Scan({"...", "..."}, 0).empty());
}

TEST(ColorRegion, ManyRectanglesComeIn2000Batches) {
    // A 100 x 101 checkerboard: 50 runs per row, 5050 rectangles, batches of 2000, 2000 and 1050.
    std::vector<std::string> rows;
    for (int y = 0; y < 101; ++y) {
        std::string row;
        for (int x = 0; x < 100; ++x) {
            row += (x + y) % 2 ? '#' : '.';
        }
        rows.push_back(row);
    }
    const auto batches = Scan(rows, 0);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].rects.size(), 2000u);
    EXPECT_EQ(batches[1].rects.size(), 2000u);
    EXPECT_EQ(batches[2].rects.size(), 1050u);
    // Rectangles 0..1999 cover rows 0..39, 2000..3999 rows 40..79; each batch's bounds start afresh.
    EXPECT_EQ(batches[0].bounds, (Rect{0, 0, 100, 40}));
    EXPECT_EQ(batches[1].bounds, (Rect{0, 40, 100, 80}));
    EXPECT_EQ(batches[2].bounds, (Rect{0, 80, 100, 101}));
    EXPECT_EQ(batches[1].rects[0], (Rect{1, 40, 2, 41}));
    EXPECT_EQ(batches[2].rects.back(), (Rect{99, 100, 100, 101}));
}

TEST(ColorRegion, RegionDataHasTheSystemLayout) {
    RectBatch b;
    b.bounds = {1, 2, 30, 4};
    b.rects = {{1, 2, 30, 3}, {5, 3, 6, 4}};
    const std::vector<uint8_t> data = RegionDataBytes(b);
    ASSERT_EQ(data.size(), 32u + 2 * 16);
    auto at = [&](size_t i) {
        return uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
               uint32_t(data[i + 3]) << 24;
    };
    EXPECT_EQ(at(0), 32u);
    EXPECT_EQ(at(4), 1u);
    EXPECT_EQ(at(8), 2u);
    EXPECT_EQ(at(12), 0u);
    EXPECT_EQ(at(16), 1u);
    EXPECT_EQ(at(28), 4u);
    EXPECT_EQ(at(48), 5u);
    EXPECT_EQ(at(60), 4u);
}

}  // namespace
