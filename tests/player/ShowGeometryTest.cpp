// Anchors, aspect fitting, placement, the query answers, the right-button translation, the movie's borders and
// the copied-file payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "player/ShowGeometry.h"

namespace {

using namespace player;

TEST(ShowGeometry, RoundHalfEvenAndMulDiv) {
    struct Case {
        int64_t n, d;
        int32_t expected;
    } cases[] = {{5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {9, 4, 2},   {11, 4, 3}, {10, 4, 2},
                 {6, 4, 2}, {1, 3, 0}, {2, 3, 1},   {-1, 3, 0},  {-2, 3, -1}, {0, 5, 0},  {5, -2, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.n, c.d), c.expected) << c.n << "/" << c.d;
    }
    EXPECT_EQ(MulDivRounded(3, 5, 2), 8);  // 7.5 rounds away from zero
    EXPECT_EQ(MulDivRounded(-3, 5, 2), -8);
    EXPECT_EQ(MulDivRounded(300, 800, 400), 600);
    EXPECT_EQ(MulDivRounded(1, 1, 0), -1);
}

TEST(ShowGeometry, AnchorRuleTable) {
    struct Case {
        int32_t x, y, w, h;
        uint8_t anchors;
        int32_t windowW, windowH, designW, designH;
        ElementPlace expected;
    } cases[] = {
        // left and top only: unchanged
        {10, 5, 20, 20, kAnchorLeft | kAnchorTop, 800, 600, 400, 300, {10, 5}},
        // right and bottom: the distance to the far side is kept
        {370, 270, 20, 20, kAnchorRight | kAnchorBottom, 800, 600, 400, 300, {770, 570}},
        // both left and right: the right anchor wins
        {370, 5, 20, 20, kAnchorLeft | kAnchorRight | kAnchorTop, 500, 300, 400, 300, {470, 5}},
        // neither: the centre scales; (10 + 190) * 800 / 400 - 10 = 390, (10 + 140) * 600 / 300 - 10 = 290
        {190, 140, 20, 20, 0, 800, 600, 400, 300, {390, 290}},
        // halves go to even: (1 + 10) * 3 / 2 = 16.5 -> 16; (1 + 12) * 3 / 2 = 19.5 -> 20
        {10, 12, 3, 3, 0, 3, 3, 2, 2, {15, 19}},
        // width 5: w div 2 = 2; (2 + 1) * 5 / 2 = 7.5 -> 8, minus 2
        {1, 1, 5, 5, 0, 5, 5, 2, 2, {6, 6}},
        // no design size: unchanged instead of dividing by zero
        {7, 8, 4, 4, 0, 640, 480, 0, 0, {7, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchoredPlace(c.x, c.y, c.w, c.h, c.anchors, c.windowW, c.windowH, c.designW, c.designH), c.expected)
            << c.x << "," << c.y << " anchors " << int(c.anchors);
    }
}

TEST(ShowGeometry, CustomSizeAndFitting) {
    EXPECT_EQ(CustomWindowSize(800, 800, false, 1024, 768), (WindowSize{800, 800}));
    EXPECT_EQ(CustomWindowSize(50, 25, true, 1024, 768), (WindowSize{512, 192}));
    // Percentages: the product first, then cut (not rounded): 1024 * 33 / 100 = 337.92, 768 * 66 / 100 = 506.88.
    struct Percent {
        int32_t width, height, monitorWidth, monitorHeight;
        WindowSize expected;
    } percents[] = {
        {50, 25, 1024, 768, {512, 192}}, {33, 66, 1024, 768, {337, 506}}, {33, 33, 1000, 1000, {330, 330}},
        {99, 1, 1600, 1199, {1584, 11}}, {1, 1, 99, 50, {0, 0}},          {150, 100, 1000, 700, {1500, 700}},
    };
    for (const Percent& p : percents) {
        EXPECT_EQ(CustomWindowSize(p.width, p.height, true, p.monitorWidth, p.monitorHeight), p.expected)
            << p.width << "% x " << p.height << "% of " << p.monitorWidth << " x " << p.monitorHeight;
    }

    struct Case {
        WindowSize current;
        int32_t movieW, movieH, extraW, extraH;
        WindowSize expected;
    } cases[] = {
        {{800, 800}, 400, 300, 0, 0, {800, 600}},    // height shrinks
        {{800, 300}, 400, 300, 0, 0, {400, 300}},    // width shrinks
        {{400, 300}, 400, 300, 0, 0, {400, 300}},    // already fitting
        {{820, 840}, 400, 300, 20, 40, {820, 640}},  // the frame is not scaled
        {{820, 340}, 400, 300, 20, 40, {420, 340}}, {{333, 333}, 3, 2, 0, 0, {333, 222}},
        {{100, 100}, 0, 0, 0, 0, {100, 100}},  // a movie without a size keeps the window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitToMovie(c.current, c.movieW, c.movieH, c.extraW, c.extraH), c.expected)
            << c.current.width << "x" << c.current.height;
    }
}

TEST(ShowGeometry, PlacementOnTheMonitor) {
    // A second monitor from 1024 to 2048: centring uses it, not the primary one.
    EXPECT_EQ(PlacedCoordinate(2, 0, 400, 1024, 2048), 1336);
    EXPECT_EQ(PlacedCoordinate(0, 15, 400, 1024, 2048), 1039);
    EXPECT_EQ(PlacedCoordinate(1, 15, 400, 1024, 2048), 1024);
    EXPECT_EQ(PlacedCoordinate(3, 15, 400, 1024, 2048), 1648);
    EXPECT_EQ(PlacedCoordinate(7, 15, 400, 1024, 2048), 15);
    // Truncation toward zero of a negative odd sum.
    EXPECT_EQ(PlacedCoordinate(2, 0, 301, -1024, 0), -662);
}

TEST(ShowGeometry, QueryAnswers) {
    const Rect inner{100, 200, 650, 600};
    EXPECT_EQ(AnswerQuery(0, 0, inner), 0x45524453);
    EXPECT_EQ(std::memcmp(&kQueryTag, "SDRE", 4), 0);
    EXPECT_EQ(AnswerQuery(1, 0, inner), 100);
    EXPECT_EQ(AnswerQuery(1, 1, inner), 650);
    EXPECT_EQ(AnswerQuery(1, 2, inner), 200);
    EXPECT_EQ(AnswerQuery(1, 3, inner), 600);
    EXPECT_EQ(AnswerQuery(1, 4, inner), -1);
    EXPECT_EQ(AnswerQuery(1, -1, inner), -1);
    EXPECT_EQ(AnswerQuery(2, 0, inner), -1);
}

TEST(ShowGeometry, RightButtonBecomesLeft) {
    struct Case {
        MouseMessage in, expected;
    } cases[] = {
        {{0x0204, 0x0002}, {0x0201, 0x0001}},  // right down
        {{0x0205, 0x0000}, {0x0202, 0x0000}},  // right up
        {{0x0206, 0x0002}, {0x0203, 0x0001}},  // right double click
        {{0x0200, 0x0006}, {0x0200, 0x0005}},  // move with right button and shift
        {{0x0201, 0x0001}, {0x0201, 0x0001}},  // left stays
        {{0x0100, 0x0002}, {0x0100, 0x0002}},  // not a mouse message
        {{0x020A, 0x0002}, {0x020A, 0x0001}},  // wheel with the right button
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RightButtonAsLeft(c.in), c.expected) << std::hex << c.in.message;
    }
}

TEST(ShowGeometry, CentredBoundsAndBlackBorders) {
    const Rect inner{0, 0, 600, 400};
    const Rect bounds = CentredMovieBounds(inner, 400, 300);
    EXPECT_EQ(bounds, (Rect{100, 50, 500, 350}));
    Rect parts[8];
    ASSERT_EQ(BorderRects(inner, bounds, parts), 8);
    int64_t area = 0;
    for (const Rect& r : parts) {
        area += int64_t(r.right - r.left) * (r.bottom - r.top);
    }
    EXPECT_EQ(area, 600 * 400 - 400 * 300);  // the borders cover exactly what the movie leaves free
    // A movie larger than the area starts at its top-left corner and leaves nothing.
    EXPECT_EQ(CentredMovieBounds(inner, 800, 500), (Rect{0, 0, 800, 500}));
    EXPECT_EQ(BorderRects(inner, CentredMovieBounds(inner, 800, 500), parts), 0);
    // Only wider: left and right bands.
    ASSERT_EQ(BorderRects(inner, CentredMovieBounds(inner, 400, 400), parts), 2);
    EXPECT_EQ(parts[0], (Rect{0, 0, 100, 400}));
    EXPECT_EQ(parts[1], (Rect{500, 0, 600, 400}));
}

std::vector<uint8_t> Payload(uint32_t nameLength,
                             const std::string& name,
                             uint32_t dataLength,
                             const std::string& data) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &nameLength, 4);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.resize(bytes.size() + 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &dataLength, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST(ShowGeometry, CopiedFilePayloads) {
    CopiedFile file;
    auto ok = Payload(5, "a.txt", 3, "abc");
    ASSERT_TRUE(ParseCopiedFile(ok.data(), ok.size(), file));
    EXPECT_EQ(file.name, "a.txt");
    EXPECT_EQ(std::string(file.data.begin(), file.data.end()), "abc");
    EXPECT_FALSE(ParseCopiedFile(nullptr, 0, file));

    // A 64 MB file is taken whole.
    const std::string big(64u << 20, 'b');
    auto large = Payload(7, "big.txt", uint32_t(big.size()), big);
    ASSERT_TRUE(ParseCopiedFile(large.data(), large.size(), file));
    EXPECT_EQ(file.data.size(), big.size());
    EXPECT_EQ(file.data.back(), 'b');
}

TEST(ShowGeometry, CopiedFileLengthsAroundTheEndOfTheData) {
    // Every name length and data length near the number of bytes handed over, in a buffer of exactly that many
    // bytes (the sanitizers see any read past it). The rule: 4 + name + 4 + data bytes must fit.
    const uint32_t lengths[] = {0,  1,  2,  3,  4,  5,  6,  7,           8,           9,
                                10, 11, 12, 13, 14, 15, 16, 0x7FFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFFFu};
    for (size_t size = 0; size <= 16; ++size) {
        for (uint32_t nameLength : lengths) {
            for (uint32_t dataLength : lengths) {
                std::vector<uint8_t> whole(32);
                for (size_t i = 0; i < whole.size(); ++i) {
                    whole[i] = uint8_t('A' + i);
                }
                std::memcpy(whole.data(), &nameLength, 4);
                if (nameLength <= 24) {
                    std::memcpy(whole.data() + 4 + nameLength, &dataLength, 4);
                }
                const auto exact = std::make_unique<uint8_t[]>(size);
                std::memcpy(exact.get(), whole.data(), size);
                const bool fits = 8 + uint64_t(nameLength) + dataLength <= size;
                CopiedFile parsed;
                ASSERT_EQ(ParseCopiedFile(exact.get(), size, parsed), fits)
                    << "name " << nameLength << ", data " << dataLength << " in " << size << " bytes";
                if (fits) {
                    EXPECT_EQ(parsed.name, std::string(whole.begin() + 4, whole.begin() + 4 + nameLength));
                    EXPECT_EQ(parsed.data, std::vector<uint8_t>(whole.begin() + 8 + nameLength,
                                                                whole.begin() + 8 + nameLength + dataLength));
                }
            }
        }
    }
}

TEST(ShowGeometry, KeyCommandsAreLookedUpInTheCountedEntries) {
    const int32_t commands[4] = {20039, 20007, 20025, 20048};
    EXPECT_TRUE(KeyCommandListed(commands, 2, 4, 20007));
    EXPECT_FALSE(KeyCommandListed(commands, 2, 4, 20025));  // listed but beyond the count
    EXPECT_TRUE(KeyCommandListed(commands, 99, 4, 20048));  // a count past the table is cut to it
    EXPECT_FALSE(KeyCommandListed(commands, 0, 4, 20039));
}

}  // namespace
