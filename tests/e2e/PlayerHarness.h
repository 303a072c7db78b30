// Packs movies into copies of the real projector.exe with the packager's own manifest code, runs them as a user
// would, and watches what they do: windows, the stand-in control's log, exit codes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestFolder.h"

namespace e2e {

// Writes `movie` as movie.swf into the folder, then packs a player from `manifest` (the packager's manifest
// shape; "projector" and "movie" are filled in when absent). Returns the packed executable's path.
std::string PackPlayer(const testing_support::TestFolder& folder,
                       const std::vector<uint8_t>& movie,
                       nlohmann::json manifest = nlohmann::json::object(),
                       const std::string& exeName = "player.exe");

struct PlayerRun {
    HANDLE process = nullptr;
    DWORD processId = 0;
    std::string logPath;  // the stand-in control's log

    PlayerRun() = default;
    PlayerRun(const PlayerRun&) = delete;
    PlayerRun& operator=(const PlayerRun&) = delete;
    PlayerRun(PlayerRun&& other) noexcept;
    ~PlayerRun();  // a player still running is ended

    // The player's log so far ("" when it has none yet).
    std::string Log() const;
    // Waits until the log holds `text`; false on time-out.
    bool WaitForLog(const std::string& text, DWORD timeoutMs = 15000) const;
    // The player's main window ("W_Playcore main"), waiting for it to appear; null on time-out.
    HWND WaitForMainWindow(DWORD timeoutMs = 15000) const;
    // Waits for the player to end by itself; returns its exit code, or STILL_ACTIVE on time-out.
    DWORD WaitForExit(DWORD timeoutMs = 20000);
    // Asks the main window to close and waits; ends the process when it does not. Returns the exit code.
    DWORD Close(DWORD timeoutMs = 20000);
};

struct RunOptions {
    std::vector<std::string> arguments;
    std::string standinVersion;  // PROJECTOR_STANDIN_VERSION for this run ("" leaves the default)
    std::string workingFolder;
};

// Starts a packed player with the stand-in control's log in the test folder.
PlayerRun StartPlayer(const testing_support::TestFolder& folder,
                      const std::string& exePath,
                      const RunOptions& options = {});

// Top-level windows of a process with the given class ("" for any).
std::vector<HWND> WindowsOf(DWORD processId, const std::string& className = "");

}  // namespace e2e
