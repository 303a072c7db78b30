// Where the preferences dialog puts its controls.
#include "desktop/SetupLayout.h"

#include <algorithm>
#include <cmath>

namespace desktop {

SetupLayoutResult LayOutSetup(const SetupLayoutInput& in) {
    constexpr int kMargin = 10;
    SetupLayoutResult out;
    out.minClientHeight = in.minClientHeight;
    // The column is half the client width, rounded, less the margin. A 338 px client gives 169 -
    // 10 = 159, and each label then wraps to 159 - 40 = 119 px.
    const int column = static_cast<int>(std::lround(in.clientWidth / 2.0)) - kMargin;
    int gap = 10;
    // Without a measure function every text height is 0, and a negative height is read as 0.
    const auto measure = [&](int index, int width) { return in.measure ? std::max(0, in.measure(index, width)) : 0; };
    // Wrapping changes heights, and heights move what follows: the passes let both settle.
    for (int pass = 0; pass < 4; ++pass) {
        out.mainText.left = in.mainTextLeft;
        out.mainText.top = in.mainTextTop;
        out.mainText.width = std::max(0, in.clientWidth - in.mainTextLeft - 10);
        out.mainText.height = measure(kSetupMainText, out.mainText.width);
        // The separator sits 10 px under whichever is lower, the main text or the icon. The
        // default icon ends at 40, so the separator is at 50 or lower.
        out.separator.top = std::max(out.mainText.Bottom() + 10, in.icon.Bottom() + 10);
        out.separator.height = 1;
        int y = out.separator.top + 16;
        int lowest = y;
        int n = 0;
        for (int i = 0; i < kSetupBoxCount; ++i) {
            if (!in.visible[i]) {
                continue;
            }
            ++n;
            SetupRect& box = out.boxes[i];
            SetupRect& label = out.labels[i];
            box.width = kSetupBoxWidth;
            box.height = kSetupBoxHeight;
            label.width = std::max(0, column - 40);
            label.height = measure(i, label.width);
            // n counts visible boxes only, so hidden ones leave no hole. The 1st, 3rd, 5th… open a
            // row in the left column at lowest + gap; the others share that row in the right
            // column.
            if (n % 2 == 1) {
                box.left = kMargin;
                if (n > 1) {
                    y = lowest + gap;
                }
            } else {
                box.left = kMargin + column;
            }
            box.top = y;
            label.top = box.top + 2;
            label.left = box.left + 16;
            lowest = std::max(lowest, label.Bottom());
        }
        out.separator.left = kMargin - 4;
        out.separator.width = std::max(0, in.clientWidth - 2 * kMargin + 8);
        // Only the first pass sets the gap and the minimum height; the later passes place
        // everything again with that gap. For example, with clientHeight 300, lowest 200 and n 5,
        // spread = (300 - 200 - 30) / 2 = 35 (integer n / 2), so gap = 45.
        if (pass == 0) {
            if (n > 2) {
                const double spread = static_cast<double>(in.clientHeight - lowest - 30) / (n / 2);
                // Rows never come closer than the plain gap, however small the dialog is.
                gap = std::max(10, static_cast<int>(std::lround(spread)) + 10);
            }
            out.minClientHeight = std::max(out.minClientHeight, lowest + 30);
        }
    }
    out.rowGap = gap;
    return out;
}

}  // namespace desktop
