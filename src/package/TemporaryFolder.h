// The per-run temporary folder under the system's temporary path, and the removal of everything extracted into it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "package/ItemRouting.h"
#include "win/UniqueHandle.h"

namespace package {

// The system temporary path with a trailing backslash.
std::string SystemTempPath();

struct TemporaryFolderChoice {
    std::string path;  // without a trailing backslash
    int number = 0;
    std::string instanceSuffix;
};

// Creates the first free folder among "Sdr_Rt", "Sdr_Rt1", "Sdr_Rt2", ... under `tempPath` (which ends with a
// backslash); a folder left by an ended run is deleted and taken. Throws PackageError("Can't create dir " + path).
TemporaryFolderChoice CreateTemporaryFolder(const std::string& tempPath);

// In use: its mutex exists, or a file at any depth cannot be opened for reading and writing exclusively.
bool TemporaryFolderInUse(const std::string& path);

// Deletes the folder with everything in it, asking nothing; links to other folders are removed, not followed.
// True when the folder is gone.
bool DeleteFolderTree(const std::string& path);

// The mutex (not initially owned) that marks the folder as in use for this run.
win::UniqueMutex CreateFolderMutex(const std::string& path);

// Deletes a file, trying up to `attempts` times `delayMs` apart while it still exists.
bool DeleteFileWithRetries(const std::string& path, int attempts = 22, DWORD delayMs = 111);

// How the retries above wait between attempts (Sleep by default); tests count the waits instead of timing them.
// An empty function restores the default. Returns the previous one.
using RetryWait = std::function<void(DWORD delayMs)>;
RetryWait SetRetryWait(RetryWait wait);
// Removes one extracted file at exit: clears a read-only attribute, deletes with retries, and hands what still
// cannot go to the removal at the next restart. True when the file is gone.
bool RemoveFileAtExit(const std::string& path);
// Asks the system to delete a file or an empty folder at the next restart (failures are ignored).
void ScheduleRemovalAtRestart(const std::string& path);

// Removal steps for the files read's lists: the extracted files (in list order, `between` runs between files),
// the satellite configurations from last to first, the satellite tools, then the tag folders bottom-up.
void RemoveExtractedItems(PackageItems& items, const std::function<void()>& between);

// Makes `programFolder` the current directory and removes the temporary folder (only when it is empty).
void RemoveTemporaryFolder(const std::string& temporaryFolder, const std::string& programFolder);

}  // namespace package
