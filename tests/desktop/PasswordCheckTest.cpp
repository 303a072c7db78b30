// The start-up password check: three attempts, cancel, the stored hash of none, and the hash it shares with the
// packager.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "desktop/PasswordCheck.h"
#include "package/PasswordHash.h"

namespace {

using desktop::CheckPassword;
using desktop::PasswordCheckCalls;

// Answers prompts from a queue of entries, where an empty optional is a cancelled prompt, and
// counts prompts and wrong-entry calls.
struct Script {
    std::deque<std::optional<std::string>> entries;
    int prompts = 0;
    int wrong = 0;
    PasswordCheckCalls Calls() {
        PasswordCheckCalls calls;
        calls.prompt = [this]() -> std::optional<std::string> {
            ++prompts;
            // Each prompt takes the next entry. A case must queue at least as many entries as it
            // expects prompts.
            auto entry = entries.front();
            entries.pop_front();
            return entry;
        };
        calls.wrongEntry = [this] { ++wrong; };
        return calls;
    }
};

TEST(PasswordCheck, AttemptsTable) {
    // The expected hash comes from the packager's function, so both sides have to hash alike.
    const int32_t expected = package::PasswordHash("secret");
    struct Case {
        const char* what;
        std::deque<std::optional<std::string>> entries;
        bool accepted;
        int prompts;
        int wrong;
    } cases[] = {
        {"right at once", {"secret"}, true, 1, 0},
        {"blanks around it are trimmed", {"  secret\t"}, true, 1, 0},
        {"right on the third", {"a", "b", "secret"}, true, 3, 2},
        {"three wrong", {"a", "b", "c", "secret"}, false, 3, 3},
        {"cancelled at once", {std::nullopt}, false, 1, 0},
        {"cancelled after a wrong one", {"a", std::nullopt}, false, 2, 1},
        {"case matters", {"SECRET", "Secret", "secreT"}, false, 3, 3},
    };
    for (Case& c : cases) {
        Script script{c.entries};
        EXPECT_EQ(CheckPassword(expected, script.Calls()), c.accepted) << c.what;
        EXPECT_EQ(script.prompts, c.prompts) << c.what;
        EXPECT_EQ(script.wrong, c.wrong) << c.what;
    }
}

TEST(PasswordCheck, AStoredHashOfNoneAcceptsNothing) {
    // Even an entry whose hash happens to be 0 does not open a package that stored no hash.
    Script script{{"x", "y", "z"}};
    PasswordCheckCalls calls = script.Calls();
    // Every entry hashes to 0 here, the same as the stored value of none, and all three are still
    // counted as wrong.
    calls.hash = [](std::string_view) { return 0; };
    EXPECT_FALSE(CheckPassword(0, calls));
    EXPECT_EQ(script.wrong, 3);
}

TEST(PasswordCheck, AVeryLongEntryIsHashedWithoutHarm) {
    const std::string longEntry(10000, 'p');
    // The full 10000-character entry is rejected on the first prompt. Only the entry already cut
    // to kPasswordMaxLength matches, on the second, so the third entry (a cancel) is never
    // reached.
    Script script{{longEntry, longEntry.substr(0, desktop::kPasswordMaxLength), std::nullopt}};
    EXPECT_TRUE(CheckPassword(package::PasswordHash(longEntry.substr(0, desktop::kPasswordMaxLength)), script.Calls()));
    EXPECT_EQ(script.prompts, 2);
}

}  // namespace
