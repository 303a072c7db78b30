// Win32 services of the movie loading flow and of the display area: starting programs and waiting, unique
// temporary files, the control's code module, and the system's monitors.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "player/Monitors.h"

namespace player {

// Handles the window messages waiting in this thread's queue; a quit request is left in the queue for the main loop.
void ProcessPendingMessages();

// Starts `file` with the "Open" verb and waits for it, handling window messages every 100 ms. Returns its exit
// code, or 0xFFFFFFFF when it cannot be started or its exit code cannot be read.
DWORD RunAndWait(const std::string& file, const std::string& parameters, int show);

// Writes `content` into the temporary folder under `pattern` (one "%d", numbered from 1). A file that already
// holds exactly this content is reused; one with other content is passed over. Returns the full path, or "" when
// no file could be written.
std::string WriteUniqueTempFile(const std::string& pattern, const std::string& content);

// The loaded module of the movie control, looked up (never loaded) by its possible names; null when none is loaded.
HMODULE FindFlashModule();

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
