// Choosing the display area the player works in.
#include "player/Monitors.h"

#include <algorithm>
#include <cctype>

namespace player {

namespace {

// Grows into to the smallest rectangle holding both. For example, (0,0,1920,1080) widened by
// (1920,0,3200,1024) becomes (0,0,3200,1080).
void Widen(Rect& into, const Rect& r) {
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// A decimal number with an optional sign that fits an int32; anything else is "none".
int32_t ParseMonitorValue(const std::string& text) {
    // The caller has already lower-cased the text, so "ALL" and "All" match here too.
    if (text == "all") {
        return 0;
    }
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // A bare sign with no digits after it is rejected.
    if (i == text.size()) {
        return -1;
    }
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
        // The limit is checked after each digit, so "2147483648" is rejected before the int64
        // accumulator could overflow. A leading minus yields a negative number, such as -3 for
        // "-3", which SelectMonitor treats as no selection.
        if (value > INT32_MAX) {
            return -1;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

void PrimaryFallback(MonitorSystem& system, DisplayArea& area) {
    area.monitorRect = system.PrimaryScreen();
    area.workRect = system.PrimaryWorkArea();
}

}  // namespace

void MonitorTable::Clear() {
    count = 0;
}

bool MonitorTable::Add(const MonitorEntry& entry) {
    // Once 21 entries are held, further monitors are dropped.
    if (count >= kMaxMonitors) {
        return false;
    }
    entries[count] = entry;
    // Clear resets only count, so the first entry seeds the unions instead of being widened
    // against values left from an earlier enumeration.
    if (count == 0) {
        unionMonitor = entry.monitor;
        unionWork = entry.work;
    } else {
        Widen(unionMonitor, entry.monitor);
        Widen(unionWork, entry.work);
    }
    ++count;
    // Returns false right after the 21st entry is stored, which ends the enumeration at exactly
    // kMaxMonitors.
    return count < kMaxMonitors;
}

int32_t RequestedMonitor(const std::vector<std::string>& arguments) {
    int32_t requested = -1;
    for (const std::string& argument : arguments) {
        std::string lower = argument;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower.size() > 3 && lower.compare(0, 3, "/m:") == 0) {
            requested = ParseMonitorValue(lower.substr(3));
        }
    }
    return requested;
}

int32_t SelectMonitor(int32_t number, MonitorSystem& system, MonitorTable& table, DisplayArea& area) {
    table.Clear();
    system.Enumerate(table);
    // Negative numbers, including the -1 that means none, fail only after enumerating, so the
    // caller still finds the table current.
    if (number < 0) {
        return 0;
    }
    if (number == 0) {
        area.monitorRect = table.unionMonitor;
        area.workRect = table.unionWork;
        return 1;
    }
    // Numbers are 1-based: monitor 3 reads entries[2], and with two monitors any number from 3 up
    // is reported and fails.
    if (number > table.count) {
        system.ShowMessage("Monitor No. " + std::to_string(number) + " not found!");
        return 0;
    }
    area.monitorRect = table.entries[number - 1].monitor;
    area.workRect = table.entries[number - 1].work;
    return table.count;
}

DisplayChoice ChooseDisplayArea(int32_t requestedMonitor,
                                const DisplaySettings& settings,
                                bool noMultipleMonitors,
                                MonitorSystem& system,
                                MonitorTable& table) {
    DisplayChoice choice;
    DisplayArea& area = choice.area;
    // Without multiple-monitor functions, the primary screen's rectangles are stored in entries[0]
    // and count is left as it was.
    if (noMultipleMonitors) {
        PrimaryFallback(system, area);
        table.entries[0].monitor = area.monitorRect;
        table.entries[0].work = area.workRect;
        return choice;
    }
    area.chosenMonitor = requestedMonitor;
    // The command line wins only when it names monitor 0 or a monitor that exists; -1 from no
    // switch falls through to the settings.
    if (SelectMonitor(area.chosenMonitor, system, table, area) != 0) {
        return choice;
    }
    // The primary rectangles are placed first, so the area holds usable rectangles whatever the
    // selection below does.
    PrimaryFallback(system, area);

    if (settings.monitorMode == 1) {
        area.chosenMonitor = 0;
    } else {
        area.chosenMonitor = settings.monitorNumber;
        // If several monitors carry the primary flag, the last one found wins; if none does,
        // monitorNumber stays.
        if (settings.primaryMonitor == 1) {
            // The table is current: the failed selection above enumerated it.
            for (int32_t i = 0; i < table.count; ++i) {
                if (table.entries[i].flags & kMonitorPrimaryFlag) {
                    area.chosenMonitor = i + 1;
                }
            }
        }
    }
    if (SelectMonitor(area.chosenMonitor, system, table, area) == 0) {
        PrimaryFallback(system, area);
    } else if (settings.monitorMode == 2) {
        // Every monitor except the chosen one gets a clone. With three monitors and monitor 2
        // chosen, clones with tags 0 and 2 are planned; with 0 chosen, all three get clones.
        for (int32_t n = 1; n <= table.count; ++n) {
            if (n != area.chosenMonitor) {
                choice.clones.push_back({n - 1, table.entries[n - 1].monitor});
            }
        }
    }
    return choice;
}

}  // namespace player
