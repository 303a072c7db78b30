// The per-run temporary folder under the system's temporary path, and the removal of everything extracted into it.
#include "package/TemporaryFolder.h"

#include <utility>

#include "package/PackageFormat.h"

namespace package {

namespace {

// Highest candidate number CreateTemporaryFolder tries; hitting an existing folder at this number
// throws.
constexpr int kMaxFolderNumber = 100000;

// Strips trailing backslashes but never shortens below four characters, so the drive root "C:\"
// keeps its backslash. "C:\Temp\x\\" becomes "C:\Temp\x".
std::string WithoutBackslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

// A file counts as locked when it cannot be opened for reading and writing with no sharing, so a
// refusal for any reason counts. Subfolders are searched recursively, but reparse points are not
// followed out of the tree. A missing or unreadable folder reports false.
bool AnyFileLocked(const std::string& folder) {
    WIN32_FIND_DATAA data;
    win::UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!find) {
        return false;
    }
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && AnyFileLocked(path)) {
                return true;
            }
            continue;
        }
        win::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            return true;
        }
    } while (::FindNextFileA(find.Get(), &data));
    return false;
}

// Deletion is best effort and all failures are ignored. The read-only attribute is cleared before
// each delete. A reparse point is removed as a folder without entering it, so its target's
// contents stay untouched.
void DeleteTreeContent(const std::string& folder) {
    WIN32_FIND_DATAA data;
    win::UniqueFind find(::FindFirstFileA((folder + "\\*").c_str(), &data));
    if (!find) {
        return;
    }
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            ::SetFileAttributesA(path.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                DeleteTreeContent(path);
            }
            ::RemoveDirectoryA(path.c_str());
        } else {
            ::DeleteFileA(path.c_str());
        }
    } while (::FindNextFileA(find.Get(), &data));
}

// Kept in a function-local static; an empty wait means DeleteFileWithRetries falls back to Sleep.
RetryWait& CurrentRetryWait() {
    static RetryWait wait;
    return wait;
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string SystemTempPath() {
    char buffer[MAX_PATH + 1] = {};
    // GetTempPathA returns 0 on failure, or the needed size when the buffer is too small; both
    // cases give an empty string. The result always ends in a backslash, so an empty path becomes
    // "\".
    const DWORD length = ::GetTempPathA(sizeof buffer, buffer);
    std::string path(buffer, length < sizeof buffer ? length : 0);
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    return path;
}

// A running instance holds the mutex created by CreateFolderMutex for this path. Without that
// mutex, any locked file still marks the folder as in use.
bool TemporaryFolderInUse(const std::string& path) {
    win::UniqueMutex mutex(::OpenMutexA(SYNCHRONIZE, FALSE, FolderMutexName(path).c_str()));
    if (mutex) {
        return true;
    }
    return AnyFileLocked(WithoutBackslash(path));
}

// Success is judged only by whether the folder is gone afterwards, not by the results of the
// individual calls.
bool DeleteFolderTree(const std::string& path) {
    const std::string folder = WithoutBackslash(path);
    DeleteTreeContent(folder);
    ::RemoveDirectoryA(folder.c_str());
    return !FolderExists(folder);
}

TemporaryFolderChoice CreateTemporaryFolder(const std::string& tempPath) {
    std::string base = tempPath;
    if (base.empty() || base.back() != '\\') {
        base += '\\';
    }
    TemporaryFolderChoice choice;
    bool deletedThisName = false;
    for (;;) {
        const std::string candidate = base + TemporaryFolderName(choice.number);
        if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
            choice.path = candidate;
            break;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS || choice.number >= kMaxFolderNumber) {
            throw PackageError("Can't create dir " + candidate);
        }
        // A folder that came back after it was deleted belongs to someone else: move on.
        if (!deletedThisName && !TemporaryFolderInUse(candidate) && DeleteFolderTree(candidate)) {
            deletedThisName = true;
            continue;
        }
        ++choice.number;
        deletedThisName = false;
    }
    choice.instanceSuffix = InstanceSuffixFor(choice.number);
    return choice;
}

