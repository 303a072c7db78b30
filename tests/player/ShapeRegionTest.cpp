// The window region from the movie's picture, the exact transparency formula and the paint-rate sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/ShapeRegion.h"

namespace {

using player::Rect;

// A bottom-up bitmap from rows of text written top row first: '#' is covered (alpha 255), '+' barely covered
// (alpha 1, colour 0), '.' not covered (alpha 0 with a colour, which must not count).
std::vector<uint32_t> Bitmap(const std::vector<std::string>& rows) {
    const size_t width = rows.empty() ? 0 : rows[0].size();
    std::vector<uint32_t> bits(width * rows.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < width; ++x) {
            const char c = rows[y][x];
            bits[(rows.size() - 1 - y) * width + x] = c == '#' ? 0xFF102030u : c == '+' ? 0x01000000u : 0x00FFFFFFu;
        }
    }
    return bits;
}

TEST(RegionFromBitmap, RunsOfCoveredPixelsRowByRowFromTheTop) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::optional<Rect> area;
        std::vector<Rect> rects;
        Rect bounds;
    } cases[] = {
        {"nothing covered", {"....", "...."}, {}, {}, {0, 0, 4, 2}},
        {"all covered", {"###", "###"}, {}, {{0, 0, 3, 1}, {0, 1, 3, 2}}, {0, 0, 3, 2}},
        {"a hole in the middle",
         {"#####", "#...#", "#####"},
         {},
         {{0, 0, 5, 1}, {0, 1, 1, 2}, {4, 1, 5, 2}, {0, 2, 5, 3}},
         {0, 0, 5, 3}},
        {"a run to the right edge and the least alpha",
         {"..+#", "#..."},
         {},
         {{2, 0, 4, 1}, {0, 1, 1, 2}},
         {0, 0, 4, 2}},
        {"alternating pixels", {"#.#.#"}, {}, {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}}, {0, 0, 5, 1}},
        {"an area: only inside, relative to its corner",
         {"######", "#..###", "######"},
         Rect{1, 1, 4, 3},
         {{2, 0, 3, 1}, {0, 1, 3, 2}},
         {0, 0, 3, 2}},
        {"an area past the bitmap is cut to it", {"##", "##"}, Rect{1, -1, 5, 1}, {{0, 1, 1, 2}}, {0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> bits = Bitmap(c.rows);
        const int32_t width = int32_t(c.rows[0].size()), height = int32_t(c.rows.size());
        const Rect area = c.area.value_or(Rect{});
        const auto data = player::RegionDataFromBitmap(bits.data(), width, height, c.area ? &area : nullptr);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(player::RegionRects(*data), c.rects);
        ASSERT_EQ(data->bytes.size(), 32 + 16 * c.rects.size());
        const auto* header = reinterpret_cast<const int32_t*>(data->bytes.data());
        EXPECT_EQ(header[0], 32);
        EXPECT_EQ(header[1], 1);  // rectangles
        EXPECT_EQ(header[2], int32_t(c.rects.size()));
        EXPECT_EQ(header[3], 0);
        EXPECT_EQ((Rect{header[4], header[5], header[6], header[7]}), c.bounds);
        if (c.area) {
            EXPECT_EQ(area, *c.area);  // the caller's area is left as it was
        }
    }
}

TEST(RegionFromBitmap, WidthLimitAndAGrowingBuffer) {
    // Wider than 4096 pixels: no region at all, the window keeps its rectangle. 4096 itself is shaped.
    std::vector<uint32_t> wide(4097 * 2, 0xFF000000u);
    EXPECT_FALSE(player::RegionDataFromBitmap(wide.data(), 4097, 2).has_value());
    ASSERT_TRUE(player::RegionDataFromBitmap(wide.data(), 4096, 2).has_value());
    EXPECT_FALSE(player::RegionDataFromBitmap(nullptr, 10, 10).has_value());

    // A checkerboard has the most runs a row can hold: every row must fit, the buffer doubling as it goes.
    const int32_t width = 64, height = 200;
    std::vector<uint32_t> board(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            board[size_t(y) * width + x] = ((x + y) % 2) ? 0xFF000000u : 0;
        }
    }
    const auto data = player::RegionDataFromBitmap(board.data(), width, height);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->count, uint32_t(width / 2 * height));
    EXPECT_GT(data->capacity, size_t(width) * 8 + 40);
    const size_t initial = size_t(width) * 8 + 40;
    EXPECT_EQ(data->capacity % initial, 0u);
    EXPECT_EQ((data->capacity / initial) & (data->capacity / initial - 1), 0u);  // a power of two times the start
    // The region shows the board: in the top row the second pixel is the first one covered.
    const std::vector<Rect> rects = player::RegionRects(*data);
    const int32_t topRowFirst = ((0 + height - 1) % 2) ? 0 : 1;  // bitmap row height - 1 is image row 0
    EXPECT_EQ(rects.front(), (Rect{topRowFirst, 0, topRowFirst + 1, 1}));
}

