// The preference rules: how the author's defaults and locks combine with what the user stored, the first run that
// stores the defaults, and values that are not preferences.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "package/SettingsRecord.h"
#include "player/Preferences.h"

namespace {

using namespace player;
namespace fields = package::fields;

class MapStore : public PreferenceStore {
public:
    bool Open() override { return openable; }
    bool Has(const std::string& name) override { return values.count(name) != 0; }
    std::optional<int> Read(const std::string& name) override {
        const auto it = values.find(name);
        if (it == values.end() || !it->second) {
            return std::nullopt;
        }
        return *it->second;
    }
    void Write(const std::string& name, int value) override { values[name] = value; }

    bool openable = true;
    // A value present but unusable (another type, another number) is stored as none.
    std::map<std::string, std::optional<int>> values;
};

TEST(Preferences, EveryLockModeAgainstEveryStoredAndDefaultValue) {
    const std::optional<int> storedValues[] = {std::nullopt, 0, 1};
    for (const int32_t mode : {0, 1, 2, 3, -1, 100}) {
        for (const int defaultValue : {0, 1}) {
            for (const std::optional<int> stored : storedValues) {
                const int free = stored ? *stored : defaultValue;
                const std::string what = "mode " + std::to_string(mode) + " default " + std::to_string(defaultValue) +
                                         " stored " + (stored ? std::to_string(*stored) : "none");
                // Mode 0 or 1 is the value; anything else leaves it to the user.
                EXPECT_EQ(CombinePreference(LockKind::Value, defaultValue, stored, mode),
                          mode == 0 || mode == 1 ? mode : free)
                    << "value " << what;
                // The mute preferences: mode 0 or 1 gives 1 - mode.
                EXPECT_EQ(CombinePreference(LockKind::Inverted, defaultValue, stored, mode),
                          mode == 0 || mode == 1 ? 1 - mode : free)
                    << "inverted " << what;
                // The start-up entry: 0 forbids it, anything else allows it.
                EXPECT_EQ(CombinePreference(LockKind::Allowed, defaultValue, stored, mode), mode == 0 ? 0 : free)
                    << "allowed " << what;
            }
        }
    }
}

TEST(Preferences, EachPreferenceReadsItsOwnDefaultAndLock) {
    struct Case {
        const char* name;
        package::Field<package::FieldType::Byte> defaultField;
        package::Field<package::FieldType::Int32> modeField;
        int lockedWithModeZero;
    } cases[] = {
        {preference::kMouseInteraction, fields::DefaultMouseInteraction, fields::MouseInteractionMode, 0},
        {preference::kKeyboardInteraction, fields::DefaultKeyboardInteraction, fields::KeyboardInteractionMode, 0},
        {preference::kDisplayRight, fields::DefaultDisplayRight, fields::DisplayRightMode, 0},
        {preference::kMute, fields::DefaultMute, fields::SoundMode, 1},
        {preference::kAudioMute, fields::DefaultAudioMute, fields::MidiMode, 1},
        {preference::kDesktopIcon, fields::DefaultDesktopIcon, fields::DesktopIconMode, 0},
        {preference::kSystemTrayIcon, fields::DefaultSystemTrayIcon, fields::TrayIconMode, 0},
        {preference::kAlwaysOnTop, fields::DefaultAlwaysOnTop, fields::AlwaysOnTopMode, 0},
        {preference::kWindowsStartup, fields::DefaultWindowsStartup, fields::StartupEntryAllowed, 0},
    };
    for (const Case& c : cases) {
        // Every other preference is left to the user with default 0; this one has default 1.
        package::SettingsRecord record;
        for (const Case& other : cases) {
            record.Set(other.modeField, 2);
        }
        record.Set(c.defaultField, 1);
        MapStore store;
        LoadPreferences(record, store);
        for (const Case& other : cases) {
            EXPECT_EQ(PreferenceValue(other.name), &other == &c ? 1 : 0)
                << c.name << " default, reading " << other.name;
        }
        // Its lock at 0 wins over the stored value.
        record.Set(c.modeField, 0);
        store.values[c.name] = 1 - c.lockedWithModeZero;
        LoadPreferences(record, store);
        EXPECT_EQ(PreferenceValue(c.name), c.lockedWithModeZero) << c.name << " locked";
    }
}

TEST(Preferences, TheExampleOfALockedMouse) {
    // The movie never gets the mouse when the author locked it off, whatever the default and the registry say.
    package::SettingsRecord record;
    record.Set(fields::MouseInteractionMode, 1);
    record.Set(fields::DefaultMouseInteraction, 0);
    MapStore store;
    store.values[preference::kMouseInteraction] = 0;
    LoadPreferences(record, store);
    EXPECT_EQ(PreferenceValue(preference::kMouseInteraction), 1);
    record.Set(fields::MouseInteractionMode, 0);
    record.Set(fields::DefaultMouseInteraction, 1);
    store.values[preference::kMouseInteraction] = 1;
    LoadPreferences(record, store);
    EXPECT_EQ(PreferenceValue(preference::kMouseInteraction), 0);
}

TEST(Preferences, FirstRunStoresTheDefaultsOnceThenReadsTheStore) {
    package::SettingsRecord record;
    record.Set(fields::StoreDefaultPreferences, 1);
    record.Set(fields::ApplicationId, "MyMovie1");
    record.Set(fields::DefaultAlwaysOnTop, 1);
    record.Set(fields::AlwaysOnTopMode, 2);
    MapStore store;
    LoadPreferences(record, store);
    ASSERT_TRUE(store.values.count("MyMovie1"));
    EXPECT_EQ(store.values["MyMovie1"], 1);
    EXPECT_EQ(store.values.size(), 1u + kPreferenceCount);
    EXPECT_EQ(store.values[preference::kAlwaysOnTop], 1);
    // The user changed it since: the second run reads the store and does not write the defaults again.
    store.values[preference::kAlwaysOnTop] = 0;
    LoadPreferences(record, store);
    EXPECT_EQ(PreferenceValue(preference::kAlwaysOnTop), 0);
    EXPECT_EQ(store.values[preference::kAlwaysOnTop], 0);
}

TEST(Preferences, UnusableStoredValuesAndAStoreThatCannotOpenLeaveDefaultsAndLocks) {
    package::SettingsRecord record;
    record.Set(fields::DefaultKeyboardInteraction, 1);
    record.Set(fields::KeyboardInteractionMode, 2);
    record.Set(fields::MouseInteractionMode, 1);
    MapStore store;
    store.values[preference::kKeyboardInteraction] = std::nullopt;  // a text or a 5 in the registry
    store.values[preference::kMouseInteraction] = std::nullopt;
    LoadPreferences(record, store);
    EXPECT_EQ(PreferenceValue(preference::kKeyboardInteraction), 1);
    EXPECT_EQ(PreferenceValue(preference::kMouseInteraction), 1);  // the lock still applies
    MapStore closed;
    closed.openable = false;
    closed.values[preference::kKeyboardInteraction] = 0;
    LoadPreferences(record, closed);
    EXPECT_EQ(PreferenceValue(preference::kKeyboardInteraction), 1);
    EXPECT_EQ(PreferenceValue(preference::kMouseInteraction), 1);
}

TEST(Preferences, SavingWritesAllNineOrTheFourToggles) {
    MapStore store;
    PreferenceValues values{};
    values[3] = 1;
    SavePreferences(store, values);
    EXPECT_EQ(store.values.size(), kPreferenceCount);
    EXPECT_EQ(store.values[preference::kMute], 1);
    MapStore toggles;
    SetPreferenceValue(preference::kWindowsStartup, 1);
    SaveTogglePreferences(toggles);
    EXPECT_EQ(toggles.values.size(), 4u);
    EXPECT_EQ(toggles.values[preference::kWindowsStartup], 1);
    EXPECT_TRUE(toggles.values.count(preference::kAudioMute));
    EXPECT_FALSE(toggles.values.count(preference::kMouseInteraction));
}

}  // namespace
