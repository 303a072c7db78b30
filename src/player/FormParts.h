// The steps of the main form's creation and destruction that belong to other parts of the player. The main form
// calls them through this interface; PendingFormParts stands in for each part until it is built. A part that is
// built overrides its methods in the player's implementation (or replaces the stand-in's body): one place each.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace player {

class TfrmMain;

class FormParts {
public:
    virtual ~FormParts() = default;

    // Full-screen and clone windows.
    virtual void CreateCloneWindowList(TfrmMain& form) = 0;
    virtual void RestoreDisplayMode(TfrmMain& form) = 0;
    virtual void FreeCloneWindows(TfrmMain& form) = 0;

    // Tray: the application window's replacement procedure, and the icon.
    virtual void ReplaceApplicationWindowProc(TfrmMain& form) = 0;
    virtual void RemoveTrayIcon(TfrmMain& form) = 0;

    // Monitor choice: sets the form's ChosenMonitor, MonitorRect and WorkRect (and the clone windows).
    virtual void ChooseDisplayArea(TfrmMain& form) = 0;

    // Password: copies the record's password settings, then asks; true when the start may go on.
    virtual bool RunPasswordPrompt(TfrmMain& form) = 0;

    // Sound and joystick.
    virtual void SetJoystickStates(TfrmMain& form, bool joystick1Disabled, bool joystick2Disabled) = 0;
    virtual void MuteWaveVolume(TfrmMain& form) = 0;
    virtual void StopBackgroundAudio(TfrmMain& form) = 0;

    // The movie control: creation (with the version check and installer offer), set-up, loading.
    virtual bool CreateMovieControl(TfrmMain& form) = 0;
    virtual void SetUpMovieControl(TfrmMain& form) = 0;  // window mode, parent, menu, colours, chained procedures
    virtual void SetMovieVariable(TfrmMain& form, const std::string& name, const std::string& value) = 0;
    virtual void LoadMovie(TfrmMain& form) = 0;  // from MovieStream; then the version flags, colours, windowless
    virtual void SetMovieQuality(TfrmMain& form, int32_t quality) = 0;
    virtual void SetMovieLoop(TfrmMain& form, bool loop) = 0;
    virtual void PlayMovie(TfrmMain& form) = 0;

    // Import patches and drawing hooks.
    virtual void InstallImportPatches(TfrmMain& form) = 0;
    virtual void InstallDrawingHooks(TfrmMain& form) = 0;

    // Commands: the dispatcher's connection, and the window rectangles it keeps.
    virtual void ConnectCommandDispatcher(TfrmMain& form) = 0;
    virtual void FreeWindowRects(TfrmMain& form) = 0;

    // Plug-ins, satellite tools and companions.
    virtual void PrepareSatelliteTools(TfrmMain& form) = 0;
    virtual void LoadPlugins(TfrmMain& form) = 0;  // parses PluginList and loads the libraries
    virtual void UnloadPlugins(TfrmMain& form) = 0;
    virtual void CallPluginsBeforeShow(TfrmMain& form) = 0;
    virtual void RunCompanion(TfrmMain& form, const std::string& command) = 0;

    // Preferences and the start-up entry. Preference() answers 0 until the preferences are loaded.
    virtual void LoadPreferences(TfrmMain& form) = 0;
    virtual int Preference(const std::string& name) = 0;
    virtual void ApplyStartupPreference(TfrmMain& form) = 0;

    // Input hook library.
    virtual void InstallInputHooks(TfrmMain& form) = 0;
    virtual void RemoveInputHooks(TfrmMain& form) = 0;

    // Splash screen.
    virtual void ShowSplash(TfrmMain& form) = 0;

    // Docking to a screen edge.
    virtual void SetUpDocking(TfrmMain& form) = 0;

    // Painting: the off-screen bitmaps.
    virtual void FreeDrawingBitmaps(TfrmMain& form) = 0;

    // The show sequence (the form's show handler).
    virtual void RunShowSequence(TfrmMain& form) = 0;
};

// Stands in for the parts not built yet: each step does nothing visible and claims no success it has not had.
// The movie control cannot be created (so the start-up ends with quit code 3), a required password is never
// accepted, the display area is the primary screen, and every preference reads 0.
class PendingFormParts : public FormParts {
public:
    void CreateCloneWindowList(TfrmMain&) override {}
    void RestoreDisplayMode(TfrmMain&) override {}
    void FreeCloneWindows(TfrmMain&) override {}
    void ReplaceApplicationWindowProc(TfrmMain&) override {}
    void RemoveTrayIcon(TfrmMain&) override {}
    void ChooseDisplayArea(TfrmMain& form) override;
    bool RunPasswordPrompt(TfrmMain& form) override;
    void SetJoystickStates(TfrmMain&, bool, bool) override {}
    void MuteWaveVolume(TfrmMain&) override {}
    void StopBackgroundAudio(TfrmMain&) override {}
    bool CreateMovieControl(TfrmMain&) override { return false; }
    void SetUpMovieControl(TfrmMain&) override {}
    void SetMovieVariable(TfrmMain&, const std::string&, const std::string&) override {}
    void LoadMovie(TfrmMain&) override {}
    void SetMovieQuality(TfrmMain&, int32_t) override {}
    void SetMovieLoop(TfrmMain&, bool) override {}
    void PlayMovie(TfrmMain&) override {}
    void InstallImportPatches(TfrmMain&) override {}
    void InstallDrawingHooks(TfrmMain&) override {}
    void ConnectCommandDispatcher(TfrmMain&) override {}
    void FreeWindowRects(TfrmMain&) override {}
    void PrepareSatelliteTools(TfrmMain&) override {}
    void LoadPlugins(TfrmMain&) override {}
    void UnloadPlugins(TfrmMain&) override {}
    void CallPluginsBeforeShow(TfrmMain&) override {}
    void RunCompanion(TfrmMain&, const std::string&) override {}
    void LoadPreferences(TfrmMain&) override {}
    int Preference(const std::string&) override { return 0; }
    void ApplyStartupPreference(TfrmMain&) override {}
    void InstallInputHooks(TfrmMain&) override {}
    void RemoveInputHooks(TfrmMain&) override {}
    void ShowSplash(TfrmMain&) override {}
    void SetUpDocking(TfrmMain&) override {}
    void FreeDrawingBitmaps(TfrmMain&) override {}
    void RunShowSequence(TfrmMain&) override {}
};

// The splash window class's procedure until the splash screen is built: the default window procedure.
LRESULT CALLBACK SplashWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace player
