// The import hooks part: installs the patches and feeds the context menu edit from the record and the preferences.
#include "player/MovieImportHooks.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "commands/MenuModel.h"
#include "hooks/DrawingHooks.h"
#include "hooks/ImportHooks.h"
#include "hooks/MenuHook.h"
#include "hooks/VirtualFileTable.h"
#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/PlayerInstallation.h"
#include "player/Preferences.h"

namespace player {

namespace fields = package::fields;

namespace {

// The context menu's settings, asked each time the control shows its menu.
hooks::MenuEditInput MenuSettings(const MainForm& form) {
    const package::SettingsRecord& r = form.Record();
    hooks::MenuEditInput input;
    input.displayRightMode = r.Get(fields::DisplayRightMode);
    const int32_t blocked = std::clamp<int32_t>(r.Get(fields::BlockedIdCount), 0, int32_t(fields::BlockedIds.size / 4));
    for (int32_t i = 0; i < blocked; ++i) {
        input.blockedIds.push_back(r.Get(fields::BlockedIds, size_t(i)));
    }
    hooks::BuiltInSettings s;
    s.showSetup = r.Get(fields::MenuShowSetup) != 0;
    s.showAlwaysOnTop = r.Get(fields::MenuShowAlwaysOnTop) != 0;
    s.showSound = r.Get(fields::MenuShowSound) != 0;
    s.showMidi = r.Get(fields::MenuShowMidi) != 0;
    s.showStartup = r.Get(fields::MenuShowStartup) != 0;
    s.showMinimize = r.Get(fields::MenuShowMinimize) != 0;
    s.showMaximize = r.Get(fields::MenuShowMaximize) != 0;
    s.showClose = r.Get(fields::MenuShowClose) != 0;
    s.setup = r.Get(fields::MenuTextSetup);
    s.alwaysOnTop = r.Get(fields::MenuTextAlwaysOnTop);
    s.sound = r.Get(fields::MenuTextSound);
    s.midi = r.Get(fields::MenuTextMidi);
    s.startup = r.Get(fields::MenuTextStartup);
    s.minimize = r.Get(fields::MenuTextMinimize);
    s.maximize = r.Get(fields::MenuTextMaximize);
    s.restore = r.Get(fields::MenuTextRestore);
    s.close = r.Get(fields::MenuTextClose);
    s.alwaysOnTopOn = PreferenceValue(preference::kAlwaysOnTop) == 1;
    s.soundOn = PreferenceValue(preference::kMute) == 0;
    s.midiOn = PreferenceValue("AudioMute") == 0;
    s.startupOn = PreferenceValue("WindowsStartup") == 1;
    s.maximizedOrFullScreen = form.HandleAllocated() && ::IsZoomed(form.Handle());
    input.builtIns = hooks::BuiltInItems(s);
    input.customItemCount = commands::ControlMenuLines(r.Get(fields::CustomMenuItems)).size();
    return input;
}

}  // namespace

void MovieImportHooks::InstallPatches() {
    const MainForm* form = &form_;
    hooks::InstallMenuEditor([form] { return MenuSettings(*form); }, RunnerServerMessage);
    // The record's custom lines show in the control's menu too; choosing one tells the movie.
    MainForm* menuForm = const_cast<MainForm*>(form);
    hooks::State().appendCustomLines = [menuForm](HMENU menu) { return menuForm->Menu().AppendCustomLines(menu); };
    hooks::State().runCustomMenuItem = [menuForm](int index) {
        menuForm->Menu().ChooseCustomLine(commands::kFirstCustomLineId + uint32_t(index));
    };
    hooks::PatchFlashModule(FindFlashModule());
    hooks::PatchUrlLibrary();
    hooks::PatchShellUtilityLibrary();
    // Then the drawing functions, so that text and thin lines keep their alpha in a transparent window.
    hooks::Drawing().fullScreenDisplayMode = form_.Record().Get(fields::FullScreenDisplayMode);
    hooks::PatchDrawingFunctions(FindFlashModule(), form_.Record().Get(fields::Opaque) != 0);
}

void MovieImportHooks::SetFile(const std::string& name, const std::vector<uint8_t>& content) {
    // Held around the set, as the replacements may read the table from the control's threads.
    std::lock_guard guard(hooks::VirtualFiles().Lock());
    hooks::VirtualFiles().Set(name, content);
}

}  // namespace player
