// The program's arguments as the entry reads them: blanks separate, double quotes group and are dropped.
#include "app/CommandLine.h"

#include "app/RemovalList.h"

namespace app {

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
    return !arguments.empty() && UpperCase(arguments[0]) == "/UNINSTALL" ? ProgramMode::Remover : ProgramMode::Player;
}

}  // namespace app
