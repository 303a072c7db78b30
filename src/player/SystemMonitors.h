// The system's monitors on Win32, for the display area choice: the monitors, the primary screen and its work area,
// and the message shown when a requested monitor does not exist.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "player/Monitors.h"

namespace player {

// GetMonitorInfoA from user32, looked up on first use; FALSE when the system lacks it.
BOOL GetMonitorInfoSafe(HMONITOR monitor, MONITORINFOEXA* info);

// The system's monitors, primary screen and message box, for the display area choice.
class Win32MonitorSystem : public MonitorSystem {
public:
    // Messages are shown over `owner` with the application's title as caption.
    Win32MonitorSystem(HWND owner, std::string caption) : owner_(owner), caption_(std::move(caption)) {}
    void Enumerate(MonitorTable& table) override;
    Rect PrimaryScreen() override;
    Rect PrimaryWorkArea() override;
    void ShowMessage(const std::string& text) override;

private:
    HWND owner_;
    std::string caption_;
};

}  // namespace player
