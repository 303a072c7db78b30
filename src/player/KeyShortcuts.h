// The movie shortcuts: Ctrl and a key run one call on the movie (or on the window), when the author lists the
// shortcut's command id in the record's key commands. One table row per shortcut: key, command id, action.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>

namespace player {

class MovieHost;
struct MovieHeader;

// What a shortcut acts on.
struct ShortcutTarget {
    MovieHost* movie = nullptr;  // null: the shortcuts that need the movie do nothing
    const MovieHeader* header = nullptr;
    std::function<void()> toggleFullScreen;
    std::function<void()> close;  // posts the close request unless the window is closing already
};

struct KeyShortcut {
    WPARAM key;       // virtual key, pressed with Ctrl alone
    int32_t command;  // the command id that must be listed in the record
    bool needsMovie;
    void (*run)(const ShortcutTarget& target);
};

std::span<const KeyShortcut> KeyShortcuts();

// The row for `key`, or null.
const KeyShortcut* FindKeyShortcut(WPARAM key);

}  // namespace player
