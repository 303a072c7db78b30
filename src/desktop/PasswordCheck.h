// The start-up password check: up to three entries, each hashed and compared with the hash the packager stored.
// Platform-free: the prompt, the pause and the wrong-entry message are given by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

inline constexpr int kPasswordAttempts = 3;
// The longest entry that is taken from the dialog; the rest of a longer one is not read.
inline constexpr size_t kPasswordMaxLength = 1024;

struct PasswordCheckCalls {
    // Asks once; none when the user cancelled.
    std::function<std::optional<std::string>()> prompt;
    // After a wrong entry: the pause and the message.
    std::function<void()> wrongEntry;
    // The hash of an entry (the packager's by default).
    std::function<int32_t(std::string_view)> hash;
};

// True when an entry's hash equals `expectedHash` within three attempts. A stored hash of 0 means the packager
// stored none: no entry is accepted against it.
bool CheckPassword(int32_t expectedHash, const PasswordCheckCalls& calls);

}  // namespace desktop
