// The program entry of the player: remover or player, chosen by the first argument.
#include <windows.h>

#include <exception>

#include "app/CommandLine.h"
#include "app/PlayerEntry.h"
#include "player/StartupTrace.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    player::StartupMark("entry");
    std::vector<std::string> words = app::SplitCommandLine(::GetCommandLineA());
    const app::CommandLine commandLine = app::ParseCommandLine(
        std::vector<std::string>(words.size() > 1 ? words.begin() + 1 : words.end(), words.end()));
    app::RegisterSplashWindowClass();
    try {
        if (commandLine.mode == app::ProgramMode::Remover) {
            return app::RunRemoverMode(commandLine);
        }
        return app::RunPlayerMode(commandLine);
    } catch (const std::exception& error) {
        // The last resort for an error nothing else reported.
        ::MessageBoxA(nullptr, error.what(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
}
