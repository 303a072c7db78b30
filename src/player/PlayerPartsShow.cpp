// The player's parts for the window on screen: the show sequence, the window procedures, and the preference
// values the window reads until the preferences are kept in the registry.
#include "hooks/ImportHooks.h"
#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/PlayerParts.h"
#include "player/Preferences.h"

namespace player {

namespace fields = package::fields;

void PlayerFormParts::InstallMainWindow(MainForm& form) {
    if (!window_ || !window_->Serves(form)) {
        window_ = std::make_unique<MainWindow>(form, *this, *hooks_);
    }
    window_->InstallWindowProcedures();
    // The key-state replacement answers from the keys the window passed to the movie.
    hooks::State().keyDownMap = &window_->KeyDownMap;
    hooks::State().mainWindow = form.Handle();
}

void PlayerFormParts::RunShowSequence(MainForm& form) {
    if (!window_ || !window_->Serves(form)) {
        if (form.StartupFailed || form.StartupAborted || !form.HandleAllocated()) {
            return;
        }
        window_ = std::make_unique<MainWindow>(form, *this, *hooks_);
    }
    window_->FormShow();
}

// Until the preferences are read from the registry, the interaction values are the author's defaults and the
// desktop values are off.
void PlayerFormParts::LoadPreferences(MainForm& form) {
    SetPreferenceValue(preference::kMouseInteraction, form.Record.Get(fields::DefaultMouseInteraction) ? 1 : 0);
    SetPreferenceValue(preference::kKeyboardInteraction, form.Record.Get(fields::DefaultKeyboardInteraction) ? 1 : 0);
    SetPreferenceValue(preference::kDisplayRight, form.Record.Get(fields::DefaultDisplayRight) ? 1 : 0);
}

int PlayerFormParts::Preference(const std::string& name) {
    return PreferenceValue(name);
}

}  // namespace player
