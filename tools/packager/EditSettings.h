// Changing the settings of a packed program: the settings item of one session is replaced and every other byte
// of the program (the player, the other items, other sessions, trailing data) is copied as it is.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Inspect.h"
#include "package/SettingsRecord.h"

namespace packager {

// The value of NAME=VALUE for a field: JSON for numbers, arrays and objects ("#RRGGBB" for colours); a text field
// takes the text as written, or a JSON string when it starts with a double quote.
nlohmann::json SettingValue(const package::FieldInfo& field, const std::string& text);

// The session `set` edits: the last one of that name (the one the player reads). Throws package::PackageError
// when there is none or it has no settings item.
const SessionInfo& SessionToEdit(const std::vector<SessionInfo>& sessions, const std::string& sessionName);

// Writes inPath to outPath (a new file) with the settings item of `session` holding record. Throws
// package::PackageError on a layout it cannot edit safely (several settings items, an item that does not start
// right after the previous one, a later session that records absolute offsets).
void WriteWithSettings(const std::string& inPath,
                       const std::string& outPath,
                       const std::vector<SessionInfo>& sessions,
                       const SessionInfo& session,
                       const package::SettingsRecord& record);

}  // namespace packager
