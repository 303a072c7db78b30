// The process-wide user preferences ("MouseInteraction", "KeyboardInteraction", ...). Until the preferences are
// loaded from the registry they hold the record's defaults with the author's locks applied; a missing name reads 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace package {
class SettingsRecord;
}

namespace player {

namespace preference {
inline constexpr char kMouseInteraction[] = "MouseInteraction";
inline constexpr char kKeyboardInteraction[] = "KeyboardInteraction";
inline constexpr char kDisplayRight[] = "DisplayRight";
inline constexpr char kAlwaysOnTop[] = "AlwaysOnTop";
inline constexpr char kMute[] = "Mute";
inline constexpr char kAudioMute[] = "AudioMute";
inline constexpr char kWindowsStartup[] = "WindowsStartup";
inline constexpr char kSystemTrayIcon[] = "SystemTray_Icon";
inline constexpr char kDesktopIcon[] = "Desktop_Icon";
}  // namespace preference

int PreferenceValue(const std::string& name);
// The values until the preferences are read from the registry: the author's defaults, with the locks applied.
void LoadDefaultPreferences(const package::SettingsRecord& record);
void SetPreferenceValue(const std::string& name, int value);

// Sets a preference for the life of the object and puts the previous value back.
class ScopedPreference {
public:
    ScopedPreference(std::string name, int value);
    ~ScopedPreference();
    ScopedPreference(const ScopedPreference&) = delete;
    ScopedPreference& operator=(const ScopedPreference&) = delete;

private:
    std::string name_;
    int previous_;
};

// How the author's lock value of a preference decides it.
enum class LockKind {
    Value,     // mode 0 or 1 is the value; 2 and up leave it to the user
    Inverted,  // mode 0 or 1 gives 1 - mode (the two mute preferences)
    Allowed,   // 0 forces the value to 0; anything else leaves it to the user (the start-up entry)
};

// The nine preferences in the order the preferences dialog shows their boxes.
inline constexpr size_t kPreferenceCount = 9;
struct PreferenceInfo {
    const char* name;  // the registry value's name
    LockKind lock;
};
extern const std::array<PreferenceInfo, kPreferenceCount> kPreferences;
using PreferenceValues = std::array<int, kPreferenceCount>;

// The locked value of one preference for a lock value, or none when the user decides.
std::optional<int> LockedValue(LockKind kind, int32_t mode);
// One preference from its default, the stored value (none when absent or unusable) and the lock value: a lock wins
// over the stored value, which wins over the default.
int CombinePreference(LockKind kind, int defaultValue, std::optional<int> stored, int32_t mode);

// The record's default and lock value of preference `index`.
int DefaultOf(const package::SettingsRecord& record, size_t index);
int32_t LockModeOf(const package::SettingsRecord& record, size_t index);
std::optional<int> LockedValue(const package::SettingsRecord& record, size_t index);

// Where the preferences are kept between runs (the registry key of the program, or a test's map). A value that
// is missing, of another type than a 32-bit number, or neither 0 nor 1 reads as none.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // False when the place cannot be opened or made: the defaults and locks are used then.
    virtual bool Open() = 0;
    virtual bool Has(const std::string& name) = 0;
    virtual std::optional<int> Read(const std::string& name) = 0;
    virtual void Write(const std::string& name, int value) = 0;
};

// Reads the nine preferences: defaults, then (when the record asks for it and the marker named by the record's
// ApplicationId is missing) writes the marker and the defaults, otherwise takes the stored values; the locks win.
PreferenceValues ReadPreferences(const package::SettingsRecord& record, PreferenceStore& store);
// Sets the process-wide values from ReadPreferences.
void LoadPreferences(const package::SettingsRecord& record, PreferenceStore& store);
// Writes all nine values (the preferences dialog) or only the four the menu toggles change.
void SavePreferences(PreferenceStore& store, const PreferenceValues& values);
void SaveTogglePreferences(PreferenceStore& store);
// The process-wide values in dialog order.
PreferenceValues CurrentPreferences();

}  // namespace player
