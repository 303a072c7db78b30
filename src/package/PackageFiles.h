// What the package reader and writer read from and write to: byte sources, output streams and files, and the
// file system that opens them. The standard-library file system here serves the native build and the packager;
// the player uses the Win32 one (Win32PackageFiles.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace package {

// Random-access bytes: a file or a buffer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to count bytes at offset; returns how many were read (fewer only at the end).
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};

// Where an item's bytes go: a memory stream set by a handler, or an output file.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, size_t count) = 0;  // throws on failure
};

// A growable in-memory stream. It grows only by the bytes actually written to it.
class MemoryStream : public ByteSink {
public:
    void Write(const void* data, size_t count) override;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    std::vector<uint8_t> bytes_;
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override;

private:
    std::vector<uint8_t> bytes_;
};

// A file being written. Closing twice is harmless; the destructor closes without reporting errors.
class OutputFile : public ByteSink {
public:
    virtual uint64_t Position() const = 0;
    virtual void Seek(uint64_t position) = 0;              // writer only: to fill in a header after its data
    virtual void SetLastWriteTime(uint64_t fileTime) = 0;  // applied when the file is closed
    virtual void Close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opened so that other processes may still read and write the file. Throws PackageError, also for anything
    // but a regular file.
    virtual std::unique_ptr<ByteSource> OpenRead(const std::string& path) = 0;
    // Created or truncated. Throws PackageError("Cannot create file " + path), which the C library's file system
    // follows with the system's reason.
    virtual std::unique_ptr<OutputFile> Create(const std::string& path) = 0;
    virtual void Remove(const std::string& path) noexcept = 0;
    virtual std::string CurrentExecutablePath() = 0;
    // Last-write time as a FILETIME; 0 when unknown.
    virtual uint64_t LastWriteTime(const std::string& path) = 0;
};

// The C library's files. Outside Windows a backslash in a path is taken as a folder separator, so that the
// package's Windows-style directories and tags work unchanged.
class StdFileSystem : public FileSystem {
public:
    static StdFileSystem& Instance();
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override;
    std::unique_ptr<OutputFile> Create(const std::string& path) override;
    void Remove(const std::string& path) noexcept override;
    std::string CurrentExecutablePath() override;
    uint64_t LastWriteTime(const std::string& path) override;

    static std::string NativePath(const std::string& path);
};

}  // namespace package
