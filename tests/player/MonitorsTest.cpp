// Choosing the display area over an injected monitor table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/Monitors.h"

namespace {

using player::Rect;

// The table is filled from monitors until Add refuses an entry; each Enumerate call is counted,
// the primary screen is fixed at 1024 x 768 with a 740-high work area, and messages are collected
// instead of shown.
class FakeMonitors : public player::MonitorSystem {
public:
    std::vector<player::MonitorEntry> monitors;
    std::vector<std::string> messages;
    int enumerations = 0;

    void Enumerate(player::MonitorTable& table) override {
        ++enumerations;
        for (const auto& m : monitors) {
            // Add refuses an entry once the table is full, which stops the copy; the 25-monitor
            // test relies on this.
            if (!table.Add(m)) {
                break;
            }
        }
    }
    Rect PrimaryScreen() override { return {0, 0, 1024, 768}; }
    Rect PrimaryWorkArea() override { return {0, 0, 1024, 740}; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

player::MonitorEntry Monitor(Rect r, bool primary = false) {
    player::MonitorEntry e;
    e.monitor = r;
    // The work area is the monitor minus 28 pixels at the bottom, so a 768-high monitor gives 740,
    // the same as PrimaryWorkArea.
    e.work = {r.left, r.top, r.right, r.bottom - 28};
    e.flags = primary ? player::kMonitorPrimaryFlag : 0;
    return e;
}

// Two 1024 x 768 monitors side by side, the secondary to the right.
FakeMonitors SideBySide() {
    FakeMonitors f;
    f.monitors = {Monitor({0, 0, 1024, 768}, true), Monitor({1024, 0, 2048, 768})};
    return f;
}

// The false argument takes the enumerating path; the last test passes true to skip it.
player::DisplayChoice Choose(FakeMonitors& f, std::vector<std::string> args, player::DisplaySettings s = {}) {
    player::MonitorTable table;
    return player::ChooseDisplayArea(player::RequestedMonitor(args), s, false, f, table);
}

TEST(Monitors, RequestedMonitorFromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        int32_t expected;
    } cases[] = {
        {{}, -1},
        {{"/m:all"}, 0},
        {{"/M:ALL"}, 0},
        {{"/M:2"}, 2},
        {{"/m:2", "x", "/m:1"}, 1},
        {{"/m:1", "/m:zz"}, -1},
        {{"/m:"}, -1},  // not longer than 3 characters: ignored
        {{"/m:-3"}, -3},
        {{"/m:99999999999"}, -1},
        {{"/mon:2"}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player::RequestedMonitor(c.args), c.expected) << (c.args.empty() ? "" : c.args.back());
    }
}

// Two 1024-wide monitors give a 2048 x 768 union, and their work areas give 2048 x 740.
TEST(Monitors, AllMonitorsGiveTheUnion) {
    auto f = SideBySide();
    const auto choice = Choose(f, {"/m:all"});
    EXPECT_EQ(choice.area.monitorRect, (Rect{0, 0, 2048, 768}));
    EXPECT_EQ(choice.area.workRect, (Rect{0, 0, 2048, 740}));
    EXPECT_EQ(choice.area.chosenMonitor, 0);
}

TEST(Monitors, UpperCaseSwitchChoosesTheSecondMonitor) {
    auto f = SideBySide();
    const auto choice = Choose(f, {"/M:2"});
    EXPECT_EQ(choice.area.monitorRect, (Rect{1024, 0, 2048, 768}));
    EXPECT_EQ(choice.area.chosenMonitor, 2);
    EXPECT_TRUE(f.messages.empty());
}

// The missing /m:3 is reported once by number, then the settings' monitor 2 is used.
TEST(Monitors, MissingMonitorIsReportedThenTheSettingsDecide) {
    auto f = SideBySide();
    player::DisplaySettings s;
    s.monitorNumber = 2;
    const auto choice = Choose(f, {"/m:3"}, s);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Monitor No. 3 not found!");
    EXPECT_EQ(choice.area.chosenMonitor, 2);
    EXPECT_EQ(choice.area.monitorRect, (Rect{1024, 0, 2048, 768}));
}

// The second entry is the one flagged primary, so the settings resolve to entry 2 and its
// rectangle.
TEST(Monitors, PrimaryMonitorEnumeratedSecond) {
    FakeMonitors f;
    f.monitors = {Monitor({-1280, 0, 0, 1024}), Monitor({0, 0, 1024, 768}, true)};
    player::DisplaySettings s;
    s.monitorNumber = 1;
    s.primaryMonitor = 1;
    const auto choice = Choose(f, {}, s);
    EXPECT_EQ(choice.area.chosenMonitor, 2);
    EXPECT_EQ(choice.area.monitorRect, (Rect{0, 0, 1024, 768}));
}

// /m:bad parses as -1; settings monitor 7 then fails too, so the primary screen and work area from
// the system are used.
TEST(Monitors, SettingsThatNameNoMonitorFallBackToThePrimaryScreen) {
    auto f = SideBySide();
    player::DisplaySettings s;
    s.monitorNumber = 7;
    const auto choice = Choose(f, {"/m:bad"}, s);
    EXPECT_EQ(f.messages, std::vector<std::string>{"Monitor No. 7 not found!"});
    EXPECT_EQ(choice.area.monitorRect, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(choice.area.workRect, (Rect{0, 0, 1024, 740}));
}

// Mode 2 on monitor 2 adds one clone for each other monitor, tagged 0 and 2, the first covering
// the first monitor; a single monitor gives no clones.
TEST(Monitors, CloneWindowsCoverTheOtherMonitors) {
    FakeMonitors f;
    f.monitors = {Monitor({0, 0, 1024, 768}, true), Monitor({1024, 0, 2048, 768}), Monitor({2048, 0, 3072, 768})};
    player::DisplaySettings s;
    s.monitorMode = 2;
    s.monitorNumber = 2;
    const auto choice = Choose(f, {}, s);
    ASSERT_EQ(choice.clones.size(), 2u);
    EXPECT_EQ(choice.clones[0].tag, 0);
    EXPECT_EQ(choice.clones[0].bounds, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(choice.clones[1].tag, 2);

    FakeMonitors single;
    single.monitors = {Monitor({0, 0, 1024, 768}, true)};
    s.monitorNumber = 1;
    EXPECT_TRUE(Choose(single, {}, s).clones.empty());
}

// Mode 1 takes the union, but an explicit /m:1 wins over the mode.
TEST(Monitors, ModeOneTakesAllMonitorsAndTheCommandLineWins) {
    auto f = SideBySide();
    player::DisplaySettings s;
    s.monitorMode = 1;
    EXPECT_EQ(Choose(f, {}, s).area.monitorRect, (Rect{0, 0, 2048, 768}));
    EXPECT_EQ(Choose(f, {"/m:1"}, s).area.monitorRect, (Rect{0, 0, 1024, 768}));
}

// The 25 monitors stop at 21 entries, so the union is 21 x 100 = 2100 wide; 21 is still valid,
// while 22 and -1 both give 0.
TEST(Monitors, TheTableKeepsAtMost21Monitors) {
    FakeMonitors f;
    for (int i = 0; i < 25; ++i) {
        f.monitors.push_back(Monitor({i * 100, 0, i * 100 + 100, 100}));
    }
    player::MonitorTable table;
    player::DisplayArea area;
    EXPECT_EQ(player::SelectMonitor(0, f, table, area), 1);
    EXPECT_EQ(table.count, 21);
    EXPECT_EQ(area.monitorRect, (Rect{0, 0, 2100, 100})) << "only the recorded monitors widen the union";
    EXPECT_EQ(player::SelectMonitor(21, f, table, area), 21);
    EXPECT_EQ(player::SelectMonitor(22, f, table, area), 0);
    EXPECT_EQ(player::SelectMonitor(-1, f, table, area), 0);
}

// With the old-system flag set, enumeration never runs and entry 0 takes the primary work area,
// even though /m:2 was asked for.
TEST(Monitors, OldSystemsUseThePrimaryScreen) {
    auto f = SideBySide();
    player::MonitorTable table;
    const auto choice = player::ChooseDisplayArea(player::RequestedMonitor({"/m:2"}), {}, true, f, table);
    EXPECT_EQ(choice.area.monitorRect, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(table.entries[0].work, (Rect{0, 0, 1024, 740}));
    EXPECT_EQ(f.enumerations, 0);
}

}  // namespace
