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

class MainForm;

class FormParts {
public:
    virtual ~FormParts() = default;

    // Full-screen and clone windows.
    virtual void CreateCloneWindowList(MainForm& form) = 0;
    virtual void RestoreDisplayMode(MainForm& form) = 0;
    virtual void FreeCloneWindows(MainForm& form) = 0;

    // Tray: the application window's replacement procedure, and the icon.
    virtual void ReplaceApplicationWindowProc(MainForm& form) = 0;
    virtual void RemoveTrayIcon(MainForm& form) = 0;

    // Monitor choice: sets the form's ChosenMonitor, MonitorRect and WorkRect (and the clone windows).
    virtual void ChooseDisplayArea(MainForm& form) = 0;

    // Password: copies the record's password settings, then asks; true when the start may go on.
    virtual bool RunPasswordPrompt(MainForm& form) = 0;

    // Sound and joystick.
    virtual void SetJoystickStates(MainForm& form, bool joystick1Disabled, bool joystick2Disabled) = 0;
    virtual void MuteWaveVolume(MainForm& form) = 0;
    virtual void StopBackgroundAudio(MainForm& form) = 0;

    // The movie control: creation (with the version check and installer offer), set-up, loading.
    virtual bool CreateMovieControl(MainForm& form) = 0;
    virtual void SetUpMovieControl(MainForm& form) = 0;  // window mode, parent, menu, colours, chained procedures
    virtual void SetMovieVariable(MainForm& form, const std::string& name, const std::string& value) = 0;
    virtual void LoadMovie(MainForm& form) = 0;  // from MovieStream; then the version flags, colours, windowless
    virtual void SetMovieQuality(MainForm& form, int32_t quality) = 0;
    virtual void SetMovieLoop(MainForm& form, bool loop) = 0;
    virtual void PlayMovie(MainForm& form) = 0;

    // Import patches and drawing hooks.
    virtual void InstallImportPatches(MainForm& form) = 0;
    virtual void InstallDrawingHooks(MainForm& form) = 0;

    // Commands: the dispatcher's connection, and the window rectangles it keeps.
    virtual void ConnectCommandDispatcher(MainForm& form) = 0;
    virtual void FreeWindowRects(MainForm& form) = 0;

    // Plug-ins, satellite tools and companions.
    virtual void PrepareSatelliteTools(MainForm& form) = 0;
    virtual void LoadPlugins(MainForm& form) = 0;  // parses PluginList and loads the libraries
    virtual void UnloadPlugins(MainForm& form) = 0;
    virtual void CallPluginsBeforeShow(MainForm& form) = 0;
    virtual void RunCompanion(MainForm& form, const std::string& command) = 0;

    // Preferences and the start-up entry. Preference() answers 0 until the preferences are loaded.
    virtual void LoadPreferences(MainForm& form) = 0;
    virtual int Preference(const std::string& name) = 0;
    virtual void ApplyStartupPreference(MainForm& form) = 0;

    // Input hook library.
    virtual void InstallInputHooks(MainForm& form) = 0;
    virtual void RemoveInputHooks(MainForm& form) = 0;

    // Splash screen.
    virtual void ShowSplash(MainForm& form) = 0;

    // Docking to a screen edge.
    virtual void SetUpDocking(MainForm& form) = 0;

    // Painting: the off-screen bitmaps.
    virtual void FreeDrawingBitmaps(MainForm& form) = 0;

    // The show sequence (the form's show handler).
    virtual void RunShowSequence(MainForm& form) = 0;
};

// Stands in for the parts not built yet: each step does nothing visible and claims no success it has not had.
// The movie control cannot be created (so the start-up ends with quit code 3), a required password is never
// accepted, the display area is the primary screen, and every preference reads 0.
class PendingFormParts : public FormParts {
public:
    void CreateCloneWindowList(MainForm&) override {}
    void RestoreDisplayMode(MainForm&) override {}
    void FreeCloneWindows(MainForm&) override {}
    void ReplaceApplicationWindowProc(MainForm&) override {}
    void RemoveTrayIcon(MainForm&) override {}
    void ChooseDisplayArea(MainForm& form) override;
    bool RunPasswordPrompt(MainForm& form) override;
    void SetJoystickStates(MainForm&, bool, bool) override {}
    void MuteWaveVolume(MainForm&) override {}
    void StopBackgroundAudio(MainForm&) override {}
    bool CreateMovieControl(MainForm&) override { return false; }
    void SetUpMovieControl(MainForm&) override {}
    void SetMovieVariable(MainForm&, const std::string&, const std::string&) override {}
    void LoadMovie(MainForm&) override {}
    void SetMovieQuality(MainForm&, int32_t) override {}
    void SetMovieLoop(MainForm&, bool) override {}
    void PlayMovie(MainForm&) override {}
    void InstallImportPatches(MainForm&) override {}
    void InstallDrawingHooks(MainForm&) override {}
    void ConnectCommandDispatcher(MainForm&) override {}
    void FreeWindowRects(MainForm&) override {}
    void PrepareSatelliteTools(MainForm&) override {}
    void LoadPlugins(MainForm&) override {}
    void UnloadPlugins(MainForm&) override {}
    void CallPluginsBeforeShow(MainForm&) override {}
    void RunCompanion(MainForm&, const std::string&) override {}
    void LoadPreferences(MainForm&) override {}
    int Preference(const std::string&) override { return 0; }
    void ApplyStartupPreference(MainForm&) override {}
    void InstallInputHooks(MainForm&) override {}
    void RemoveInputHooks(MainForm&) override {}
    void ShowSplash(MainForm&) override {}
    void SetUpDocking(MainForm&) override {}
    void FreeDrawingBitmaps(MainForm&) override {}
    void RunShowSequence(MainForm&) override {}
};

// The splash window class's procedure until the splash screen is built: the default window procedure.
LRESULT CALLBACK SplashWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace player
