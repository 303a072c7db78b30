// The player's replacements for the file, URL, sound, cursor, key and menu functions the movie control calls, and
// the installers that write them over every stored copy of the real functions' addresses in the control's module,
// the URL library and the shell utility library. Installed once, right after the control exists; never removed.
#pragma once

#include <windows.h>

#include <atomic>
#include <bitset>
#include <cstddef>
#include <functional>
#include <string>

namespace hooks {

// What the replacements read from the rest of the player. Set on the GUI thread before the installers run; the
// flags may change later and are read from any thread.
struct HookState {
    std::atomic<HWND> mainWindow{nullptr};
    const std::bitset<256>* keyDownMap = nullptr;  // keys the main window has seen go down
    std::atomic<bool> soundMuted{false};
    std::atomic<bool> cursorLocked{false};  // the package carries its own cursor file
    std::string temporaryFolder;            // the player's temporary folder
    std::atomic<bool> player6OrLater{false};
    // The control's context menu is edited here before it shows; empty until the menu editor is installed.
    void (*editMenu)(HMENU menu, HWND owner) = nullptr;
    // Appends the record's custom lines to the control's menu and returns how many; empty: none.
    std::function<size_t(HMENU menu)> appendCustomLines;
    // Runs the record's custom line with this index; empty: nothing happens.
    std::function<void(int index)> runCustomMenuItem;
};
HookState& State();

// The three patch sets. Each returns the number of stored addresses replaced (0 when its module is not loaded or a
// function it replaces cannot be found).
size_t PatchFlashModule(HMODULE controlModule);
size_t PatchUrlLibrary();
size_t PatchShellUtilityLibrary();

// Which set's functions to look for in a module; the tests patch a module of their own with the control's set.
enum class PatchSet { Control, UrlLibrary, ShellUtility };
size_t PatchModule(HMODULE module, size_t windowSize, size_t limit, PatchSet set);

}  // namespace hooks
