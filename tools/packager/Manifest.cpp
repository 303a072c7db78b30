// Reads the packager's manifest into a build plan, checking every key against the settings field table.
#include "Manifest.h"

#include <cerrno>
#include <cstring>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "SettingsCatalog.h"
#include "Template.h"
#include "package/ItemRouting.h"
#include "package/PasswordHash.h"
#include "package/XovExeAppender.h"

namespace packager {

using nlohmann::json;
using package::FieldInfo;
using package::FieldType;
using package::SettingsRecord;

namespace {

// Gives nlohmann's name for the value's kind for error messages, such as "object", "array",
// "string", "number", "boolean" or "null".
const char* JsonKind(const json& v) {
    return v.type_name();
}

// A relative path is taken from the manifest's folder and an absolute one is kept.
// lexically_normal folds "." and "..", so base "pkg" with "../intro.swf" gives "intro.swf". An
// empty base leaves a relative path relative to the current folder.
std::string ResolvePath(const std::string& baseFolder, const std::string& path) {
    std::filesystem::path p(package::StdFileSystem::NativePath(path));
    if (p.is_relative() && !baseFolder.empty()) {
        p = std::filesystem::path(baseFolder) / p;
    }
    return p.lexically_normal().string();
}

// Returns whatever follows the last slash or backslash: "a/b\c.swf" gives "c.swf", and a path
// without one is returned whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Booleans count as 1 and 0, and an unsigned value above INT64_MAX is refused. Whole-valued
// floats, which the parser yields for integers too large for 64 bits such as 1e20, are reported as
// out of range; other floats such as 2.5 are reported as not an integer. A string is read only for
// colours, through ParseColour.
int64_t IntegerValue(const json& v, const std::string& key, bool colour) {
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer()) {
        return v.get<int64_t>();
    }
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) {
            throw ManifestError(key, "value out of range");
        }
        return int64_t(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d)) {
            throw ManifestError(key, "value " + v.dump() + " out of range");
        }
        throw ManifestError(key, "expected an integer, found " + v.dump());
    }
    if (colour && v.is_string()) {
        try {
            return ParseColour(v.get<std::string>());
        } catch (const std::invalid_argument&) {
            throw ManifestError(key, "colour must be an integer or \"#RRGGBB\", not \"" + v.get<std::string>() + "\"");
        }
    }
    throw ManifestError(key, std::string("expected ") + (colour ? "an integer or \"#RRGGBB\"" : "an integer") +
                                 ", found " + JsonKind(v));
}

// A field is treated as a colour when its name ends in "Color". The record's range check raises
// out_of_range, which is reported with the range of the field's type: 300 in a Byte field gives
// "value 300 out of range (0..255)".
void SetNumber(SettingsRecord& record, const FieldInfo& f, const json& v, const std::string& key, size_t index) {
    const bool colour = f.name.ends_with("Color");
    const int64_t value = IntegerValue(v, key, colour);
    try {
        record.SetNumber(f.name, value, index);
    } catch (const std::out_of_range&) {
        const bool isByte = f.type == FieldType::Byte || f.type == FieldType::ByteArray;
        throw ManifestError(key, "value " + std::to_string(value) + " out of range (" +
                                     (isByte ? "0..255" : "-2147483648..4294967295") + ")");
    }
}

// The package's texts are 8-bit: JSON's UTF-8 is stored as Latin-1, one byte per character.
std::string ToAnsi(const std::string& utf8, const std::string& key) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code;
        size_t length;
        // The lead byte gives the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
        // 11110xxx four. A continuation byte or any other pattern in lead position is refused.
        if (c < 0x80) {
            code = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            length = 4;
        } else {
            throw ManifestError(key, "text is not valid UTF-8");
        }
        // A sequence cut off by the end of the text is refused.
        if (i + length > utf8.size()) {
            throw ManifestError(key, "text is not valid UTF-8");
        }
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw ManifestError(key, "text is not valid UTF-8");
            }
            // Each continuation byte adds six bits: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
            code = code << 6 | (next & 0x3F);
        }
        if (code > 0xFF) {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "U+%04X", unsigned(code));
            throw ManifestError(key, std::string("character ") + hex + " cannot be stored in 8-bit (Latin-1) text");
        }
        out += char(code);
        i += length;
    }
    return out;
}

