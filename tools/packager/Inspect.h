// Reading packages back: the sessions and items of a packaged file, the settings that differ from the packager's
// defaults, and the extraction of every item into a folder.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "package/PackageFormat.h"
#include "package/ProgramKind.h"
#include "package/SettingsRecord.h"

namespace packager {

struct ItemInfo {
    package::ItemHeader header;
    bool compressed = false;
};

struct SessionInfo {
    package::SessionHeader header;
    uint64_t headerPos = 0;
    std::vector<ItemInfo> items;
    bool hasSettings = false;
    package::SettingsRecord settings;  // the session's "Ini information", when it has one
};

// Sessions from the first to the last. Throws package::PackageError when none is found.
std::vector<SessionInfo> ReadSessions(const std::string& path);

// The name extract gives the settings record: it is no INI file, whatever its item is called.
inline constexpr const char* kExtractedSettingsName = "settings-record.bin";

// The architecture of the program the package is appended to, from its first bytes.
package::ProgramKind TemplateKind(const std::string& path);

nlohmann::json InspectJson(const std::string& path);
std::string InspectText(const std::string& path);

// The settings as a manifest gives them: Title, then every field that differs from the packager's defaults for a
// movie of that title. A manifest with these settings builds this record again, byte for byte, apart from the
// bytes UnshownBytes counts (filler and bytes after the end of a text, which no manifest value can set).
nlohmann::json ManifestSettings(const package::SettingsRecord& record);
size_t UnshownBytes(const package::SettingsRecord& record);

// Writes every item of every session into folder (folder tags become subfolders; the settings record is
// kExtractedSettingsName). Everything is written into a temporary folder beside it first and moved into place only
// when every item was read, so a damaged package leaves nothing behind. Files that exist already are overwritten
// only with force; otherwise nothing is written and the error names them. Returns the files written, with the
// system's separators.
std::vector<std::string> ExtractAll(const std::string& path, const std::string& folder, bool force);

// FILETIME as "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatFileTime(uint64_t fileTime);

}  // namespace packager
