// How the movie control's context menu is edited before it shows: the control's items the settings remove, stray
// separators, the place of the custom items, and the player's own built-in items with their texts and check marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hooks {

// An item as the menu holds it: its command id (an item with a submenu counts as -2) or a separator.
struct MenuItem {
    int32_t id = 0;
    bool separator = false;
};

// A built-in item the player appends, in the order it is given.
struct BuiltInItem {
    uint32_t id = 0;
    std::string text;
    bool checked = false;
};

struct MenuEditInput {
    std::vector<MenuItem> items;        // the control's menu as it stands
    int32_t displayRightMode = 1;       // 0: none of the control's items are kept
    std::vector<int32_t> blockedIds;    // the first BlockedIdCount entries of BlockedIds
    size_t customItemCount = 0;         // the author's items appended after the control's
    std::vector<BuiltInItem> builtIns;  // the shown built-in items only
};

struct MenuEditPlan {
    std::vector<size_t> removed;  // positions in the original menu, ascending
    bool separatorBeforeCustom = false;
    bool separatorBeforeBuiltIns = false;
    std::vector<BuiltInItem> builtIns;
};

MenuEditPlan PlanMenuEdit(const MenuEditInput& input);

// The built-in items, from the record's show flags and texts and the preferences' state, in menu order. Ids: Setup
// 40007, Always on top 40012, Sound 40013, MIDI 40015, Run at start-up 40014, Minimize 40008, Maximize/Restore 40009,
// Close 40006.
struct BuiltInSettings {
    bool showSetup = false, showAlwaysOnTop = false, showSound = false, showMidi = false, showStartup = false,
         showMinimize = false, showMaximize = false, showClose = false;
    std::string setup, alwaysOnTop, sound, midi, startup, minimize, maximize, restore, close;
    bool alwaysOnTopOn = false, soundOn = false, midiOn = false, startupOn = false;
    bool maximizedOrFullScreen = false;
};
std::vector<BuiltInItem> BuiltInItems(const BuiltInSettings& settings);

// The main window's WM_COMMAND id for a built-in menu item's id; 0 for other ids.
uint16_t MainWindowCommandFor(uint32_t menuId);

}  // namespace hooks