// A text of the package (record field, item name, tag, ...): converted to 8-bit, then checked against its field.
std::string TextValue(const json& v, const std::string& key, size_t max) {
    if (!v.is_string()) {
        throw ManifestError(key, std::string("expected a text, found ") + JsonKind(v));
    }
    // The length limit is checked after conversion, so it counts 8-bit characters: "é" counts once
    // though it takes two bytes in the manifest.
    std::string text = ToAnsi(v.get<std::string>(), key);
    if (text.size() > max) {
        throw ManifestError(key, "text of " + std::to_string(text.size()) + " characters is longer than its field (" +
                                     std::to_string(max) + ")");
    }
    return text;
}

// A path of this machine, used as given.
std::string PathValue(const json& v, const std::string& key) {
    if (!v.is_string()) {
        throw ManifestError(key, std::string("expected a path, found ") + JsonKind(v));
    }
    // Returned as written; ResolvePath joins it to the manifest's folder where the caller needs
    // that.
    return v.get<std::string>();
}

package::FontBlock FontValue(const json& v, const std::string& key) {
    if (!v.is_object()) {
        throw ManifestError(key, std::string("expected a font object, found ") + JsonKind(v));
    }
    package::FontBlock font;
    // Starts from a default FontBlock and overwrites only the entries given, so a missing entry
    // keeps FontBlock's default. Errors name the entry as key.Name, key.Height and so on.
    for (const auto& entry : v.items()) {
        // Named, not bound: a lambda below uses them.
        const std::string& name = entry.key();
        const json& value = entry.value();
        const std::string k = key + "." + name;
        // Parses the value, reading "#RRGGBB" only for Color, then checks it against the entry's
        // range.
        auto ranged = [&](int64_t low, int64_t high) {
            const int64_t n = IntegerValue(value, k, name == "Color");
            if (n < low || n > high) {
                throw ManifestError(k, "value " + std::to_string(n) + " out of range (" + std::to_string(low) + ".." +
                                           std::to_string(high) + ")");
            }
            return n;
        };
        if (name == "Color") {
            // Color takes -2147483648 to 4294967295. A value above INT32_MAX keeps its 32 bits, so
            // 4294967295 is stored as -1.
            font.color = int32_t(uint32_t(ranged(INT32_MIN, UINT32_MAX)));
        } else if (name == "Height") {
            font.height = int32_t(ranged(INT32_MIN, INT32_MAX));
        } else if (name == "Name") {
            font.name = TextValue(value, k, package::kFontNameSize);
        } else if (name == "Pitch") {
            font.pitch = uint8_t(ranged(0, 255));
        } else if (name == "Size") {
            font.size = int32_t(ranged(INT32_MIN, INT32_MAX));
        } else if (name == "Style") {
            font.style = uint8_t(ranged(0, 255));
        } else {
            throw ManifestError(k, "unknown field (a font has Color, Height, Name, Pitch, Size, Style)");
        }
    }
    return font;
}

