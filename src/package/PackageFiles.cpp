// Byte sources and sinks over memory and over the C library's files.
#include "package/PackageFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "package/PackageFormat.h"

#ifdef _WIN32
#include <sys/utime.h>
// The one Win32 function this platform-free file needs; declared here so that it does not pull in <windows.h>.
extern "C" __declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module,
                                                                            char* name,
                                                                            unsigned long size);
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace package {

void MemoryStream::Write(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

size_t MemoryByteSource::ReadAt(uint64_t offset, void* buffer, size_t count) {
    if (offset >= bytes_.size()) {
        return 0;
    }
    const size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
}

namespace {

int SeekFile(std::FILE* f, uint64_t position) {
#ifdef _WIN32
    return _fseeki64(f, int64_t(position), SEEK_SET);
#else
    return fseeko(f, off_t(position), SEEK_SET);
#endif
}

class StdByteSource : public ByteSource {
public:
    StdByteSource(std::FILE* f, uint64_t size) : file_(f), size_(size) {
        // Large enough that the backward session search (220-byte reads one byte apart) stays in the buffer.
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    }
    ~StdByteSource() override { std::fclose(file_); }
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset >= size_) {
            return 0;
        }
        if (offset != position_) {
            if (SeekFile(file_, offset) != 0) {
                position_ = UINT64_MAX;
                return 0;
            }
            position_ = offset;
        }
        const size_t n = std::fread(buffer, 1, count, file_);
        position_ += n;
        return n;
    }

private:
    std::FILE* file_;
    uint64_t size_;
    uint64_t position_ = 0;
};

class StdOutputFile : public OutputFile {
public:
    StdOutputFile(std::FILE* f, std::string path) : file_(f), path_(std::move(path)) {
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    }
    ~StdOutputFile() override {
        if (file_) {
            std::fclose(file_);
        }
    }
    void Write(const void* data, size_t count) override {
        if (count != 0 && std::fwrite(data, 1, count, file_) != count) {
            throw PackageError("Write error on " + path_ + ": " + std::strerror(errno));
        }
        position_ += count;
    }
    uint64_t Position() const override { return position_; }
    void Seek(uint64_t position) override {
        if (std::fflush(file_) != 0 || SeekFile(file_, position) != 0) {
            throw PackageError("Write error on " + path_);
        }
        position_ = position;
    }
    void SetLastWriteTime(uint64_t fileTime) override {
        fileTime_ = fileTime;
        hasTime_ = true;
    }
    void Close() override {
        if (!file_) {
            return;
        }
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) {
            throw PackageError("Write error on " + path_);
        }
        if (hasTime_) {
            int64_t seconds;
            uint32_t nanoseconds;
            UnixFromFileTime(fileTime_, seconds, nanoseconds);
#ifdef _WIN32
            struct __utimbuf64 times = {seconds, seconds};
            _utime64(path_.c_str(), &times);
#else
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;  // the access time stays
            times[1].tv_sec = time_t(seconds);
            times[1].tv_nsec = long(nanoseconds);
            utimensat(AT_FDCWD, path_.c_str(), times, 0);
#endif
        }
    }

private:
    std::FILE* file_;
    std::string path_;
    uint64_t position_ = 0;
    uint64_t fileTime_ = 0;
    bool hasTime_ = false;
};

}  // namespace

StdFileSystem& StdFileSystem::Instance() {
    static StdFileSystem instance;
    return instance;
}

std::string StdFileSystem::NativePath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') {
            c = '/';
        }
    }
    return p;
#endif
}

std::unique_ptr<ByteSource> StdFileSystem::OpenRead(const std::string& path) {
    const std::string native = NativePath(path);
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(native.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) {
        throw PackageError("Cannot open file " + path + ": not a regular file");
    }
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) {
        throw PackageError("Cannot open file " + path + ": " + std::strerror(errno));
    }
#else
    // Opened without waiting, so that a FIFO or a device is refused instead of blocking the reader.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw PackageError("Cannot open file " + path + ": " + std::strerror(errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw PackageError("Cannot open file " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        throw PackageError("Cannot open file " + path + ": " + std::strerror(errno));
    }
#endif
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(native, ec);
    if (ec) {
        std::fclose(f);
        throw PackageError("Cannot open file " + path + ": " + ec.message());
    }
    return std::make_unique<StdByteSource>(f, size);
}

std::unique_ptr<OutputFile> StdFileSystem::Create(const std::string& path) {
    const std::string native = NativePath(path);
    std::FILE* f = std::fopen(native.c_str(), "wb");
    if (!f) {
        throw PackageError("Cannot create file " + path + ": " + std::strerror(errno));
    }
    return std::make_unique<StdOutputFile>(f, native);
}

void StdFileSystem::Remove(const std::string& path) noexcept {
    std::remove(NativePath(path).c_str());
}

std::string StdFileSystem::CurrentExecutablePath() {
#ifdef _WIN32
    char name[1024];
    const unsigned long n = GetModuleFileNameA(nullptr, name, sizeof(name));
    return n > 0 && n < sizeof(name) ? std::string(name, n) : std::string();
#else
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
#endif
}

uint64_t StdFileSystem::LastWriteTime(const std::string& path) {
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0) {
        return 0;
    }
    return FileTimeFromUnix(st.st_mtime, 0);
#else
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) {
        return 0;
    }
    return FileTimeFromUnix(st.st_mtim.tv_sec, uint32_t(st.st_mtim.tv_nsec));
#endif
}

}  // namespace package
