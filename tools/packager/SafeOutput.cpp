// Temporary names beside a target and the rename that replaces it.
#include "SafeOutput.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "package/PackageFiles.h"

namespace packager {

namespace fs = std::filesystem;

// Each try draws 32 random bits, so a name looks like "out.exe.partial-0000beef". A name is used
// only when symlink_status finds nothing there, so a dangling symbolic link also counts as taken.
// Otherwise another number is drawn.
std::string TemporaryNameBeside(const std::string& target) {
    std::random_device random;
    for (;;) {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), ".partial-%08x", unsigned(random()));
        std::string candidate = target + suffix;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) {
            return candidate;
        }
    }
}

ReplacingOutput::ReplacingOutput(std::string target)
    : target_(std::move(target)), temporary_(TemporaryNameBeside(target_)) {}

// Only an output that was never committed removes its temporary file. Errors are ignored, so the
// destructor does not throw.
ReplacingOutput::~ReplacingOutput() {
    if (!committed_) {
        std::error_code ec;
        fs::remove(package::StdFileSystem::NativePath(temporary_), ec);
    }
}

void ReplacingOutput::Commit() {
    const fs::path from = package::StdFileSystem::NativePath(temporary_);
    const fs::path to = package::StdFileSystem::NativePath(target_);
    std::error_code ec;
    // After the rename, the target has the temporary file's permission bits, so the replaced
    // file's bits are copied onto it first. A missing or non-regular target leaves the bits as
    // created.
    const fs::file_status previous = fs::status(to, ec);
    if (!ec && fs::is_regular_file(previous)) {
        fs::permissions(from, previous.permissions(), ec);
    }
    fs::rename(from, to, ec);
    if (ec) {
        throw std::runtime_error("Cannot write " + target_ + ": " + ec.message());
    }
    // This is set only after a successful rename, so a throw above still lets the destructor
    // remove the temporary file.
    committed_ = true;
}

}  // namespace packager
