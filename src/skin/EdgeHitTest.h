// The skinned edge's hit test: which part of a skinned form a client point belongs to (sizing band, corners,
// caption band, client area), and the sizing band's corner size.
#pragma once

#include <cstdint>
#include <functional>

namespace skin {

// Hit-test answers, with the values the system gives them.
inline constexpr int32_t kHtNowhere = 0;
inline constexpr int32_t kHtClient = 1;
inline constexpr int32_t kHtCaption = 2;
inline constexpr int32_t kHtLeft = 10;
inline constexpr int32_t kHtRight = 11;
inline constexpr int32_t kHtTop = 12;
inline constexpr int32_t kHtTopLeft = 13;
inline constexpr int32_t kHtTopRight = 14;
inline constexpr int32_t kHtBottom = 15;
inline constexpr int32_t kHtBottomLeft = 16;
inline constexpr int32_t kHtBottomRight = 17;

inline constexpr int32_t kMinimumCornerSize = 40;

// How far the corner zones of the sizing band reach along each side: twice the band, at least 40 pixels.
int32_t CornerSizeFor(int32_t sizingWidth);

struct EdgeHitTestInput {
    int32_t width = 0;   // the form's width
    int32_t height = 0;  // the form's height
    int32_t sizingWidth = 0;
    int32_t cornerSize = kMinimumCornerSize;
    int32_t edgeTopHeight = 0;  // the caption band: the top edge picture's height
    bool maximized = false;     // a maximized form cannot be sized: the band answers "client"
};

// `enabledControlAt(x, y)` says whether an enabled non-windowed control of the form lies at the point; it is
// asked only for points of the caption band.
int32_t EdgeHitTest(const EdgeHitTestInput& in,
                    int32_t x,
                    int32_t y,
                    const std::function<bool(int32_t x, int32_t y)>& enabledControlAt);

}  // namespace skin
