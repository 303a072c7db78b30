// Arithmetic of showing the main window: caption elements kept in place by their anchors, the window fitted to
// the movie's aspect ratio, placement on the chosen monitor, and the answers of the window's query message.
// Platform-free, so that every rule is checked by a table of cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/Monitors.h"

namespace player {

// Anchor bits of a caption element (the record's `...Anchors` bytes).
inline constexpr uint8_t kAnchorLeft = 1;
inline constexpr uint8_t kAnchorTop = 2;
inline constexpr uint8_t kAnchorRight = 4;
inline constexpr uint8_t kAnchorBottom = 8;

// Rounds a quotient to the nearest integer, halves to even (banker's rounding).
int32_t RoundHalfEven(int64_t numerator, int64_t denominator);
// numerator * multiplier / divisor rounded to the nearest integer (halves away from zero), as MulDiv does; -1 when
// the divisor is 0.
int32_t MulDivRounded(int32_t number, int32_t multiplier, int32_t divisor);

// One coordinate of a caption element: designed at `position` with `size`, in a window of `windowSize` that was
// designed at `designSize`. `nearAnchored`/`farAnchored` are the left/right (or top/bottom) anchors.
int32_t AnchoredPosition(int32_t position,
                         int32_t size,
                         int32_t windowSize,
                         int32_t designSize,
                         bool nearAnchored,
                         bool farAnchored);

struct ElementPlace {
    int32_t left = 0;
    int32_t top = 0;
    friend bool operator==(const ElementPlace&, const ElementPlace&) = default;
};
ElementPlace AnchoredPlace(int32_t x,
                           int32_t y,
                           int32_t width,
                           int32_t height,
                           uint8_t anchors,
                           int32_t windowWidth,
                           int32_t windowHeight,
                           int32_t designWidth,
                           int32_t designHeight);

struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size asked for by the record's custom size: the window size itself, or that percentage of the monitor.
WindowSize CustomWindowSize(int32_t windowWidth,
                            int32_t windowHeight,
                            bool sizeInPercent,
                            int32_t monitorWidth,
                            int32_t monitorHeight);

// Shrinks `current` to the movie's aspect ratio: the height the width calls for when that is less than the
// current height, else the width the height calls for when that is less than the current width. `extraWidth` and
// `extraHeight` are how much larger the window is than its movie area. A movie without a size keeps `current`.
WindowSize FitToMovie(WindowSize current,
                      int32_t movieWidth,
                      int32_t movieHeight,
                      int32_t extraWidth,
                      int32_t extraHeight);

// One coordinate of the placement within the monitor rectangle [monitorNear, monitorFar): 0 the designed
// coordinate relative to the monitor, 1 the near side, 2 centred, 3 the far side, anything else the designed
// coordinate as it stands.
int32_t PlacedCoordinate(int32_t placement, int32_t designed, int32_t size, int32_t monitorNear, int32_t monitorFar);

// The registered query message: wParam 0 the tag "SDRE"; wParam 1 a coordinate of the inner rectangle (in screen
// coordinates): lParam 0 left, 1 right, 2 top, 3 bottom; -1 for anything else.
inline constexpr int32_t kQueryTag = 0x45524453;  // "SDRE", first character in the lowest byte
int32_t AnswerQuery(uintptr_t wParam, intptr_t lParam, const Rect& innerOnScreen);

// Mouse message numbers and the right-button-as-left translation.
struct MouseMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    friend bool operator==(const MouseMessage&, const MouseMessage&) = default;
};
MouseMessage RightButtonAsLeft(MouseMessage in);

// Whether a key command number is listed among the first `count` entries of the record's key commands.
bool KeyCommandListed(const int32_t* commands, int32_t count, int32_t capacity, int32_t command);

// Placement values as saved in the registry.
struct SavedPlacement {
    bool hasMaximized = false;
    bool maximized = false;
    bool hasBounds = false;  // all four of left, top, width, height were present
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t edge = 4;
};

}  // namespace player

namespace player {

// The movie's bounds inside `area` for a control of the given size: centred, never left of or above the area.
Rect CentredMovieBounds(const Rect& area, int32_t controlWidth, int32_t controlHeight);
// The parts of `inner` that `bounds` leave free, as up to eight non-empty rectangles: top-left, left, bottom-left,
// bottom, bottom-right, right, top-right, top.
int BorderRects(const Rect& inner, const Rect& bounds, Rect (&out)[8]);

// A file handed over by another program (WM_COPYDATA kind 111): a 32-bit name length, the name, a 32-bit data
// length and the data. Lengths that run past the data handed over make the payload invalid (false).
struct CopiedFile {
    std::string name;
    std::vector<uint8_t> data;
};
bool ParseCopiedFile(const uint8_t* bytes, size_t size, CopiedFile& file);

}  // namespace player
