// The user preferences' place in the registry: HKEY_CURRENT_USER\Software\Orvanta\S2\<program file name>, one
// REG_DWORD per preference.
#pragma once

#include <string>

#include "player/Preferences.h"
#include "win/UniqueHandle.h"

namespace desktop {

inline constexpr char kPreferenceKeyBase[] = "Software\\Orvanta\\S2\\";

class RegistryPreferenceStore : public player::PreferenceStore {
public:
    // `exePath`: the running program; its file name (with extension) names the key.
    explicit RegistryPreferenceStore(const std::string& exePath);

    const std::string& KeyPath() const { return keyPath_; }
    bool Open() override;
    bool Has(const std::string& name) override;
    std::optional<int> Read(const std::string& name) override;
    void Write(const std::string& name, int value) override;

private:
    std::string keyPath_;
    win::UniqueRegKey key_;
};

}  // namespace desktop
