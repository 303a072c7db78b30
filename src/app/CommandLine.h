// The program's arguments as the entry reads them: blanks separate, double quotes group and are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// All words of the command line, the program's own name first.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

enum class ProgramMode { Player, Remover };

// The mode chosen by the first argument (after the program name), in any letter case.
ProgramMode ModeFor(const std::vector<std::string>& arguments);

}  // namespace app
