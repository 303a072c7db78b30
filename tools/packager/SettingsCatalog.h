// What the packager tells an author about each settings field: its task group and meaning, the names that come
// close to a mistyped one, and the value forms shared by inspect, set and the manifest.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "package/SettingsRecord.h"

namespace packager {

enum class Group { Window, Transparency, Menu, Sound, StartUp, Input, Skin, Preferences };

struct FieldHelp {
    std::string_view name;
    Group group;
    std::string_view meaning;
};

// One row per named field of the settings record, in record order.
const std::vector<FieldHelp>& SettingsCatalog();
const FieldHelp* FindHelp(std::string_view name);
std::string_view GroupName(Group group);
std::string_view GroupTitle(Group group);
// "byte", "int32", "text (at most 127)", ...
std::string TypeText(const package::FieldInfo& field);

// The field names closest to a mistyped one (case ignored; at most three), best first; empty when none is close.
std::vector<std::string> CloseNames(std::string_view name);
// ": did you mean Title?" or empty.
std::string DidYouMean(std::string_view name);

// A field's value in the manifest's form: numbers, "#RRGGBB" for colours that are plain RGB values, texts as UTF-8
// (bytes taken as Latin-1), arrays in full, fonts as objects of their non-zero parts.
nlohmann::json FieldValue(const package::SettingsRecord& record, const package::FieldInfo& field);

// The fields whose value differs from base, in the manifest's form. Applying them to base gives record back
// byte for byte, except bytes no field value shows (filler, bytes after a text's end): UnrepresentedBytes
// counts them, given the record rebuilt from base and the differing values.
nlohmann::json DifferingSettings(const package::SettingsRecord& record, const package::SettingsRecord& base);
size_t UnrepresentedBytes(const package::SettingsRecord& record, const package::SettingsRecord& rebuilt);

// Texts of the package are 8-bit; JSON wants UTF-8: bytes above 127 are taken as Latin-1.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace packager
