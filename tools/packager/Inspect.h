// Reading packages back: the sessions and items of a packaged file, the settings that differ from zero, and the
// extraction of every item into a folder.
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

// The architecture of the program the package is appended to, from its first bytes.
package::ProgramKind TemplateKind(const std::string& path);

nlohmann::json InspectJson(const std::string& path);
std::string InspectText(const std::string& path);

// The settings that differ from zero, in the manifest's value forms.
nlohmann::json NonZeroSettings(const package::SettingsRecord& record);

// Writes every item of every session into folder (folder tags become subfolders). Returns the files written.
std::vector<std::string> ExtractAll(const std::string& path, const std::string& folder);

// FILETIME as "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatFileTime(uint64_t fileTime);

}  // namespace packager
