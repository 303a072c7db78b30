// The monitor choice and the clone windows.
#include "player/MonitorChoice.h"

#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/SystemMonitors.h"

namespace player {

namespace fields = package::fields;

// Builds the system view and copies the three monitor fields of the record, then lets
// ChooseDisplayArea decide. Windows 95 and NT 4 count as systems without multiple monitors, so
// there only the primary screen is used.
void MonitorChoice::Choose(MainForm& form) {
    Win32MonitorSystem system(form.Handle(), form.App().Title());
    DisplaySettings settings;
    settings.monitorMode = form.Record().Get(fields::MonitorMode);
    settings.monitorNumber = form.Record().Get(fields::MonitorNumber);
    settings.primaryMonitor = form.Record().Get(fields::PrimaryMonitor);
    const DisplayChoice choice =
        ChooseDisplayArea(form.Options().requestedMonitor, settings, IsWindows95 || IsWindowsNT4, system, monitors_);
    WindowState& state = form.State();
    state.ChosenMonitor = choice.area.chosenMonitor;
    state.MonitorRect = {choice.area.monitorRect.left, choice.area.monitorRect.top, choice.area.monitorRect.right,
                         choice.area.monitorRect.bottom};
    state.WorkRect = {choice.area.workRect.left, choice.area.workRect.top, choice.area.workRect.right,
                      choice.area.workRect.bottom};
    // Clearing first destroys any clone windows from an earlier call, so calling Choose again
    // replaces them rather than adding more. Each new clone gets the plan's tag, the table index
    // of the monitor it covers.
    clones_.clear();
    for (const CloneWindowPlan& plan : choice.clones) {
        const RECT bounds{plan.bounds.left, plan.bounds.top, plan.bounds.right, plan.bounds.bottom};
        clones_.push_back(std::make_unique<TfrmClone>(form.Handle(), state.BackColor, plan.tag, bounds));
    }
}

void MonitorChoice::Reselect(MainForm& form) {
    Win32MonitorSystem system(form.Handle(), form.App().Title());
    WindowState& state = form.State();
    DisplayArea area;
    area.chosenMonitor = state.ChosenMonitor;
    // The table is enumerated again either way. A failed selection (ChosenMonitor below 0, or a
    // number beyond the new monitor count) leaves MonitorRect and WorkRect as they were.
    if (SelectMonitor(state.ChosenMonitor, system, monitors_, area) == 0) {
        return;
    }
    state.MonitorRect = {area.monitorRect.left, area.monitorRect.top, area.monitorRect.right, area.monitorRect.bottom};
    state.WorkRect = {area.workRect.left, area.workRect.top, area.workRect.right, area.workRect.bottom};
}

}  // namespace player
