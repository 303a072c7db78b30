// The display area: the monitor the window shows on (from the record and the "/m:" switch), its rectangle and work
// area, and the clone windows that mirror the movie on the other monitors.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "player/CloneForm.h"
#include "player/Monitors.h"

namespace player {

class MainForm;

class MonitorChoice {
public:
    // Chooses the monitor and writes ChosenMonitor, MonitorRect and WorkRect into the form's state; makes the clone
    // windows (hidden) when the record asks for them.
    void Choose(MainForm& form);
    void FreeCloneWindows() { clones_.clear(); }
    // Selects the chosen monitor again (after a display-mode change): its rectangles follow the new resolution.
    // The rectangles stay when it cannot be selected.
    void Reselect(MainForm& form);

    const MonitorTable& Monitors() const { return monitors_; }
    const std::vector<std::unique_ptr<TfrmClone>>& CloneWindows() const { return clones_; }

private:
    MonitorTable monitors_;
    std::vector<std::unique_ptr<TfrmClone>> clones_;
};

}  // namespace player
