// The context menu edit as a plan: what the record removes from the control's items, stray separators, and where
// the separators before the custom and built-in items go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooks/MenuEdit.h"

namespace {

using hooks::BuiltInItem;
using hooks::MenuEditInput;
using hooks::MenuItem;

// Aggregate order is id then separator, so kSep is id 0 marked as a separator, while a brace with
// only an id, such as {20042}, leaves separator false.
constexpr MenuItem kSep{0, true};

// The menu after the plan, written as ids and "-" for separators, custom items as "c" and built-ins by id.
std::string Result(const MenuEditInput& input) {
    const hooks::MenuEditPlan plan = hooks::PlanMenuEdit(input);
    std::string out;
    // Joins tokens with single spaces and no leading space, so a menu with nothing left prints as
    // the empty string that several cases expect.
    auto put = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    // r moves through plan.removed only when it equals i, so this walk assumes removed holds
    // ascending item indices without duplicates.
    for (size_t i = 0, r = 0; i < input.items.size(); ++i) {
        if (r < plan.removed.size() && plan.removed[r] == i) {
            ++r;
            continue;
        }
        put(input.items[i].separator ? "-" : std::to_string(input.items[i].id));
    }
    // Separators and custom items are appended after the kept control items, and built-ins always
    // come last, which is the order the expected strings spell out.
    if (plan.separatorBeforeCustom) {
        put("-");
    }
    for (size_t i = 0; i < input.customItemCount; ++i) {
        put("c");
    }
    if (plan.separatorBeforeBuiltIns) {
        put("-");
    }
    for (const BuiltInItem& item : plan.builtIns) {
        put(std::to_string(item.id));
    }
    return out;
}

struct Case {
    const char* what;
    MenuEditInput input;
    const char* expected;
};

TEST(MenuEdit, RemovesBlockedItemsAndStraySeparators) {
    const std::vector<MenuItem> control = {{20042}, {20030}, kSep, {-2}, kSep, {20039}, {20043}, kSep, {20047}};
    const std::vector<BuiltInItem> close = {{40006, "Close", false}};
    // Removing -2 and 20047 from the control list leaves "- -" and a trailing "-". The expected
    // result keeps one of the pair and keeps the trailing one when no built-ins follow. With
    // built-ins, the existing trailing separator serves as theirs, as the next case shows.
    const Case cases[] = {
        {"nothing removed", {control, 1, {}, 0, {}}, "20042 20030 - -2 - 20039 20043 - 20047"},
        {"display right 0 removes all", {control, 0, {}, 0, {}}, ""},
        {"display right 0 with built-ins", {control, 0, {}, 0, close}, "40006"},
        {"blocked ids leave no double separator", {control, 1, {-2, 20047}, 0, {}}, "20042 20030 - 20039 20043 -"},
        {"a trailing separator takes no second one",
         {control, 1, {20047}, 0, close},
         "20042 20030 - -2 - 20039 20043 - 40006"},
        {"built-ins after a separator of their own",
         {control, 2, {}, 0, close},
         "20042 20030 - -2 - 20039 20043 - 20047 - 40006"},
        {"leading separators go", {{kSep, kSep, {1}, kSep, kSep, {2}}, 1, {}, 0, {}}, "1 - 2"},
        {"separators around blocked items go", {{{5}, kSep, {6}}, 1, {5, 6}, 0, close}, "40006"},
        {"custom items get a separator", {{{1}, {2}}, 1, {}, 2, close}, "1 2 - c c - 40006"},
        {"custom items after a trailing separator", {{{1}, kSep, {2}}, 1, {2}, 1, {}}, "1 - c"},
        {"custom items in an empty menu", {{{1}}, 1, {1}, 1, close}, "c - 40006"},
        {"empty menu stays empty", {{}, 1, {}, 0, {}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Result(c.input), c.expected) << c.what;
    }
}

TEST(MenuEdit, BuiltInItemsInMenuOrderWithTheirChecks) {
    hooks::BuiltInSettings s;
    s.showSetup = s.showAlwaysOnTop = s.showSound = s.showMidi = s.showStartup = s.showMinimize = s.showMaximize =
        s.showClose = true;
    s.setup = "Setup";
    s.maximize = "Maximize";
    s.restore = "Restore";
    s.soundOn = true;
    s.startupOn = true;
    // Only items whose show flag is set are listed, and they come in a fixed menu order that
    // differs from id order. For example, 40015 comes before 40014.
    const std::vector<BuiltInItem> items = hooks::BuiltInItems(s);
    std::vector<uint32_t> ids;
    for (const BuiltInItem& item : items) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{40007, 40012, 40013, 40015, 40014, 40008, 40009, 40006}));
    EXPECT_EQ(items[0].text, "Setup");
    EXPECT_FALSE(items[1].checked);
    EXPECT_TRUE(items[2].checked);
    EXPECT_FALSE(items[3].checked);
    EXPECT_TRUE(items[4].checked);
    EXPECT_EQ(items[6].text, "Maximize");
    // Clearing showSetup drops the first entry, so the maximize item moves from index 6 to 5.
    // maximizedOrFullScreen swaps its text to the restore string.
    s.maximizedOrFullScreen = true;
    s.showSetup = false;
    EXPECT_EQ(hooks::BuiltInItems(s)[5].text, "Restore");
    // With every show flag left at its default, no built-in item is listed.
    EXPECT_EQ(hooks::BuiltInItems(hooks::BuiltInSettings{}).size(), 0u);
}

TEST(MenuEdit, CommandsForTheMainWindow) {
    // Ids without a command map to 0. This includes 40010, which sits among the built-in ids, and
    // control or unknown ids such as 20042 and 41000.
    const std::pair<uint32_t, uint16_t> table[] = {{40006, 141}, {40007, 143}, {40008, 142}, {40009, 144},
                                                   {40012, 135}, {40013, 136}, {40014, 137}, {40015, 138},
                                                   {40010, 0},   {20042, 0},   {41000, 0}};
    for (const auto& [id, command] : table) {
        EXPECT_EQ(hooks::MainWindowCommandFor(id), command) << id;
    }
}

}  // namespace
