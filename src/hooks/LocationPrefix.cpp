// Location prefixes and "_xx" escapes in the names the movie loads.
#include "hooks/LocationPrefix.h"

#include <array>
#include <optional>
#include <string_view>

namespace hooks {

namespace {

// In the order they are tried.
constexpr std::array<std::string_view, 7> kPrefixes = {"local", "mydoc", "myappdata", "mysol",
                                                       "wtemp", "cdrom", "inmem"};

// Gives the value of one hexadecimal digit in either case, or -1, which makes DecodeEscapedName
// give up and return the name unchanged.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Lowers ASCII letters only and keeps the length, so a position found in the lowered copy also
// indexes the original name.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return out;
}

// `prefix` indexes kPrefixes, whose order matches the LocationPrefix enumerators, so
// ResolveLocationPrefix casts it straight to the enum. `position` is where the prefix starts.
struct Found {
    size_t prefix;
    size_t position;
};

// The first prefix, in table order, that occurs followed by `suffix` at `start` or later.
std::optional<Found> FindPrefix(const std::string& name, size_t start, std::string_view suffix) {
    const std::string lower = Lower(name);
    // Table order decides, not position: in "wtemp%/a/local%/b" the later "local%" is returned.
    for (size_t i = 0; i < kPrefixes.size(); ++i) {
        const std::string wanted = std::string(kPrefixes[i]) + std::string(suffix);
        const size_t at = start <= lower.size() ? lower.find(wanted, start) : std::string::npos;
        if (at != std::string::npos) {
            return Found{i, at};
        }
    }
    return std::nullopt;
}

// An empty answer, such as no CD-ROM drive or an unknown Documents folder, makes
// ResolveLocationPrefix keep only the remainder. InMemory never reaches here.
std::string FolderFor(LocationPrefix prefix, const LocationFolders& folders) {
    switch (prefix) {
        case LocationPrefix::Local:
            return folders.ProgramFolder();
        case LocationPrefix::MyDocuments:
            return folders.Documents();
        case LocationPrefix::MyAppData:
            return folders.ApplicationData();
        case LocationPrefix::MySharedObjects:
            return folders.ApplicationData() + "\\Macromedia\\Flash Player\\localhost";
        case LocationPrefix::Temporary:
            return folders.TemporaryFolder();
        case LocationPrefix::Cdrom:
            return folders.CdromDrive();
        case LocationPrefix::InMemory:
            break;
    }
    return std::string();
}

}  // namespace

std::string LocationFolders::ToAnsi(const std::u16string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c <= 0xFF ? char(c) : '?');
    }
    return out;
}

std::string DecodeEscapedName(const std::string& name, size_t start, const LocationFolders& folders) {
    // The part before `start` is copied as is. A "_" with fewer than two characters after it is
    // kept literally: "a_25b" gives "a%b", while "a_2" stays.
    std::string bytes = name.substr(0, std::min(start, name.size()));
    for (size_t i = bytes.size(); i < name.size(); ++i) {
        if (name[i] == '_' && i + 2 < name.size()) {
            const int high = HexValue(name[i + 1]);
            const int low = HexValue(name[i + 2]);
            if (high < 0 || low < 0) {
                return name;
            }
            bytes.push_back(char(high * 16 + low));
            i += 2;
        } else {
            bytes.push_back(name[i]);
        }
    }
    std::u16string text;
    text.reserve(bytes.size());
    // "_C3_A9" yields the bytes C3 A9, a two-byte form giving 0x03<<6 | 0x29 = 0xE9. A lead byte
    // without enough bytes after it, and every other byte, passes through as its own value.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        if ((b & 0xF0) == 0xE0 && i + 2 < bytes.size()) {
            text.push_back(
                char16_t((b & 0x0F) << 12 | (uint8_t(bytes[i + 1]) & 0x3F) << 6 | (uint8_t(bytes[i + 2]) & 0x3F)));
            i += 2;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < bytes.size()) {
            text.push_back(char16_t((b & 0x1F) << 6 | (uint8_t(bytes[i + 1]) & 0x3F)));
            i += 1;
        } else {
            text.push_back(char16_t(b));
        }
    }
    return folders.ToAnsi(text);
}

bool ResolveLocationPrefix(std::string& name, size_t start, bool player6OrLater, const LocationFolders& folders) {
    if (player6OrLater) {
        // Decoding starts at the prefix, so escapes before it stay raw in the new name.
        if (const std::optional<Found> escaped = FindPrefix(name, start, "_25")) {
            name = DecodeEscapedName(name, escaped->position, folders);
        }
    }
    const std::optional<Found> found = FindPrefix(name, start, "%");
    if (!found) {
        return false;
    }
    // Everything before the prefix is dropped, and the remainder starts just after the "%".
    std::string remainder = name.substr(found->position + kPrefixes[found->prefix].size() + 1);
    for (char& c : remainder) {
        if (c == '/') {
            c = '\\';
        }
    }
    const auto prefix = LocationPrefix(found->prefix);
    if (prefix == LocationPrefix::InMemory) {
        // For example, "inmem%/vars.txt" becomes "\vars.txt", and VirtualFileTable::Open keeps
        // only the text after the last backslash.
        name = remainder;
        return false;
    }
    const std::string folder = FolderFor(prefix, folders);
    if (folder.empty()) {
        // For example, "cdrom%/a.txt" with no CD-ROM drive becomes "\a.txt" and still counts as a
        // real location.
        name = remainder;
        return true;
    }
    // A backslash is added only when missing: with a temporary folder of "C:\Tmp", both
    // "wtemp%/data.txt" and "wtemp%data.txt" give "C:\Tmp\data.txt".
    if (remainder.empty() || remainder[0] != '\\') {
        remainder.insert(remainder.begin(), '\\');
    }
    name = folder + remainder;
    return true;
}

}  // namespace hooks
