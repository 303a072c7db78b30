// Parsing and checking of the movie's registry specifications.
#include "commands/RegistrySpec.h"

#include <array>
#include <cctype>
#include <limits>

namespace commands {

namespace {

// Each byte goes through unsigned char so that bytes above 127 never reach tolower as negative
// values. Folding follows the current C locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

struct RootName {
    std::string_view name;
    RegistryRoot root;
};
// The first segment is matched against these names without regard to case. A first segment that is
// no root keeps the default CurrentUser and stays part of the key path.
constexpr std::array<RootName, 3> kRoots = {{{"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
                                             {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
                                             {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot}}};

}  // namespace

RegistrySpec ParseRegistrySpec(std::string_view text) {
    RegistrySpec spec;
    // The text before the first ":" is a type only when it is a type word; otherwise the ":" belongs to the rest.
    if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view word = text.substr(0, colon);
        // STRING only strips its prefix, since String is already the default. With "int:" or
        // "Integer:" the type becomes Integer. Any other word before the colon is kept.
        if (EqualNoCase(word, "STRING")) {
            text.remove_prefix(colon + 1);
        } else if (EqualNoCase(word, "INT") || EqualNoCase(word, "INTEGER")) {
            spec.type = RegistryType::Integer;
            text.remove_prefix(colon + 1);
        }
    }
    // Only the text before the first backslash is compared. "HKEY_LOCAL_MACHINE\Software\A=1" sets
    // LocalMachine and leaves "Software\A=1".
    if (const size_t slash = text.find('\\'); slash != std::string_view::npos) {
        for (const RootName& root : kRoots) {
            if (EqualNoCase(text.substr(0, slash), root.name)) {
                spec.root = root.root;
                text.remove_prefix(slash + 1);
                break;
            }
        }
    }
    std::string_view nameAndData;
    // The last backslash divides the key path from name and data, so a backslash inside the data
    // moves the split. "Software\Game\Score=10" gives key "Software\Game", name "Score" and data
    // "10". With no backslash the whole rest, "=" included, is the key path.
    if (const size_t last = text.rfind('\\'); last != std::string_view::npos) {
        spec.keyPath = std::string(text.substr(0, last));
        nameAndData = text.substr(last + 1);
    } else {
        spec.keyPath = std::string(text);
    }
    // Only the first "=" splits, so the data may itself contain "=". Without one, the data stays
    // empty.
    if (const size_t equals = nameAndData.find('='); equals != std::string_view::npos) {
        spec.valueName = std::string(nameAndData.substr(0, equals));
        spec.data = std::string(nameAndData.substr(equals + 1));
    } else {
        spec.valueName = std::string(nameAndData);
    }
    return spec;
}

std::optional<std::string> RegistryRefusal(const RegistrySpec& spec) {
    // A std::string can hold embedded nulls, which a C string interface would stop at. This finds
    // them.
    const auto hasNull = [](const std::string& s) { return s.find('\0') != std::string::npos; };
    if (hasNull(spec.keyPath) || hasNull(spec.valueName) || hasNull(spec.data)) {
        return "a null character in the key path, value name or data";
    }
    if (spec.keyPath.empty()) {
        return "no key path";
    }
    if (spec.keyPath.size() > kMaxKeyPath) {
        return "a key path longer than the registry allows";
    }
    // The key path is walked one backslash-separated segment at a time. A leading, trailing or
    // doubled backslash yields a zero-length segment, as in "A\\B" or "A\".
    size_t start = 0;
    for (;;) {
        const size_t end = spec.keyPath.find('\\', start);
        const size_t length = (end == std::string::npos ? spec.keyPath.size() : end) - start;
        if (length == 0) {
            return "an empty key name in the key path";
        }
        if (length > kMaxKeySegment) {
            return "a key name longer than the registry allows";
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (spec.valueName.size() > kMaxValueName) {
        return "a value name longer than the registry allows";
    }
    if (spec.data.size() > kMaxStringData) {
        return "data longer than the player writes";
    }
    return std::nullopt;
}

std::optional<int32_t> ParseRegistryInteger(std::string_view text) {
    // Only spaces are skipped, not tabs, and at most one sign follows them.
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The hexadecimal marker comes after the sign, so "-$10" is -16.
    int base = 10;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Blank text, a lone sign or a lone marker such as "0x" leaves no digits, and that is no
    // integer.
    if (text.empty()) {
        return std::nullopt;
    }
    // Decimal keeps to the signed range; hexadecimal takes all 32 bits ("$FFFFFFFF" is -1).
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // The limit is checked after every digit. The value therefore never exceeds limit * 16 +
        // 15 before the check, far inside 64 bits.
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > limit) {
            return std::nullopt;
        }
    }
    // The negation wraps modulo 2^64 and is then cut to 32 bits. "-2147483648" gives 0x80000000,
    // which is INT32_MIN. "$FFFFFFFF" gives 0xFFFFFFFF, read as -1, and "-$1" also gives -1.
    const uint32_t bits = static_cast<uint32_t>(negative ? (0 - value) : value);
    return static_cast<int32_t>(bits);
}

std::string RegistryReadResult(RegistryFound found, const std::string& data) {
    // Any other found value reads as "nothing". The data is appended as it stands, so an "&" or
    // "=" inside it is not escaped.
    const char* word = found == RegistryFound::Value ? "value" : found == RegistryFound::Key ? "key" : "nothing";
    return std::string("RegFound=") + word + "&RegValue=" + data;
}

}  // namespace commands
