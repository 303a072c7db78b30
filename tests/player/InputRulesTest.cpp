// Tables of the main window's input rules: what bypasses the movie's filter, which mouse messages are the movie's,
// when a press drags the window, the system key translation, withheld keys and the edit commands.
#include <gtest/gtest.h>

#include "player/InputRules.h"

namespace {

using namespace player;

constexpr uint32_t kSetCursor = 0x0020, kNcHitTest = 0x0084, kMouseMove = 0x0200, kLDown = 0x0201, kRDown = 0x0204,
                   kRUp = 0x0205, kKeyDown = 0x0100, kKeyUp = 0x0101, kChar = 0x0102, kSysKeyDown = 0x0104,
                   kSysKeyUp = 0x0105, kSysChar = 0x0106, kSysDeadChar = 0x0107, kImeKey = 0x0108, kHtCaption = 2;

TEST(InputRules, FilterBypassTable) {
    struct Case {
        const char* what;
        FilterBypassInput in;
        bool bypass;
    } cases[] = {
        {"right down, right button not the movie's", {kRDown, false, true, false, 1}, true},
        {"right up, right button not the movie's", {kRUp, false, true, false, 1}, true},
        {"right down, right button the movie's", {kRDown, true, true, false, 1}, false},
        {"left down ignores the right button setting", {kLDown, false, true, false, 1}, false},
        {"no windowless control", {kLDown, true, false, false, 1}, true},
        {"hit test", {kNcHitTest, true, true, false, 1}, true},
        {"cursor in the client area", {kSetCursor, true, true, false, 1}, false},
        {"cursor over the caption", {kSetCursor, true, true, false, kHtCaption}, true},
        {"cursor with a custom cursor file", {kSetCursor, true, true, true, 1}, true},
        {"key with a custom cursor file", {kKeyDown, true, true, true, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BypassesMovieFilter(c.in), c.bypass) << c.what;
    }
}

TEST(InputRules, MouseMovieBoundTable) {
    // form holds capture, any capture, control under point -> movie-bound
    EXPECT_TRUE(MouseIsMovieBound(true, true, true));  // the form's capture wins over a caption button
    EXPECT_TRUE(MouseIsMovieBound(false, false, false));
    EXPECT_FALSE(MouseIsMovieBound(false, false, true));  // a caption button under the point
    EXPECT_FALSE(MouseIsMovieBound(false, true, false));  // another window holds the capture
}

TEST(InputRules, WithheldMouseTable) {
    // A withheld mouse message goes nowhere, so no drag can start from it; keys and other messages are not mouse.
    struct Case {
        uint32_t message;
        int mouseInteraction;
        bool withheld;
    } cases[] = {
        {kLDown, 0, true},    {0x0202, 0, true},  {kMouseMove, 0, true}, {kRDown, 0, true},
        {0x020A, 0, true},    {kLDown, 2, true},  {kLDown, 1, false},    {kMouseMove, 1, false},
        {kKeyDown, 0, false}, {0x01FF, 0, false}, {0x020B, 0, false},    {kSetCursor, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseWithheld(c.message, c.mouseInteraction), c.withheld)
            << std::hex << c.message << " interaction " << c.mouseInteraction;
    }
}

TEST(InputRules, WindowDragStartTable) {
    struct Case {
        const char* what;
        DragStartInput in;
        bool starts;
    } cases[] = {
        {"plain press", {}, true},
        {"drag with the movie off", {.dragWithMovie = false}, false},
        {"full screen", {.fullScreen = true}, false},
        {"maximized", {.maximized = true}, false},
        {"maximized, allowed", {.maximized = true, .dragWhenMaximized = true}, true},
        {"capture held", {.captureHeld = true}, false},
        {"capture held, despite capture", {.dragDespiteCapture = true, .captureHeld = true}, true},
        {"enabled caption button under the cursor", {.enabledControlUnderCursor = true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowDragStarts(c.in), c.starts) << c.what;
    }
}

TEST(InputRules, SystemKeyTranslationTable) {
    constexpr intptr_t kAltBit = intptr_t(1) << 29;
    constexpr intptr_t kBit25 = intptr_t(1) << 25;
    struct Case {
        KeyMessage in;
        bool alt;
        KeyMessage out;
    } cases[] = {
        {{kSysKeyDown, 1}, true, {kSysKeyDown, 1 | kAltBit}},
        {{kSysKeyDown, 1 | kAltBit}, false, {kKeyDown, 1}},  // F10 without Alt: a plain key
        {{kSysKeyUp, 1}, false, {kKeyUp, 1}},
        {{kSysChar, 1}, false, {kChar, 1}},
        {{kSysDeadChar, 1}, false, {0x0103, 1}},
        {{kSysKeyDown, kBit25 | 1}, false, {kSysKeyDown, kBit25 | 1}},  // bit 25 set: untouched
        {{kKeyDown, 1}, true, {kKeyDown, 1}},                           // not a system key
        {{kImeKey, 1}, false, {kImeKey, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateSystemKey(c.in, c.alt), c.out) << std::hex << c.in.message << " " << c.in.lParam;
    }
}

TEST(InputRules, WithheldKeysAndEditCommands) {
    EXPECT_TRUE(KeyWithheld(kKeyDown, 'A', false, false));
    EXPECT_TRUE(KeyWithheld(kImeKey, 'A', false, false));
    EXPECT_FALSE(KeyWithheld(kKeyDown, 'A', true, false));
    EXPECT_TRUE(KeyWithheld(kKeyUp, 0, true, false));
    EXPECT_TRUE(KeyWithheld(kKeyDown, 9, true, true));
    EXPECT_FALSE(KeyWithheld(kKeyDown, 9, true, false));
    EXPECT_FALSE(KeyWithheld(kMouseMove, 0, false, true));  // only key messages
    EXPECT_EQ(EditCommandForChar(22), 0xE125u);
    EXPECT_EQ(EditCommandForChar(24), 0xE123u);
    EXPECT_EQ(EditCommandForChar(3), 0xE122u);
    EXPECT_EQ(EditCommandForChar(1), 0xE12Au);
    EXPECT_EQ(EditCommandForChar('v'), 0u);
}

}  // namespace
