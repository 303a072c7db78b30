// Registry values for the movie, over the platform-free specification parser.
#include "player/RegistryValues.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "commands/RegistrySpec.h"
#include "win/UniqueHandle.h"

namespace player {

namespace {

using commands::RegistryType;

// Two passes: the first call measures and the second fills. A failed measurement gives an empty
// string. The explicit length keeps embedded nulls and adds no terminator.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size > 0 ? size_t(size) : 0, L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), size);
    }
    return out;
}

// The same two-pass conversion in the other direction.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), size, nullptr, nullptr);
    }
    return out;
}

// Any root other than LocalMachine and ClassesRoot, including CurrentUser, maps to
// HKEY_CURRENT_USER.
HKEY RootKey(commands::RegistryRoot root) {
    switch (root) {
        case commands::RegistryRoot::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case commands::RegistryRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case commands::RegistryRoot::CurrentUser:
            break;
    }
    return HKEY_CURRENT_USER;
}

// The specification when the player may act on it.
std::optional<commands::RegistrySpec> AcceptedSpec(const std::string& specification) {
    commands::RegistrySpec spec = commands::ParseRegistrySpec(specification);
    // Only specifications the parser's refusal check lets through are returned; everything else
    // reads as none.
    if (commands::RegistryRefusal(spec)) {
        return std::nullopt;
    }
    return spec;
}

}  // namespace

void WriteRegistryValue(const std::string& specification, bool lazyWrite) {
    const std::optional<commands::RegistrySpec> spec = AcceptedSpec(specification);
    if (!spec) {
        return;
    }
    win::UniqueRegKey key;
    // RegCreateKeyEx opens the key or creates every missing key along the path.
    if (::RegCreateKeyExW(RootKey(spec->root), Wide(spec->keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
        return;  // no rights (HKEY_LOCAL_MACHINE for a user) or no such place: nothing is written
    }
    const std::wstring name = Wide(spec->valueName);
    if (spec->type == RegistryType::Integer) {
        // Data that does not parse as an integer writes no value, although the key may already
        // have been created.
        if (const std::optional<int32_t> value = commands::ParseRegistryInteger(spec->data)) {
            // The signed value's bits are kept: -1 is stored as the DWORD 0xFFFFFFFF.
            const DWORD bits = DWORD(uint32_t(*value));
            ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), sizeof(bits));
        }
    } else {
        // The byte count passed below includes the terminating null, so the stored REG_SZ ends in
        // one.
        const std::wstring data = Wide(spec->data);
        ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         DWORD((data.size() + 1) * sizeof(wchar_t)));
    }
    // RegFlushKey blocks until the key's changes reach the disk.
    if (!lazyWrite) {
        ::RegFlushKey(key.Get());
    }
}

std::string ReadRegistryValue(const std::string& specification) {
    // Parsed on its own so that a refused specification can still echo its own data.
    const commands::RegistrySpec parsed = commands::ParseRegistrySpec(specification);
    const std::optional<commands::RegistrySpec> spec = AcceptedSpec(specification);
    if (!spec) {
        return commands::RegistryReadResult(commands::RegistryFound::Nothing, parsed.data);
    }
    win::UniqueRegKey key;
    if (::RegOpenKeyExW(RootKey(spec->root), Wide(spec->keyPath).c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return commands::RegistryReadResult(commands::RegistryFound::Nothing, spec->data);
    }
    const std::wstring name = Wide(spec->valueName);
    DWORD type = 0;
    DWORD size = 0;
    // With a null buffer the query returns only the type and size. A missing value means that only
    // the key was found.
    if (::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return commands::RegistryReadResult(commands::RegistryFound::Key, spec->data);
    }
    // A value of another kind than the specification's type is found but keeps the specification's data.
    std::string data = spec->data;
    if (spec->type == RegistryType::Integer) {
        DWORD value = 0;
        DWORD valueSize = sizeof(value);
        // Only a 4-byte REG_DWORD replaces the data. It is read back as signed, so 0xFFFFFFFF
        // gives "-1".
        if (type == REG_DWORD &&
            ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &valueSize) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && valueSize == sizeof(value)) {
            data = std::to_string(int32_t(value));
        }
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The value may change between the two calls: read until the buffer holds it.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        // The buffer got one extra character for a terminator the stored text may lack. After four
        // ERROR_MORE_DATA results the data stays the specification's own, yet the result still
        // reports a value.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD bytes = DWORD(buffer.size() * sizeof(wchar_t));
            const LONG result = ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type,
                                                   reinterpret_cast<BYTE*>(buffer.data()), &bytes);
            if (result == ERROR_MORE_DATA) {
                // On ERROR_MORE_DATA, `bytes` holds the size needed now.
                buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
                continue;
            }
            // A failed read, or a type that changed between the calls, leaves the specification's
            // data in place.
            if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
                // Stored text need not end in a null; it ends at the first one.
                const size_t chars = std::min<size_t>(bytes / sizeof(wchar_t), buffer.size());
                std::wstring text(buffer.data(), chars);
                // With no null, find returns npos and substr keeps the whole text.
                text = text.substr(0, text.find(L'\0'));
                data = Utf8(text);
            }
            break;
        }
    }
    // Any value that exists reports Value, even when its type did not match the specification.
    return commands::RegistryReadResult(commands::RegistryFound::Value, data);
}

}  // namespace player
