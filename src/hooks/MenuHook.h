// The edit of the movie control's context menu, run by the TrackPopupMenu replacement, and the command procedure
// put on the menu's owner window so that the player's own items reach the main window.
#pragma once

#include <windows.h>

#include <functional>

#include "hooks/MenuEdit.h"

namespace hooks {

// What the edit needs from the player, asked each time a menu shows: the record's menu settings, the preferences'
// check marks and the window's state, with `items` left empty (the hook reads the menu itself).
using MenuEditSource = std::function<MenuEditInput()>;

// Makes the TrackPopupMenu replacement edit menus. `runnerMessage` is the registered message the owner window is
// asked first; an owner that answers it with -1696 keeps its own procedure.
void InstallMenuEditor(MenuEditSource source, UINT runnerMessage);

// Applies `plan` to `menu` (the tests and the replacement share it); `appendCustom` appends the custom items
// (plan.customItemCount of them) after the separator that may come before them.
void ApplyMenuEdit(HMENU menu, const MenuEditPlan& plan, const std::function<size_t(HMENU)>& appendCustom = {});
// The items of `menu` as the plan sees them; stops at the first item that cannot be read.
std::vector<MenuItem> ReadMenuItems(HMENU menu);

}  // namespace hooks
