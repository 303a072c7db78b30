// libFuzzer target: the remover's list file, and an item's tag and name through the routing of every read.
// The input is the list text; split at its first line feed it is also a tag and a file name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/RemovalList.h"
#include "package/ItemRouting.h"
#include "package/PackageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const app::RemovalAction& action : app::ParseRemovalList(text)) {
        if (action.keyPath.size() > app::kMaxRegistryKeyPath) {
            __builtin_trap();
        }
    }
    app::BuildSelfRemovalBatch(text, text);
    app::RemoverSection(text);

    const size_t split = text.find('\n');
    const std::string tag = text.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : text.substr(split + 1);
    for (package::PackageRead read : {package::PackageRead::First, package::PackageRead::Probe,
                                      package::PackageRead::Installer, package::PackageRead::Files}) {
        package::PackageItems items;
        items.settingsStream = std::make_unique<package::MemoryStream>();
        items.movieStream = std::make_unique<package::MemoryStream>();
        items.temporaryFolder = "C:\\T\\Sdr_Rt\\";
        package::ItemRouter::Options options;
        options.extractPath = items.temporaryFolder;
        options.systemTempPath = "C:\\T\\";
        options.hookLibraryWanted = true;
        package::ItemRouter router(read, items, options);
        std::string fileName = name;
        std::string directory = items.temporaryFolder;
        try {
            router.Route(tag, fileName, directory);
        } catch (const package::PackageError&) {
        }
        // Whatever was recorded stays inside the temporary folder.
        for (const std::string& path : items.extractedFiles) {
            if (path.rfind(items.temporaryFolder, 0) != 0) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
