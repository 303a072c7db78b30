// Window drag steps and sizing limits: the threshold, the step that follows the cursor, the end and the throw, the
// cursor rule, and the sizing frame's clamps and proportions for every edge and corner.
#include <gtest/gtest.h>

#include "player/DragGeometry.h"

namespace {

using namespace player;

// With dragging unset, an arrow, the custom cursor or dragDespiteCapture each lets a press start a
// drag, and a button's hand does not; with dragging set, the arrow no longer does but the custom
// cursor still does.
TEST(DragGeometry, CursorRuleAtThePress) {
    struct Case {
        DragCursor in;
        bool allows;
    } cases[] = {
        {{.isArrow = true}, true},
        {{.isArrow = false, .isCustom = true}, true},
        {{.isArrow = false}, false},  // a movie button's hand
        {{.isArrow = false, .dragDespiteCapture = true}, true},
        {{.isArrow = true, .dragging = true}, false},  // only the custom cursor restarts a drag under way
        {{.isArrow = true, .isCustom = true, .dragging = true}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DragCursorAllows(c.in), c.allows)
            << c.in.isArrow << c.in.isCustom << c.in.dragDespiteCapture << c.in.dragging;
    }
}

// The drag starts once either offset reaches 8 in size: (7, -7) stays below on both axes, while
// (-8, 3) passes on x alone.
TEST(DragGeometry, ThresholdIsASquareOfEightPixelsAroundThePress) {
    struct Case {
        int dx, dy;
        bool passes;
    } cases[] = {{0, 0, false}, {5, 0, false}, {7, -7, false}, {-7, 7, false},
                 {8, 0, true},  {0, -8, true}, {-8, 3, true},  {30, 0, true}};
    for (const Case& c : cases) {
        DragState state;
        BeginDrag(state, {100, 100});
        DragTickInput in;
        in.window = {10, 20, 210, 170};
        in.cursor = {100 + c.dx, 100 + c.dy};
        const DragTickResult result = DragTick(state, in);
        EXPECT_EQ(result.notifyStep, c.passes) << c.dx << "," << c.dy;
        EXPECT_EQ(state.started, c.passes);
        // The tick that passes the threshold only marks the window's place: it moves from the next tick on.
        EXPECT_FALSE(result.moveTo.has_value());
    }
}

// The first tick passes the threshold (30 across) and records where the window was; each later
// tick places the window at that start plus the cursor's offset from the press.
TEST(DragGeometry, WindowFollowsTheCursorAndStaysPutWhenItDoesNot) {
    DragState state;
    BeginDrag(state, {100, 100});
    DragTickInput in;
    in.window = {10, 20, 210, 170};
    in.cursor = {130, 100};
    DragTick(state, in);
    EXPECT_EQ(state.windowStart, (DragPoint{10, 20}));

    DragTickResult result = DragTick(state, in);
    ASSERT_TRUE(result.moveTo.has_value());
    EXPECT_EQ(*result.moveTo, (DragPoint{40, 20}));  // the whole offset from the press
    // The step is the target minus where the window is now: (40, 20) - (10, 20) = (30, 0).
    EXPECT_EQ(state.step, (DragPoint{30, 0}));
    EXPECT_TRUE(result.notifyStep);

    // The window is now reported at its new place, so the same target gives no move.
    in.window = {40, 20, 240, 170};
    result = DragTick(state, in);
    EXPECT_FALSE(result.moveTo.has_value()) << "no move (and no repaint) when the cursor did not move";
    EXPECT_EQ(state.step, (DragPoint{0, 0}));

    in.cursor = {125, 90};
    result = DragTick(state, in);
    ASSERT_TRUE(result.moveTo.has_value());
    // The target is 10 + (125 - 100) = 35 and 20 + (90 - 100) = 10; the step is measured from the
    // window at (40, 20), giving (-5, -10).
    EXPECT_EQ(*result.moveTo, (DragPoint{35, 10}));
    EXPECT_EQ(state.step, (DragPoint{-5, -10}));
}

TEST(DragGeometry, ButtonUpEndsAndTheThrowTakesTheLastStep) {
    DragState state;
    BeginDrag(state, {0, 0});
    DragTickInput in;
    in.window = {0, 0, 100, 100};
    in.cursor = {20, 0};
    DragTick(state, in);
    in.cursor = {50, 10};
    DragTick(state, in);
    // The window was still reported at (0, 0), so the step is the whole offset (50, 10).
    EXPECT_EQ(state.step, (DragPoint{50, 10}));
    in.buttonDown = false;
    const DragTickResult result = DragTick(state, in);
    EXPECT_TRUE(result.ended);
    EXPECT_FALSE(result.moveTo.has_value());

    // Without a throw, EndDrag returns false and clears dragging and started; with one, it returns
    // true and moves the last step into throwX and throwY.
    DragState kept = state;
    EXPECT_FALSE(EndDrag(kept, false));
    EXPECT_FALSE(kept.dragging);
    EXPECT_FALSE(kept.started);
    EXPECT_EQ(kept.throwX, 0);

    EXPECT_TRUE(EndDrag(state, true));
    EXPECT_EQ(state.throwX, 50);
    EXPECT_EQ(state.throwY, 10);
    EXPECT_EQ(state.step, (DragPoint{0, 0}));
}

TEST(DragGeometry, DockedWindowPulledAwayHangsFromTheCursorAtItsFloatingSize) {
    DragState state;
    BeginDrag(state, {50, 400});
    DragTickInput in;
    in.window = {0, 0, 100, 738};
    in.docked = true;
    in.dockingEnabled = true;
    in.floatingRect = {300, 200, 500, 350};
    in.cursor = {50, 400};
    EXPECT_FALSE(DragTick(state, in).undocked) << "a press without a move leaves the bar docked";

    // A docked bar undocks on a 2-pixel move, well under the 8-pixel threshold.
    in.cursor = {52, 400};
    DragTickResult result = DragTick(state, in);
    EXPECT_TRUE(result.undocked);
    // The cursor start moves to the floating rect's horizontal centre, 5 pixels below its top: 300
    // + 200 / 2 = 400 and 200 + 5 = 205.
    EXPECT_EQ(state.cursorStart, (DragPoint{400, 205}));
    EXPECT_EQ(state.windowStart, (DragPoint{300, 200}));

    in.window = in.floatingRect;
    in.undocking = true;
    in.cursor = {60, 410};
    result = DragTick(state, in);
    EXPECT_FALSE(result.undocked);
    ASSERT_TRUE(result.moveTo.has_value());
    // From here the window follows as in a normal drag: 300 + (60 - 400) = -40 and 200 + (410 -
    // 205) = 405, so the cursor keeps that point of the floating window.
    EXPECT_EQ(*result.moveTo, (DragPoint{60 - 100, 410 - 5}));
}

Rect R(int l, int t, int r, int b) {
    return {l, t, r, b};
}

// A 400 x 300 movie with the given frame margins, limited to 1600 x 1200; keepAspectRatio turns
// the proportion on.
SizingLimits Limits(bool aspect, int extraWidth = 0, int extraHeight = 0) {
    SizingLimits limits;
    limits.keepAspectRatio = aspect;
    limits.movieWidth = 400;
    limits.movieHeight = 300;
    limits.frameExtraWidth = extraWidth;
    limits.frameExtraHeight = extraHeight;
    limits.maxWidth = 1600;
    limits.maxHeight = 1200;
    return limits;
}

std::string Show(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Without aspect, the dragged sides are clamped to at least 70 x 40 and at most 1600 x 1200 while
// the opposite sides stay; in the left case the width of 2500 becomes 1600, so left = 500 - 1600 =
// -1100.
TEST(DragGeometry, SizingClampsEachDraggedSide) {
    const Rect current = R(100, 100, 500, 400);
    struct Case {
        int edge;
        Rect proposed;
        Rect expected;
    } cases[] = {
        {kSizeRight, R(100, 100, 150, 400), R(100, 100, 170, 400)},
        {kSizeLeft, R(-2000, 100, 500, 400), R(-1100, 100, 500, 400)},
        {kSizeTop, R(100, 390, 500, 400), R(100, 360, 500, 400)},
        {kSizeBottom, R(100, 100, 500, 2000), R(100, 100, 500, 1300)},
        {kSizeBottomRight, R(100, 100, 110, 2000), R(100, 100, 170, 1300)},
        {kSizeTopLeft, R(480, 390, 500, 400), R(430, 360, 500, 400)},
        {kSizeTopRight, R(100, 50, 600, 400), R(100, 50, 600, 400)},  // within the limits: unchanged
        {kSizeBottomLeft, R(0, 100, 500, 120), R(0, 100, 500, 140)},
        {0, R(100, 100, 110, 110), R(100, 100, 110, 110)},  // not a sizing edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(ApplySizing(c.edge, c.proposed, current, {0, 0}, Limits(false))), Show(c.expected))
            << "edge " << c.edge;
    }
}

// The free side follows the dragged one in 4:3 and the opposite side stays put: from the top, a
// height of 400 gives 533.3, so right = 633; with left too narrow, the width rises to 70 and the
// height 52.5 becomes 53.
TEST(DragGeometry, SizingKeepsTheMovieProportionsOnEveryEdgeAndCorner) {
    const Rect current = R(100, 100, 500, 400);  // a 400 x 300 movie, no frame
    struct Case {
        const char* name;
        int edge;
        Rect proposed;
        DragPoint cursor;
        Rect expected;
        SizingLimits limits;
    } cases[] = {
        {"right", kSizeRight, R(100, 100, 700, 400), {700, 250}, R(100, 100, 700, 550), Limits(true)},
        {"left", kSizeLeft, R(-100, 100, 500, 400), {-100, 250}, R(-100, 100, 500, 550), Limits(true)},
        {"top", kSizeTop, R(100, 0, 500, 400), {300, 0}, R(100, 0, 633, 400), Limits(true)},
        {"bottom", kSizeBottom, R(100, 100, 500, 250), {300, 250}, R(100, 100, 300, 250), Limits(true)},
        {"left too narrow", kSizeLeft, R(480, 100, 500, 400), {480, 250}, R(430, 100, 500, 153), Limits(true)},
        {"corner across", kSizeBottomRight, R(100, 100, 700, 400), {700, 400}, R(100, 100, 700, 550), Limits(true)},
        {"corner straight down",
         kSizeBottomRight,
         R(100, 100, 500, 480),
         {500, 480},
         R(100, 100, 607, 480),
         Limits(true)},
        {"corner too small", kSizeTopLeft, R(480, 380, 500, 400), {480, 380}, R(430, 347, 500, 400), Limits(true)},
        {"corner up-right", kSizeTopRight, R(100, 40, 520, 400), {520, 40}, R(100, 40, 580, 400), Limits(true)},
        {"corner down-left", kSizeBottomLeft, R(20, 100, 500, 400), {20, 400}, R(20, 100, 500, 460), Limits(true)},
        {"frame stays", kSizeRight, R(0, 0, 810, 330), {810, 100}, R(0, 0, 810, 630), Limits(true, 10, 30)},
    };
    // Straight down from the corner, the height 380 decides and gives width 506.7, rounded to 507;
    // across, the width 600 decides and gives height 450.
    for (const Case& c : cases) {
        // The frame case starts from a 410 x 330 window, its 400 x 300 movie plus the 10 x 30
        // frame; the frame stays out of the proportion, so width 800 gives 600 and the frame makes
        // it 810 x 630.
        const Rect& cur = std::string(c.name) == "frame stays" ? R(0, 0, 410, 330) : current;
        const Rect out = ApplySizing(c.edge, c.proposed, cur, c.cursor, c.limits);
        EXPECT_EQ(Show(out), Show(c.expected)) << c.name;
    }
}

TEST(DragGeometry, SizingNeverExceedsAllMonitorsWithAspect) {
    SizingLimits limits = Limits(true);
    limits.maxWidth = 1024;
    limits.maxHeight = 768;
    const Rect out = ApplySizing(kSizeBottomRight, R(0, 0, 3000, 2250), R(0, 0, 400, 300), {3000, 2250}, limits);
    EXPECT_LE(out.right - out.left, 1024);
    EXPECT_LE(out.bottom - out.top, 768);
    // 3000 x 2250 is 4:3 like the movie, so clamping to 1024 x 768 keeps the proportion exact.
    EXPECT_EQ(Show(out), Show(R(0, 0, 1024, 768)));
}

TEST(DragGeometry, MovieSmallerThanTheSmallestWindowGrowsToTheLimitsInProportion) {
    SizingLimits limits = Limits(true);
    limits.movieWidth = 30;
    limits.movieHeight = 20;
    // Narrowed to 50: the height follows (33, then 40 at the least), the width follows that (60, then 70), and the
    // height follows the clamped width once more.
    EXPECT_EQ(Show(ApplySizing(kSizeRight, R(0, 0, 50, 20), R(0, 0, 30, 20), {50, 10}, limits)), Show(R(0, 0, 70, 47)));
    // ClampWindowSize applies only the 70 x 40 minimum and the maximum, with no proportion, so 30
    // x 20 gives 70 x 40 rather than the 70 x 47 above.
    EXPECT_EQ(ClampWindowSize(30, 20, 1024, 768), (SizeLimitResult{70, 40}));
}

TEST(DragGeometry, SizingOfAMovieWithoutASizeOnlyClamps) {
    SizingLimits limits = Limits(true);
    limits.movieWidth = 0;
    // With a movie width of 0 the proportion is skipped: the width of 20 is only raised to 70 and
    // the height stays 300.
    EXPECT_EQ(Show(ApplySizing(kSizeRight, R(0, 0, 20, 300), R(0, 0, 400, 300), {20, 100}, limits)),
              Show(R(0, 0, 70, 300)));
}

// Docked, every edge and corner gives back the current bar unchanged, whatever is proposed.
TEST(DragGeometry, DockedBarKeepsItsSize) {
    SizingLimits limits = Limits(false);
    limits.docked = true;
    const Rect bar = R(0, 0, 100, 738);
    EXPECT_EQ(Show(ApplySizing(kSizeRight, R(0, 0, 300, 738), bar, {300, 10}, limits)), Show(bar));
    EXPECT_EQ(Show(ApplySizing(kSizeBottom, R(0, 0, 100, 500), bar, {50, 500}, limits)), Show(bar));
    EXPECT_EQ(Show(ApplySizing(kSizeTopLeft, R(-50, 20, 100, 738), bar, {-50, 20}, limits)), Show(bar));
}

TEST(DragGeometry, SizeAtTheEndOfAMoveStaysWithinTheLimits) {
    EXPECT_EQ(ClampWindowSize(300, 200, 1024, 768), (SizeLimitResult{300, 200}));
    // Each side is clamped on its own: 3000 falls to the 1024 maximum and 10 rises to the 40
    // minimum.
    EXPECT_EQ(ClampWindowSize(3000, 10, 1024, 768), (SizeLimitResult{1024, 40}));
    // A zero width rises to 70, and 2000 falls to the given maximum of 600.
    EXPECT_EQ(ClampWindowSize(0, 2000, 1600, 600), (SizeLimitResult{70, 600}));
}

}  // namespace
