// The skinned edge's hit test as a table: every band zone, the corners, the caption band and the client area,
// with and without maximizing.
#include <gtest/gtest.h>

#include "skin/EdgeHitTest.h"

namespace {

using namespace skin;

struct Case {
    int32_t x;
    int32_t y;
    int32_t normal;
    int32_t maximized;
};

TEST(EdgeHitTest, ZonesOfA200By150FormWithA5PixelBand) {
    EdgeHitTestInput in;
    in.width = 200;
    in.height = 150;
    in.sizingWidth = 5;
    in.cornerSize = CornerSizeFor(5);
    in.edgeTopHeight = 20;
    // A control covers (100..120, 8..16) in the caption band.
    auto control = [](int32_t x, int32_t y) { return x >= 100 && x < 120 && y >= 8 && y < 16; };
    const Case cases[] = {
        {-1, 10, kHtNowhere, kHtNowhere},
        {10, -1, kHtNowhere, kHtNowhere},
        {200, 10, kHtNowhere, kHtNowhere},
        {10, 150, kHtNowhere, kHtNowhere},
        {3, 30, kHtTopLeft, kHtClient},  // x in the band, y within the corner size
        {30, 3, kHtTopLeft, kHtClient},  // y in the band, x within the corner size
        {0, 0, kHtTopLeft, kHtClient},
        {39, 4, kHtTopLeft, kHtClient},
        {40, 4, kHtTop, kHtClient},
        {60, 3, kHtTop, kHtClient},
        {4, 39, kHtTopLeft, kHtClient},
        {4, 40, kHtLeft, kHtClient},
        {199, 0, kHtTopRight, kHtClient},
        {160, 4, kHtTopRight, kHtClient},
        {159, 4, kHtTop, kHtClient},
        {195, 39, kHtTopRight, kHtClient},
        {195, 40, kHtRight, kHtClient},
        {194, 40, kHtClient, kHtClient},  // inside the band, below the caption band
        {0, 149, kHtBottomLeft, kHtClient},
        {4, 110, kHtBottomLeft, kHtClient},
        {4, 109, kHtLeft, kHtClient},
        {39, 145, kHtBottomLeft, kHtClient},
        {40, 145, kHtBottom, kHtClient},
        {199, 149, kHtBottomRight, kHtClient},
        {195, 110, kHtBottomRight, kHtClient},
        {160, 145, kHtBottomRight, kHtClient},
        {159, 145, kHtBottom, kHtClient},
        {100, 147, kHtBottom, kHtClient},
        {100, 5, kHtCaption, kHtCaption},  // caption band, above the control
        {100, 8, kHtClient, kHtClient},    // the control
        {119, 15, kHtClient, kHtClient},
        {120, 15, kHtCaption, kHtCaption},
        {100, 19, kHtCaption, kHtCaption},
        {100, 20, kHtClient, kHtClient},
        {100, 100, kHtClient, kHtClient},
    };
    for (const Case& c : cases) {
        in.maximized = false;
        EXPECT_EQ(EdgeHitTest(in, c.x, c.y, control), c.normal) << "(" << c.x << ", " << c.y << ")";
        in.maximized = true;
        EXPECT_EQ(EdgeHitTest(in, c.x, c.y, control), c.maximized) << "maximized (" << c.x << ", " << c.y << ")";
    }
}

TEST(EdgeHitTest, CornerSizeIsTwiceTheBandButAtLeast40) {
    EXPECT_EQ(CornerSizeFor(0), 40);
    EXPECT_EQ(CornerSizeFor(5), 40);
    EXPECT_EQ(CornerSizeFor(20), 40);
    EXPECT_EQ(CornerSizeFor(21), 42);
}

TEST(EdgeHitTest, CornersWinOverEdgesInTheirOrderOnATinyForm) {
    // 30 x 30 with a 10-pixel band and 40-pixel corners: every band point is in two corner zones at once; the
    // bottom-right corner is tested first, then top-left, top-right and bottom-left.
    EdgeHitTestInput in{30, 30, 10, 40, 0, false};
    EXPECT_EQ(EdgeHitTest(in, 25, 25, nullptr), kHtBottomRight);
    EXPECT_EQ(EdgeHitTest(in, 2, 2, nullptr), kHtTopLeft);
    EXPECT_EQ(EdgeHitTest(in, 25, 2, nullptr), kHtBottomRight);
    EXPECT_EQ(EdgeHitTest(in, 15, 15, nullptr), kHtClient);
}

TEST(EdgeHitTest, WithoutABandOnlyCaptionAndClientRemain) {
    EdgeHitTestInput in{100, 100, 0, 40, 10, false};
    EXPECT_EQ(EdgeHitTest(in, 0, 0, nullptr), kHtCaption);
    EXPECT_EQ(EdgeHitTest(in, 99, 99, nullptr), kHtClient);
}

}  // namespace
