// A temporary folder for one test, removed with everything in it at the end of the test.
#include "TestFolder.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace testing_support {

namespace {
// Gives every TestFolder in this process a different name part, even when two are made within the
// same tick.
std::atomic<unsigned> counter{0};
}

// GetTempPathA's result ends with a backslash, so the name is appended directly. If the name
// already exists, the loop tries again with the next counter value; any other failure throws. A
// constructed TestFolder therefore owns a folder it created itself.
TestFolder::TestFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    for (;;) {
        path_ = std::string(temp) + "ptest_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++) +
                "_" + std::to_string(GetTickCount());
        if (CreateDirectoryA(path_.c_str(), nullptr)) {
            break;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot create test folder " + path_);
        }
    }
}

// Errors from the removal are not reported.
TestFolder::~TestFolder() {
    DeleteTree(path_);
}

// Creates each level in turn, splitting at either kind of slash and skipping empty parts;
// CreateDirectoryA errors, such as an existing folder, are ignored. For "image\\~list.txt" it
// creates <path>\image and then <path>\image\~list.txt, both as folders. The loop ends once start
// passes the end of the string.
void TestFolder::MakeFolder(const std::string& relative) const {
    std::string path = path_;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        if (end > start) {
            path += "\\" + relative.substr(start, end - start);
            CreateDirectoryA(path.c_str(), nullptr);
        }
        start = end + 1;
    }
}

// Parent folders are made first, so "image\\a.png" works in a fresh TestFolder. CREATE_ALWAYS
// truncates an existing file. For an empty bytes string the write call is skipped, and written
// stays 0, which matches the size.
void TestFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    const size_t slash = relative.find_last_of("\\/");
    if (slash != std::string::npos) {
        MakeFolder(relative.substr(0, slash));
    }
    const std::string path = *this / relative;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path);
    }
    DWORD written = 0;
    const BOOL ok =
        bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Reads 64 KiB at a time until ReadFile reports zero bytes. Sharing for write lets it read a file
// that another process still holds open.
std::string ReadFileBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Works depth first: the contents of each folder go before the folder itself, since
// RemoveDirectoryA only removes an empty one. The "." and ".." entries are skipped; otherwise the
// recursion would revisit this folder and its parent.
void DeleteTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(child);
            } else {
                // Clearing the attributes lets read-only files be deleted.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

// Returns the running executable's path with its file name cut off, or "." when no separator is
// found.
std::string BinFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

}  // namespace testing_support
