// The program's command line, read once by the entry: the words (blanks separate, double quotes group and are
// dropped), then the mode and the switches of each mode in one record that the entry hands on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// All words of the command line, the program's own name first.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

enum class ProgramMode { Player, Remover };

// The mode chosen by the first argument (after the program name), in any letter case.
ProgramMode ModeFor(const std::vector<std::string>& arguments);

struct CommandLine {
    std::vector<std::string> arguments;  // the words after the program's name
    ProgramMode mode = ProgramMode::Player;

    // The player.
    bool commandMode = false;       // "/c" (any case) as the first argument: no window, only the preferences
    int32_t requestedMonitor = -1;  // the last "/m:" switch (any case): 0 all monitors, N one, -1 none or unreadable

    // The remover ("/uninstall" first).
    std::string removalListPath;            // the second argument
    bool deleteExe = false;                 // "/DELETEEXE" (any case) second: only the handles are closed
    std::vector<uintptr_t> handlesToClose;  // with "/DELETEEXE": the fourth and fifth arguments, as numbers
};

// Reads the arguments after the program's name.
CommandLine ParseCommandLine(std::vector<std::string> arguments);

}  // namespace app
