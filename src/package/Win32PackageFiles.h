// The package reader's files on Win32: the package is opened letting other processes read and write it, and an
// extracted file gets its last-write time with SetFileTime (creation and access times stay).
#pragma once

#include "package/PackageFiles.h"

namespace package {

class Win32FileSystem : public FileSystem {
public:
    static Win32FileSystem& Instance();
    std::unique_ptr<ByteSource> OpenRead(const std::string& path) override;
    std::unique_ptr<OutputFile> Create(const std::string& path) override;
    void Remove(const std::string& path) noexcept override;
    std::string CurrentExecutablePath() override;
    uint64_t LastWriteTime(const std::string& path) override;
};

}  // namespace package
