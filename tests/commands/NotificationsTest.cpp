// The order of variables and keys in each notification, and what empty names and zero keys leave out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Notifications.h"

namespace {

using namespace commands;
using Log = std::vector<std::string>;

// Records every call in order: variables as "name=value", keys as "down k" or "up k".
class Sink : public MovieSink {
public:
    Log log;
    bool SetVariable(const std::string& name, const std::string& value) override {
        log.push_back(name + "=" + value);
        return true;
    }
    void SendKey(bool down, int32_t key) override { log.push_back((down ? "down " : "up ") + std::to_string(key)); }
};

// Every name is set and every key is nonzero, so every notification is sent.
NotificationSettings All() {
    NotificationSettings s;
    s.dragVar = "drag";
    s.dragKey = 17;
    s.widthVar = "w";
    s.heightVar = "h";
    s.resizeKey = 82;
    s.dockVar = "dock";
    s.dockKey = 68;
    s.moveHorzVar = "mx";
    s.moveVertVar = "my";
    s.moveKey = 77;
    s.menuKey = 32;
    s.menuVar = "chosen";
    return s;
}

TEST(Notifications, VariablesBeforeKeysExceptForDocking) {
    Sink sink;
    const NotificationSettings s = All();
    NotifyDragStep(sink, s);
    NotifyDragEnd(sink, s);
    // The sizes arrive as 20 times the arguments: 400 becomes 8000 and 300 becomes 6000. The
    // callback runs after the key press and before the release.
    NotifyResize(sink, s, 400, 300, [&] { sink.log.push_back("resize"); });
    // Docking presses the key before it sets the variable and calls the place callback before the
    // release. The last callback returns false, so the key is released.
    NotifyDock(
        sink, s, 1, [&] { sink.log.push_back("place"); }, [] { return false; });
    ReportMove(sink, s, -3, 0, [&] { sink.log.push_back("move"); });
    // The menu choice sets its variable, then presses and releases its key.
    NotifyMenuChoice(sink, s, "Item");
    EXPECT_EQ(sink.log, (Log{"drag=1", "down 17", "drag=0",  "up 17",  "w=8000",      "h=6000",  "down 82",
                             "resize", "up 82",   "down 68", "dock=1", "place",       "up 68",   "mx=-3",
                             "my=0",   "down 77", "move",    "up 77",  "chosen=Item", "down 32", "up 32"}));
}

TEST(Notifications, EmptyNamesAndZeroKeysAreLeftOut) {
    Sink sink;
    const NotificationSettings none;
    NotifyDragStep(sink, none);
    NotifyDragEnd(sink, none);
    NotifyResize(sink, none, 1, 1, [&] { sink.log.push_back("resize"); });
    // With empty names and zero keys the null callbacks are never needed, and nothing is logged.
    NotifyDock(sink, none, 5, nullptr, nullptr);
    ReportMove(sink, none, 1, 1, [&] { sink.log.push_back("move"); });
    EXPECT_EQ(sink.log, (Log{"resize", "move"}));
    // With the menu key 0 nothing at all is sent, even with a variable.
    NotificationSettings menu;
    menu.menuVar = "chosen";
    sink.log.clear();
    NotifyMenuChoice(sink, menu, "Item");
    EXPECT_TRUE(sink.log.empty());
    // A window being destroyed gets no key release after docking.
    NotificationSettings dock = All();
    // The last callback returns true here, so "up 68" never follows.
    NotifyDock(sink, dock, 4, nullptr, [] { return true; });
    EXPECT_EQ(sink.log, (Log{"down 68", "dock=4"}));
}

}  // namespace
