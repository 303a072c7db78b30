// The caption elements' decisions: button pictures per event, the drag query and the system menu's items.
#include <gtest/gtest.h>

#include "player/CaptionRules.h"

namespace {

using namespace player;
using C = CaptionControl;
using E = ButtonEvent;

// Each row gives the picture slot for the normal, hover and pressed states, and MouseUp is
// expected to fall back to the normal slot. Minimize and Close give the same slots whether or not
// the window is maximized. Only Maximize switches, from 2/9/3 to 4/10/5, when maximized. Label and
// Form have no picture and answer -1.
TEST(CaptionRules, ButtonPictureForEachEvent) {
    struct Case {
        C control;
        bool maximized;
        int normal, hover, down;
    } cases[] = {
        {C::Minimize, false, 0, 8, 1}, {C::Minimize, true, 0, 8, 1}, {C::Maximize, false, 2, 9, 3},
        {C::Maximize, true, 4, 10, 5}, {C::Close, false, 6, 11, 7},  {C::Close, true, 6, 11, 7},
        {C::Label, false, -1, -1, -1}, {C::Form, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // The trace label is the control's enum value times ten, plus one when maximized, so each
        // row prints a distinct number.
        SCOPED_TRACE(int(c.control) * 10 + c.maximized);
        EXPECT_EQ(ButtonSlotFor(c.control, E::Normal, c.maximized), c.normal);
        EXPECT_EQ(ButtonSlotFor(c.control, E::MouseUp, c.maximized), c.normal);
        EXPECT_EQ(ButtonSlotFor(c.control, E::Hover, c.maximized), c.hover);
        EXPECT_EQ(ButtonSlotFor(c.control, E::MouseDown, c.maximized), c.down);
    }
}

// Per the rows, the Form allows a drag at position 5 against a band of 20 but not at 25, unless
// the fourth flag is set and the last flag is clear. The Label allows a drag even with the last
// flag set. The Close button refuses even inside the band, and with the second flag set a drag
// needs the third flag.
TEST(CaptionRules, DragStartsFromTheTopBandTheLabelOrOutsideTheMovie) {
    struct Case {
        const char* name;
        DragQuery query;
        bool allowed;
    } cases[] = {
        {"top band", {C::Form, false, false, false, 5, 20, false}, true},
        {"below the band, outside the movie", {C::Form, false, false, false, 25, 20, false}, false},
        {"outside the movie, movie drags", {C::Form, false, false, true, 25, 20, false}, true},
        {"inside the movie, movie drags", {C::Form, false, false, true, 25, 20, true}, false},
        {"label", {C::Label, false, false, false, 40, 20, true}, true},
        {"close button in the band", {C::Close, false, false, true, 5, 20, false}, false},
        {"maximized", {C::Label, true, false, true, 5, 20, false}, false},
        {"maximized, allowed", {C::Form, true, true, false, 5, 20, false}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllowDragging(c.query), c.allowed) << c.name;
    }
}

// Between the first two calls the first two arguments become true, which turns close and restore
// on and turns maximize, size and move off.
TEST(CaptionRules, SystemMenuItems) {
    SystemMenuStates s = SystemMenuFor(false, false, false, true);
    EXPECT_FALSE(s.close);
    EXPECT_FALSE(s.restore);
    EXPECT_TRUE(s.maximize);
    EXPECT_TRUE(s.size);
    EXPECT_TRUE(s.move);
    s = SystemMenuFor(true, true, false, true);
    EXPECT_TRUE(s.close);
    EXPECT_TRUE(s.restore);
    EXPECT_FALSE(s.maximize);
    EXPECT_FALSE(s.size);
    EXPECT_FALSE(s.move);
    // This call clears the fourth argument and sets the third, and expects size to be greyed along
    // with maximize.
    s = SystemMenuFor(true, false, true, false);
    EXPECT_FALSE(s.maximize) << "a docking edge greys maximize";
    EXPECT_FALSE(s.size);
}

}  // namespace
