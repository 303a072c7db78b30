// Docking to a screen edge: the allowed edges and the bar's thickness, the edge proposed near the area's sides,
// the docked rectangle, the floating rectangle of a window pulled away, the end of a docking move, and windows
// brought back within reach.
#include <gtest/gtest.h>

#include <string>

#include "player/DockGeometry.h"

namespace {

using namespace player;

// Rectangles are compared as "left,top,right,bottom" strings, so a failing expectation prints all
// four coordinates.
std::string Show(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(DockGeometry, AllowedEdgesAndThickness) {
    // Bit 0x10 is always present and each allowed edge adds a low bit. For example, the first and
    // third arguments give 0x10|0x01|0x04 = 0x15, and 0x11 allows only kDockLeft, so the first
    // argument is the left edge.
    EXPECT_EQ(DockEdgesAllowed(false, false, false, false), 0x10);
    EXPECT_EQ(DockEdgesAllowed(true, false, true, false), 0x15);
    EXPECT_EQ(DockEdgesAllowed(true, true, true, true), 0x1F);
    EXPECT_TRUE(EdgeAllowed(0x11, kDockLeft));
    EXPECT_FALSE(EdgeAllowed(0x11, kDockTop));
    EXPECT_FALSE(EdgeAllowed(0x1F, kDockFloating));  // floating is bit 4, not a proposal of 5

    struct Case {
        int size, expected;
    } cases[] = {{80, 80}, {0, 70}, {-30, 70}, {5000, 1024}, {1024, 1024}, {1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(DockThickness(c.size, 70, 1024), c.expected) << c.size;
    }
}

TEST(DockGeometry, ProposalIsTheNearestAllowedEdgeWithinTwentyPixels) {
    const Rect area{0, 0, 1024, 738};
    const uint8_t all = DockEdgesAllowed(true, true, true, true);
    const uint8_t leftOnly = DockEdgesAllowed(true, false, false, false);
    // bounds is the window, allowed is a mask from DockEdgesAllowed and dockEdge is the current
    // docking state. The distances to the 1024x738 area's sides decide the result. In "top nearer
    // than left", top is 3 and left is 5, so top wins. A window beyond a side still counts for
    // that side. The distance must be under 20, since 19 proposes left and 20 does not. On a 4/4
    // tie the current docked edge is kept, and a floating window gets top.
    struct Case {
        const char* name;
        Rect bounds;
        uint8_t allowed;
        int dockEdge;
        int expected;
    } cases[] = {
        {"inside", {20, 20, 1004, 718}, all, kDockFloating, kDockFloating},
        {"left", {5, 300, 205, 450}, all, kDockFloating, kDockLeft},
        {"top", {300, 3, 500, 150}, all, kDockFloating, kDockTop},
        {"right", {900, 300, 1020, 450}, all, kDockFloating, kDockRight},
        {"bottom", {300, 500, 500, 730}, all, kDockFloating, kDockBottom},
        {"top nearer than left", {5, 3, 205, 150}, all, kDockFloating, kDockTop},
        {"left nearer than top", {3, 5, 205, 150}, all, kDockFloating, kDockLeft},
        {"tie keeps the docked edge", {4, 4, 204, 150}, all, kDockLeft, kDockLeft},
        {"tie while floating", {4, 4, 204, 150}, all, kDockFloating, kDockTop},
        {"edge not allowed", {300, 3, 500, 150}, leftOnly, kDockFloating, kDockFloating},
        {"beyond the left side", {-50, 300, 150, 450}, leftOnly, kDockFloating, kDockLeft},
        {"bar docked left", {0, 0, 100, 738}, all, kDockLeft, kDockLeft},
        {"nineteen pixels", {19, 300, 219, 450}, all, kDockFloating, kDockLeft},
        {"twenty pixels", {20, 300, 220, 450}, all, kDockFloating, kDockFloating},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProposeDockEdge(c.bounds, area, c.allowed, c.dockEdge), c.expected) << c.name;
    }
}

TEST(DockGeometry, DockedRectangleReachesTheScreenEdgeWithTheBarsThickness) {
    const Rect area{0, 0, 1024, 738};  // a taskbar of 30 pixels at the bottom
    struct Case {
        int edge;
        Rect expected;
    } cases[] = {
        {kDockLeft, {0, 0, 80, 738}},
        {kDockTop, {0, 0, 1024, 60}},
        {kDockRight, {944, 0, 1024, 738}},
        {kDockBottom, {0, 708, 1024, 768}},
    };
    for (const Case& c : cases) {
        // The work area ends at 738 but the bottom case reaches the screen's 768, so the query
        // rectangle for that edge extends to the screen. Left and right bars take the width 80
        // (right gives 1024-80 = 944), top and bottom take 60 (bottom gives 768-60 = 708).
        // kDockNone and kDockFloating leave their rectangles untouched.
        const Rect query = DockQueryRect(area, c.edge, 1024, 768);
        EXPECT_EQ(Show(DockedRect(c.edge, query, 80, 60)), Show(c.expected)) << c.edge;
    }
    EXPECT_EQ(Show(DockQueryRect(area, kDockNone, 1024, 768)), Show(area));
    EXPECT_EQ(Show(DockedRect(kDockFloating, area, 80, 60)), Show(area));
}

TEST(DockGeometry, WindowPulledOffAnEdgeHangsFromTheCursor) {
    // The 200x150 window is centred horizontally on the cursor, so 60-100 = -40, and its top sits
    // 5 above the cursor, at 410-5 = 405.
    EXPECT_EQ(Show(UndockedRect({300, 200, 500, 350}, {60, 410})), Show(Rect{-40, 405, 160, 555}));
}

TEST(DockGeometry, EndOfADockingMove) {
    const Rect area{0, 0, 1024, 738};
    const Rect floating{300, 200, 500, 350};
    struct Case {
        const char* name;
        int proposal, dockEdge;
        Rect window;
        DockMoveEnd expected;
    } cases[] = {
        {"floating dropped floating",
         kDockFloating,
         kDockFloating,
         {10, 20, 210, 170},
         {kDockFloating, kDockNone, {10, 20, 210, 170}}},
        {"floating dropped at the left", kDockLeft, kDockFloating, {5, 20, 205, 170}, {kDockLeft, kDockNone, floating}},
        {"docked stays docked", kDockLeft, kDockLeft, {0, 0, 80, 738}, {kDockLeft, kDockLeft, floating}},
        {"pulled off and dropped",
         kDockFloating,
         kDockLeft,
         {400, 300, 600, 450},
         {kDockFloating, kDockNone, {400, 300, 600, 450}}},
        {"still a full-height bar",
         kDockFloating,
         kDockLeft,
         {40, 0, 120, 738},
         {kDockFloating, kDockNone, {40, 0, 240, 150}}},
        {"no proposal keeps the state", kDockNone, kDockTop, {0, 0, 1024, 60}, {kDockTop, kDockTop, floating}},
    };
    for (const Case& c : cases) {
        // floating is the rectangle remembered before docking. Docking keeps it, while a floating
        // drop replaces it with the dropped window. A drop that is still as tall as the area, such
        // as 40,0,120,738, keeps the window's top-left corner but takes the remembered 200x150
        // size, giving 40,0,240,150. With kDockNone the current edge and proposal stay as they
        // are.
        const DockMoveEnd end = EndDockMove(c.proposal, c.dockEdge, c.window, floating, area);
        EXPECT_EQ(end.edge, c.expected.edge) << c.name;
        EXPECT_EQ(end.proposal, c.expected.proposal) << c.name;
        EXPECT_EQ(Show(end.floatingRect), Show(c.expected.floatingRect)) << c.name;
    }
}

// A window showing 50 pixels inside the area stays put, but one showing 10 pixels is moved to the
// left side. A window off to the right is aligned to the right side: 1024-200 = 824. A window far
// above is moved to top 0. One larger than the area keeps its 1200x800 size and is placed at the
// top-left corner.
TEST(DockGeometry, WindowsOutOfEveryMonitorComeBackWithinReach) {
    const Rect area{0, 0, 1024, 738};
    struct Case {
        const char* name;
        Rect rect;
        Rect expected;
    } cases[] = {
        {"inside", {100, 100, 300, 250}, {100, 100, 300, 250}},
        {"partly shown", {-150, 100, 50, 250}, {-150, 100, 50, 250}},
        {"a sliver", {-190, 100, 10, 250}, {0, 100, 200, 250}},
        {"on a monitor that went away", {1600, 200, 1800, 350}, {824, 200, 1024, 350}},
        {"far above", {100, -900, 300, -750}, {100, 0, 300, 150}},
        {"larger than the area", {2000, 0, 3200, 800}, {0, 0, 1200, 800}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(KeepReachable(c.rect, area)), Show(c.expected)) << c.name;
    }
}

}  // namespace
