// Display-mode codes, the switch's attempts and fallbacks against a scripted display, the kept proportion and the
// visible area of a movie clip.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "player/FullScreenRules.h"

namespace {

using namespace player;

// A display that accepts only the modes it lists and records what it was asked.
class ScriptedDisplay : public DisplayModeDevice {
public:
    bool opens = true;
    int32_t currentDepth = 32;
    std::set<std::tuple<int32_t, int32_t, int32_t>> accepted;
    std::vector<std::string> calls;

    bool Open() override {
        calls.push_back("open");
        return opens;
    }
    int32_t CurrentBitsPerPixel() override { return currentDepth; }
    bool SetMode(int32_t w, int32_t h, int32_t bits) override {
        calls.push_back(std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits));
        return accepted.count({w, h, bits}) != 0;
    }
    void Restore() override { calls.push_back("restore"); }
    void Close() override { calls.push_back("close"); }
};

constexpr int32_t kSixteenBits = int32_t(0x80000000u);

TEST(FullScreenRules, CodesChooseResolutionAndDepth) {
    const DisplayMode last{1152, 864, 24};
    struct Case {
        int32_t code;
        bool switches;
        DisplayMode mode;
    } cases[] = {
        {0, false, {}},
        {kSixteenBits, false, {}},
        {1, true, {320, 200, 0}},
        {2, true, {320, 240, 0}},
        {3, true, {512, 384, 0}},
        {4, true, {640, 480, 0}},
        {5, true, {800, 600, 0}},
        {6, true, {1024, 768, 0}},
        {7, true, {1280, 1024, 0}},
        {8, true, {1600, 1200, 0}},
        {12345, true, {1600, 1200, 0}},
        {kSixteenBits | 4, true, {640, 480, 16}},
        {kSixteenBits | 9, true, {1600, 1200, 16}},
        {kLastRequestedModeCode, true, last},
        {-1, true, last},  // the movie's request: its own depth, not the 16-bit flag
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitchesDisplayMode(c.code), c.switches) << c.code;
        if (c.switches) {
            EXPECT_EQ(ModeForCode(c.code, last), c.mode) << c.code;
        }
    }
}

TEST(FullScreenRules, AlternativeDepthsAndFallbackResolutions) {
    EXPECT_EQ(AlternativeDepth(24), 32);
    EXPECT_EQ(AlternativeDepth(32), 24);
    EXPECT_EQ(AlternativeDepth(16), 15);
    EXPECT_EQ(AlternativeDepth(15), 16);
    EXPECT_EQ(AlternativeDepth(17), 17);
    EXPECT_EQ(AlternativeDepth(23), 23);
    EXPECT_EQ(AlternativeDepth(8), std::nullopt);
    EXPECT_EQ(AlternativeDepth(0), std::nullopt);
    struct Case {
        int32_t w, h, wantW, wantH;
    } cases[] = {{320, 240, 320, 200}, {320, 200, 320, 240},   {512, 384, 640, 480},    {800, 600, 640, 480},
                 {640, 480, 512, 384}, {1024, 768, 1024, 768}, {1600, 1200, 1600, 1200}};
    for (const Case& c : cases) {
        const DisplayMode next = FallbackResolution({c.w, c.h, 16});
        EXPECT_EQ(next, (DisplayMode{c.wantW, c.wantH, 16})) << c.w << "x" << c.h;
    }
}

TEST(FullScreenRules, SwitchAttemptsAndFallbacks) {
    struct Case {
        const char* name;
        int32_t code;
        int32_t currentDepth;
        std::set<std::tuple<int32_t, int32_t, int32_t>> accepted;
        SwitchResult result;
        DisplayMode mode;
        std::vector<std::string> calls;
    } cases[] = {
        {"current depth taken and accepted",
         6,
         32,
         {{1024, 768, 32}},
         SwitchResult::Switched,
         {1024, 768, 32},
         {"open", "1024x768x32"}},
        {"24 bits refused, 32 accepted",
         4,
         24,
         {{640, 480, 32}},
         SwitchResult::Switched,
         {640, 480, 32},
         {"open", "640x480x24", "640x480x32"}},
        {"800 x 600 refused: the second attempt at 640 x 480",
         5,
         32,
         {{640, 480, 32}},
         SwitchResult::Switched,
         {640, 480, 32},
         {"open", "800x600x32", "800x600x24", "640x480x32"}},
        {"a negative code gets one attempt",
         kSixteenBits | 5,
         32,
         {{640, 480, 16}},
         SwitchResult::Refused,
         {},
         {"open", "800x600x16", "800x600x15", "close"}},
        {"15 bits after 16",
         kSixteenBits | 4,
         32,
         {{640, 480, 15}},
         SwitchResult::Switched,
         {640, 480, 15},
         {"open", "640x480x16", "640x480x15"}},
        {"8 bits has no alternative", 4, 8, {}, SwitchResult::Refused, {}, {"open", "640x480x8", "512x384x8", "close"}},
        {"20 bits tried twice",
         7,
         20,
         {},
         SwitchResult::Refused,
         {},
         {"open", "1280x1024x20", "1280x1024x20", "1280x1024x20", "1280x1024x20", "close"}},
        {"no switch asked", 0, 32, {}, SwitchResult::NotAsked, {}, {}},
    };
    for (const Case& c : cases) {
        ScriptedDisplay display;
        display.currentDepth = c.currentDepth;
        display.accepted = c.accepted;
        const SwitchOutcome outcome = SwitchDisplayMode(c.code, {}, display);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        if (c.result == SwitchResult::Switched) {
            EXPECT_EQ(outcome.mode, c.mode) << c.name;
        }
        EXPECT_EQ(display.calls, c.calls) << c.name;
    }
}

