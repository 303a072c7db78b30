// Where the preferences dialog puts its controls: the main text beside the icon, a separator line under both, and
// the visible check boxes with their word-wrapped labels in two columns, left then right, row by row; with more
// than two boxes the rows spread over the dialog's height. Platform-free: text heights come from the caller.
#pragma once

#include <array>
#include <functional>

namespace desktop {

inline constexpr int kSetupBoxCount = 9;
inline constexpr int kSetupMainText = 9;  // the index `measure` gets for the main text

struct SetupRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Bottom() const { return top + height; }
};

struct SetupLayoutInput {
    int clientWidth = 0;
    int clientHeight = 0;
    SetupRect icon{12, 8, 32, 32};
    int mainTextLeft = 55;
    int mainTextTop = 12;
    std::array<bool, kSetupBoxCount> visible{};
    int minClientHeight = 10;
    // Height of label `index` (kSetupMainText: the main text) wrapped to `width`.
    std::function<int(int index, int width)> measure;
};

struct SetupLayoutResult {
    SetupRect mainText;
    SetupRect separator;
    std::array<SetupRect, kSetupBoxCount> boxes{};
    std::array<SetupRect, kSetupBoxCount> labels{};
    int rowGap = 10;
    int minClientHeight = 10;
};

inline constexpr int kSetupBoxWidth = 16;
inline constexpr int kSetupBoxHeight = 17;

SetupLayoutResult LayOutSetup(const SetupLayoutInput& in);

}  // namespace desktop
