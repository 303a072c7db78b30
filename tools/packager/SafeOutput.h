// Outputs that appear whole or not at all: a file is written under a temporary name beside its target and renamed
// over it only when complete, so a failure keeps whatever the target held before and leaves no partial file.
#pragma once

#include <string>

namespace packager {

// A name beside target that does not exist yet: target + ".partial-" + random hexadecimal digits.
std::string TemporaryNameBeside(const std::string& target);

class ReplacingOutput {
public:
    explicit ReplacingOutput(std::string target);
    ~ReplacingOutput();  // removes the temporary file unless committed
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;

    const std::string& TemporaryPath() const { return temporary_; }
    const std::string& Target() const { return target_; }
    // Renames the temporary file over the target, keeping the permission bits of the file it replaces.
    // Throws std::runtime_error with the system's reason.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace packager
