// The packager's manifest: a JSON file naming the movie, settings, plug-ins and files, and optionally the player.
// Relative paths in it are relative to the manifest's own folder. Reading it gives everything needed to write the
// package, and warnings about what is accepted but probably not meant.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "Resources.h"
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
    std::vector<std::string> warnings;
    std::vector<IconImage> icon;  // the program's icon, when the manifest gives one
    bool hasVersion = false;
    VersionInfo version;
    package::SessionOptions session;
    package::SettingsRecord record;
    std::vector<package::PackageItem> items;  // movie, "Ini information", plug-ins, files
};

inline constexpr const char* kDefaultSessionName = "RazAriva";
// The settings record's item name: the player finds the record by its tag, so the name only tells a reader what
// the item is.
inline constexpr const char* kSettingsItemName = "settings-record.bin";

// Where the player comes from when the manifest names none.
struct ManifestOptions {
    std::string projectorOverride;  // --projector: replaces the manifest's "projector"
    std::string defaultProjector;   // the built player beside the packager; empty when none was found
    std::string noDefaultReason;    // said when the player is needed and there is no default
};

// The record of a movie given no settings: the values that make the movie play as authors expect by default.
package::SettingsRecord DefaultSettings(const std::string& movieTitle);

// Applies the "settings" object to the record; keyPrefix is prepended to keys in errors.
void ApplySettings(const nlohmann::json& settings,
                   package::SettingsRecord& record,
                   const std::string& keyPrefix = "settings");

// Reads the manifest file; a number JSON cannot hold (1e400) is reported with its key.
BuildPlan LoadManifest(const std::string& manifestPath, const ManifestOptions& options);
nlohmann::json ReadJsonFile(const std::string& path, const std::string& what);
nlohmann::json ParseJsonText(std::string_view text, const std::string& what);
BuildPlan ParseManifest(const nlohmann::json& manifest, const std::string& baseFolder, const ManifestOptions& options);

// The checks of the player a package is appended to: a Windows program without a package of its own.
void CheckPlayer(const std::string& path, const std::string& key);
// A warning when the movie does not start like a SWF file; empty when it does.
std::string MovieWarning(const std::string& path);

// "#RRGGBB" to the record's 0x00BBGGRR; throws std::invalid_argument on another form.
int64_t ParseColour(const std::string& text);

}  // namespace packager
