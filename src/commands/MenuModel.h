// The player's own context menu as data: which items it shows, in which order, with which check marks and enabling,
// built anew for each right click from the playback items, the movie's custom items, the record's fixed custom
// lines and the player's commands. Also the record's custom lines as the movie control's own menu shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandDispatcher.h"

namespace commands {

enum class MenuAction {
    None,  // a separator, or the "Quality" item itself
    ZoomIn,
    ZoomOut,
    ActualSize,
    QualityLow,
    QualityMedium,
    QualityHigh,
    Play,
    Loop,
    Rewind,
    Forward,
    Back,
    Custom,  // a movie-added or record item: its caption goes to the menu notification
    Setup,
    AlwaysOnTop,
    Sound,
    Midi,
    Startup,
    Minimize,
    MaximizeOrRestore,
    Close,
};

struct MenuEntry {
    bool separator = false;
    std::string caption;
    MenuAction action = MenuAction::None;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuEntry> children;  // the "Quality" sub-items
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// The player's item switches and captions from the record (captions at most 127 characters are used).
struct PlayerItems {
    bool showSetup = false, showAlwaysOnTop = false, showSound = false, showMidi = false, showStartup = false,
         showMinimize = false, showMaximize = false, showClose = false;
    std::string setup, alwaysOnTop, sound, midi, startup, minimize, maximize, restore, close;
};

struct PlayerMenuInput {
    bool displayRight = false;        // the "DisplayRight" preference is 1
    std::vector<int32_t> blockedIds;  // the first BlockedIdCount entries of BlockedIds
    int32_t zoomLevel = 0;
    bool actualSizeChecked = false;
    std::string quality;  // the control's Quality2 text
    bool loop = false;    // the control's Loop
    std::vector<CustomMenuItem> movieItems;
    std::string recordLines;  // the record's CustomMenuItems
    PlayerItems player;
    // States the player items show.
    bool preferencesVisible = false;  // the preferences dialog is open: Setup is disabled
    bool alwaysOnTop = false, muted = false, midiMuted = false, windowsStartup = false;
    bool maximizedOrFullScreen = false;
};

std::vector<MenuEntry> BuildPlayerMenu(const PlayerMenuInput& input);

// The record's custom lines split at CR LF, LF or CR (a final line break ends the last line).
std::vector<std::string> SplitMenuLines(const std::string& text);

// A record line as the movie control's menu shows it: id 41000 + its line index, an empty line as the text "-", a
// line equal to the previous shown one skipped. Lines past index 999 are left out: their ids would leave the range
// the menu's owner passes on.
struct CustomLine {
    uint32_t id = 0;
    std::string text;
    friend bool operator==(const CustomLine&, const CustomLine&) = default;
};
std::vector<CustomLine> ControlMenuLines(const std::string& recordLines);

inline constexpr uint32_t kFirstCustomLineId = 41000;
inline constexpr uint32_t kLastCustomLineId = 41999;
inline constexpr size_t kMaxCaption = 127;

}  // namespace commands
