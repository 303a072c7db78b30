// The program's command line: words, quotes and the program mode.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(CommandLine, WordsQuotesAndMode) {
    EXPECT_EQ(app::SplitCommandLine("\"C:\\Program Files\\m.exe\"  /uninstall \"C:\\a b\\list.txt\"\tx"),
              (std::vector<std::string>{"C:\\Program Files\\m.exe", "/uninstall", "C:\\a b\\list.txt", "x"}));
    EXPECT_EQ(app::SplitCommandLine("a\"b c\"d"), (std::vector<std::string>{"ab cd"}));
    EXPECT_EQ(app::ModeFor({"/Uninstall", "x"}), app::ProgramMode::Remover);
    EXPECT_EQ(app::ModeFor({"/c", "/UNINSTALL"}), app::ProgramMode::Player) << "only the first argument counts";
    EXPECT_EQ(app::ModeFor({}), app::ProgramMode::Player);
}

TEST(CommandLine, SwitchesAreReadOnceIntoTheRecord) {
    struct Case {
        std::vector<std::string> arguments;
        app::ProgramMode mode;
        bool commandMode;
        int32_t monitor;
        std::string listPath;
        bool deleteExe;
        std::vector<uintptr_t> handles;
    } cases[] = {
        {{}, app::ProgramMode::Player, false, -1, "", false, {}},
        {{"/c"}, app::ProgramMode::Player, true, -1, "", false, {}},
        {{"/C", "/m:2"}, app::ProgramMode::Player, true, 2, "", false, {}},
        {{"x", "/c"}, app::ProgramMode::Player, false, -1, "", false, {}},
        {{"/cc"}, app::ProgramMode::Player, false, -1, "", false, {}},
        {{"/M:ALL", "/m:3"}, app::ProgramMode::Player, false, 3, "", false, {}},
        {{"/uninstall", "C:\\a b\\list.txt", "/m:2"},
         app::ProgramMode::Remover,
         false,
         -1,
         "C:\\a b\\list.txt",
         false,
         {}},
        {{"/UNINSTALL", "/DeleteExe", "C:\\x.exe", "12", "34", "56"},
         app::ProgramMode::Remover,
         false,
         -1,
         "/DeleteExe",
         true,
         {12, 34}},
        {{"/uninstall", "/deleteexe", "C:\\x.exe", "7"}, app::ProgramMode::Remover, false, -1, "/deleteexe", true, {7}},
        {{"/uninstall"}, app::ProgramMode::Remover, false, -1, "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("no arguments") : c.arguments[0]);
        const app::CommandLine line = app::ParseCommandLine(c.arguments);
        EXPECT_EQ(line.arguments, c.arguments);
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.commandMode, c.commandMode);
        EXPECT_EQ(line.requestedMonitor, c.monitor);
        EXPECT_EQ(line.removalListPath, c.listPath);
        EXPECT_EQ(line.deleteExe, c.deleteExe);
        EXPECT_EQ(line.handlesToClose, c.handles);
    }
}

}  // namespace
