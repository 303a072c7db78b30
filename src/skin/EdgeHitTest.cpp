// The skinned edge's hit test.
#include "skin/EdgeHitTest.h"

#include <algorithm>

namespace skin {

// With a band of 4 this gives 40. With a band of 25 it gives 50.
int32_t CornerSizeFor(int32_t sizingWidth) {
    return std::max(kMinimumCornerSize, sizingWidth * 2);
}

namespace {

int32_t BandHitTest(const EdgeHitTestInput& in, int32_t x, int32_t y) {
    const int32_t s = in.sizingWidth;
    const int32_t k = in.cornerSize;
    const int32_t w = in.width;
    const int32_t h = in.height;
    // Each corner zone is L-shaped: it reaches k along one side and is s deep. Corners are tested
    // before sides, with bottom-right first, so it wins where zones overlap on a small form. For
    // example, with w=200, h=100, s=4 and k=40, the point (198,70) is bottom-right.
    if ((x >= w - s && y >= h - k) || (x >= w - k && y >= h - s)) {
        return kHtBottomRight;
    }
    if ((x < s && y < k) || (x < k && y < s)) {
        return kHtTopLeft;
    }
    if ((x >= w - s && y < k) || (x >= w - k && y < s)) {
        return kHtTopRight;
    }
    if ((x < s && y >= h - k) || (x < k && y >= h - s)) {
        return kHtBottomLeft;
    }
    if (x < s) {
        return kHtLeft;
    }
    if (x >= w - s) {
        return kHtRight;
    }
    if (y < s) {
        return kHtTop;
    }
    if (y >= h - s) {
        return kHtBottom;
    }
    return kHtNowhere;
}

}  // namespace

int32_t EdgeHitTest(const EdgeHitTestInput& in,
                    int32_t x,
                    int32_t y,
                    const std::function<bool(int32_t, int32_t)>& enabledControlAt) {
    if (x < 0 || y < 0 || x >= in.width || y >= in.height) {
        return kHtNowhere;
    }
    if (int32_t band = BandHitTest(in, x, y); band != kHtNowhere) {
        // A maximized form answers client here before the caption test, so band points inside the
        // caption band are client too.
        return in.maximized ? kHtClient : band;
    }
    // An empty function counts as no control, so the whole top band is caption.
    if (y < in.edgeTopHeight && !(enabledControlAt && enabledControlAt(x, y))) {
        return kHtCaption;
    }
    return kHtClient;
}

}  // namespace skin
