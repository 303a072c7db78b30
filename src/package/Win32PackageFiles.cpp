// Win32 files for the package reader and writer.
#include "package/Win32PackageFiles.h"

#include <windows.h>

#include <algorithm>

#include "package/PackageFormat.h"
#include "win/UniqueHandle.h"

namespace package {

namespace {

// Gives the package reader reads at any offset of the opened file, and remembers where the file
// pointer stands so that reads that follow one another need no seek.
class Win32ByteSource : public ByteSource {
public:
    Win32ByteSource(win::UniqueFile file, uint64_t size) : file_(std::move(file)), size_(size) {}
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset >= size_) {
            return 0;
        }
        // Seeks only when a request does not continue where the last read stopped; after a failed
        // seek position_ is UINT64_MAX, which no offset below size_ can equal, so the next call
        // seeks again.
        if (offset != position_) {
            LARGE_INTEGER to;
            to.QuadPart = LONGLONG(offset);
            if (!::SetFilePointerEx(file_.Get(), to, nullptr, FILE_BEGIN)) {
                position_ = UINT64_MAX;
                return 0;
            }
            position_ = offset;
        }
        size_t total = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (total < count) {
            DWORD read = 0;
            // ReadFile takes a DWORD count, so a large request is read in pieces of at most 1 MiB;
            // a zero-byte read means end of file, and the shorter total is returned.
            const DWORD want = DWORD(std::min<size_t>(count - total, 1u << 20));
            if (!::ReadFile(file_.Get(), out + total, want, &read, nullptr) || read == 0) {
                break;
            }
            total += read;
        }
        position_ += total;
        return total;
    }

private:
    win::UniqueFile file_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// Writes an extracted or written file in order, tracking the position itself so that Position
// needs no system call.
class Win32OutputFile : public OutputFile {
public:
    Win32OutputFile(win::UniqueFile file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    void Write(const void* data, size_t count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        while (count > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<size_t>(count, 1u << 20));
            // A short write counts as a failure too, so Write either puts all count bytes in the
            // file or throws.
            if (!::WriteFile(file_.Get(), p, chunk, &written, nullptr) || written != chunk) {
                throw PackageError("Write error on " + path_);
            }
            p += written;
            count -= written;
            position_ += written;
        }
    }
    uint64_t Position() const override { return position_; }
    // Lets a writer go back and fill in bytes reserved earlier; the tracked position follows the
    // seek only when it succeeds.
    void Seek(uint64_t position) override {
        LARGE_INTEGER to;
        to.QuadPart = LONGLONG(position);
        if (!::SetFilePointerEx(file_.Get(), to, nullptr, FILE_BEGIN)) {
            throw PackageError("Write error on " + path_);
        }
        position_ = position;
    }
    void SetLastWriteTime(uint64_t fileTime) override {
        FILETIME ft;
        // Splits the 64-bit FILETIME value into its low and high halves; the result of SetFileTime
        // is not checked.
        ft.dwLowDateTime = DWORD(fileTime);
        ft.dwHighDateTime = DWORD(fileTime >> 32);
        ::SetFileTime(file_.Get(), nullptr, nullptr, &ft);
    }
    void Close() override { file_.Reset(); }

private:
    win::UniqueFile file_;
    std::string path_;
    uint64_t position_ = 0;
};

}  // namespace

Win32FileSystem& Win32FileSystem::Instance() {
    // A function-local static, built once on the first call and shared by every caller.
    static Win32FileSystem instance;
    return instance;
}

std::unique_ptr<ByteSource> Win32FileSystem::OpenRead(const std::string& path) {
    // Other processes may keep reading and writing the file while it is open; its size is read
    // once here and stays fixed for the source's life.
    win::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file || !::GetFileSizeEx(file.Get(), &size)) {
        throw PackageError("Cannot open file " + path);
    }
    return std::make_unique<Win32ByteSource>(std::move(file), uint64_t(size.QuadPart));
}

std::unique_ptr<OutputFile> Win32FileSystem::Create(const std::string& path) {
    // CREATE_ALWAYS truncates an existing file, and a share mode of 0 keeps other opens out while
    // it is written.
    win::UniqueFile file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        throw PackageError("Cannot create file " + path);
    }
    return std::make_unique<Win32OutputFile>(std::move(file), path);
}

void Win32FileSystem::Remove(const std::string& path) noexcept {
    ::DeleteFileA(path.c_str());
}

std::string Win32FileSystem::CurrentExecutablePath() {
    char buffer[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer, DWORD(sizeof(buffer)));
    // A result equal to the buffer size means the path was cut off, so an empty string is returned
    // then, as on failure.
    return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

uint64_t Win32FileSystem::LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    // Joins the two halves of the last-write FILETIME; 0 is returned when the attributes cannot be
    // read.
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace package
