// The start-up password check.
#include "desktop/PasswordCheck.h"

#include "package/PasswordHash.h"

namespace desktop {

bool CheckPassword(int32_t expectedHash, const PasswordCheckCalls& calls) {
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        std::optional<std::string> entry = calls.prompt();
        if (!entry) {
            return false;
        }
        const int32_t hash = calls.hash ? calls.hash(*entry) : package::PasswordHash(*entry);
        // The entry is not kept longer than its hash needs it.
        entry->assign(entry->size(), '\0');
        if (expectedHash != 0 && hash == expectedHash) {
            return true;
        }
        if (calls.wrongEntry) {
            calls.wrongEntry();
        }
    }
    return false;
}

}  // namespace desktop
