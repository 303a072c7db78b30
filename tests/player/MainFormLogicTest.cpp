// The main form's platform-free decisions: window styles and surface, settings padding, movie variables,
// before-show command.
#include <gtest/gtest.h>

#include "player/MainFormLogic.h"
#include "player/WindowSurface.h"

namespace {

using namespace package;
namespace st = player::style;

TEST(WindowStyles, FrameTitleBarDockingAndLayering) {
    // The fields follow the initializer order below: the record's frame, title bar and resize
    // values, the two box bytes, the layered and opaque bytes, the dock value, then whether the
    // system can do layered windows, then the three expected results.
    struct Case {
        const char* name;
        int32_t noFrame, noTitleBar, resizable;
        uint8_t minBox, maxBox, layered, opaque;
        int32_t dockLeft;
        bool systemLayered;
        uint32_t style, exStyle;
        bool layeredInUse;
    } cases[] = {
        {"borderless", 1, 0, 0, 0, 0, 0, 0, 0, true, player::kBorderlessFormStyle, 0, false},
        {"layered", 1, 1, 1, 1, 1, 1, 0, 0, true, player::kBorderlessFormStyle, st::kExLayered, true},
        {"layered but opaque", 1, 0, 0, 0, 0, 1, 1, 0, true, player::kBorderlessFormStyle, 0, false},
        {"layered, system cannot", 1, 0, 0, 0, 0, 1, 0, 0, false, player::kBorderlessFormStyle, 0, false},
        {"dialog frame with caption", 0, 0, 0, 1, 0, 0, 0, 0, true,
         player::kBorderlessFormStyle | st::kDlgFrame | st::kCaption | st::kMinimizeBox | st::kSysMenu, 0, false},
        {"sizing frame, both boxes", 0, 0, 1, 1, 1, 0, 0, 0, true,
         player::kBorderlessFormStyle | st::kThickFrame | st::kCaption | st::kMinimizeBox | st::kMaximizeBox |
             st::kSysMenu,
         0, false},
        {"frame without title bar is exactly a popup", 0, 1, 1, 1, 1, 0, 0, 0, true,
         st::kPopup | st::kThickFrame | st::kSysMenu, 0, false},
        {"docking makes a tool window", 1, 0, 0, 0, 0, 0, 0, 1, true, player::kBorderlessFormStyle, st::kExToolWindow,
         false},
    };
    for (const Case& c : cases) {
        // Each case builds a new record, so a field set by an earlier case cannot carry over. Only
        // the eight fields below differ from a newly constructed record.
        SettingsRecord record;
        record.Set(fields::NoFrame, c.noFrame);
        record.Set(fields::NoTitleBar, c.noTitleBar);
        record.Set(fields::Resizable, c.resizable);
        record.Set(fields::TitleBarMinimizeBox, c.minBox);
        record.Set(fields::TitleBarMaximizeBox, c.maxBox);
        record.Set(fields::UseLayeredWindow, c.layered);
        record.Set(fields::Opaque, c.opaque);
        record.Set(fields::DockLeft, c.dockLeft);
        // In the "layered" case, NoFrame 1 with UseLayeredWindow 1, Opaque 0 and a system that can
        // layer gives the borderless style plus the layered extended style. Setting Opaque to 1,
        // or passing false for the system, drops the extended style and the in-use flag.
        const player::WindowStyleChoice choice = player::ChooseWindowStyles(record, c.systemLayered);
        EXPECT_EQ(choice.style, c.style) << c.name;
        EXPECT_EQ(choice.exStyle, c.exStyle) << c.name;
        EXPECT_EQ(choice.layeredWindowsInUse, c.layeredInUse) << c.name;
    }
    // Lowering either argument from the accepted pair, the first to 4 or the second to 8, turns
    // the answer false even when the other argument is larger.
    EXPECT_TRUE(player::LayeredWindowsSupported(5, 16));
    EXPECT_FALSE(player::LayeredWindowsSupported(5, 8));
    EXPECT_FALSE(player::LayeredWindowsSupported(4, 32));
}

TEST(WindowSurface, OpaqueLayeredOrRegionFromTheRecordAndTheSystem) {
    using player::WindowSurface;
    // Opaque wins over a wish for layering. Layered needs both the record's wish and the system's
    // ability. Every other combination falls back to a region.
    struct Case {
        uint8_t opaque, useLayered;
        bool systemLayered;
        WindowSurface surface;
    } const cases[] = {
        {1, 1, true, WindowSurface::Opaque},  {0, 1, true, WindowSurface::Layered}, {0, 0, true, WindowSurface::Region},
        {0, 1, false, WindowSurface::Region}, {1, 0, false, WindowSurface::Opaque},
    };
    for (const Case& c : cases) {
        SettingsRecord record;
        record.Set(fields::Opaque, c.opaque);
        record.Set(fields::UseLayeredWindow, c.useLayered);
        const WindowSurface surface = player::ChooseWindowSurface(record, c.systemLayered);
        // The three values are streamed without separators, so a failure prints them as a run such
        // as "011".
        EXPECT_EQ(surface, c.surface) << int(c.opaque) << int(c.useLayered) << c.systemLayered;
        // The window styles agree with the surface: layered exactly when the surface is.
        EXPECT_EQ(player::ChooseWindowStyles(record, c.systemLayered).layeredWindowsInUse,
                  surface == WindowSurface::Layered);
    }
}

// PadSettingsStream appends zero bytes in eight-byte steps until the stream holds at least a full
// record. Empty input ends exactly on kSettingsRecordSize and three bytes end on three plus it, so
// the record size is a multiple of eight.
TEST(SettingsStream, PaddedInEightByteSteps) {
    std::vector<uint8_t> empty;
    player::PadSettingsStream(empty);
    EXPECT_EQ(empty.size(), kSettingsRecordSize);
    std::vector<uint8_t> odd(3, 7);
    player::PadSettingsStream(odd);
    EXPECT_EQ(odd.size(), 3 + kSettingsRecordSize);  // 3 + 8n >= 50280
    // The original bytes stay in place and the padding that follows them is zero.
    EXPECT_EQ(odd[2], 7);
    EXPECT_EQ(odd[3], 0);
    // A stream already longer than a record is left as it is, neither padded nor cut.
    std::vector<uint8_t> longer(kSettingsRecordSize + 10, 1);
    player::PadSettingsStream(longer);
    EXPECT_EQ(longer.size(), kSettingsRecordSize + 10);
}

TEST(MovieVariables, PresenceArgumentsAndCount) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The presence variable always comes first and the count always comes last. With no arguments
    // only these two appear, and the count is "0".
    EXPECT_EQ(player::MovieVariables({}), (Pairs{{"SpindaraPlaycorePresent", "1"}, {"ParamCount", "0"}}));
    EXPECT_EQ(player::MovieVariables({"/m:2", "a b"}),
              (Pairs{{"SpindaraPlaycorePresent", "1"}, {"Param1", "/m:2"}, {"Param2", "a b"}, {"ParamCount", "2"}}));
}

// The prefix match ignores case, and the returned value stops at the first line feed.
TEST(BeforeShowCommand, PrefixInAnyCaseUpToTheLineFeed) {
    EXPECT_EQ(player::BeforeShowCommandLine("BeforeShow=tool.exe -x\nrest"), "tool.exe -x");
    EXPECT_EQ(player::BeforeShowCommandLine("beforeshow=plug.dll"), "plug.dll");
    // An empty value after the prefix still counts as a command line, unlike the two inputs below
    // that return nothing.
    EXPECT_EQ(player::BeforeShowCommandLine("beforeshow="), "");
    // An input that is shorter than the prefix, or that holds a different key, yields no command
    // line at all.
    EXPECT_FALSE(player::BeforeShowCommandLine("aftershow=x"));
    EXPECT_FALSE(player::BeforeShowCommandLine("before"));
}

}  // namespace
