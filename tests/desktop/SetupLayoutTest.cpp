// The preferences dialog's layout: two columns row by row, the separator under the text and icon, and rows spread
// over the height only when more than two boxes show.
#include <gtest/gtest.h>

#include "desktop/SetupLayout.h"

namespace {

using namespace desktop;

SetupLayoutInput Input(std::initializer_list<int> visible, int height = 300) {
    SetupLayoutInput in;
    in.clientWidth = 400;
    in.clientHeight = height;
    for (int i : visible) {
        in.visible[i] = true;
    }
    in.measure = [](int index, int) { return index == kSetupMainText ? 26 : 13; };
    return in;
}

TEST(SetupLayout, TwoBoxesKeepThePlainGapSideBySide) {
    const SetupLayoutResult out = LayOutSetup(Input({0, 3}));
    EXPECT_EQ(out.rowGap, 10);
    EXPECT_EQ(out.mainText.width, 400 - 55 - 10);
    EXPECT_EQ(out.separator.top, 40 + 10);  // under the icon, which reaches lower than the text
    EXPECT_EQ(out.boxes[0].left, 10);
    EXPECT_EQ(out.boxes[3].left, 10 + 190);
    EXPECT_EQ(out.boxes[0].top, out.boxes[3].top);
    EXPECT_EQ(out.boxes[0].top, out.separator.top + 16);
    EXPECT_EQ(out.labels[0].left, out.boxes[0].left + 16);
    EXPECT_EQ(out.labels[0].top, out.boxes[0].top + 2);
    EXPECT_EQ(out.labels[0].width, 190 - 40);
    EXPECT_EQ(out.minClientHeight, out.labels[0].Bottom() + 30);
}

TEST(SetupLayout, FiveBoxesSpreadTheirRowsOverTheHeight) {
    const SetupLayoutResult out = LayOutSetup(Input({0, 1, 2, 4, 8}, 400));
    EXPECT_GT(out.rowGap, 10);
    // Left, right, left, right, left.
    EXPECT_EQ(out.boxes[0].left, 10);
    EXPECT_EQ(out.boxes[1].left, 200);
    EXPECT_EQ(out.boxes[2].left, 10);
    EXPECT_EQ(out.boxes[4].left, 200);
    EXPECT_EQ(out.boxes[8].left, 10);
    EXPECT_EQ(out.boxes[2].top, out.labels[0].Bottom() + out.rowGap);
    EXPECT_EQ(out.boxes[4].top, out.boxes[2].top);
    // The last row ends near the bottom, above the 30 pixels kept free.
    EXPECT_LE(out.labels[8].Bottom(), 400 - 30 + 2);
    EXPECT_GT(out.labels[8].Bottom(), 400 - 30 - 10);
}

TEST(SetupLayout, ATooSmallDialogNeverOverlapsRows) {
    const SetupLayoutResult out = LayOutSetup(Input({0, 1, 2, 3, 4, 5, 6, 7, 8}, 50));
    EXPECT_EQ(out.rowGap, 10);
    EXPECT_GE(out.boxes[2].top, out.labels[0].Bottom() + 10);
    EXPECT_GE(out.minClientHeight, out.labels[8].Bottom() + 30);
}

}  // namespace