TEST(ExactTransparency, AlphaFromThePicturesOnBlackAndOnWhite) {
    struct Case {
        const char* name;
        uint32_t onBlack, onWhite, expected;
    } cases[] = {
        {"untouched background is transparent", 0xFF000000u, 0xFFFFFFFFu, 0},
        {"fully covered keeps its colour, opaque", 0xFF336699u, 0xFF336699u, 0xFF336699u},
        {"fully covered with alpha left 0 by the drawing", 0x00336699u, 0x00336699u, 0xFF336699u},
        // Red at half coverage: on black (128, 0, 0), on white (255, 127, 127).
        {"half-covered red", 0xFF800000u, 0xFFFF7F7Fu, 0x80800000u},
        // The smallest channel term wins: blue differs least from white here.
        {"channels disagree: the least", 0xFF402010u, 0xFF80A0F0u, 0x1F402010u},
        {"quarter-covered white", 0xFF404040u, 0xFFFFFFFFu, 0x40404040u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player::ExactPixel(c.onBlack, c.onWhite), c.expected);
    }
    // The pass works on the rectangle only.
    std::vector<uint32_t> a(4, 0xFF000000u), b(4, 0xFFFFFFFFu);
    a[0] = b[0] = 0xFF123456u;  // bitmap row 0 is the bottom image row
    player::ComposeExact(a.data(), b.data(), 2, 2, Rect{0, 1, 1, 2});
    EXPECT_EQ(a, (std::vector<uint32_t>{0xFF123456u, 0xFF000000u, 0xFF000000u, 0xFF000000u}));
    player::ComposeExact(a.data(), b.data(), 2, 2, Rect{-5, -5, 9, 9});
    EXPECT_EQ(a, (std::vector<uint32_t>{0xFF123456u, 0, 0, 0}));
}

TEST(ExactTransparency, ScreenCopyPassesCutOutWhatTheMovieLeftAlone) {
    std::vector<uint32_t> a = {0x00112233u, 0x80445566u, 0x00778899u, 0x00AABBCCu}, b(4, 7);
    player::MarkScreenCopy(a.data(), b.data(), 2, 2, Rect{0, 0, 2, 1});  // the top image row: bitmap row 1
    EXPECT_EQ(a, (std::vector<uint32_t>{0x00112233u, 0x80445566u, 0xFE778899u, 0xFEAABBCCu}));
    EXPECT_EQ(b, (std::vector<uint32_t>{7, 7, 0xFE778899u, 0xFEAABBCCu}));
    a[3] = 0xFF000000u;  // the movie drew here
    player::CutOutUnchanged(a.data(), b.data(), 2, 2, Rect{0, 0, 2, 2});
    EXPECT_EQ(a, (std::vector<uint32_t>{0x00112233u, 0x80445566u, 0, 0xFF000000u}));
    player::FillPixels(a.data(), 2, 2, Rect{1, 1, 3, 3}, 0xFFFFFFFFu);
    EXPECT_EQ(a[1], 0xFFFFFFFFu);
    EXPECT_EQ(a[0], 0x00112233u);
}

TEST(PaintRate, FourSecondAverageChoosesExactTransparency) {
    std::array<int32_t, 3> history{12, 12, 12};
    int32_t count = 0;
    // A still movie: the average falls below 5 in the third second.
    std::vector<int32_t> rates;
    for (int second = 0; second < 4; ++second) {
        rates.push_back(player::SamplePaintRate(history, count));
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(rates, (std::vector<int32_t>{9, 6, 3, 0}));
    count = 30;
    EXPECT_EQ(player::SamplePaintRate(history, count), 7);
    EXPECT_EQ(history, (std::array<int32_t, 3>{0, 0, 30}));

    EXPECT_TRUE(player::ExactTransparency(true, 2, 60));
    EXPECT_TRUE(player::ExactTransparency(true, 1, 4));
    EXPECT_FALSE(player::ExactTransparency(true, 1, 5));
    EXPECT_FALSE(player::ExactTransparency(true, 0, 0));
    EXPECT_FALSE(player::ExactTransparency(false, 2, 0));
}

}  // namespace
