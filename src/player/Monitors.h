// Choosing the display area the player works in: one monitor, all monitors as one area, or one monitor with
// background copies on the others. The decisions are made here; the system is reached through MonitorSystem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace player {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

constexpr uint32_t kMonitorPrimaryFlag = 1;  // MONITORINFOF_PRIMARY
constexpr int kMaxMonitors = 21;

struct MonitorEntry {
    Rect monitor;
    Rect work;
    uint32_t flags = 0;
    char device[32] = {};
};

// The table each enumeration fills: at most 21 monitors, in enumeration order, and the union rectangles of those.
struct MonitorTable {
    MonitorEntry entries[kMaxMonitors] = {};
    int32_t count = 0;
    Rect unionMonitor;
    Rect unionWork;

    void Clear();
    // Records one monitor; false once the table is full, which ends the enumeration.
    bool Add(const MonitorEntry& entry);
};

class MonitorSystem {
public:
    virtual ~MonitorSystem() = default;
    // Fills the table with the system's monitors (nothing when the system has no multiple-monitor functions).
    virtual void Enumerate(MonitorTable& table) = 0;
    // The primary screen: (0, 0, screen width, screen height) and the system work area.
    virtual Rect PrimaryScreen() = 0;
    virtual Rect PrimaryWorkArea() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

// The monitor asked for on the command line: every argument longer than 3 characters whose lower-case form begins
// with "/m:" sets it ("all" is 0, a decimal number that monitor, anything else -1); the last one wins; -1 if none.
int32_t RequestedMonitor(const std::vector<std::string>& arguments);

struct DisplayArea {
    Rect monitorRect;
    Rect workRect;
    int32_t chosenMonitor = -1;
};

// Enumerates, then takes monitor `number` (0: all monitors together). Returns 0 on failure (rectangles
// unchanged), 1 for number 0, else the monitor count. A number beyond the count is reported to the user.
int32_t SelectMonitor(int32_t number, MonitorSystem& system, MonitorTable& table, DisplayArea& area);

struct DisplaySettings {
    int32_t monitorMode = 0;  // 1 all monitors as one area, 2 one monitor plus clone windows, else one monitor
    int32_t monitorNumber = 0;
    int32_t primaryMonitor = 0;
};

struct CloneWindowPlan {
    int32_t tag = 0;  // table index of the monitor it covers
    Rect bounds;
};

struct DisplayChoice {
    DisplayArea area;
    std::vector<CloneWindowPlan> clones;
};

// The start-up rule: the monitor asked for on the command line (RequestedMonitor) first, then the settings, then
// the primary screen.
DisplayChoice ChooseDisplayArea(int32_t requestedMonitor,
                                const DisplaySettings& settings,
                                bool noMultipleMonitors,
                                MonitorSystem& system,
                                MonitorTable& table);

}  // namespace player
