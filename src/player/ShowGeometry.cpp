// Arithmetic of showing the main window: anchors, aspect fitting, placement and the query message's answers.
#include "player/ShowGeometry.h"

namespace player {

int32_t RoundHalfEven(int64_t numerator, int64_t denominator) {
    // The denominator is made positive so that the floor adjustment and the half comparison below
    // only have to handle one sign.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    // C++ division truncates toward zero. For -5 / 2 it gives quotient -2 and remainder -1, which
    // becomes -3 and 1. The tie then rounds to the even -2. By the same test, 5 / 2 gives 2 and 7
    // / 2 gives 4.
    if (remainder < 0) {  // floor division
        quotient -= 1;
        remainder += denominator;
    }
    const int64_t twice = remainder * 2;
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) {
        quotient += 1;
    }
    return static_cast<int32_t>(quotient);
}

int32_t MulDivRounded(int32_t number, int32_t multiplier, int32_t divisor) {
    if (divisor == 0) {
        return -1;
    }
    // The product is taken in 64 bits, so two large 32-bit values cannot overflow before the
    // division.
    int64_t product = int64_t(number) * multiplier;
    int64_t d = divisor;
    if (d < 0) {
        product = -product;
        d = -d;
    }
    const int64_t half = d / 2;
    // Half the divisor is added to the magnitude, so halves round away from zero. For example, 3 *
    // 5 / 2 gives 8, and -3 * 5 / 2 gives -8.
    const int64_t result = product >= 0 ? (product + half) / d : -((-product + half) / d);
    return static_cast<int32_t>(result);
}

int32_t AnchoredPosition(int32_t position,
                         int32_t size,
                         int32_t windowSize,
                         int32_t designSize,
                         bool nearAnchored,
                         bool farAnchored) {
    // The far anchor is checked first, so it wins when both anchors are set. It keeps the
    // element's distance to the far edge. For example, position 700 in a design of 800 becomes 900
    // in a window of 1000.
    if (farAnchored) {
        return windowSize + position - designSize;
    }
    // A design size of 0 would be a divisor below, so such an element keeps its designed position.
    if (nearAnchored || designSize == 0) {
        return position;
    }
    const int32_t half = size / 2;
    // Unanchored elements scale their centre and keep their size. For example, position 100, size
    // 50, design 400 and window 800 give (25 + 100) * 800 / 400 - 25 = 225.
    return RoundHalfEven((int64_t(half) + position) * windowSize, designSize) - half;
}

ElementPlace AnchoredPlace(int32_t x,
                           int32_t y,
                           int32_t width,
                           int32_t height,
                           uint8_t anchors,
                           int32_t windowWidth,
                           int32_t windowHeight,
                           int32_t designWidth,
                           int32_t designHeight) {
    return {AnchoredPosition(x, width, windowWidth, designWidth, (anchors & kAnchorLeft) != 0,
                             (anchors & kAnchorRight) != 0),
            AnchoredPosition(y, height, windowHeight, designHeight, (anchors & kAnchorTop) != 0,
                             (anchors & kAnchorBottom) != 0)};
}

WindowSize CustomWindowSize(int32_t windowWidth,
                            int32_t windowHeight,
                            bool sizeInPercent,
                            int32_t monitorWidth,
                            int32_t monitorHeight) {
    if (!sizeInPercent) {
        return {windowWidth, windowHeight};
    }
    // The percentage truncates. For example, 50 percent of a 1920-pixel monitor gives 960.
    return {static_cast<int32_t>(int64_t(monitorWidth) * windowWidth / 100),
            static_cast<int32_t>(int64_t(monitorHeight) * windowHeight / 100)};
}

WindowSize FitToMovie(WindowSize current,
                      int32_t movieWidth,
                      int32_t movieHeight,
                      int32_t extraWidth,
                      int32_t extraHeight) {
    if (movieWidth <= 0 || movieHeight <= 0) {
        return current;
    }
    // The extra border is taken off before scaling and added back after. For example, 800 x 700
    // with a 400 x 300 movie and no extra gives a height of 600, so the result is 800 x 600.
    const int32_t heightForWidth = MulDivRounded(movieHeight, current.width - extraWidth, movieWidth) + extraHeight;
    if (heightForWidth < current.height) {
        current.height = heightForWidth;
        return current;
    }
    // This is reached only when the height is already no more than the width calls for. For
    // example, 800 x 500 gives 400 * 500 / 300 = 667, so the result is 667 x 500. Neither branch
    // ever enlarges a side.
    const int32_t widthForHeight = MulDivRounded(movieWidth, current.height - extraHeight, movieHeight) + extraWidth;
    if (widthForHeight < current.width) {
        current.width = widthForHeight;
    }
    return current;
}

int32_t PlacedCoordinate(int32_t placement, int32_t designed, int32_t size, int32_t monitorNear, int32_t monitorFar) {
    switch (placement) {
        case 0:
            return designed + monitorNear;
        case 1:
            return monitorNear;
        case 2:
            // For example, monitor 0..1920 and size 800 give 560. The sum is taken in 64 bits so
            // that large coordinates cannot overflow.
            return static_cast<int32_t>((int64_t(monitorNear) + monitorFar - size) / 2);
        case 3:
            return monitorFar - size;
        default:
            return designed;
    }
}

