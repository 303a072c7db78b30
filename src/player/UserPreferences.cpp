// The user preferences on the main form.
#include "player/UserPreferences.h"

#include "hooks/ImportHooks.h"
#include "player/MainForm.h"
#include "player/MainWindowMessages.h"

namespace player {

namespace fields = package::fields;

namespace {
// This is the id of the one-shot timer on the form's window that opens the dialog.
constexpr UINT_PTR kOpenSetupTimer = 1233;
constexpr UINT kOpenSetupDelayMs = 333;
}  // namespace

UserPreferences::UserPreferences(MainForm& form, const PartSeams& seams)
    : form_(form), seams_(seams), store_(form.Options().exePath) {
    // Seams left null are replaced by default instances of their base types. These instances are
    // shared by every UserPreferences, so each later call through seams_ has an object to reach.
    static TraySeam noTray;
    static DesktopIconSeam noDesktopIcon;
    static StartupEntrySeam noStartupEntry;
    static SoundSeam noSound;
    seams_.tray = seams_.tray ? seams_.tray : &noTray;
    seams_.desktopIcon = seams_.desktopIcon ? seams_.desktopIcon : &noDesktopIcon;
    seams_.startupEntry = seams_.startupEntry ? seams_.startupEntry : &noStartupEntry;
    seams_.sound = seams_.sound ? seams_.sound : &noSound;
}

UserPreferences::~UserPreferences() = default;

void UserPreferences::Load() {
    LoadPreferences(form_.Record(), store_);
}

void UserPreferences::ShowSetupDialog() {
    // Both the open dialog and a just-closed one are freed before the new one is made.
    dialog_.reset();
    closedDialog_.reset();
    // The dialog is made topmost when the main window is, so it does not open behind it. With no
    // window handle, it has no owner.
    const bool stayOnTop =
        form_.HandleAllocated() && (::GetWindowLongPtrA(form_.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    dialog_ = std::make_unique<desktop::TSetupFrm>(
        form_.Record(), form_.HandleAllocated() ? form_.Handle() : nullptr, stayOnTop,
        [this](const PreferenceValues& checked, bool changed) { SetupClosed(checked, changed); });
    dialog_->Create();
    dialog_->Show();
}

void UserPreferences::DestroySetupDialog() {
    dialog_.reset();
    closedDialog_.reset();
}

void UserPreferences::OpenSetupLater() {
    if (form_.HandleAllocated()) {
        ::SetTimer(form_.Handle(), kOpenSetupTimer, kOpenSetupDelayMs, &UserPreferences::OpenTimer);
    }
}

// A static callback has no object, so the form is found through MainForm::Current. Killing the
// timer first makes it fire only once.
void CALLBACK UserPreferences::OpenTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    if (MainForm* form = MainForm::Current()) {
        form->Preferences().ShowSetupDialog();
    }
}

void UserPreferences::ApplyMovieMute() {
    // The wave output replacement silences the movie's own sound; the seam carries it to other sound parts.
    const bool muted = PreferenceValue(preference::kMute) == 1;
    hooks::State().soundMuted = muted;
    seams_.sound->SetMovieMuted(muted);
}

void UserPreferences::ApplyAlwaysOnTop() {
    if (!form_.HandleAllocated()) {
        return;
    }
    ::SetWindowPos(form_.Handle(), PreferenceValue(preference::kAlwaysOnTop) == 1 ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0,
                   0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The first switch maps the command to its preference name and the second applies the result. MIDI
// is the only command that reaches the second switch's default.
bool UserPreferences::Toggle(WORD command) {
    const char* name = nullptr;
    switch (command) {
        case command::kToggleAlwaysOnTop:
            name = preference::kAlwaysOnTop;
            break;
        case command::kToggleSound:
            name = preference::kMute;
            break;
        case command::kToggleRunAtStartup:
            name = preference::kWindowsStartup;
            break;
        case command::kToggleMidi:
            name = preference::kAudioMute;
            break;
        default:
            return false;
    }
    // A value of one becomes zero and zero becomes one.
    SetPreferenceValue(name, 1 - PreferenceValue(name));
    SaveTogglePreferences(store_);
    // The values are read back so that the stored and locked values, not just the flipped one,
    // decide what is applied.
    Load();
    switch (command) {
        case command::kToggleAlwaysOnTop:
            ApplyAlwaysOnTop();
            break;
        case command::kToggleSound:
            ApplyMovieMute();
            break;
        case command::kToggleRunAtStartup:
            seams_.startupEntry->Apply(PreferenceValue(preference::kWindowsStartup) == 1);
            break;
        default:
            // Background audio plays while AudioMute is 0.
            seams_.sound->SetBackgroundAudio(PreferenceValue(preference::kAudioMute) == 0);
            break;
    }
    return true;
}

void UserPreferences::SetupClosed(const PreferenceValues& checked, bool changed) {
    // The dialog is freed after its close message returns.
    closedDialog_ = std::move(dialog_);
    if (changed) {
        SavePreferences(store_, checked);
        Load();
        seams_.startupEntry->Apply(PreferenceValue(preference::kWindowsStartup) == 1);
        ApplyMovieMute();
        seams_.sound->SetBackgroundAudio(PreferenceValue(preference::kAudioMute) == 0);
    }
    if (form_.CommandMode()) {
        // Only the dialog was asked for: closing it ends the program.
        ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0);
        return;
    }
    if (changed) {
        // When the tray icon is turned off, the icon is removed and the application window's
        // taskbar button shows again unless the record hides it. The application is then restored.
        if (PreferenceValue(preference::kSystemTrayIcon) == 1) {
            seams_.tray->MoveToTray();
        } else {
            seams_.tray->RemoveIcon();
            if (form_.Record().Get(fields::HideTaskbarButton) != 1 && form_.App().HandleAllocated()) {
                ::ShowWindow(form_.App().Handle(), SW_SHOWNOACTIVATE);
            }
            form_.App().Restore();
        }
        ApplyAlwaysOnTop();
    }
}

}  // namespace player