// Writes one manifest value into its field by the field's type, checking it against the field's
// size or element count first. A type not listed here falls to the default case and the value is
// ignored.
void ApplyField(const FieldInfo& f, const json& v, SettingsRecord& record, const std::string& key) {
    switch (f.type) {
        case FieldType::Byte:
        case FieldType::Int32:
            SetNumber(record, f, v, key, 0);
            break;
        case FieldType::Text:
            record.Set<std::string>(f.name, TextValue(v, key, SettingsRecord::MaxTextLength(f)));
            break;
        case FieldType::Int32Array:
        case FieldType::ByteArray: {
            // A shorter array sets only its first entries and leaves the rest as they were: [5]
            // for a four-entry field changes entry 0 only.
            const size_t count = SettingsRecord::ElementCount(f);
            if (!v.is_array()) {
                throw ManifestError(
                    key, "expected an array of at most " + std::to_string(count) + " integers, found " + JsonKind(v));
            }
            if (v.size() > count) {
                throw ManifestError(key, "array of " + std::to_string(v.size()) +
                                             " entries is longer than its field (" + std::to_string(count) + ")");
            }
            for (size_t i = 0; i < v.size(); ++i) {
                SetNumber(record, f, v[i], key + "[" + std::to_string(i) + "]", i);
            }
            break;
        }
        case FieldType::Stream: {
            // A stream takes a text, converted to 8-bit like every other text and limited to the
            // field's size in bytes.
            const std::string bytes = TextValue(v, key, f.size);
            record.Set(package::Field<FieldType::Stream>{f.offset, f.size},
                       std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            break;
        }
        case FieldType::FontBlocks: {
            const package::Field<FieldType::FontBlocks> handle{f.offset, f.size};
            // An array gives fonts by position and skips null entries, so their blocks stay as
            // they were. An object gives fonts by block label.
            if (v.is_array()) {
                if (v.size() > package::kFontBlockCount) {
                    throw ManifestError(key, "array of " + std::to_string(v.size()) + " fonts; there are 10 blocks");
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_null()) {
                        record.Set(handle, i, FontValue(v[i], key + "[" + std::to_string(i) + "]"));
                    }
                }
            } else if (v.is_object()) {
                for (const auto& [label, font] : v.items()) {
                    size_t index = 0;
                    // Linear search of the labels; reaching kFontBlockCount means the label is
                    // unknown.
                    while (index < package::kFontBlockCount && package::kFontBlockLabels[index] != label) {
                        ++index;
                    }
                    if (index == package::kFontBlockCount) {
                        throw ManifestError(key + "." + label,
                                            "unknown field (the blocks are lbMouseInteraction, "
                                            "lbDisplayRight, ... lbMainText)");
                    }
                    record.Set(handle, index, FontValue(font, key + "." + label));
                }
            } else {
                throw ManifestError(key, std::string("expected an array or object of fonts, found ") + JsonKind(v));
            }
            break;
        }
        default:
            break;
    }
}

// Refuses any key outside allowed; keys that are absent are not checked here. An empty key is the
// top level, so an unknown top-level field is named alone rather than with a leading dot.
void CheckKeys(const json& object, const std::string& key, std::initializer_list<const char*> allowed) {
    if (!object.is_object()) {
        throw ManifestError(key, std::string("expected an object, found ") + JsonKind(object));
    }
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (const char* a : allowed) {
            known |= name == a;
        }
        if (!known) {
            throw ManifestError(key.empty() ? name : key + "." + name, "unknown field");
        }
    }
}

// Resolves the path against base and requires a regular file. An absent key gives "missing", a
// folder or device gives "not a regular file", and an absent path gives "file not found".
std::string RequiredFile(const json& object, const char* name, const std::string& key, const std::string& base) {
    if (!object.contains(name)) {
        throw ManifestError(key, "missing");
    }
    const std::string path = ResolvePath(base, PathValue(object[name], key));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw ManifestError(
            key, std::filesystem::exists(path, ec) ? "not a regular file: " + path : "file not found: " + path);
    }
    return path;
}

package::PackageItem FileItem(const std::string& path,
                              const std::string& name,
                              const std::string& tag,
                              const std::string& directory,
                              const std::string& key) {
    // Checks each of the three texts against kMaxItemTextLength and names a failing one as
    // key.name, key.tag or key.directory. The source path is not checked here.
    for (const auto& [text, field] :
         {std::pair{&name, "name"}, std::pair{&tag, "tag"}, std::pair{&directory, "directory"}}) {
        if (text->size() > package::kMaxItemTextLength) {
            throw ManifestError(key + "." + field, "text of " + std::to_string(text->size()) +
                                                       " characters is longer than its field (255)");
        }
    }
    package::PackageItem item;
    item.sourcePath = path;
    item.fileName = name;
    item.tag = tag;
    item.directory = directory;
    return item;
}

constexpr const char* kNameRule =
    "no folder separator, colon, wildcard or control character, not a device name such as CON or NUL, "
    "no trailing dot or blank";

// For error messages, control bytes and DEL become \xHH; backslashes and bytes from 128 up are
// kept.
std::string Printable(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// A folder tag ("data\\", "sub\\deep\\") whose every folder the player can make; role, in-memory and
// satellite tags name no folder.
bool IsPlainFolderTag(const std::string& tag) {
    // Tags that name no folder are accepted without the per-folder check.
    if (tag.empty() || tag == "." || package::IsRoleTag(tag) || package::IsVirtualTag(tag) ||
        tag.starts_with(package::kTagSatellitePrefix)) {
        return true;
    }
    // Splits the tag at each backslash or slash and checks every nonempty folder name with
    // IsPlainFileName: "data\sub\" checks "data" and "sub".
    size_t start = 0;
    while (start < tag.size()) {
        size_t end = tag.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = tag.size();
        }
        if (end > start && !package::IsPlainFileName(tag.substr(start, end - start))) {
            return false;
        }
        // An empty part is allowed only at the start or at the very end: "\a" and "a\" pass, while
        // "a\\b" is refused.
        if (end == start && start != 0 && end + 1 < tag.size()) {
            return false;  // an empty folder between two separators
        }
        start = end + 1;
    }
    return true;
}

