// The user preferences' place in the registry.
#include "desktop/RegistryPreferenceStore.h"

#include <windows.h>

namespace desktop {

// The key path is the fixed base plus whatever follows the last backslash or forward slash. For
// example, "C:\dir\app.exe" adds "app.exe", and a path with no slash is added whole.
RegistryPreferenceStore::RegistryPreferenceStore(const std::string& exePath) {
    const size_t slash = exePath.find_last_of("\\/");
    keyPath_ = kPreferenceKeyBase + (slash == std::string::npos ? exePath : exePath.substr(slash + 1));
}

// A second call reuses the key already held. RegCreateKeyExA opens the key, or creates it when
// missing, for both reading and writing. On failure key_ stays empty, so Has, Read and Write then
// report nothing or do nothing.
bool RegistryPreferenceStore::Open() {
    if (key_) {
        return true;
    }
    HKEY raw = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &raw,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    key_.Reset(raw);
    return true;
}

// True only while the key is open and a value of that name exists, whatever its type or content.
bool RegistryPreferenceStore::Has(const std::string& name) {
    return key_ && ::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<int> RegistryPreferenceStore::Read(const std::string& name) {
    if (!key_) {
        return std::nullopt;
    }
    // Only a 32-bit number 0 or 1 is a preference; anything else someone put there is passed over.
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status =
        ::RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data || data > 1) {
        return std::nullopt;
    }
    return static_cast<int>(data);
}

// Nothing is written while the key is not open. The int is stored as its 32-bit pattern, and the
// write's result is not checked.
void RegistryPreferenceStore::Write(const std::string& name, int value) {
    if (!key_) {
        return;
    }
    const DWORD data = static_cast<DWORD>(value);
    ::RegSetValueExA(key_.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

}  // namespace desktop