TEST(FullScreenRules, MovieRequestedModeAndFacilityFailure) {
    ScriptedDisplay display;
    display.accepted = {{800, 600, 16}};
    // The movie's own mode, with its depth; positive code, so two attempts (the second at 640 x 480).
    SwitchOutcome outcome = SwitchDisplayMode(kLastRequestedModeCode, {800, 600, 16}, display);
    EXPECT_EQ(outcome.result, SwitchResult::Switched);
    EXPECT_EQ(outcome.mode, (DisplayMode{800, 600, 16}));

    // No request was ever made: nothing of no size is asked of the driver.
    ScriptedDisplay empty;
    outcome = SwitchDisplayMode(-1, {}, empty);
    EXPECT_EQ(outcome.result, SwitchResult::Refused);
    EXPECT_EQ(empty.calls, (std::vector<std::string>{"open", "close"}));

    ScriptedDisplay broken;
    broken.opens = false;
    outcome = SwitchDisplayMode(4, {}, broken);
    EXPECT_EQ(outcome.result, SwitchResult::InitFailed);
    EXPECT_EQ(broken.calls, (std::vector<std::string>{"open"}));
    EXPECT_STREQ(kDisplayModeInitFailed, "DirectDraw Init failed");
}

TEST(FullScreenRules, KeptProportionShrinksTheLongerSide) {
    struct Case {
        Size requested;
        int32_t movieW, movieH;
        Size expected;
    } cases[] = {
        {{1680, 1050}, 400, 300, {1400, 1050}},  // 4:3 movie on 16:10: narrower
        {{800, 800}, 400, 300, {800, 600}},      // square request: lower
        {{800, 600}, 400, 300, {800, 600}},      // proportions agree
        {{101, 100}, 2, 1, {101, 50}},           // 50.5 rounds to even
        {{103, 100}, 2, 1, {103, 52}},           // 51.5 rounds to even
        {{300, 100}, 5, 2, {250, 100}},
        {{640, 480}, 0, 300, {640, 480}},  // a movie of no size keeps the request
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepMovieProportion(c.requested, c.movieW, c.movieH), c.expected)
            << c.requested.width << "x" << c.requested.height;
    }
}

TEST(FullScreenRules, VisibleAreaOfAClipPerScaleMode) {
    const Rect monitor{100, 0, 1380, 800};  // 1280 x 800
    const ClipBounds clip{10.0f, 50.0f, 20.0f, 40.0f};
    // A frame of 640 x 400 pixels (12800 x 8000 twips).
    // Show all on a 1280 x 800 control: factor 2 both ways, no offset.
    EXPECT_EQ(FullScreenArea(ScaleMode::ShowAll, clip, monitor, {1280, 800}, 12800, 8000),
              (Rect{100 + 20 - 2, 40 - 2, 100 + 100 + 2, 80 + 2}));
    // Show all on a wider control: height decides (factor 2), the frame is centred sideways.
    EXPECT_EQ(FullScreenArea(ScaleMode::ShowAll, clip, monitor, {1480, 800}, 12800, 8000),
              (Rect{100 + 100 + 20 - 2, 40 - 2, 100 + 100 + 100 + 2, 80 + 2}));
    // Show all on a taller control: width decides, centred vertically (offset 50).
    EXPECT_EQ(FullScreenArea(ScaleMode::ShowAll, clip, monitor, {1280, 900}, 12800, 8000),
              (Rect{100 + 20 - 2, 50 + 40 - 2, 100 + 100 + 2, 50 + 80 + 2}));
    // Exact fit stretches each side by its own factor (2 across, 3 down).
    EXPECT_EQ(FullScreenArea(ScaleMode::ExactFit, clip, monitor, {1280, 1200}, 12800, 8000),
              (Rect{100 + 20 - 2, 60 - 2, 100 + 100 + 2, 120 + 2}));
    // No scale: the frame at its size centred in the monitor.
    EXPECT_EQ(FullScreenArea(ScaleMode::NoScale, clip, monitor, {1280, 800}, 12800, 8000),
              (Rect{100 + 320 + 10 - 2, 200 + 20 - 2, 100 + 320 + 50 + 2, 200 + 40 + 2}));
    // Halves of the scaled bounds round to even.
    const ClipBounds halves{0.25f, 1.25f, 0.75f, 1.75f};
    EXPECT_EQ(FullScreenArea(ScaleMode::ExactFit, halves, {0, 0, 0, 0}, {1280, 800}, 12800, 8000),
              (Rect{0 - 2, 2 - 2, 2 + 2, 4 + 2}));
    EXPECT_EQ(FullScreenArea(ScaleMode::NoBorder, clip, monitor, {1280, 800}, 12800, 8000), std::nullopt);
    EXPECT_EQ(FullScreenArea(ScaleMode::ShowAll, clip, monitor, {1280, 800}, 0, 8000), std::nullopt);
}

}  // namespace
