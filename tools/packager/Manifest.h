// The packager's manifest: a JSON file naming the player, the movie, settings, plug-ins and files. Relative paths
// in it are relative to the manifest's own folder. Reading it gives everything needed to write the package.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "package/PackageWriter.h"
#include "package/SettingsRecord.h"

namespace packager {

// A manifest error names the key ("settings.WindowWidth", "files[2].path") and what is wrong with it.
class ManifestError : public std::runtime_error {
public:
    ManifestError(const std::string& key, const std::string& problem)
        : std::runtime_error(key + ": " + problem), key_(key) {}
    const std::string& Key() const { return key_; }

private:
    std::string key_;
};

struct BuildPlan {
    std::string projectorPath;
    package::SessionOptions session;
    package::SettingsRecord record;
    std::vector<package::PackageItem> items;  // movie, "Ini information", plug-ins, files
};

inline constexpr const char* kDefaultSessionName = "RazAriva";
inline constexpr const char* kSettingsItemName = "projector.ini";

// The record of a movie given no settings: the values that make the movie play as authors expect by default.
package::SettingsRecord DefaultSettings(const std::string& movieTitle);

// Applies the "settings" object to the record; keyPrefix is prepended to keys in errors.
void ApplySettings(const nlohmann::json& settings,
                   package::SettingsRecord& record,
                   const std::string& keyPrefix = "settings");

// Reads the manifest file. projectorOverride, when not empty, replaces the manifest's "projector".
BuildPlan LoadManifest(const std::string& manifestPath, const std::string& projectorOverride = "");
BuildPlan ParseManifest(const nlohmann::json& manifest,
                        const std::string& baseFolder,
                        const std::string& projectorOverride = "");

// "#RRGGBB" to the record's 0x00BBGGRR; throws std::invalid_argument on another form.
int64_t ParseColour(const std::string& text);

}  // namespace packager
