// Decisions of full-screen mode that need no window: which display mode a code asks for, the attempts and
// fallbacks of a display-mode switch (through a small device interface the glue implements on the system), the
// movie control's size under a kept aspect ratio, and the visible area a movie clip's bounds give.
#pragma once

#include <cstdint>
#include <optional>

#include "player/Monitors.h"

namespace player {

// Shown when the display-mode facility cannot even be opened.
inline constexpr const char* kDisplayModeInitFailed = "DirectDraw Init failed";

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 0: the current depth
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// The record's display-mode code: 0 and 0x80000000 switch nothing; bit 31 asks for 16 bits per pixel; the low 31
// bits choose the resolution, 0x7FFFFFFF the mode the movie asked for last (`last`).
inline constexpr int32_t kLastRequestedModeCode = 0x7FFFFFFF;
bool SwitchesDisplayMode(int32_t code);
DisplayMode ModeForCode(int32_t code, const DisplayMode& last);
// The depth tried when a mode is refused at `depth`: 24 and 32 swap, 16 and 15 swap, 17 to 23 are tried again as
// they are; none for any other depth.
std::optional<int32_t> AlternativeDepth(int32_t depth);
// The resolution tried after a refused first attempt.
DisplayMode FallbackResolution(const DisplayMode& mode);

// What a display-mode switch needs of the system.
class DisplayModeDevice {
public:
    virtual ~DisplayModeDevice() = default;
    // Takes the display for full-screen use; false when the facility cannot be opened at all.
    virtual bool Open() = 0;
    virtual int32_t CurrentBitsPerPixel() = 0;
    virtual bool SetMode(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    virtual void Restore() = 0;
    // Gives the display back (after a failed switch or a restore).
    virtual void Close() = 0;
};

enum class SwitchResult {
    NotAsked,    // the code asks for no switch
    Switched,    // `mode` is set now
    Refused,     // every attempt failed: the display keeps its mode
    InitFailed,  // the facility could not be opened
};

struct SwitchOutcome {
    SwitchResult result = SwitchResult::NotAsked;
    DisplayMode mode;  // what was set, with the depth used
};

// One or two attempts (two for a positive code), each at the asked depth and then at its alternative; the second
// attempt at the fallback resolution. A mode of no size is never tried.
SwitchOutcome SwitchDisplayMode(int32_t code, const DisplayMode& last, DisplayModeDevice& device);

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The control's size for a requested size when the movie's proportion is kept: the longer side shrinks (halves
// round to even). Unchanged when the proportions agree to 0.00001 or the movie has no size.
Size KeepMovieProportion(Size requested, int32_t movieWidth, int32_t movieHeight);

// The movie's scale modes as the control numbers them.
enum class ScaleMode : int32_t { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

struct ClipBounds {
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // in the movie's pixels
};

// The screen area of a movie clip in full-screen: the clip's bounds scaled as the control scales the movie (frame
// size in twips), placed from the monitor's corner, and 2 pixels larger on each side. None in no-border mode or
// for a frame of no size.
std::optional<Rect> FullScreenArea(ScaleMode mode,
                                   const ClipBounds& clip,
                                   const Rect& monitor,
                                   Size control,
                                   int32_t frameWidthTwips,
                                   int32_t frameHeightTwips);

}  // namespace player
