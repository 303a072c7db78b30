// The movement behaviours: the window wanders at random, bounces between the work area's edges, falls onto and
// travels along the top edges of other windows, follows the mouse cursor, or glides on after a throw. One step runs
// on every tick of the player timer; every move is reported to the movie.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "commands/Geometry.h"

namespace commands {

enum MovementMode : int32_t {
    kMovementNone = 0,
    kMovementRandom = 1,
    kMovementOnTopOfWindows = 2,
    kMovementBouncing = 3,
    kMovementFollowMouse = 4,
    kMovementThrowing = 5,
};

// A uniform pseudo-random generator that can be reseeded from 32 bits.
class MovementRandom {
public:
    explicit MovementRandom(uint32_t seed = 0x2545F491u) { Seed(seed); }
    void Seed(uint32_t seed);
    // Uniform in 0 to n - 1; 0 when n is 0 or less.
    int32_t Below(int32_t n);

private:
    uint64_t state_ = 0;
};

// An opaque window identity of the desktop (0: none).
using WindowId = uintptr_t;

// What a step reads of the desktop and does to the window.
class MovementWorld {
public:
    virtual ~MovementWorld() = default;
    virtual Rect WorkArea() = 0;        // of the primary monitor, read afresh each step
    virtual Rect VirtualDesktop() = 0;  // the whole desktop
    virtual Rect WindowBounds() = 0;    // the player's window
    virtual Point Cursor() = 0;
    virtual std::optional<uint32_t> PerformanceCounter() = 0;  // low 32 bits; nothing when it cannot be read
    // The window's new top-left corner, reported to the movie and applied.
    virtual void MoveWindow(int32_t x, int32_t y) = 0;
    // Window search of the on-top-of-windows behaviour.
    virtual WindowId WindowFromPoint(Point point) = 0;
    // From `start` on in z-order, the first visible window that is not a menu and contains the point, climbed to its
    // top-level parent; 0 when there is none.
    virtual WindowId TopLevelWindowAt(WindowId start, Point point) = 0;
    virtual std::optional<Rect> WindowRect(WindowId window) = 0;
};

struct MovementSettings {
    int32_t mode = kMovementNone;
    int32_t followMouseSpeed = 0;
    int32_t onTopOfWindowsSpeed = 0;
    int32_t bouncingSpeed = 0;
};

struct MovementState {
    int32_t stepX = 0;      // bouncing: pixels per step; on top of windows: travel direction
    int32_t stepY = 0;      // bouncing: pixels per step; on top of windows: fall speed
    int32_t fallState = 0;  // 0 start, 1 falling, 2 travelling
    WindowId landedWindow = 0;
    double throwX = 0;  // pixels per step, set when a drag ends
    double throwY = 0;
    int32_t bounceFactor = 0;
    int32_t maxFallSpeed = 0;
    bool disabled = false;     // paused by the movie
    bool dragStarted = false;  // a drag of the window has passed its threshold
};

// One step of the current behaviour.
void MovementStep(const MovementSettings& settings, MovementState& state, MovementRandom& random, MovementWorld& world);

// The divisor of the follow-the-mouse step: 32 - trunc(sqrt(speed^3)), the speed clamped to 0 .. 1290 so that its
// cube stays within 32 bits; never 0.
int32_t FollowMouseDivisor(int32_t speed);

// Window search of the on-top-of-windows behaviour.
WindowId WindowBelowPoint(MovementWorld& world, Point point);
bool StandsOnTopEdge(MovementWorld& world, WindowId window, Point point, int32_t tolerance);
// Moves the point down one pixel at a time (at most `limit` pixels) until it reaches the top edge of a window other
// than `window`; returns that window (0 when none). The point stays where the search stopped.
WindowId NextTopEdgeBelow(MovementWorld& world, WindowId window, Point& point, int32_t limit);

}  // namespace commands
