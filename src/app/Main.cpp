// The program entry of the player: remover or player, chosen by the first argument.
#include <windows.h>

#include "app/CommandLine.h"
#include "app/PlayerEntry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::vector<std::string> words = app::SplitCommandLine(::GetCommandLineA());
    std::vector<std::string> arguments(words.size() > 1 ? words.begin() + 1 : words.end(), words.end());
    app::RegisterSplashWindowClass();
    if (app::ModeFor(arguments) == app::ProgramMode::Remover) {
        return app::RunRemoverMode(arguments);
    }
    return app::RunPlayerMode(arguments);
}
