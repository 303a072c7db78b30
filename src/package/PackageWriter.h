// Writes sessions of the appended package: copies the program image, then appends items and a session header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/PackageFiles.h"
#include "package/PackageFormat.h"

namespace package {

struct PackageItem {
    std::string sourcePath;      // read from this file when not empty,
    std::vector<uint8_t> bytes;  // else these bytes are the item
    std::string fileName;
    std::string directory;  // recorded directory: the default extraction folder
    std::string tag;
    uint64_t fileTime = 0;  // FILETIME; 0 takes the source file's last-write time, or the time of writing
};

struct SessionOptions {
    std::string name;
    std::string creator;
    std::string key;
    std::string user;
    bool absoluteOffset = false;  // version word 0x8CF9BF0D instead of 0x8CF9BF0C
    int compressionLevel = 6;     // zlib level for items of 109 bytes and more
};

// Called after every block written: the item's name, uncompressed bytes of the session done, session total.
using WriteProgress = std::function<void(const std::string& fileName, uint64_t done, uint64_t total)>;

class PackageWriter {
public:
    explicit PackageWriter(FileSystem& fileSystem = StdFileSystem::Instance()) : fileSystem_(fileSystem) {}

    // Checks the lengths of the session's texts and of every item's texts. Throws PackageError.
    static void CheckSession(const SessionOptions& options, const std::vector<PackageItem>& items);

    // Copies the whole of source to out (the program image, or a package to add a session to).
    void CopyImage(const std::string& sourcePath, OutputFile& out);

    // Appends one session at the current end of out.
    void AppendSession(OutputFile& out,
                       const SessionOptions& options,
                       const std::vector<PackageItem>& items,
                       const WriteProgress& progress = {});

    // Convenience: image + one session into a new file.
    void Write(const std::string& imagePath,
               const std::string& outPath,
               const SessionOptions& options,
               const std::vector<PackageItem>& items,
               const WriteProgress& progress = {});

private:
    FileSystem& fileSystem_;
};

}  // namespace package
