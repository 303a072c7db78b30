// The player's own context menu (PopupMenu1): built anew from the menu model on each right click, shown, and the
// chosen item carried out. Also the record's custom lines in the movie control's own menu.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "commands/MenuModel.h"

namespace player {

class MainForm;

class PlayerMenu {
public:
    explicit PlayerMenu(MainForm& form) : form_(form) {}
    PlayerMenu(const PlayerMenu&) = delete;
    PlayerMenu& operator=(const PlayerMenu&) = delete;

    // A right click at `screen`: unless the movie takes right clicks as its menu key, the menu opens there and the
    // chosen item is carried out.
    void Popup(POINT screen);
    // What the menu holds now.
    commands::PlayerMenuInput Input() const;
    void Carry(const commands::MenuEntry& entry);

    // The record's custom lines appended to the control's menu (ids 41000 + line index); returns how many.
    size_t AppendCustomLines(HMENU menu) const;
    // A command from those lines: the movie is told the line's text.
    void ChooseCustomLine(uint32_t id);

private:
    MainForm& form_;
    // Kept across openings for the run; the control's zoom is not read back.
    int32_t zoomLevel_ = 0;
    bool actualSizeChecked_ = false;
};

}  // namespace player