// The mutex name is derived from the path, as in TemporaryFolderInUse, so holding this mutex makes
// other instances skip the folder.
win::UniqueMutex CreateFolderMutex(const std::string& path) {
    return win::UniqueMutex(::CreateMutexA(nullptr, FALSE, FolderMutexName(path).c_str()));
}

// A missing file or path stops the loop at once with false, so callers that need to know whether
// the file is gone must check again. The wait runs only between attempts: 3 attempts wait at most
// twice.
bool DeleteFileWithRetries(const std::string& path, int attempts, DWORD delayMs) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (::DeleteFileA(path.c_str())) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return false;
        }
        if (attempt + 1 < attempts) {
            if (const RetryWait& wait = CurrentRetryWait()) {
                wait(delayMs);
            } else {
                ::Sleep(delayMs);
            }
        }
    }
    return false;
}

// Returns the previous wait so that the caller can restore it later.
RetryWait SetRetryWait(RetryWait wait) {
    return std::exchange(CurrentRetryWait(), std::move(wait));
}

bool RemoveFileAtExit(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // Someone made it read-only while the program ran: the attribute is ours to clear on our own file.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        ::SetFileAttributesA(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    }
    // A file removed by someone else makes DeleteFileWithRetries return false, so the second
    // existence check turns that case into success.
    if (DeleteFileWithRetries(path) || ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    // A file that is still present stays until the next restart, and the caller is told false.
    ScheduleRemovalAtRestart(path);
    return false;
}

void ScheduleRemovalAtRestart(const std::string& path) {
    ::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Files go first, then folders, because RemoveDirectoryA only removes an empty folder. The
// callback runs after each extracted file and is not run for any other item.
void RemoveExtractedItems(PackageItems& items, const std::function<void()>& between) {
    for (const std::string& file : items.extractedFiles) {
        RemoveFileAtExit(file);
        if (between) {
            between();
        }
    }
    // Untagged files are not on the list other parts read, but the folder cannot go while they are in it.
    for (const std::string& file : items.rootFiles) {
        RemoveFileAtExit(file);
    }
    // Reverse order removes the files listed after a folder before that folder. An entry ending in
    // a backslash is a folder.
    for (auto it = items.satelliteIniEntries.rbegin(); it != items.satelliteIniEntries.rend(); ++it) {
        if (!it->empty() && it->back() == '\\') {
            ::RemoveDirectoryA(it->substr(0, it->size() - 1).c_str());
        } else {
            DeleteFileWithRetries(*it);
        }
    }
    for (const SatelliteTool& tool : items.satelliteTools) {
        DeleteFileWithRetries(tool.path);
    }
    // Each folder is walked up towards the temporary folder, deepest level first. "a\b\" tries
    // temporary + "a\b" and then temporary + "a". A folder that fails to go and still exists is
    // scheduled for removal at restart.
    for (auto it = items.itemFolders.rbegin(); it != items.itemFolders.rend(); ++it) {
        std::string folder = *it;
        while (!folder.empty() && folder.back() == '\\') {
            folder.pop_back();
        }
        while (!folder.empty()) {
            const std::string path = items.temporaryFolder + folder;
            if (!::RemoveDirectoryA(path.c_str()) && FolderExists(path)) {
                ScheduleRemovalAtRestart(path);
            }
            const size_t slash = folder.find_last_of('\\');
            folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
        }
    }
}

void RemoveTemporaryFolder(const std::string& temporaryFolder, const std::string& programFolder) {
    ::SetCurrentDirectoryA(programFolder.c_str());
    if (!temporaryFolder.empty()) {
        const std::string folder = WithoutBackslash(temporaryFolder);
        // A folder a file could not leave goes at the next restart, after that file.
        if (!::RemoveDirectoryA(folder.c_str()) && FolderExists(folder)) {
            ScheduleRemovalAtRestart(folder);
        }
    }
}

}  // namespace package
