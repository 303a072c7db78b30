// The context menu edit on real menus, and the owner window's command procedure.
#include "hooks/MenuHook.h"

#include <atomic>

#include "hooks/ImportHooks.h"

namespace hooks {

namespace {

// The answer to the runner message with which an owner window keeps its own procedure.
constexpr LRESULT kKeepOwnProcedure = -1696;
constexpr WORD kFirstCustomItem = 41000;
constexpr WORD kLastCustomItem = 41999;

// One process-wide slot: overwritten each time a different owner window is subclassed.
std::atomic<WNDPROC> savedOwnerProcedure{nullptr};
// Stays 0 until InstallMenuEditor runs; while it is 0, the owner is not asked before being
// subclassed.
UINT menuRunnerMessage = 0;
MenuEditSource menuSource;

// Built-in ids are posted, not sent, to the main window, and custom ids run the record's line.
// Every message, handled or not, then goes on to the saved procedure, or to DefWindowProcA when
// none is saved.
LRESULT CALLBACK MenuCommandProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        if (const uint16_t command = MainWindowCommandFor(id)) {
            if (HWND main = State().mainWindow.load()) {
                ::PostMessageA(main, WM_COMMAND, command, 0);
            }
        } else if (id >= kFirstCustomItem && id <= kLastCustomItem && State().runCustomMenuItem) {
            State().runCustomMenuItem(id - kFirstCustomItem);
        }
    }
    const WNDPROC saved = savedOwnerProcedure.load();
    return saved ? ::CallWindowProcA(saved, hwnd, message, wParam, lParam)
                 : ::DefWindowProcA(hwnd, message, wParam, lParam);
}

void SubclassOwner(HWND owner) {
    const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(owner, GWLP_WNDPROC));
    // Already ours: saving it again would make the saved procedure this one, and CallWindowProcA
    // would then call it without end.
    if (current == &MenuCommandProcedure) {
        return;
    }
    if (menuRunnerMessage != 0 &&
        ::SendMessageA(owner, menuRunnerMessage, 5, static_cast<LPARAM>(-5)) == kKeepOwnProcedure) {
        return;
    }
    savedOwnerProcedure.store(current);
    ::SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuCommandProcedure));
}

void EditMenu(HMENU menu, HWND owner) {
    if (owner) {
        SubclassOwner(owner);
    }
    if (!menuSource || !menu) {
        return;
    }
    // The menu is read afresh at each show, overwriting whatever `items` the source supplied.
    MenuEditInput input = menuSource();
    input.items = ReadMenuItems(menu);
    ApplyMenuEdit(menu, PlanMenuEdit(input), State().appendCustomLines);
}

}  // namespace

// A submenu item reads as -2 whatever its wID, so a blocked-id list holding -2 removes submenus.
std::vector<MenuItem> ReadMenuItems(HMENU menu) {
    std::vector<MenuItem> items;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU;
        if (!::GetMenuItemInfoA(menu, UINT(i), TRUE, &info)) {
            break;
        }
        MenuItem item;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.id = info.hSubMenu ? -2 : int32_t(info.wID);
        items.push_back(item);
    }
    return items;
}

void ApplyMenuEdit(HMENU menu, const MenuEditPlan& plan, const std::function<size_t(HMENU)>& appendCustom) {
    // Deletes from the highest position down, so each deletion leaves the positions still to
    // delete unchanged: for {1, 3}, 3 goes before 1.
    for (auto it = plan.removed.rbegin(); it != plan.removed.rend(); ++it) {
        ::DeleteMenu(menu, UINT(*it), MF_BYPOSITION);
    }
    if (plan.separatorBeforeCustom) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    // The count the callback returns is not used.
    if (appendCustom) {
        appendCustom(menu);
    }
    if (plan.separatorBeforeBuiltIns) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    for (const BuiltInItem& item : plan.builtIns) {
        ::AppendMenuA(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), item.id, item.text.c_str());
    }
}

// editMenu is pointed at EditMenu only after the source and the message are stored.
void InstallMenuEditor(MenuEditSource source, UINT runnerMessage) {
    menuSource = std::move(source);
    menuRunnerMessage = runnerMessage;
    State().editMenu = &EditMenu;
}

}  // namespace hooks
