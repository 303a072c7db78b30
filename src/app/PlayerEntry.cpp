// The two modes of the program once the entry has chosen one.
#include "app/PlayerEntry.h"

#include <windows.h>

#include "app/Remover.h"
#include "forms/Application.h"
#include "forms/IdentityForm.h"
#include "player/FormParts.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/PlayerParts.h"

namespace app {

void RegisterSplashWindowClass() {
    WNDCLASSA wc{};
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = player::SplashWindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "VNT_SPLASHWINDOW";
    ::RegisterClassA(&wc);
}

int RunRemoverMode(const std::vector<std::string>& arguments) {
    const RemoverEnvironment environment = DefaultRemoverEnvironment();
    try {
        RunRemover(arguments, environment);
        return 0;
    } catch (const std::exception& error) {
        const std::string caption = player::FileNamePart(environment.exePath);
        ::MessageBoxA(nullptr, error.what(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
}

int RunPlayerMode(const std::vector<std::string>& arguments) {
    player::InitializeSystemValues();
    forms::Application application;
    application.Initialize();
    player::PlayerFormParts parts;
    player::StartupOptions options;
    options.arguments = arguments;
    int exitCode = 0;
    {
        player::MainForm mainForm(application, parts, options);
        application.SetMainForm(&mainForm);
        mainForm.Load();
        forms::TfrmSpindaraID identity;
        if (mainForm.StartupAborted) {
            exitCode = application.ExitCode();
        } else {
            identity.CreateWithText(mainForm.Record.Get(package::fields::ApplicationId));
            if (mainForm.Record.Get(package::fields::StartInTray) == 1 && parts.Preference("SystemTray_Icon") == 1) {
                application.ShowMainForm = false;
                application.Minimize();
                parts.RunShowSequence(mainForm);
            }
            exitCode = application.Run();
        }
        application.SetMainForm(nullptr);
    }
    return exitCode;
}

}  // namespace app
