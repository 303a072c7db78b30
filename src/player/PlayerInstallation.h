// What offering the movie player's installation needs from the system: starting the installer and waiting for it
// while the window's messages are handled, unique temporary files for the download page and its movie, and the
// movie control's loaded code module.
#pragma once

#include <windows.h>

#include <string>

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

// The loaded module of the movie control: the bundled engine while it is in use, else looked up (never loaded) by
// its possible names; null when none is loaded.
HMODULE FindFlashModule();

}  // namespace player