// Lower-cases ASCII letters only; bytes from 128 up are left as they are.
std::string LowerText(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// Where the player puts an item, as a key that is equal for two items that would land on the same file or
// memory entry: names compared without case, as the player lower-cases them and Windows ignores case.
std::string Destination(const package::PackageItem& item) {
    // An empty key means the item lands on no shared file, so it is left out of the duplicate
    // check.
    const std::string& tag = item.tag;
    if (tag == package::kTagMovie || tag == package::kTagSettings || tag == package::kTagPlayerInstaller) {
        return "";  // read into memory by role, or into the system's folder; never with the files
    }
    // In-memory items clash by file name alone, whatever else their tags hold.
    if (tag.starts_with(package::kTagInMemoryFile)) {
        return "memory:" + LowerText(item.fileName);
    }
    if (tag.starts_with(package::kTagFrameScheme) || tag.starts_with(package::kTagButtonStream)) {
        return "";
    }
    std::string folder;
    // A folder tag is lower-cased, its slashes are turned into backslashes and its trailing
    // separators are dropped, so "Data/" and "data\" give the same key "file:data\name". Other
    // tags use the empty folder, "file:\name", so a plug-in (tag ".") and an untagged file of the
    // same name clash.
    if (!tag.empty() && tag != "." && !package::IsRoleTag(tag) && !tag.starts_with(package::kTagSatellitePrefix)) {
        folder = LowerText(tag);
        for (char& c : folder) {
            if (c == '/') {
                c = '\\';
            }
        }
        while (!folder.empty() && folder.back() == '\\') {
            folder.pop_back();
        }
    }
    return "file:" + folder + "\\" + LowerText(item.fileName);
}

// keys holds the manifest key of each item at the same index. The first item to reach a
// destination is kept, and a later one is reported together with the first one's key.
void CheckDuplicates(const std::vector<package::PackageItem>& items, const std::vector<std::string>& keys) {
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string destination = Destination(items[i]);
        if (destination.empty()) {
            continue;
        }
        const auto [it, added] = seen.emplace(destination, i);
        if (!added) {
            // The message names the tag, or "the same folder" for an untagged item.
            const std::string where = items[i].tag.empty() ? "the same folder" : "tag \"" + items[i].tag + "\"";
            throw ManifestError(keys[i], "two items named \"" + items[i].fileName + "\" in " + where + " (also " +
                                             keys[it->second] + "; names are compared without case)");
        }
    }
}

}  // namespace

// Accepts exactly "#" followed by six hex digits in either case, and returns red in the lowest
// byte: "#FF8000" gives 0x0080FF. Any other text throws invalid_argument carrying that text.
int64_t ParseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') {
        throw std::invalid_argument(text);
    }
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = uint32_t(c - 'A' + 10);
        } else {
            throw std::invalid_argument(text);
        }
        rgb = rgb << 4 | digit;
    }
    const uint32_t r = rgb >> 16 & 0xFF;
    const uint32_t g = rgb >> 8 & 0xFF;
    const uint32_t b = rgb & 0xFF;
    return int64_t(b << 16 | g << 8 | r);
}

