// The two modes of the program once the entry has chosen one.
#include "app/PlayerEntry.h"

#include <windows.h>

#include "app/Remover.h"
#include "forms/Application.h"
#include "forms/IdentityForm.h"
#include "package/Win32PackageFiles.h"
#include "package/XovExeAppender.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/Preferences.h"
#include "player/StartupTrace.h"

namespace app {

void RegisterSplashWindowClass() {
    WNDCLASSA wc{};
    wc.style = CS_CLASSDC;
    // The splash screen is not shown yet: its class has the default procedure.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "VNT_SPLASHWINDOW";
    ::RegisterClassA(&wc);
}

int RunRemoverMode(const CommandLine& commandLine) {
    const RemoverEnvironment environment = DefaultRemoverEnvironment();
    try {
        RunRemover(commandLine, environment);
        return 0;
    } catch (const std::exception& error) {
        const std::string caption = player::FileNamePart(environment.exePath);
        ::MessageBoxA(nullptr, error.what(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
}

namespace {

// A bare player (the template the packager appends to) has no session header at all: it says so in words its user
// can act on. A package whose header is found still goes through the reader and its errors.
bool IsBarePlayer(const std::string& exePath) {
    try {
        return package::FindLastSessionHeader(*package::Win32FileSystem::Instance().OpenRead(exePath)) < 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int RunPlayerMode(const CommandLine& commandLine) {
    const std::string exePath = package::Win32FileSystem::Instance().CurrentExecutablePath();
    if (IsBarePlayer(exePath)) {
        ::MessageBoxA(nullptr, "This program carries no movie. Pack one with packager.",
                      player::FileNamePart(exePath).c_str(), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
        return player::kQuitPackageUnreadable;
    }
    player::StartupMark("package found");
    player::InitializeSystemValues();
    forms::Application application;
    application.Initialize();
    player::StartupMark("application made");
    player::StartupOptions options;
    options.arguments = commandLine.arguments;
    options.commandMode = commandLine.commandMode;
    options.requestedMonitor = commandLine.requestedMonitor;
    int exitCode = 0;
    {
        player::MainForm mainForm(application, options);
        application.SetMainForm(&mainForm);
        mainForm.Load();
        player::StartupMark("form created");
        forms::TfrmSpindaraID identity;
        if (mainForm.StartupAborted()) {
            exitCode = application.ExitCode();
        } else {
            identity.CreateWithText(mainForm.Record().Get(package::fields::ApplicationId));
            if (mainForm.Record().Get(package::fields::StartInTray) == 1 &&
                player::PreferenceValue(player::preference::kSystemTrayIcon) == 1) {
                application.ShowMainForm = false;
                application.Minimize();
                mainForm.Show();
            }
            player::StartupMark("message loop");
            exitCode = application.Run();
        }
        application.SetMainForm(nullptr);
    }
    return exitCode;
}

}  // namespace app
