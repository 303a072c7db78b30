// The two modes of the program once the entry has chosen one.
#include "app/PlayerEntry.h"

#include <windows.h>

#include "app/Remover.h"
#include "forms/Application.h"
#include "forms/IdentityForm.h"
#include "package/Win32PackageFiles.h"
#include "package/XovExeAppender.h"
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

int RunPlayerMode(const std::vector<std::string>& arguments) {
    const std::string exePath = package::Win32FileSystem::Instance().CurrentExecutablePath();
    if (IsBarePlayer(exePath)) {
        ::MessageBoxA(nullptr, "This program carries no movie. Pack one with packager.",
                      player::FileNamePart(exePath).c_str(), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
        return player::kQuitPackageUnreadable;
    }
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
