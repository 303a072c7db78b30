// Byte sources and sinks over memory and over the C library's files.
#include "package/PackageFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "package/PackageFormat.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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

// The platform's file-descriptor calls an output file needs.
#ifdef _WIN32
int CreateForWriting(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const uint8_t* data, size_t count) {
    return _write(fd, data, unsigned(std::min<size_t>(count, 1u << 30)));
}
bool SeekDescriptor(int fd, uint64_t position) {
    return _lseeki64(fd, int64_t(position), SEEK_SET) >= 0;
}
int CloseDescriptor(int fd) {
    return _close(fd);
}
void SetDescriptorTime(int fd, int64_t seconds, uint32_t) {
    struct __utimbuf64 times = {seconds, seconds};
    _futime64(fd, &times);
}
#else
int CreateForWriting(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
long WriteSome(int fd, const uint8_t* data, size_t count) {
    ssize_t n;
    do {
        n = ::write(fd, data, std::min<size_t>(count, size_t(1) << 30));
    } while (n < 0 && errno == EINTR);
    return long(n);
}
bool SeekDescriptor(int fd, uint64_t position) {
    return ::lseek(fd, off_t(position), SEEK_SET) >= 0;
}
int CloseDescriptor(int fd) {
    return ::close(fd);
}
void SetDescriptorTime(int fd, int64_t seconds, uint32_t nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = long(nanoseconds);
    ::futimens(fd, times);
}
#endif

// An output file over a descriptor. Small writes (the writer's headers) gather in a buffer made at the first of
// them; blocks as large as the buffer go straight to the file. The time is set through the descriptor after the
// last bytes are written, so no later write moves it and the path is not looked up again.
class StdOutputFile : public OutputFile {
public:
    StdOutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~StdOutputFile() override {
        if (fd_ >= 0) {
            try {
                Flush();
            } catch (const PackageError&) {
            }
            CloseDescriptor(fd_);
        }
    }
    void Write(const void* data, size_t count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        if (pending_ + count > kBufferSize) {
            Flush();
        }
        if (count >= kBufferSize) {
            WriteAll(p, count);
        } else if (count > 0) {
            if (!buffer_) {
                buffer_.reset(new uint8_t[kBufferSize]);
            }
            std::memcpy(buffer_.get() + pending_, p, count);
            pending_ += count;
        }
        position_ += count;
    }
    uint64_t Position() const override { return position_; }
    void Seek(uint64_t position) override {
        Flush();
        if (!SeekDescriptor(fd_, position)) {
            throw PackageError("Write error on " + path_);
        }
        position_ = position;
    }
    void SetLastWriteTime(uint64_t fileTime) override {
        fileTime_ = fileTime;
        hasTime_ = true;
    }
    void Close() override {
        if (fd_ < 0) {
            return;
        }
        try {
            Flush();
        } catch (...) {
            CloseDescriptor(fd_);
            fd_ = -1;
            throw;
        }
        if (hasTime_) {
            int64_t seconds;
            uint32_t nanoseconds;
            UnixFromFileTime(fileTime_, seconds, nanoseconds);
            SetDescriptorTime(fd_, seconds, nanoseconds);
        }
        const bool ok = CloseDescriptor(fd_) == 0;
        fd_ = -1;
        if (!ok) {
            throw PackageError("Write error on " + path_ + ": " + std::strerror(errno));
        }
    }

private:
    static constexpr size_t kBufferSize = 1 << 16;

    void Flush() {
        const size_t n = pending_;
        pending_ = 0;
        WriteAll(buffer_.get(), n);
    }
    void WriteAll(const uint8_t* p, size_t count) {
        while (count > 0) {
            const long n = WriteSome(fd_, p, count);
            if (n <= 0) {
                throw PackageError("Write error on " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC));
            }
            p += n;
            count -= size_t(n);
        }
    }

    int fd_;
    std::string path_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t pending_ = 0;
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
    // The size of what was opened, not of what the path names by now.
    if (_fstat64(_fileno(f), &st) != 0) {
        std::fclose(f);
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
    return std::make_unique<StdByteSource>(f, uint64_t(st.st_size));
}

std::unique_ptr<OutputFile> StdFileSystem::Create(const std::string& path) {
    const std::string native = NativePath(path);
    const int fd = CreateForWriting(native.c_str());
    if (fd < 0) {
        throw PackageError("Cannot create file " + path + ": " + std::strerror(errno));
    }
    return std::make_unique<StdOutputFile>(fd, native);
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
