// The player's context menu as data: items, order, check marks and enabling for sets of records and preferences;
// and the record's custom lines as the movie control's menu shows them.
#include <gtest/gtest.h>

#include <string>

#include "commands/MenuModel.h"

namespace {

using namespace commands;

// One text per entry: "-" for a separator, the caption, "*" when checked, "~" when disabled, sub-items in brackets.
std::string Describe(const std::vector<MenuEntry>& entries) {
    // Nested children are described recursively inside brackets, so the quality submenu shows as
    // "Quality[Low|Medium*|High]".
    std::string out;
    for (const MenuEntry& e : entries) {
        // A bar goes before every entry except the first.
        out += out.empty() ? "" : "|";
        out += e.separator ? "-" : e.caption;
        out += e.checked ? "*" : "";
        out += e.enabled ? "" : "~";
        if (!e.children.empty()) {
            out += "[" + Describe(e.children) + "]";
        }
    }
    return out;
}

// Only the Close item is shown; every other part of the input keeps its default.
PlayerMenuInput CloseOnly() {
    PlayerMenuInput in;
    in.player.showClose = true;
    in.player.close = "Close";
    return in;
}

TEST(MenuModel, SectionsForRecordsAndPreferences) {
    struct Case {
        const char* what;
        PlayerMenuInput input;
        const char* expected;
    };
    std::vector<Case> cases;
    cases.push_back({"only the close item", CloseOnly(), "Close"});
    {
        PlayerMenuInput in = CloseOnly();
        // displayRight adds the playback sections. At the default zoom level Zoom Out is disabled,
        // and the quality submenu checks the current quality.
        in.displayRight = true;
        in.quality = "Medium";
        in.loop = true;
        cases.push_back(
            {"all playback items", in,
             "Zoom In|Zoom Out~|100%|-|Quality[Low|Medium*|High]|-|Play|Loop*|-|Rewind|Forward|Back|-|Close"});
    }
    {
        PlayerMenuInput in;
        in.displayRight = true;
        // Blocking these three ids drops the three zoom items together with their separator, so
        // Quality comes first.
        in.blockedIds = {20042, 20030, 20046};
        in.quality = "High";
        cases.push_back(
            {"zoom blocked: Quality first", in, "Quality[Low|Medium|High*]|-|Play|Loop|-|Rewind|Forward|Back"});
    }
    {
        PlayerMenuInput in;
        in.displayRight = true;
        // -2 drops the whole Quality submenu, and the other ids drop Play, Loop and Back. The
        // emptied sections leave one separator between Zoom and Rewind. A zoom level of 2 enables
        // Zoom Out.
        in.blockedIds = {-2, 20039, 20043, 20041};
        in.zoomLevel = 2;
        cases.push_back({"quality and play blocked", in, "Zoom In|Zoom Out|100%|-|Rewind|Forward"});
    }
    {
        PlayerMenuInput in;
        in.displayRight = true;
        // Once every section before the position items is gone, no separator opens the menu.
        in.blockedIds = {20042, 20030, 20046, -2, 20039, 20043};
        cases.push_back({"only position items: no separator first", in, "Rewind|Forward|Back"});
    }
    {
        PlayerMenuInput in = CloseOnly();
        in.displayRight = false;
        // Without displayRight, movie items come first, with their own check marks. In the record,
        // a run of empty lines becomes one separator and the repeated "B" shows once.
        in.movieItems = {{"One", true}, {"Two", false}};
        in.recordLines = "A\r\n\r\n\r\nB\r\nB\r\n";
        cases.push_back({"movie items, record lines collapsed", in, "One*|Two|-|A|-|B|-|Close"});
    }
    {
        PlayerMenuInput in;
        in.recordLines = "A\n\n\nB";
        cases.push_back({"record lines alone", in, "A|-|B"});
    }
    {
        PlayerMenuInput in;
        // A leading empty line still becomes a separator, even at the very top of the menu.
        in.recordLines = "\nA";
        cases.push_back({"a record separator first", in, "-|A"});
    }
    {
        PlayerMenuInput in;
        in.displayRight = true;
        // The separator after Back and the record's leading empty line merge into one.
        in.blockedIds = {20042, 20030, 20046, -2, 20039, 20043, 20025, 20040};
        in.recordLines = "\nA";
        cases.push_back({"the section separator counts as the previous line", in, "Back|-|A"});
    }
    {
        PlayerMenuInput in;
        // Eight show flags and then nine captions, in the order Setup to Close. Setup is disabled
        // while the preferences are visible. Sound is checked when not muted, and MIDI is
        // unchecked when muted. A maximized or full-screen window shows Restore instead of
        // Maximize.
        in.player = {true,     true,    true,   true,      true,       true,       true,      true,   "Setup",
                     "On top", "Sound", "MIDI", "Startup", "Minimize", "Maximize", "Restore", "Close"};
        in.preferencesVisible = true;
        in.alwaysOnTop = true;
        in.muted = false;
        in.midiMuted = true;
        in.windowsStartup = true;
        in.maximizedOrFullScreen = true;
        cases.push_back(
            {"player items with their states", in, "Setup~|On top*|Sound*|MIDI|Startup*|Minimize|Restore|Close"});
    }
    {
        PlayerMenuInput in;
        in.player.showSetup = true;
        in.player.setup = std::string(130, 's');
        cases.push_back({"a caption cut to 127 characters", in, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MenuEntry> menu = BuildPlayerMenu(c.input);
        // This case is picked out by "127" in its label, and only the caption's length is checked.
        if (std::string(c.what).find("127") != std::string::npos) {
            ASSERT_EQ(menu.size(), 1u);
            EXPECT_EQ(menu[0].caption, std::string(127, 's'));
            continue;
        }
        EXPECT_EQ(Describe(menu), c.expected);
    }
}

// Separators and the Quality parent carry None, and both the movie item and the record line carry
// Custom. Entry 4 is Quality, and child 2 is High.
TEST(MenuModel, ActionsOfTheItems) {
    PlayerMenuInput in = CloseOnly();
    in.displayRight = true;
    in.movieItems = {{"Save", false}};
    in.recordLines = "Help";
    const std::vector<MenuEntry> menu = BuildPlayerMenu(in);
    std::vector<MenuAction> actions;
    for (const MenuEntry& e : menu) {
        actions.push_back(e.action);
    }
    using A = MenuAction;
    EXPECT_EQ(actions, (std::vector<A>{A::ZoomIn, A::ZoomOut, A::ActualSize, A::None, A::None, A::None, A::Play,
                                       A::Loop, A::None, A::Rewind, A::Forward, A::Back, A::None, A::Custom, A::None,
                                       A::Custom, A::None, A::Close}));
    EXPECT_EQ(menu[4].children[2].action, A::QualityHigh);
}

// Movie items have no cap. Even indices are checked, so item 9998 is.
TEST(MenuModel, ManyMovieItemsAllShow) {
    PlayerMenuInput in;
    for (int i = 0; i < 10000; ++i) {
        in.movieItems.push_back({"item " + std::to_string(i), i % 2 == 0});
    }
    const std::vector<MenuEntry> menu = BuildPlayerMenu(in);
    ASSERT_EQ(menu.size(), 10000u);
    EXPECT_EQ(menu.back().caption, "item 9999");
    EXPECT_TRUE(menu[9998].checked);
}

// A line's id is 41000 plus its line index, and skipped lines keep their index. In "A, '', '', B,
// B" the second empty line and the second B are dropped, so B keeps 41003.
TEST(MenuModel, RecordLinesInTheControlsMenu) {
    EXPECT_EQ(ControlMenuLines("A\r\n\r\n\r\nB\r\nB"),
              (std::vector<CustomLine>{{41000, "A"}, {41001, "-"}, {41003, "B"}}));
    EXPECT_EQ(ControlMenuLines("\n"), (std::vector<CustomLine>{{41000, "-"}}));
    EXPECT_TRUE(ControlMenuLines("").empty());
    // Ids stay in the range the menu's owner passes on.
    std::string many;
    // 1100 lines are cut to the 1000 ids from 41000 to 41999.
    for (int i = 0; i < 1100; ++i) {
        many += "x" + std::to_string(i) + "\n";
    }
    const std::vector<CustomLine> lines = ControlMenuLines(many);
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.back().id, kLastCustomLineId);
    // A record of 1,024 characters reaches line 1,000 with empty lines: the last id is 41999, a later line is left out.
    EXPECT_EQ(ControlMenuLines(std::string(999, '\n') + "Last"),
              (std::vector<CustomLine>{{41000, "-"}, {41999, "Last"}}));
    // "Late" is at index 1000 and would need id 42000, so only the separator from the empty run is
    // left.
    EXPECT_EQ(ControlMenuLines(std::string(1000, '\n') + "Late"), (std::vector<CustomLine>{{41000, "-"}}));
}

// Breaks may be \r\n, \n or a lone \r. A trailing break adds no empty line, and empty text gives
// no lines.
TEST(MenuModel, SplitsLinesAtAnyBreak) {
    EXPECT_EQ(SplitMenuLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitMenuLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitMenuLines("").empty());
}

}  // namespace
