// The program's command line, read once by the entry.
#include "app/CommandLine.h"

#include <cstdlib>

#include "app/RemovalList.h"
#include "player/Monitors.h"

namespace app {

// Blanks are any bytes at or below the space character, so tabs and line breaks separate words
// too. A double quote only switches quoting on or off and is never copied, so quoted blanks stay
// inside the word. For example, `run "a b"c d` gives "run", "a bc" and "d". An unclosed quote runs
// to the end of the text, and a pair of quotes with nothing between them and no other letters
// yields an empty word.
std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    size_t i = 0;
    for (;;) {
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) <= ' ') {
            ++i;
        }
        if (i >= commandLine.size()) {
            break;
        }
        std::string word;
        bool quoted = false;
        while (i < commandLine.size() && (quoted || static_cast<unsigned char>(commandLine[i]) > ' ')) {
            if (commandLine[i] == '"') {
                quoted = !quoted;
            } else {
                word += commandLine[i];
            }
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

ProgramMode ModeFor(const std::vector<std::string>& arguments) {
    // An empty list, or any first argument other than "/uninstall" in some letter case, selects
    // the player.
    return !arguments.empty() && UpperCase(arguments[0]) == "/UNINSTALL" ? ProgramMode::Remover : ProgramMode::Player;
}

CommandLine ParseCommandLine(std::vector<std::string> arguments) {
    CommandLine line;
    line.mode = ModeFor(arguments);
    if (line.mode == ProgramMode::Remover) {
        // With "/DELETEEXE" second, this path is "/DELETEEXE" itself.
        line.removalListPath = arguments.size() > 1 ? arguments[1] : std::string();
        line.deleteExe = arguments.size() > 1 && UpperCase(arguments[1]) == "/DELETEEXE";
        // The loop runs only when the second argument is "/DELETEEXE", and only over indexes 3 and
        // 4 that exist, so it gives at most two handles. Text that is not a decimal number gives 0
        // from strtoull.
        for (size_t i = 3; line.deleteExe && i <= 4 && i < arguments.size(); ++i) {
            line.handlesToClose.push_back(static_cast<uintptr_t>(std::strtoull(arguments[i].c_str(), nullptr, 10)));
        }
    } else {
        line.commandMode = !arguments.empty() && UpperCase(arguments[0]) == "/C";
        line.requestedMonitor = player::RequestedMonitor(arguments);
    }
    line.arguments = std::move(arguments);
    return line;
}

}  // namespace app
