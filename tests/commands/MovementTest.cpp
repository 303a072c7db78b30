// The movement behaviours over a desktop in memory: bouncing, throwing, random steps, following the mouse, and
// falling onto and travelling along other windows' top edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "commands/Movement.h"

namespace {

using namespace commands;

// Windows in z-order, topmost first; window i has the id i + 1, the desktop window the id 1000.
class FakeWorld : public MovementWorld {
public:
    // The work area ends 30 pixels above the desktop's bottom, so the bouncing and random modes
    // stop at 570 while falling can use the desktop's full 600.
    Rect work{0, 0, 800, 570};
    Rect desktop{0, 0, 800, 600};
    Rect window{100, 100, 200, 150};  // the player's, 100 x 50
    Point cursor{0, 0};
    std::vector<Rect> others;
    // Each entry is the offset from the window's previous position, not where it ended up, so a
    // step that moves by nothing is still recorded as {0, 0}.
    std::vector<Point> moves;
    // Above every id the shown tests give to `others` (i + 1), so it never matches a window in the
    // list.
    static constexpr WindowId kDesktop = 1000;

    Rect WorkArea() override { return work; }
    Rect VirtualDesktop() override { return desktop; }
    Rect WindowBounds() override { return window; }
    Point Cursor() override { return cursor; }
    // The same value on every call, so the movement code always gets a counter.
    std::optional<uint32_t> PerformanceCounter() override { return 12345u; }
    void MoveWindow(int32_t x, int32_t y) override {
        // The offset is taken before `window` changes; the next line keeps the width and height.
        moves.push_back({x - window.left, y - window.top});
        window = {x, y, x + window.Width(), y + window.Height()};
    }
    // Finds the topmost listed window containing p, or the desktop id when none does, so the
    // result is never 0.
    WindowId WindowFromPoint(Point p) override {
        for (size_t i = 0; i < others.size(); ++i) {
            if (others[i].Contains(p)) {
                return i + 1;
            }
        }
        return kDesktop;
    }
    // A start of 0 scans from the topmost window; a start of k rescans from window k itself (index
    // k - 1). Starting at the desktop only checks the desktop, and a point outside the desktop
    // gives 0.
    WindowId TopLevelWindowAt(WindowId start, Point p) override {
        if (start == kDesktop) {
            return desktop.Contains(p) ? kDesktop : 0;
        }
        for (size_t i = start == 0 ? 0 : start - 1; i < others.size(); ++i) {
            if (others[i].Contains(p)) {
                return i + 1;
            }
        }
        return desktop.Contains(p) ? kDesktop : 0;
    }
    // Ids 0 and ids beyond the list have no rectangle; the desktop id gives the desktop.
    std::optional<Rect> WindowRect(WindowId id) override {
        if (id == kDesktop) {
            return desktop;
        }
        if (id == 0 || id > others.size()) {
            return std::nullopt;
        }
        return others[id - 1];
    }
};

void Steps(int n, const MovementSettings& settings, MovementState& state, MovementRandom& random, FakeWorld& world) {
    for (int i = 0; i < n; ++i) {
        MovementStep(settings, state, random, world);
    }
}

TEST(Movement, BouncingReflectsAtTheWorkAreaEdges) {
    FakeWorld world;
    // From 692..792 at +5 the first step reaches 697..797. The next would reach 802, so the window
    // is held at 800 and stepX turns to -5. The third step then goes from 700 to 695.
    world.window = {692, 100, 792, 150};
    MovementState state;
    state.stepX = 5;
    state.stepY = -3;
    MovementRandom random;
    const MovementSettings settings{kMovementBouncing};
    MovementStep(settings, state, random, world);
    EXPECT_EQ(world.window.left, 697);
    MovementStep(settings, state, random, world);
    EXPECT_EQ(world.window.right, 800) << "flush with the edge";
    EXPECT_EQ(state.stepX, -5);
    MovementStep(settings, state, random, world);
    EXPECT_EQ(world.window.left, 695);
    // Vertically against the top edge.
    world.window = {100, 2, 200, 52};
    state.stepY = -3;
    MovementStep(settings, state, random, world);
    EXPECT_EQ(world.window.top, 0);
    EXPECT_EQ(state.stepY, 3);
    // Steps of 0 still report a move of 0.
    state = {};
    world.moves.clear();
    Steps(3, settings, state, random, world);
    EXPECT_EQ(world.moves, (std::vector<Point>{{0, 0}, {0, 0}, {0, 0}}));
    // Over many steps the window never leaves the work area, whatever the speed.
    state.stepX = 2147483647;
    state.stepY = -2147483647 - 1;
    for (int i = 0; i < 50; ++i) {
        MovementStep(settings, state, random, world);
        EXPECT_GE(world.window.left, world.work.left);
        EXPECT_LE(world.window.right, world.work.right);
        EXPECT_GE(world.window.top, world.work.top);
        EXPECT_LE(world.window.bottom, world.work.bottom);
    }
}

TEST(Movement, ThrowingDecaysToRestAndBouncesBack) {
    FakeWorld world;
    world.window = {100, 100, 200, 150};
    MovementState state;
    // A throw of 20 pixels along x only; the reported moves shrink from 20 to 18 over the first
    // four steps.
    state.throwX = 20;
    MovementRandom random;
    const MovementSettings settings{kMovementThrowing};
    Steps(4, settings, state, random, world);
    EXPECT_EQ(world.moves, (std::vector<Point>{{20, 0}, {19, 0}, {19, 0}, {18, 0}}));
    // It reaches the right edge, turns, and comes to rest inside the work area.
    Steps(2000, settings, state, random, world);
    EXPECT_EQ(state.throwX, 0.0);
    EXPECT_EQ(state.throwY, 0.0);
    EXPECT_GE(world.window.left, 0);
    EXPECT_LE(world.window.right, 800);
    bool turned = false;
    for (const Point& m : world.moves) {
        // A negative x move shows the window turned back after reaching the right edge.
        turned = turned || m.x < 0;
    }
    EXPECT_TRUE(turned);
    // At rest nothing moves any more and nothing is reported.
    const size_t count = world.moves.size();
    Steps(10, settings, state, random, world);
    EXPECT_EQ(world.moves.size(), count);
}

TEST(Movement, RandomTargetsStayInsideTheWorkArea) {
    FakeWorld world;
    world.window = {0, 0, 100, 50};
    MovementState state;
    // A fixed seed makes the run repeat exactly.
    MovementRandom random(7);
    const MovementSettings settings{kMovementRandom};
    for (int i = 0; i < 2000; ++i) {
        MovementStep(settings, state, random, world);
        EXPECT_GE(world.window.left, 0);
        EXPECT_LE(world.window.right, 800);
        EXPECT_GE(world.window.top, 0);
        EXPECT_LE(world.window.bottom, 570);
    }
    for (const Point& m : world.moves) {
        // No random step moves more than 12 pixels on either axis.
        EXPECT_LE(std::abs(m.x), 12);
        EXPECT_LE(std::abs(m.y), 12);
    }
    EXPECT_GT(world.moves.size(), 1000u) << "about 6 steps in 9 move";
    EXPECT_LT(world.moves.size(), 1700u);
    // A window wider than the work area goes to work area right - width.
    world.window = {0, 0, 900, 50};
    world.moves.clear();
    // Random steps do not all move, so this steps until one does.
    while (world.moves.empty()) {
        MovementStep(settings, state, random, world);
    }
    EXPECT_EQ(world.window.left, -100);
}

TEST(Movement, FollowingTheMouse) {
    // Divisors the mode uses for each speed. A speed of 11 gives a negative divisor, and
    // out-of-range speeds (-3 or the int32 maximum) still give a nonzero one.
    EXPECT_EQ(FollowMouseDivisor(5), 21);
    EXPECT_EQ(FollowMouseDivisor(1), 31);
    EXPECT_EQ(FollowMouseDivisor(9), 5);
    EXPECT_EQ(FollowMouseDivisor(11), -4);  // the window moves away
    EXPECT_EQ(FollowMouseDivisor(-3), 32);
    EXPECT_NE(FollowMouseDivisor(2147483647), 0);
    FakeWorld world;
    world.window = {100, 100, 200, 150};  // centre (150, 125)
    MovementState state;
    MovementRandom random;
    MovementSettings settings{kMovementFollowMouse};
    settings.followMouseSpeed = 5;
    // The cursor is 5 pixels right of the centre (150, 125); with divisor 21 at speed 5 this still
    // gives a 1-pixel move.
    world.cursor = {155, 125};
    MovementStep(settings, state, random, world);
    EXPECT_EQ(world.moves, (std::vector<Point>{{1, 0}}));
    // An offset of (210, -42) from the window's current centre (left + 50, top + 25), divided by
    // 21, gives (10, -2).
    world.cursor = {world.window.left + 50 + 210, world.window.top + 25 - 42};
    MovementStep(settings, state, random, world);
    EXPECT_EQ(world.moves.back(), (Point{10, -2}));
    // On the cursor: no move, nothing reported.
    world.moves.clear();
    world.cursor = {world.window.left + 50, world.window.top + 25};
    MovementStep(settings, state, random, world);
    EXPECT_TRUE(world.moves.empty());
}

TEST(Movement, PausedDraggedAndUnknownModesDoNothing) {
    FakeWorld world;
    MovementRandom random;
    MovementState state;
    state.stepX = 5;
    state.disabled = true;
    // Movement is skipped when disabled, while a drag is started, in mode none, and in the unknown
    // modes 6 and -1.
    MovementStep({kMovementBouncing}, state, random, world);
    state.disabled = false;
    state.dragStarted = true;
    MovementStep({kMovementBouncing}, state, random, world);
    state.dragStarted = false;
    MovementStep({kMovementNone}, state, random, world);
    MovementStep({6}, state, random, world);
    MovementStep({-1}, state, random, world);
    EXPECT_TRUE(world.moves.empty());
}

TEST(Movement, OnTopOfWindowsLandsOnATopEdgeTravelsAndFallsAtItsEnd) {
    FakeWorld world;
    // The other window's top edge at y 300 spans x 50..400 and lies under the player's bottom
    // centre, so the fall ends on it.
    world.window = {100, 0, 200, 50};  // bottom centre (150, 50)
    world.others = {{50, 300, 400, 500}};
    MovementState state;
    MovementRandom random(3);
    MovementSettings settings{kMovementOnTopOfWindows};
    settings.onTopOfWindowsSpeed = 0;  // no rebound
    int steps = 0;
    // fallState 2 means landed; the 200-step bound keeps a failing run from looping forever.
    while (state.fallState != 2 && steps < 200) {
        MovementStep(settings, state, random, world);
        ++steps;
    }
    ASSERT_EQ(state.fallState, 2) << "landed";
    EXPECT_EQ(world.window.bottom, 300) << "exactly on the top edge";
    // Id 1 is the first entry of `others`.
    EXPECT_EQ(state.landedWindow, 1u);
    // The fall accelerates by one pixel per step.
    EXPECT_EQ(world.moves[0], (Point{0, 1}));
    EXPECT_EQ(world.moves[1], (Point{0, 2}));
    // Travelling: one pixel per step sideways, "0" vertically, until the edge ends.
    const int32_t direction = state.stepX;
    ASSERT_TRUE(direction == 1 || direction == -1);
    world.moves.clear();
    Steps(5, settings, state, random, world);
    EXPECT_EQ(world.moves, std::vector<Point>(5, Point{direction, 0}));
    // Travel until the centre passes beyond the edge's span; fallState 1 means falling again.
    for (int i = 0; i < 400 && state.fallState == 2; ++i) {
        MovementStep(settings, state, random, world);
    }
    ASSERT_EQ(state.fallState, 1) << "left the edge and fell";
    const int32_t centre = world.window.left + 50;
    EXPECT_TRUE(centre < 50 || centre >= 400) << centre;
}

TEST(Movement, OnTopOfWindowsReboundsAndFallsThroughAnEmptyDesktop) {
    FakeWorld world;
    world.window = {100, 0, 200, 50};
    world.others = {{50, 300, 400, 500}};
    MovementState state;
    MovementRandom random(3);
    MovementSettings settings{kMovementOnTopOfWindows};
    // A nonzero speed makes the window bounce up once it hits the edge before it settles.
    settings.onTopOfWindowsSpeed = 5;
    bool rose = false;
    for (int i = 0; i < 400 && state.fallState != 2; ++i) {
        MovementStep(settings, state, random, world);
        rose = rose || world.moves.back().y < 0;
    }
    EXPECT_TRUE(rose) << "half the landing speed back up";
    EXPECT_EQ(state.fallState, 2);
    EXPECT_EQ(world.window.bottom, 300);

    // Nothing below: down through the bottom, back from just above the top.
    FakeWorld empty;
    empty.window = {100, 500, 200, 550};
    MovementState falling;
    bool reentered = false;
    for (int i = 0; i < 100 && !reentered; ++i) {
        MovementStep(settings, falling, random, empty);
        // Coming back in just above the top means top = -height = -50.
        reentered = empty.window.top == -50;
    }
    EXPECT_TRUE(reentered);
    EXPECT_GE(empty.window.left, 0);
    EXPECT_LE(empty.window.right, 800);
}

TEST(Movement, RandomGeneratorIsUniformAndReseedable) {
    // The same seed gives the same sequence, which the loop checks on every draw.
    MovementRandom a(42);
    MovementRandom b(42);
    int counts[9] = {};
    for (int i = 0; i < 9000; ++i) {
        const int32_t v = a.Below(9);
        ASSERT_EQ(v, b.Below(9));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 9);
        ++counts[v];
    }
    for (int c : counts) {
        // 9000 draws over 9 values average 1000 each; 800..1200 allows for spread.
        EXPECT_GT(c, 800);
        EXPECT_LT(c, 1200);
    }
    // A bound of 0 or below gives 0.
    EXPECT_EQ(a.Below(0), 0);
    EXPECT_EQ(a.Below(-5), 0);
}

}  // namespace
