// The context menu edit as a plan over the menu's items.
#include "hooks/MenuEdit.h"

#include <algorithm>

namespace hooks {

// With mode 0 every item goes. Otherwise blocked ids go, and so does a separator with no kept
// non-separator between it and the menu's start or the last kept separator: [sep, A, sep, B
// blocked, sep, C] keeps A, sep, C.
MenuEditPlan PlanMenuEdit(const MenuEditInput& input) {
    MenuEditPlan plan;
    if (input.displayRightMode == 0) {
        for (size_t i = 0; i < input.items.size(); ++i) {
            plan.removed.push_back(i);
        }
    } else {
        bool afterSeparator = true;  // a separator standing first is removed as well
        for (size_t i = 0; i < input.items.size(); ++i) {
            const MenuItem& item = input.items[i];
            if (item.separator) {
                if (afterSeparator) {
                    plan.removed.push_back(i);
                    continue;
                }
                afterSeparator = true;
            } else {
                if (std::find(input.blockedIds.begin(), input.blockedIds.end(), item.id) != input.blockedIds.end()) {
                    plan.removed.push_back(i);
                    continue;
                }
                afterSeparator = false;
            }
        }
    }
    // Positions of the kept items in the original menu.
    std::vector<size_t> keptPositions;
    // Walks `removed` alongside the items, which needs `removed` ascending, as the pass above
    // leaves it.
    for (size_t i = 0, r = 0; i < input.items.size(); ++i) {
        if (r < plan.removed.size() && plan.removed[r] == i) {
            ++r;
        } else {
            keptPositions.push_back(i);
        }
    }
    // `ends` is true when nothing is kept or the kept items end in a separator, so the custom
    // items need no separator of their own.
    const bool ends = keptPositions.empty() || input.items[keptPositions.back()].separator;
    if (keptPositions.size() == 1 && input.items[keptPositions[0]].separator) {
        plan.removed.push_back(keptPositions[0]);
        std::sort(plan.removed.begin(), plan.removed.end());
        keptPositions.clear();
    }
    bool empty = keptPositions.empty();
    bool endsWithSeparator = !empty && input.items[keptPositions.back()].separator;
    // Custom items count as a non-separator ending, so built-ins that follow them always get a
    // separator.
    if (input.customItemCount > 0) {
        if (!ends) {
            plan.separatorBeforeCustom = true;
        }
        empty = false;
        endsWithSeparator = false;
    }
    if (!input.builtIns.empty()) {
        // With mode 0 and no custom items, only the built-ins appear, with no separator. With
        // custom items, there is no separator before them and one before the built-ins.
        plan.separatorBeforeBuiltIns = !empty && !endsWithSeparator;
        plan.builtIns = input.builtIns;
    }
    return plan;
}

// Menu order follows the calls below, not the ids. Maximize and Restore share id 40009, with the
// text picked by the window's state, and only the four toggles carry check marks.
std::vector<BuiltInItem> BuiltInItems(const BuiltInSettings& s) {
    std::vector<BuiltInItem> items;
    auto add = [&](bool shown, uint32_t id, const std::string& text, bool checked) {
        if (shown) {
            items.push_back({id, text, checked});
        }
    };
    add(s.showSetup, 40007, s.setup, false);
    add(s.showAlwaysOnTop, 40012, s.alwaysOnTop, s.alwaysOnTopOn);
    add(s.showSound, 40013, s.sound, s.soundOn);
    add(s.showMidi, 40015, s.midi, s.midiOn);
    add(s.showStartup, 40014, s.startup, s.startupOn);
    add(s.showMinimize, 40008, s.minimize, false);
    add(s.showMaximize, 40009, s.maximizedOrFullScreen ? s.restore : s.maximize, false);
    add(s.showClose, 40006, s.close, false);
    return items;
}

// 0 also means "not a built-in", which lets MenuCommandProcedure go on to the custom item range.
uint16_t MainWindowCommandFor(uint32_t menuId) {
    switch (menuId) {
        case 40006:
            return 141;
        case 40007:
            return 143;
        case 40008:
            return 142;
        case 40009:
            return 144;
        case 40012:
            return 135;
        case 40013:
            return 136;
        case 40014:
            return 137;
        case 40015:
            return 138;
        default:
            return 0;
    }
}

}  // namespace hooks
