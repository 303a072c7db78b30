// The user preferences on the main form: read from the registry with the author's locks, the preferences dialog,
// the menu toggles, and what a changed preference switches on or off at once.
#pragma once

#include <windows.h>

#include <memory>

#include "desktop/RegistryPreferenceStore.h"
#include "desktop/SetupForm.h"
#include "player/PartSeams.h"
#include "player/Preferences.h"

namespace player {

class MainForm;

class UserPreferences {
public:
    UserPreferences(MainForm& form, const PartSeams& seams);
    ~UserPreferences();
    UserPreferences(const UserPreferences&) = delete;
    UserPreferences& operator=(const UserPreferences&) = delete;

    // Reads the nine preferences (registry, then locks) into the process-wide values.
    void Load();

    // Frees an open dialog and opens a new one (not modal).
    void ShowSetupDialog();
    // Frees the dialog without its closing steps (the application was minimized): nothing toggled is saved.
    void DestroySetupDialog();
    desktop::TSetupFrm* SetupDialog() const { return dialog_.get(); }
    // In command mode the dialog opens once, 333 ms after the window's show sequence.
    void OpenSetupLater();

    // The menu toggles (always on top, sound, run at start-up, MIDI): flip, store, read back, apply. False for
    // another command.
    bool Toggle(WORD command);

    // Makes the main window topmost or not, as "AlwaysOnTop" says.
    void ApplyAlwaysOnTop();
    // Applies "Mute" to the movie's wave output.
    void ApplyMovieMute();
    // The show sequence's steps for the tray icon and the desktop shortcut.
    void MoveToTray() { seams_.tray->MoveToTray(); }
    void ApplyDesktopIcon() { seams_.desktopIcon->Apply(PreferenceValue(preference::kDesktopIcon) == 1); }

private:
    void SetupClosed(const PreferenceValues& checked, bool changed);
    static void CALLBACK OpenTimer(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

    MainForm& form_;
    PartSeams seams_;
    desktop::RegistryPreferenceStore store_;
    std::unique_ptr<desktop::TSetupFrm> dialog_;
    // A dialog that closed itself is freed once its own message has been handled.
    std::unique_ptr<desktop::TSetupFrm> closedDialog_;
};

}  // namespace player
