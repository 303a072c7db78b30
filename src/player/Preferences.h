// The process-wide user preferences ("MouseInteraction", "KeyboardInteraction", ...). Until the preferences are
// loaded from the registry they hold the record's defaults; a missing name reads 0.
#pragma once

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
// The values until the preferences are read from the registry: the author's defaults for the interaction values,
// the desktop values off.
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

}  // namespace player
