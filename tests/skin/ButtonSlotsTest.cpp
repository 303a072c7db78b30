// Caption button slots: built-in pictures for what the package does not supply, and the supplied ones otherwise.
#include <gtest/gtest.h>

#include "skin/ButtonSlots.h"

namespace {

using namespace skin;

TEST(ButtonSlots, EachSlotFallsBackToItsBuiltInImage) {
    const int expected[kButtonSlotCount] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 4, 6};
    ButtonSlots slots;
    for (size_t slot = 0; slot < kButtonSlotCount; ++slot) {
        EXPECT_EQ(BuiltInImageOfSlot(int(slot)), expected[slot]) << slot;
        EXPECT_EQ(slots.Picture(slot), BuiltInButtonImage(expected[slot])) << slot;
    }
    EXPECT_THROW(BuiltInImageOfSlot(12), std::out_of_range);
    // The eight built-in pictures are 14 pixels high and all differ: four glyphs, each normal and pressed.
    for (int i = 0; i < kBuiltInButtonImageCount; ++i) {
        const Image image = BuiltInButtonImage(i);
        EXPECT_EQ(image.height, 14);
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(image, BuiltInButtonImage(j)) << i << " and " << j;
        }
    }
}

TEST(ButtonSlots, SuppliedSlotsReplaceOnlyThemselves) {
    ButtonSlots slots;
    const Image hover(20, 14, 0xFF00FF00);
    slots.Supply(kCloseHover, "TBitmap", hover);
    slots.Supply(kMinimizePressed, "TJPEGImage", Image());  // failed to load: shows nothing
    EXPECT_EQ(slots.Picture(kCloseHover), hover);
    EXPECT_TRUE(slots.Picture(kMinimizePressed).Empty());
    EXPECT_EQ(slots.Marker(kMinimizePressed), "TJPEGImage");
    EXPECT_EQ(slots.Picture(kCloseNormal), BuiltInButtonImage(6));
    EXPECT_EQ(slots.Picture(kMaximizeHover), BuiltInButtonImage(2));
    slots.Clear();
    EXPECT_FALSE(slots.Supplied(kCloseHover));
    EXPECT_EQ(slots.Picture(kCloseHover), BuiltInButtonImage(6));
}

}  // namespace
