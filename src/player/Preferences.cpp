// The process-wide user preferences and the rules that combine the author's defaults and locks with what the user
// stored.
#include "player/Preferences.h"

#include <map>
#include <utility>

#include "package/SettingsRecord.h"

namespace player {

namespace {

std::map<std::string, int>& Values() {
    static std::map<std::string, int> values;
    return values;
}

}  // namespace

const std::array<PreferenceInfo, kPreferenceCount> kPreferences = {{
    {preference::kMouseInteraction, LockKind::Value},
    {preference::kKeyboardInteraction, LockKind::Value},
    {preference::kDisplayRight, LockKind::Value},
    {preference::kMute, LockKind::Inverted},
    {preference::kAudioMute, LockKind::Inverted},
    {preference::kDesktopIcon, LockKind::Value},
    {preference::kSystemTrayIcon, LockKind::Value},
    {preference::kAlwaysOnTop, LockKind::Value},
    {preference::kWindowsStartup, LockKind::Allowed},
}};

int PreferenceValue(const std::string& name) {
    const auto it = Values().find(name);
    return it == Values().end() ? 0 : it->second;
}

void SetPreferenceValue(const std::string& name, int value) {
    Values()[name] = value;
}

std::optional<int> LockedValue(LockKind kind, int32_t mode) {
    switch (kind) {
        case LockKind::Value:
            return mode == 0 || mode == 1 ? std::optional<int>(mode) : std::nullopt;
        case LockKind::Inverted:
            return mode == 0 || mode == 1 ? std::optional<int>(1 - mode) : std::nullopt;
        case LockKind::Allowed:
            return mode == 0 ? std::optional<int>(0) : std::nullopt;
    }
    return std::nullopt;
}

int CombinePreference(LockKind kind, int defaultValue, std::optional<int> stored, int32_t mode) {
    if (const auto locked = LockedValue(kind, mode)) {
        return *locked;
    }
    return stored ? *stored : defaultValue;
}

int DefaultOf(const package::SettingsRecord& record, size_t index) {
    namespace fields = package::fields;
    static constexpr package::Field<package::FieldType::Byte> defaults[kPreferenceCount] = {
        fields::DefaultMouseInteraction, fields::DefaultKeyboardInteraction,
        fields::DefaultDisplayRight,     fields::DefaultMute,
        fields::DefaultAudioMute,        fields::DefaultDesktopIcon,
        fields::DefaultSystemTrayIcon,   fields::DefaultAlwaysOnTop,
        fields::DefaultWindowsStartup,
    };
    return record.Get(defaults[index]) != 0 ? 1 : 0;
}

int32_t LockModeOf(const package::SettingsRecord& record, size_t index) {
    namespace fields = package::fields;
    static constexpr package::Field<package::FieldType::Int32> modes[kPreferenceCount] = {
        fields::MouseInteractionMode,
        fields::KeyboardInteractionMode,
        fields::DisplayRightMode,
        fields::SoundMode,
        fields::MidiMode,
        fields::DesktopIconMode,
        fields::TrayIconMode,
        fields::AlwaysOnTopMode,
        fields::StartupEntryAllowed,
    };
    return record.Get(modes[index]);
}

std::optional<int> LockedValue(const package::SettingsRecord& record, size_t index) {
    return LockedValue(kPreferences[index].lock, LockModeOf(record, index));
}

void LoadDefaultPreferences(const package::SettingsRecord& record) {
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        SetPreferenceValue(kPreferences[i].name, CombinePreference(kPreferences[i].lock, DefaultOf(record, i),
                                                                   std::nullopt, LockModeOf(record, i)));
    }
}

PreferenceValues ReadPreferences(const package::SettingsRecord& record, PreferenceStore& store) {
    std::array<std::optional<int>, kPreferenceCount> stored{};
    if (store.Open()) {
        const std::string marker = record.Get(package::fields::ApplicationId);
        if (record.Get(package::fields::StoreDefaultPreferences) != 0 && !marker.empty() && !store.Has(marker)) {
            store.Write(marker, 1);
            for (size_t i = 0; i < kPreferenceCount; ++i) {
                store.Write(kPreferences[i].name, DefaultOf(record, i));
            }
        } else {
            for (size_t i = 0; i < kPreferenceCount; ++i) {
                stored[i] = store.Read(kPreferences[i].name);
            }
        }
    }
    PreferenceValues values{};
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        values[i] = CombinePreference(kPreferences[i].lock, DefaultOf(record, i), stored[i], LockModeOf(record, i));
    }
    return values;
}

void LoadPreferences(const package::SettingsRecord& record, PreferenceStore& store) {
    const PreferenceValues values = ReadPreferences(record, store);
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        SetPreferenceValue(kPreferences[i].name, values[i]);
    }
}

void SavePreferences(PreferenceStore& store, const PreferenceValues& values) {
    if (!store.Open()) {
        return;
    }
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        store.Write(kPreferences[i].name, values[i]);
    }
}

void SaveTogglePreferences(PreferenceStore& store) {
    if (!store.Open()) {
        return;
    }
    for (const char* name :
         {preference::kMute, preference::kAudioMute, preference::kAlwaysOnTop, preference::kWindowsStartup}) {
        store.Write(name, PreferenceValue(name));
    }
}

PreferenceValues CurrentPreferences() {
    PreferenceValues values{};
    for (size_t i = 0; i < kPreferenceCount; ++i) {
        values[i] = PreferenceValue(kPreferences[i].name);
    }
    return values;
}

ScopedPreference::ScopedPreference(std::string name, int value)
    : name_(std::move(name)), previous_(PreferenceValue(name_)) {
    SetPreferenceValue(name_, value);
}

ScopedPreference::~ScopedPreference() {
    SetPreferenceValue(name_, previous_);
}

}  // namespace player