// Starts from a default SettingsRecord, sets the fields below and cuts the title to 1024 bytes.
// Inspect compares records with this, so changing a default changes which settings inspect lists.
SettingsRecord DefaultSettings(const std::string& movieTitle) {
    namespace f = package::fields;
    SettingsRecord r;
    r.Set(f::UseLayeredWindow, 1);  // a transparent layered window shaped by the movie
    r.Set(f::Opaque, 0);
    r.Set(f::CustomSize, 0);  // the window takes the movie's frame size
    r.Set(f::PlayOnStart, 1);
    r.Set(f::LoopMovie, 1);
    r.Set(f::QualityByMode, 0, 2);  // medium quality, with and without layered windows
    r.Set(f::QualityByMode, 1, 2);
    r.Set(f::BackgroundColor, package::kMovieBackgroundColor);
    r.Set(f::NoFrame, 1);
    r.Set(f::DragWithMovie, 1);  // a window without a frame is moved by dragging the movie
    r.Set(f::HorizontalPlacement, 2);
    r.Set(f::VerticalPlacement, 2);
    r.Set(f::MonitorNumber, 1);
    r.Set(f::PrimaryMonitor, 1);
    r.Set(f::MouseInteractionMode, 1);
    r.Set(f::KeyboardInteractionMode, 1);
    r.Set(f::DisplayRightMode, 1);
    r.Set(f::SoundMode, 1);
    r.Set(f::MidiMode, 1);
    r.Set(f::DefaultMouseInteraction, 1);
    r.Set(f::DefaultKeyboardInteraction, 1);
    r.Set(f::DefaultDisplayRight, 1);
    r.Set(f::MenuShowClose, 1);
    r.Set(f::MenuTextClose, "Close");
    r.Set(f::Title, movieTitle.substr(0, 1024));
    return r;
}

// Looks up each key by field name and applies it. The key used in errors is prefixed with
// keyPrefix when one is given, and an unknown name is refused with the DidYouMean suggestion.
// Fields absent from the object keep their values.
void ApplySettings(const json& settings, SettingsRecord& record, const std::string& keyPrefix) {
    if (!settings.is_object()) {
        throw ManifestError(keyPrefix, std::string("expected an object, found ") + JsonKind(settings));
    }
    for (const auto& [name, value] : settings.items()) {
        const std::string key = keyPrefix.empty() ? name : keyPrefix + "." + name;
        const FieldInfo* f = SettingsRecord::Find(name);
        if (!f) {
            throw ManifestError(key, "unknown field" + DidYouMean(name));
        }
        ApplyField(*f, value, record, key);
    }
}

// Errors from ExamineProgram are reported under key. A file that is no Windows program, or one
// that already carries a package, is refused.
void CheckPlayer(const std::string& path, const std::string& key) {
    ProgramFacts facts;
    try {
        facts = ExamineProgram(path);
    } catch (const package::PackageError& e) {
        throw ManifestError(key, e.what());
    }
    if (!facts.windowsProgram) {
        throw ManifestError(key, "not a Windows program: " + path + " (the player is projector.exe)");
    }
    if (facts.carriesPackage) {
        throw ManifestError(key, path + " is already a packed program; give the bare player (projector.exe)");
    }
}

// Only warns. A file shorter than three bytes, or one that cannot be read, keeps NUL bytes in
// start and so gets the warning too.
std::string MovieWarning(const std::string& path) {
    std::string start(3, '\0');
    std::ifstream(path, std::ios::binary).read(start.data(), 3);
    if (start == "FWS" || start == "CWS" || start == "ZWS") {
        return "";
    }
    return "the movie " + path + " does not start like a SWF file (FWS, CWS or ZWS); packing it anyway";
}

namespace {

// "version": file and product version, company, description, copyright, product name. The description and
// product name default to the title, the product version to the file version.
void ReadVersion(const json& v, BuildPlan& plan) {
    // Only "file" is required; the other keys fall back as described above.
    CheckKeys(v, "version", {"file", "product", "company", "description", "copyright", "productName"});
    if (!v.contains("file")) {
        throw ManifestError("version.file", "missing (the file version, such as \"1.0.0.0\")");
    }
    // A missing key gives the fallback, and a value that is not a string is refused. These texts
    // are kept as UTF-8 and not passed through ToAnsi.
    auto text = [&](const char* key, const std::string& fallback) {
        if (!v.contains(key)) {
            return fallback;
        }
        if (!v[key].is_string()) {
            throw ManifestError(std::string("version.") + key,
                                std::string("expected a text, found ") + JsonKind(v[key]));
        }
        return v[key].get<std::string>();
    };
    VersionInfo& info = plan.version;
    info.fileVersionText = text("file", "");
    // The product text defaults to the file text before either is parsed, so a missing product
    // gets the same parts.
    info.productVersionText = text("product", info.fileVersionText);
    for (const auto& [key, textValue, parts] :
         {std::tuple{"version.file", &info.fileVersionText, &info.fileVersion},
          std::tuple{"version.product", &info.productVersionText, &info.productVersion}}) {
        try {
            ParseVersion(*textValue, *parts);
        } catch (const std::invalid_argument& e) {
            throw ManifestError(key, e.what());
        }
    }
    // Read from the record after the settings were applied, so a Title in the manifest's settings
    // becomes the default description and product name.
    const std::string title = Latin1ToUtf8(plan.record.Get(package::fields::Title));
    info.company = text("company", "");
    info.description = text("description", title);
    info.copyright = text("copyright", "");
    info.productName = text("productName", title);
    plan.hasVersion = true;
}

}  // namespace

