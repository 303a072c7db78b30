// The process-wide user preferences.
#include "player/Preferences.h"

#include <map>
#include <utility>

#include "package/SettingsRecord.h"

namespace player {

namespace {

// A function-local static, so the map exists on first use, even from a static initializer, and the
// whole process shares it.
std::map<std::string, int>& Values() {
    static std::map<std::string, int> values;
    return values;
}

}  // namespace

int PreferenceValue(const std::string& name) {
    const auto it = Values().find(name);
    // Looks the name up without inserting it: a missing name reads 0 and stays missing.
    return it == Values().end() ? 0 : it->second;
}

void SetPreferenceValue(const std::string& name, int value) {
    Values()[name] = value;
}

void LoadDefaultPreferences(const package::SettingsRecord& record) {
    namespace fields = package::fields;
    SetPreferenceValue(preference::kMouseInteraction, record.Get(fields::DefaultMouseInteraction) ? 1 : 0);
    SetPreferenceValue(preference::kKeyboardInteraction, record.Get(fields::DefaultKeyboardInteraction) ? 1 : 0);
    SetPreferenceValue(preference::kDisplayRight, record.Get(fields::DefaultDisplayRight) ? 1 : 0);
    // Sound modes 0 and 1 fix "Mute" (to 1 minus the mode); mode 2 leaves it to the user, from the default.
    const auto muteSwitch = [](int32_t mode, bool byDefault) {
        // Worked values: mode 0 gives 1 (muted), mode 1 gives 0, and mode 2 gives 1 only when the
        // default is set.
        return mode == 0 || mode == 1 ? 1 - mode : (byDefault ? 1 : 0);
    };
    SetPreferenceValue(preference::kMute,
                       muteSwitch(record.Get(fields::SoundMode), record.Get(fields::DefaultMute) != 0));
    SetPreferenceValue(preference::kAudioMute,
                       muteSwitch(record.Get(fields::MidiMode), record.Get(fields::DefaultAudioMute) != 0));
}

// previous_ reads name_ and not the parameter, which has already been moved from. This works
// because name_ is declared, and so initialized, first.
ScopedPreference::ScopedPreference(std::string name, int value)
    : name_(std::move(name)), previous_(PreferenceValue(name_)) {
    SetPreferenceValue(name_, value);
}

// A name that was missing before is written back as 0 rather than erased. PreferenceValue reads
// both the same.
ScopedPreference::~ScopedPreference() {
    SetPreferenceValue(name_, previous_);
}

}  // namespace player
