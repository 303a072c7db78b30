// A file system in memory for the package tests: files are byte vectors, written through at every write so that
// a partly written file can be seen (and its removal checked).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/PackageFiles.h"
#include "package/PackageFormat.h"

namespace package_test {

// Each path maps to a byte vector, with an optional write time in a second map. executablePath is
// what CurrentExecutablePath reports.
class MemoryFileSystem : public package::FileSystem {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, uint64_t> times;
    std::string executablePath = "C:\\app\\projector.exe";

    // A missing path throws PackageError, as a failed open on disk would. The returned source
    // reads the stored vector for that path.
    std::unique_ptr<package::ByteSource> OpenRead(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) {
            throw package::PackageError("Cannot open file " + path);
        }
        return std::make_unique<package::MemoryByteSource>(it->second);
    }

    // An empty path, a path ending in a backslash (a folder) or a set failCreate throws. Otherwise
    // the file is emptied and its time dropped, so a recreated file reports time 0 until
    // SetLastWriteTime is called.
    std::unique_ptr<package::OutputFile> Create(const std::string& path) override {
        if (path.empty() || path.back() == '\\' || failCreate) {
            throw package::PackageError("Cannot create file " + path);
        }
        files[path].clear();
        times.erase(path);
        return std::make_unique<File>(*this, path);
    }

    // Removes both the bytes and the time. Removing a path that is not there does nothing.
    void Remove(const std::string& path) noexcept override {
        files.erase(path);
        times.erase(path);
    }

    std::string CurrentExecutablePath() override { return executablePath; }
    // A path with no recorded time, including a missing path, reports 0.
    uint64_t LastWriteTime(const std::string& path) override {
        auto it = times.find(path);
        return it == times.end() ? 0 : it->second;
    }

    std::string Text(const std::string& path) const {
        const auto& b = files.at(path);
        return std::string(b.begin(), b.end());
    }

    // When set, every Create throws, which lets tests reach the code paths for files that cannot
    // be created.
    bool failCreate = false;

private:
    // Writes go straight into the file system's map rather than a buffer. Bytes are therefore
    // visible before Close, and a file removed after a failure really disappears.
    class File : public package::OutputFile {
    public:
        File(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
        // A write past the end grows the vector first, zero-filling any gap left by a Seek. For
        // example, with 4 bytes stored, position 2 and 5 bytes to write, the vector grows to 7 and
        // bytes 2..6 are replaced.
        void Write(const void* data, size_t count) override {
            auto& bytes = fs_.files[path_];
            const auto* p = static_cast<const uint8_t*>(data);
            if (position_ + count > bytes.size()) {
                bytes.resize(position_ + count);
            }
            std::copy(p, p + count, bytes.begin() + long(position_));
            position_ += count;
        }
        uint64_t Position() const override { return position_; }
        // Seek only moves the position. A later Write there overwrites in place or extends the
        // file.
        void Seek(uint64_t position) override { position_ = position; }
        void SetLastWriteTime(uint64_t fileTime) override { fs_.times[path_] = fileTime; }
        // Nothing is held back by Write, so there is nothing to flush.
        void Close() override {}

    private:
        MemoryFileSystem& fs_;
        std::string path_;
        uint64_t position_ = 0;
    };
};

}  // namespace package_test