// Checks the top-level keys, then picks and checks the player and builds the record from the
// movie's title and the settings. Password, icon, version and session texts come next. The items
// follow in the order movie, settings record, plug-ins, files, and the duplicate check runs over
// all of them last.
BuildPlan ParseManifest(const json& m, const std::string& base, const ManifestOptions& options) {
    CheckKeys(m, "",
              {"projector", "movie", "settings", "password", "plugins", "files", "session", "creator", "key", "user",
               "icon", "version"});
    BuildPlan plan;
    // The player comes from --projector, then the manifest, then the default, in that order. With
    // none of them, the error carries noDefaultReason.
    if (!options.projectorOverride.empty()) {
        std::error_code ec;
        // The override is used as given, not resolved against the manifest's folder.
        if (!std::filesystem::is_regular_file(options.projectorOverride, ec)) {
            throw ManifestError("--projector", "file not found: " + options.projectorOverride);
        }
        plan.projectorPath = options.projectorOverride;
        CheckPlayer(plan.projectorPath, "--projector");
    } else if (m.contains("projector")) {
        plan.projectorPath = RequiredFile(m, "projector", "projector", base);
        CheckPlayer(plan.projectorPath, "projector");
    } else if (!options.defaultProjector.empty()) {
        plan.projectorPath = options.defaultProjector;
        CheckPlayer(plan.projectorPath, "projector");
    } else {
        throw ManifestError(
            "projector", "missing, and " + options.noDefaultReason + " (give it in the manifest or with --projector)");
    }

    const std::string moviePath = RequiredFile(m, "movie", "movie", base);
    // A file that does not look like a SWF only adds a warning to the plan.
    if (std::string warning = MovieWarning(moviePath); !warning.empty()) {
        plan.warnings.push_back(std::move(warning));
    }
    // The movie item keeps the base name in 8-bit form. The title drops only the last extension,
    // so "intro.v2.swf" gives "intro.v2", and dot > 0 keeps a name such as ".swf" whole.
    const std::string movieName = ToAnsi(BaseName(moviePath), "movie");
    std::string title = movieName;
    if (const size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0) {
        title.resize(dot);
    }
    plan.record = DefaultSettings(title);
    if (m.contains("settings")) {
        ApplySettings(m["settings"], plan.record);
    }

    if (m.contains("password")) {
        // The password and a settings PasswordHash are exclusive.
        if (m.contains("settings") && m["settings"].contains("PasswordHash")) {
            throw ManifestError("password", "given together with settings.PasswordHash; give one of them");
        }
        const std::string password = TextValue(m["password"], "password", 1024);
        plan.record.Set(package::fields::PasswordHash, package::PasswordHash(password));
        // PasswordRequired is set to 1 unless the settings give it, so the settings can give 0
        // alongside a password.
        if (!(m.contains("settings") && m["settings"].contains("PasswordRequired"))) {
            plan.record.Set(package::fields::PasswordRequired, 1);
        }
    }

    if (m.contains("icon")) {
        const std::string iconPath = RequiredFile(m, "icon", "icon", base);
        std::ifstream in(iconPath, std::ios::binary);
        // Reads the whole icon file; ReadIcoFile's errors are reported with the path.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            plan.icon = ReadIcoFile(bytes);
        } catch (const ResourceError& e) {
            throw ManifestError("icon", std::string(e.what()) + ": " + iconPath);
        }
    }
    if (m.contains("version")) {
        ReadVersion(m["version"], plan);
    }

    // The session name starts as kDefaultSessionName. Each of the four texts replaces its default
    // when given, within its length limit.
    plan.session.name = kDefaultSessionName;
    for (const auto& [key, max, target] : {std::tuple{"session", package::kMaxSessionNameLength, &plan.session.name},
                                           std::tuple{"creator", package::kMaxCreatorLength, &plan.session.creator},
                                           std::tuple{"key", package::kMaxKeyLength, &plan.session.key},
                                           std::tuple{"user", package::kMaxUserLength, &plan.session.user}}) {
        if (m.contains(key)) {
            *target = TextValue(m[key], key, max);
        }
    }

    // The movie is always the first item, under its base name and with no directory.
    plan.items.push_back(FileItem(moviePath, movieName, "Main Flash Movie", "", "movie"));

    std::string pluginList;
    std::vector<package::PackageItem> pluginItems;
    std::vector<std::string> pluginKeys;
    if (m.contains("plugins")) {
        const json& plugins = m["plugins"];
        if (!plugins.is_array()) {
            throw ManifestError("plugins", std::string("expected an array, found ") + JsonKind(plugins));
        }
        // More than 100 entries is refused.
        if (plugins.size() > 100) {
            throw ManifestError("plugins", "more than 100 plug-ins; the player keeps 100");
        }
        // The plug-in list and a settings PluginList are exclusive, since the list built below is
        // written over that field.
        if (m.contains("settings") && m["settings"].contains("PluginList")) {
            throw ManifestError("plugins", "given together with settings.PluginList; give one of them");
        }
        for (size_t i = 0; i < plugins.size(); ++i) {
            const std::string key = "plugins[" + std::to_string(i) + "]";
            CheckKeys(plugins[i], key, {"prefix", "file", "parameter"});
            const std::string path = RequiredFile(plugins[i], "file", key + ".file", base);
            const std::string prefix =
                plugins[i].contains("prefix") ? TextValue(plugins[i]["prefix"], key + ".prefix", 1024) : "";
            const std::string parameter =
                plugins[i].contains("parameter") ? TextValue(plugins[i]["parameter"], key + ".parameter", 16384) : "";
            // Line feed and vertical tab separate the list's entries and parts, so neither may
            // appear in a prefix or parameter.
            for (char c : prefix + parameter) {
                if (c == '\x0A' || c == '\x0B') {
                    throw ManifestError(key, "prefix and parameter may not hold line feeds or vertical tabs");
                }
            }
            const std::string name = ToAnsi(BaseName(path), key + ".file");
            // A blank separates the name from its parameter in the list, so a name may not contain
            // one.
            if (name.find(' ') != std::string::npos) {
                throw ManifestError(key + ".file", "a plug-in file name may not hold blanks: " + name);
            }
            if (!package::IsPlainFileName(name)) {
                throw ManifestError(key + ".file", "the player cannot write a file of this name: \"" + name + "\"");
            }
            // Each entry is prefix, vertical tab, name, blank, parameter, line feed: name "a.dll"
            // with parameter "x" and no prefix gives "\x0Ba.dll x\x0A".
            pluginList += prefix + '\x0B' + name + ' ' + parameter + '\x0A';
            // Plug-ins are loaded from the temporary folder's root and removed with it.
            pluginItems.push_back(FileItem(path, name, ".", "", key));
            pluginKeys.push_back(key);
        }
        // Checked on the whole list once it is built.
        if (pluginList.size() > package::fields::PluginList.size) {
            throw ManifestError("plugins", "the list takes " + std::to_string(pluginList.size()) +
                                               " bytes, more than its field (16384)");
        }
        plan.record.Set(package::fields::PluginList,
                        std::span(reinterpret_cast<const uint8_t*>(pluginList.data()), pluginList.size()));
    }

    package::PackageItem settingsItem;
    settingsItem.fileName = kSettingsItemName;
    settingsItem.tag = "Ini information";
    // The record's bytes are taken here, after the password and plug-in list were written into it,
    // and the item holds its own copy of them.
    const auto bytes = plan.record.Bytes();
    settingsItem.bytes.assign(bytes.begin(), bytes.end());
    plan.items.push_back(std::move(settingsItem));
    // Keys of the items in plan.items, for errors about two of them.
    std::vector<std::string> itemKeys = {"movie", "settings"};
    for (size_t i = 0; i < pluginItems.size(); ++i) {
        plan.items.push_back(std::move(pluginItems[i]));
        itemKeys.push_back(pluginKeys[i]);
    }

    if (m.contains("files")) {
        const json& files = m["files"];
        if (!files.is_array()) {
            throw ManifestError("files", std::string("expected an array, found ") + JsonKind(files));
        }
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string key = "files[" + std::to_string(i) + "]";
            CheckKeys(files[i], key, {"path", "name", "tag", "directory"});
            const std::string path = RequiredFile(files[i], "path", key + ".path", base);
            // The name defaults to the path's base name, converted to 8-bit.
            const std::string name = files[i].contains("name") ? TextValue(files[i]["name"], key + ".name", 255)
                                                               : ToAnsi(BaseName(path), key + ".path");
            const std::string tag = files[i].contains("tag") ? TextValue(files[i]["tag"], key + ".tag", 255) : "";
            const std::string directory =
                files[i].contains("directory") ? TextValue(files[i]["directory"], key + ".directory", 255) : "";
            if (!package::IsPlainFileName(name)) {
                throw ManifestError(key + ".name", "the player cannot write a file of this name: \"" + Printable(name) +
                                                       "\" (" + kNameRule + ")");
            }
            // Role tags skip the path check. Every other tag must stay inside the temporary folder
            // and then pass the per-folder name check.
            if (!package::IsRoleTag(tag) && !package::IsSafeRelativePath(tag)) {
                throw ManifestError(key + ".tag",
                                    "a folder tag must stay inside the temporary folder: \"" + tag + "\"");
            }
            if (!IsPlainFolderTag(tag)) {
                throw ManifestError(key + ".tag", "the player cannot make a folder of this tag: \"" + Printable(tag) +
                                                      "\" (each folder: " + kNameRule + ")");
            }
            plan.items.push_back(FileItem(path, name, tag, directory, key));
            itemKeys.push_back(key);
        }
    }
    CheckDuplicates(plan.items, itemKeys);
    return plan;
}

