// Full-screen decisions: display-mode codes, switch attempts and fallbacks, kept proportion, visible area.
#include "player/FullScreenRules.h"

#include <cmath>

namespace player {

namespace {

// The high bit of a display-mode code asks for 16 bits per pixel; on its own, without a
// resolution, it asks for no switch.
constexpr int32_t kSixteenBitFlag = int32_t(0x80000000u);

// Nearest integer, halves to the even neighbour (the default rounding mode).
int32_t Round(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

}  // namespace

// Zero and the bare 16-bit flag are the two codes that leave the display alone.
bool SwitchesDisplayMode(int32_t code) {
    return code != 0 && code != kSixteenBitFlag;
}

// The low 31 bits choose the resolution. The "last requested" code returns `last` unchanged, depth
// included. Codes 1 to 7 map to the table below and any other value gives 1600 x 1200. The depth
// is 16 when the high bit is set (the code is negative), else 0 for "keep the current depth":
// 0x80000005 gives 800 x 600 at 16.
DisplayMode ModeForCode(int32_t code, const DisplayMode& last) {
    const int32_t resolution = code & 0x7FFFFFFF;
    if (resolution == kLastRequestedModeCode) {
        return last;
    }
    DisplayMode mode;
    switch (resolution) {
        case 1:
            mode = {320, 200};
            break;
        case 2:
            mode = {320, 240};
            break;
        case 3:
            mode = {512, 384};
            break;
        case 4:
            mode = {640, 480};
            break;
        case 5:
            mode = {800, 600};
            break;
        case 6:
            mode = {1024, 768};
            break;
        case 7:
            mode = {1280, 1024};
            break;
        default:
            mode = {1600, 1200};
            break;
    }
    mode.bitsPerPixel = code < 0 ? 16 : 0;
    return mode;
}

// Pairs 24 with 32 and 15 with 16. Depths 17 to 23 come back unchanged, so the second try repeats
// the same request; any other depth has no alternative.
std::optional<int32_t> AlternativeDepth(int32_t depth) {
    switch (depth) {
        case 24:
            return 32;
        case 32:
            return 24;
        case 16:
            return 15;
        case 15:
            return 16;
        default:
            break;
    }
    if (depth >= 17 && depth <= 23) {
        return depth;
    }
    return std::nullopt;
}

// 320 x 240 and 320 x 200 swap with each other, 512 x 384 and 800 x 600 fall to 640 x 480, and 640
// x 480 falls to 512 x 384. Every other size is returned unchanged, so a second attempt repeats
// it.
DisplayMode FallbackResolution(const DisplayMode& mode) {
    DisplayMode next = mode;
    const auto is = [&](int32_t w, int32_t h) { return mode.width == w && mode.height == h; };
    if (is(320, 240)) {
        next.height = 200;
    } else if (is(320, 200)) {
        next.height = 240;
    } else if (is(512, 384) || is(800, 600)) {
        next.width = 640;
        next.height = 480;
    } else if (is(640, 480)) {
        next.width = 512;
        next.height = 384;
    }
    return next;
}

// An Open failure returns InitFailed without Close. Each attempt tries the depth, then its
// alternative, then falls back in resolution. A code without the 16-bit flag gets two attempts:
// code 5 at a current depth of 32 tries 800x600x32, 800x600x24, 640x480x32 and 640x480x24. The
// device is closed only on refusal; after a switch it stays open until RestoreDisplayMode.
SwitchOutcome SwitchDisplayMode(int32_t code, const DisplayMode& last, DisplayModeDevice& device) {
    SwitchOutcome outcome;
    if (!SwitchesDisplayMode(code)) {
        return outcome;
    }
    DisplayMode mode = ModeForCode(code, last);
    if (!device.Open()) {
        outcome.result = SwitchResult::InitFailed;
        return outcome;
    }
    if (mode.bitsPerPixel == 0) {
        mode.bitsPerPixel = device.CurrentBitsPerPixel();
    }
    outcome.result = SwitchResult::Refused;
    // A mode of no size (a movie request never made) is no mode to ask the driver for.
    if (mode.width > 0 && mode.height > 0) {
        const int attempts = code > 0 ? 2 : 1;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (device.SetMode(mode.width, mode.height, mode.bitsPerPixel)) {
                outcome = {SwitchResult::Switched, mode};
                return outcome;
            }
            if (const std::optional<int32_t> depth = AlternativeDepth(mode.bitsPerPixel);
                depth && device.SetMode(mode.width, mode.height, *depth)) {
                outcome = {SwitchResult::Switched, {mode.width, mode.height, *depth}};
                return outcome;
            }
            mode = FallbackResolution(mode);
        }
    }
    device.Close();
    return outcome;
}

// Shrinks one side to the movie's proportion. For a 550 x 400 movie (1.375), 1000 x 600 (1.667)
// becomes 825 x 600, and 800 x 800 becomes 800 x 582. Any non-positive size is returned as it is.
Size KeepMovieProportion(Size requested, int32_t movieWidth, int32_t movieHeight) {
    if (movieWidth <= 0 || movieHeight <= 0 || requested.width <= 0 || requested.height <= 0) {
        return requested;
    }
    const double movie = double(movieWidth) / movieHeight;
    const double wanted = double(requested.width) / requested.height;
    if (std::abs(wanted - movie) <= 0.00001) {
        return requested;
    }
    if (wanted > movie) {
        requested.width = Round(requested.height * movie);
    } else {
        requested.height = Round(requested.width / movie);
    }
    return requested;
}

// Frame sizes are in twips, 20 to a pixel, and the result is grown by 2 pixels on every side.
// ShowAll example: a 1024 x 768 control and an 11000 x 8000 twip frame give sx 1.862 and sy 1.92.
// sx is smaller, so top moves down round(0.058 * 768 / 2 / 1.92) = 12, and both factors become
// 1.862. NoScale centres the frame at 1:1 within the monitor.
std::optional<Rect> FullScreenArea(ScaleMode mode,
                                   const ClipBounds& clip,
                                   const Rect& monitor,
                                   Size control,
                                   int32_t frameWidthTwips,
                                   int32_t frameHeightTwips) {
    // A non-positive frame size would divide by zero in the factors below.
    if (frameWidthTwips <= 0 || frameHeightTwips <= 0) {
        return std::nullopt;
    }
    int32_t left = monitor.left;
    int32_t top = monitor.top;
    double sx = 0;
    double sy = 0;
    switch (mode) {
        case ScaleMode::ShowAll: {
            sx = double(control.width) * 20 / frameWidthTwips;
            sy = double(control.height) * 20 / frameHeightTwips;
            if (sx <= 0 || sy <= 0) {
                return std::nullopt;
            }
            // The movie is scaled by the smaller factor and centred along the other side.
            if (sx > sy) {
                left += Round((sx - sy) * control.width / (2 * sx));
                sx = sy;
            } else {
                top += Round((sy - sx) * control.height / 2 / sy);
                sy = sx;
            }
            break;
        }
        case ScaleMode::ExactFit:
            // Each side is stretched by its own factor.
            sx = double(control.width) * 20 / frameWidthTwips;
            sy = double(control.height) * 20 / frameHeightTwips;
            break;
        case ScaleMode::NoScale:
            left = monitor.left + (monitor.right - monitor.left - frameWidthTwips / 20) / 2;
            top = monitor.top + (monitor.bottom - monitor.top - frameHeightTwips / 20) / 2;
            sx = sy = 1;
            break;
        default:
            return std::nullopt;
    }
    return Rect{left + Round(clip.xMin * sx) - 2, top + Round(clip.yMin * sy) - 2, left + Round(clip.xMax * sx) + 2,
                top + Round(clip.yMax * sy) + 2};
}

}  // namespace player