int32_t AnswerQuery(uintptr_t wParam, intptr_t lParam, const Rect& innerOnScreen) {
    if (wParam == 0) {
        return kQueryTag;
    }
    if (wParam != 1) {
        return -1;
    }
    // Bit 0 of lParam chooses the right or bottom side. The remaining bits choose the axis, so 3
    // is bottom and 2 is top.
    const bool bottomRight = (lParam & 1) != 0;
    switch (lParam & ~intptr_t(1)) {
        case 0:
            return bottomRight ? innerOnScreen.right : innerOnScreen.left;
        case 2:
            return bottomRight ? innerOnScreen.bottom : innerOnScreen.top;
        default:
            return -1;
    }
}

MouseMessage RightButtonAsLeft(MouseMessage in) {
    constexpr uintptr_t kLeftButton = 0x0001;   // MK_LBUTTON
    constexpr uintptr_t kRightButton = 0x0002;  // MK_RBUTTON
    // 0x0200 to 0x020A are the mouse messages from mouse move to the wheel. Any other message
    // passes through unchanged.
    if (in.message < 0x0200 || in.message > 0x020A) {
        return in;
    }
    // The button state is rewritten on every mouse message in the range, not only the right-button
    // ones. A move with the right button held thus reads as a left drag.
    if ((in.wParam & kRightButton) != 0) {
        in.wParam = (in.wParam & ~kRightButton) | kLeftButton;
    }
    if (in.message >= 0x0204 && in.message <= 0x0206) {  // right button down, up, double click
        // The right-button messages lie exactly 3 above the left-button ones. For example, 0x0204
        // becomes 0x0201.
        in.message -= 3;
    }
    return in;
}

bool KeyCommandListed(const int32_t* commands, int32_t count, int32_t capacity, int32_t command) {
    // Clamping a stored count to the array's capacity keeps the scan inside the array. A count of
    // zero or less lists nothing.
    if (count > capacity) {
        count = capacity;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (commands[i] == command) {
            return true;
        }
    }
    return false;
}

}  // namespace player

namespace player {

Rect CentredMovieBounds(const Rect& area, int32_t controlWidth, int32_t controlHeight) {
    Rect r;
    // For a control wider than the area the difference is negative. The left edge is then pinned
    // to the area's left, and the movie overflows to the right. For example, area 0..800 with a
    // control of 600 gives 100..700.
    r.left = area.left + (area.right - area.left - controlWidth) / 2;
    if (r.left < area.left) {
        r.left = area.left;
    }
    r.top = area.top + (area.bottom - area.top - controlHeight) / 2;
    if (r.top < area.top) {
        r.top = area.top;
    }
    // The sum can only come out below left for a negative size, or when the addition wraps. The
    // edge then collapses onto left, so the bounds are never inverted.
    r.right = r.left + controlWidth < r.left ? r.left : r.left + controlWidth;
    r.bottom = r.top + controlHeight < r.top ? r.top : r.top + controlHeight;
    return r;
}

int BorderRects(const Rect& inner, const Rect& b, Rect (&out)[8]) {
    const Rect candidates[8] = {
        {inner.left, inner.top, b.left, b.top},         {inner.left, b.top, b.left, b.bottom},
        {inner.left, b.bottom, b.left, inner.bottom},   {b.left, b.bottom, b.right, inner.bottom},
        {b.right, b.bottom, inner.right, inner.bottom}, {b.right, b.top, inner.right, b.bottom},
        {b.right, inner.top, inner.right, b.top},       {b.left, inner.top, b.right, b.top},
    };
    int count = 0;
    // Only non-empty candidates are kept, in the order above. Bounds that cover all of inner give
    // 0, so callers must read just the first `count` entries.
    for (const Rect& r : candidates) {
        if (r.right > r.left && r.bottom > r.top) {
            out[count++] = r;
        }
    }
    return count;
}

namespace {
uint32_t ReadLe32(const uint8_t* p) {
    // The bytes are assembled explicitly, so the length reads little-endian on any host and needs
    // no alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

bool ParseCopiedFile(const uint8_t* bytes, size_t size, CopiedFile& file) {
    if (!bytes || size < 4) {
        return false;
    }
    const uint32_t nameLength = ReadLe32(bytes);
    size_t offset = 4;
    // The check is written as subtractions from the remaining size so that a huge length cannot
    // wrap the sum. For example, size 10 and name length 3 leave 6 - 3 = 3 bytes, too few for the
    // data length, so the result is false.
    if (nameLength > size - offset || size - offset - nameLength < 4) {
        return false;
    }
    const char* name = reinterpret_cast<const char*>(bytes + offset);
    offset += nameLength;
    const uint32_t dataLength = ReadLe32(bytes + offset);
    offset += 4;
    if (dataLength > size - offset) {
        return false;
    }
    // `file` is only written once every length has been checked, so a rejected payload leaves it
    // untouched.
    file.name.assign(name, nameLength);
    file.data.assign(bytes + offset, bytes + offset + dataLength);
    return true;
}

}  // namespace player