// Requires a regular file, reads it whole in binary and parses it with ParseJsonText, naming what
// in errors.
json ReadJsonFile(const std::string& path, const std::string& what) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw ManifestError(
            what, std::filesystem::exists(path, ec) ? "not a regular file: " + path : "file not found: " + path);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ManifestError(what, "cannot open " + path + ": " + std::strerror(errno));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseJsonText(text, what);
}

// Parses with a callback that keeps a stack of the open objects and arrays, so a number too large
// for a double is reported with the key path of its value.
json ParseJsonText(std::string_view text, const std::string& what) {
    // The path of the value being read, so that a number JSON cannot hold is reported with its key.
    struct Level {
        bool array;
        size_t index;
        std::string key;
    };
    std::vector<Level> levels;
    // For {"settings":{"X":[1,1e400]}} the levels give "settings.X[1]"; a top-level array gives
    // "[0]" for its first entry.
    auto keyPath = [&levels] {
        std::string text;
        for (const Level& level : levels) {
            if (level.array) {
                text += "[" + std::to_string(level.index) + "]";
            } else if (!level.key.empty()) {
                text += (text.empty() ? "" : ".") + level.key;
            }
        }
        return text;
    };
    // Returns true every time, so every value is kept and the callback only follows the position.
    // A key event names the current object entry, and the end of a value or of a nested container
    // advances the index of an enclosing array.
    auto track = [&levels](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                levels.push_back({event == json::parse_event_t::array_start, 0, ""});
                break;
            case json::parse_event_t::key:
                levels.back().key = parsed.get<std::string>();
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels.pop_back();
                [[fallthrough]];
            case json::parse_event_t::value:
                if (!levels.empty() && levels.back().array) {
                    ++levels.back().index;
                }
                break;
        }
        return true;
    };
    try {
        return json::parse(text, track);
    } catch (const json::parse_error& e) {
        throw ManifestError(what, std::string("not valid JSON: ") + e.what());
    } catch (const json::out_of_range&) {
        // A number beyond the range of a double: the only range error the parser raises.
        const std::string key = keyPath();
        throw ManifestError(key.empty() ? what : key, "number out of range");
    }
}

// The manifest's own folder is the base for its relative paths. A manifest given without a folder
// yields an empty base, so its paths stay relative to the current folder.
BuildPlan LoadManifest(const std::string& manifestPath, const ManifestOptions& options) {
    const json m = ReadJsonFile(manifestPath, "manifest");
    const std::string base = std::filesystem::path(manifestPath).parent_path().string();
    return ParseManifest(m, base, options);
}

}  // namespace packager
