// The movie's one-line registry specifications ("INT:HKEY_CURRENT_USER\Software\Game\Score=10"): their parts, the
// checks that keep a write to the one value they name, the integer form and the text a read reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace commands {

enum class RegistryType { String, Integer };
enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

struct RegistrySpec {
    RegistryType type = RegistryType::String;
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string keyPath;    // below the root, without a leading separator
    std::string valueName;  // empty: the key's default value
    std::string data;       // what a write stores; what a read reports when it finds nothing
    friend bool operator==(const RegistrySpec&, const RegistrySpec&) = default;
};

// Splits a specification: an optional type word and ":", an optional root and "\", the key path up to the last
// "\", the value name up to the first "=" after it, and the data. Never fails; the checks come after.
RegistrySpec ParseRegistrySpec(std::string_view text);

// The registry's own limits, which the player does not go beyond.
inline constexpr size_t kMaxKeySegment = 255;      // characters of one key name
inline constexpr size_t kMaxKeyPath = 32767;       // characters of a whole key path
inline constexpr size_t kMaxValueName = 16383;     // characters of a value name
inline constexpr size_t kMaxStringData = 1 << 20;  // bytes of string data the player writes

// Why the player will not touch what a specification names, or nullopt when it may: a key path that is empty, has
// an empty segment or goes beyond the limits, and names or data with a null character (which would cut them short,
// so that another key or value than the one named would be written).
std::optional<std::string> RegistryRefusal(const RegistrySpec& spec);

// The data of an integer value: decimal (with an optional sign) or hexadecimal after "$", "x" or "0x"; nullopt when
// the text is no 32-bit integer.
std::optional<int32_t> ParseRegistryInteger(std::string_view text);

enum class RegistryFound { Nothing, Key, Value };
// "RegFound=nothing|key|value&RegValue=<data>", nothing escaped.
std::string RegistryReadResult(RegistryFound found, const std::string& data);

}  // namespace commands
