// The program's command line: words, quotes and the program mode.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(CommandLine, WordsQuotesAndMode) {
    // Runs of spaces and tabs separate words, and quotes only group spaces, so the quote marks
    // themselves are dropped.
    EXPECT_EQ(app::SplitCommandLine("\"C:\\Program Files\\m.exe\"  /uninstall \"C:\\a b\\list.txt\"\tx"),
              (std::vector<std::string>{"C:\\Program Files\\m.exe", "/uninstall", "C:\\a b\\list.txt", "x"}));
    // Quotes in the middle of a word do not split it: a"b c"d becomes the single word "ab cd".
    EXPECT_EQ(app::SplitCommandLine("a\"b c\"d"), (std::vector<std::string>{"ab cd"}));
    // The mode switch is matched without regard to case.
    EXPECT_EQ(app::ModeFor({"/Uninstall", "x"}), app::ProgramMode::Remover);
    EXPECT_EQ(app::ModeFor({"/c", "/UNINSTALL"}), app::ProgramMode::Player) << "only the first argument counts";
    EXPECT_EQ(app::ModeFor({}), app::ProgramMode::Player);
}

}  // namespace
