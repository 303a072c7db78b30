// The movement behaviours.
#include "commands/Movement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace commands {

namespace {

int32_t Sign(int32_t v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Places a span of size inside low..high, low edge first, so a span wider than the range ends at
// high - size, left of low; with low 0, high 100 and size 30, v 80 becomes 70.
int32_t Clamp(int32_t v, int32_t low, int32_t size, int32_t high) {
    if (v < low) {
        v = low;
    }
    if (v + size > high) {
        v = high - size;
    }
    return v;
}

int32_t RoundHalfEven(double v) {
    // Values outside int32 and NaN are mapped first, since the cast would be undefined: positive
    // overflow to INT32_MAX, negative to INT32_MIN, NaN to 0.
    if (!(v > -2147483648.0 && v < 2147483647.0)) {
        return v > 0 ? 2147483647 : (v < 0 ? -2147483647 - 1 : 0);
    }
    const double rounded = std::nearbyint(v);  // the default rounding mode sends ties to the even integer
    return static_cast<int32_t>(rounded);
}

void StepRandom(const Rect& work, MovementRandom& random, MovementWorld& world) {
    // Values 0 to 2 out of 0..8 skip the step, so about a third of the steps leave the window
    // still.
    if (random.Below(9) <= 2) {
        return;
    }
    const Rect bounds = world.WindowBounds();
    // The offset is -12 to +12 pixels on each axis.
    int32_t x = bounds.left + random.Below(25) - 12;
    int32_t y = bounds.top + random.Below(25) - 12;
    x = Clamp(x, work.left, bounds.Width(), work.right);
    y = Clamp(y, work.top, bounds.Height(), work.bottom);
    world.MoveWindow(x, y);
}

// Movie-given steps may be any 32-bit value: the arithmetic is done in 64 bits and saturated.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// One axis of a bounce: a step that would cross the work area's edge places the window flush with it and turns.
int32_t BounceAxis(int32_t start, int32_t size, int32_t low, int32_t high, int32_t& step) {
    int64_t v = static_cast<int64_t>(start) + step;
    // Start 90, size 20, high 100, step 5: 95 + 20 passes 100, so the window goes to 80 and the
    // step becomes -5.
    if (step > 0 && v + size > high) {
        v = static_cast<int64_t>(high) - size;
        step = Saturate(-static_cast<int64_t>(step));
    }
    // Tested after the first case, so a window larger than the work area is pinned to low with its
    // step turned twice.
    if (step <= 0 && v < low) {
        v = low;
        step = Saturate(-static_cast<int64_t>(step));
    }
    return Saturate(v);
}

void StepBouncing(const Rect& work, MovementState& state, MovementWorld& world) {
    const Rect bounds = world.WindowBounds();
    const int32_t x = BounceAxis(bounds.left, bounds.Width(), work.left, work.right, state.stepX);
    const int32_t y = BounceAxis(bounds.top, bounds.Height(), work.top, work.bottom, state.stepY);
    world.MoveWindow(x, y);
}

// One axis of the follow step: a distance of d or more closes 1/d of it; within d the window crawls one pixel, and
// while the other axis is still far it does so only every other step at random.
int32_t FollowAxis(int32_t distance, int32_t other, int32_t d, MovementRandom& random) {
    if (distance == 0) {
        return 0;
    }
    // Compared in 64 bits so the absolute value of INT32_MIN does not overflow; the division
    // truncates toward zero, so with d 4 a distance of 10 gives a step of 2.
    if (std::abs(static_cast<int64_t>(distance)) >= d) {
        return distance / d;
    }
    if (std::abs(static_cast<int64_t>(other)) >= d) {
        return random.Below(2) == 1 ? Sign(distance) : 0;
    }
    return Sign(distance);
}

void StepFollowMouse(const MovementSettings& settings, MovementRandom& random, MovementWorld& world) {
    const int32_t d = FollowMouseDivisor(settings.followMouseSpeed);
    const Rect bounds = world.WindowBounds();
    const Point cursor = world.Cursor();
    int32_t dx = cursor.x - (bounds.left + bounds.Width() / 2);
    int32_t dy = cursor.y - (bounds.top + bounds.Height() / 2);
    dx = FollowAxis(dx, dy, d, random);
    // The y axis is judged against the x step just computed, not against the x distance.
    dy = FollowAxis(dy, dx, d, random);
    if (dx != 0 || dy != 0) {
        world.MoveWindow(bounds.left + dx, bounds.top + dy);
    }
}

// One axis of a throw: the rounded velocity, turned back at the work area's edges.
int32_t ThrowAxis(int32_t start, int32_t size, int32_t low, int32_t high, double& velocity) {
    int64_t v = static_cast<int64_t>(start) + RoundHalfEven(velocity);
    if (velocity > 0 && v + size > high) {
        v = static_cast<int64_t>(high) - size;
        // The velocity is turned, not lowered, at an edge; only the decay per step slows it.
        velocity = -velocity;
    }
    if (velocity < 0 && v < low) {
        v = low;
        velocity = -velocity;
    }
    return Saturate(v);
}

void StepThrowing(const Rect& work, MovementState& state, MovementWorld& world) {
    const Rect bounds = world.WindowBounds();
    const int32_t x = ThrowAxis(bounds.left, bounds.Width(), work.left, work.right, state.throwX);
    const int32_t y = ThrowAxis(bounds.top, bounds.Height(), work.top, work.bottom, state.throwY);
    // No move is made when the rounded velocity leaves the window in place, for example with a
    // velocity of 0.4.
    if (x != bounds.left || y != bounds.top) {
        world.MoveWindow(x, y);
    }
    // Each step keeps 97% of the velocity, so 10 becomes 9.7, then about 9.41; tiny values are cut
    // to zero so the decay ends.
    state.throwX *= 0.97;
    state.throwY *= 0.97;
    if (std::fabs(state.throwX) < 0.000001) {
        state.throwX = 0;
    }
    if (std::fabs(state.throwY) < 0.000001) {
        state.throwY = 0;
    }
}

void StepOnTopOfWindows(const MovementSettings& settings,
                        MovementState& state,
                        MovementRandom& random,
                        MovementWorld& world) {
    const Rect bounds = world.WindowBounds();
    const Point bottomCentre{bounds.left + bounds.Width() / 2, bounds.top + bounds.Height()};
    const Rect desktop = world.VirtualDesktop();
    // fallState 2 is walking along the top edge of the window it landed on, 1 is falling, and 0 is
    // a reset after falling off the desktop, from which the next step starts a fresh fall.
    if (state.fallState == 2) {
        const WindowId below = WindowBelowPoint(world, bottomCentre);
        // While the same window still lies within a pixel under the bottom centre, the window
        // walks stepX sideways; otherwise it starts falling again at one pixel per step.
        if (below == state.landedWindow && StandsOnTopEdge(world, below, bottomCentre, 1)) {
            world.MoveWindow(bounds.left + state.stepX, bounds.top);
            return;
        }
        state.maxFallSpeed = 0;
        state.fallState = 1;
        state.stepY = 1;
        state.landedWindow = below;
        return;
    }
    const WindowId below = WindowBelowPoint(world, bottomCentre);
    Point edge = bottomCentre;
    // edge is moved down to the next top edge under the bottom centre; when there is none within
    // the desktop's height, it ends up that many pixels lower.
    NextTopEdgeBelow(world, below, edge, desktop.Height());
    const int32_t gap = edge.y - bottomCentre.y;
    // The fall speeds up by one pixel each step but never beyond the gap, so the window lands
    // flush: a gap of 3 with a step of 5 makes the step 3.
    if (gap > state.stepY) {
        state.stepY += 1;
    } else {
        state.stepY = gap;
    }
    // A fresh fall takes the bounce factor from the settings and records the window it starts
    // over, so that window does not count as a landing.
    if (state.fallState == 0) {
        state.bounceFactor = settings.onTopOfWindowsSpeed;
        state.maxFallSpeed = 0;
        state.fallState = 1;
        state.landedWindow = below;
    }
    state.maxFallSpeed = std::max(state.maxFallSpeed, state.stepY);
    int32_t x = bounds.left;
    int32_t y = bounds.top + state.stepY;
    if (y > desktop.top + desktop.Height()) {
        // Fallen through the bottom of the desktop: the window comes back from above at a random place.
        state.fallState = 0;
        state.stepY = 1;
        y = desktop.top - bounds.Height();
        // Below gives 0 when the desktop is no wider than the window, which places the window at
        // the desktop's left edge.
        x = desktop.left + random.Below(desktop.Width() - bounds.Width());
    }
    world.MoveWindow(x, y);
    const Point newBottom{bottomCentre.x, y + bounds.Height()};
    const WindowId landing = WindowBelowPoint(world, newBottom);
    // A landing needs a window other than the recorded one, a bottom standing on its top edge
    // within a pixel, a bottom below y 10, and a step that is not upward.
    if (landing == state.landedWindow || !StandsOnTopEdge(world, landing, newBottom, 1) || newBottom.y <= 10 ||
        state.stepY < 0) {
        return;
    }
    if (state.bounceFactor > 0 && state.stepY > 0) {
        // The rebound grows with the fastest fall: a factor of 5 and a maximum fall of 12 give
        // -(60 / 10) - 1 = -7, and it is capped at -100000.
        const int64_t rebound = -(static_cast<int64_t>(state.bounceFactor) * state.maxFallSpeed / 10) - 1;
        state.stepY = rebound == 0 ? -1 : static_cast<int32_t>(std::max<int64_t>(rebound, -100000));
        state.maxFallSpeed = 0;
        return;
    }
    // Without a rebound the window settles: it starts walking one pixel left or right, chosen at
    // random, on the window it landed on.
    state.bounceFactor = settings.onTopOfWindowsSpeed;
    state.maxFallSpeed = 0;
    state.fallState = 2;
    state.stepX = 2 * random.Below(2) - 1;
    state.landedWindow = landing;
}

}  // namespace

void MovementRandom::Seed(uint32_t seed) {
    // The state is made odd, and the first value is discarded.
    state_ = (static_cast<uint64_t>(seed) << 1) | 1u;
    Below(2);
}

int32_t MovementRandom::Below(int32_t n) {
    // A 64-bit linear congruential generator; the high 32 bits scaled to the range.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // The state advances even for an n of 0 or below, which returns 0.
    if (n <= 0) {
        return 0;
    }
    const uint64_t high = state_ >> 32;
    // The high 32 bits times n, shifted back, fall in 0..n-1: with n 9 and high 0x80000000 the
    // result is 4.
    return static_cast<int32_t>((high * static_cast<uint64_t>(n)) >> 32);
}

int32_t FollowMouseDivisor(int32_t speed) {
    // The clamp at 1290 keeps the cube within int32; speed 0 gives 32 and speed 4 gives 32 - 8 =
    // 24, and a result of 0 becomes 1 so it can divide.
    const int32_t s = std::clamp(speed, 0, 1290);
    const int32_t cube = s * s * s;
    const int32_t d = 32 - static_cast<int32_t>(std::sqrt(static_cast<double>(cube)));
    return d == 0 ? 1 : d;
}

WindowId WindowBelowPoint(MovementWorld& world, Point point) {
    return world.TopLevelWindowAt(world.WindowFromPoint(point), point);
}

bool StandsOnTopEdge(MovementWorld& world, WindowId window, Point point, int32_t tolerance) {
    const WindowId top = world.TopLevelWindowAt(window, point);
    if (top == 0) {
        return false;
    }
    const std::optional<Rect> rect = world.WindowRect(top);
    if (!rect) {
        return false;
    }
    // The point counts when it lies 0 to tolerance pixels below the window's top: y 101 on a top
    // of 100 passes with tolerance 1 but not with 0.
    const int64_t offset = static_cast<int64_t>(point.y) - rect->top;
    return offset >= 0 && offset <= tolerance;
}

WindowId NextTopEdgeBelow(MovementWorld& world, WindowId window, Point& point, int32_t limit) {
    WindowId previous = world.WindowFromPoint(point);
    for (int32_t i = 0; i < limit; ++i) {
        point.y += 1;
        const WindowId current = world.WindowFromPoint(point);
        // The scan moves one pixel at a time for at most limit pixels and examines only a change
        // of the window under the point; point is left where the scan stopped.
        if (current == previous) {
            continue;
        }
        previous = current;
        const WindowId candidate = world.TopLevelWindowAt(current, point);
        // window itself is skipped, so the edge it stands on is not found again; 0 means none was
        // found.
        if (candidate != window && StandsOnTopEdge(world, candidate, point, 0)) {
            return candidate;
        }
    }
    return 0;
}

void MovementStep(const MovementSettings& settings,
                  MovementState& state,
                  MovementRandom& random,
                  MovementWorld& world) {
    // No step is taken while the window is being dragged or movement is off.
    if (state.dragStarted || state.disabled) {
        return;
    }
    const Rect work = world.WorkArea();
    // About one step in 18 reseeds the generator from the performance counter when the counter can
    // be read.
    if (random.Below(18) == 17) {
        if (const std::optional<uint32_t> counter = world.PerformanceCounter()) {
            random.Seed(*counter);
        }
    }
    switch (settings.mode) {
        case kMovementRandom:
            StepRandom(work, random, world);
            break;
        case kMovementOnTopOfWindows:
            StepOnTopOfWindows(settings, state, random, world);
            break;
        case kMovementBouncing:
            StepBouncing(work, state, world);
            break;
        case kMovementFollowMouse:
            StepFollowMouse(settings, random, world);
            break;
        case kMovementThrowing:
            StepThrowing(work, state, world);
            break;
        // Any other mode leaves the window where it is.
        default:
            break;
    }
}

}  // namespace commands
