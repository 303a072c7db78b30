// libFuzzer target: the packager's manifest reader. The bytes are a manifest whose relative paths resolve in a
// folder holding a stand-in player, a movie and a file, so that the settings, plug-ins and files are all reached.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Manifest.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "fuzz-manifest";
        std::filesystem::create_directories(path);
        std::string player(0x40, '\0');
        player[0] = 'M';
        player[1] = 'Z';
        player[0x3C] = 0x40;
        player += std::string("PE\0\0\x4c\x01", 6) + std::string(18, '\0') + std::string("\x0b\x01", 2);
        std::ofstream(path / "p.exe", std::ios::binary) << player;
        std::ofstream(path / "movie.swf", std::ios::binary) << "FWS\x06movie";
        std::ofstream(path / "a.txt", std::ios::binary) << "a";
        return path.string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    packager::ManifestOptions options;
    options.defaultProjector = Folder() + "/p.exe";
    try {
        const nlohmann::json manifest =
            packager::ParseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), "manifest");
        packager::ParseManifest(manifest, Folder(), options);
    } catch (const packager::ManifestError&) {
    }
    return 0;
}
