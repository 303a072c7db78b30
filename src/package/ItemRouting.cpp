// Where each embedded item of the package goes, for each of the player's reads of its own package, and the
// lists of what was put where. Platform-free: the folders are made through a callback.
#include "package/ItemRouting.h"

#include "package/PackageFormat.h"

namespace package {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') {
        path += '\\';
    }
    return path;
}

// The extension with its dot, as the border scheme reader expects it (".bsc", ".bsk").
std::string ExtensionOf(const std::string& fileName) {
    const size_t dot = fileName.find_last_of(".\\:");
    if (dot == std::string::npos || fileName[dot] != '.') {
        return {};
    }
    return fileName.substr(dot);
}

int ButtonIndex(const std::string& tag) {
    const size_t prefix = sizeof(kTagButtonStream) - 1;
    const std::string digits = tag.substr(prefix, 3);
    size_t used = 0;
    int index = -1;
    try {
        index = std::stoi(digits, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != digits.size()) {
        throw PackageError("'" + digits + "' is not a valid integer value");
    }
    if (index < 0 || index >= static_cast<int>(kButtonImageCount)) {
        throw PackageError("List index out of range (" + std::to_string(index) + ")");
    }
    return index;
}

}  // namespace

void PackageItems::ClearExtractionLists() {
    extractedFiles.clear();
    rootFiles.clear();
    satelliteIniEntries.clear();
    itemFolders.clear();
    satelliteTools.clear();
}

bool IsVirtualTag(const std::string& tag) {
    return tag.starts_with(kTagFrameScheme) || tag.starts_with(kTagInMemoryFile) || tag.starts_with(kTagButtonStream);
}

int ItemBarPercent(uint32_t itemSize, int percentage) {
    return itemSize < 500001 ? 100 : percentage;
}

ItemRouter::ItemRouter(PackageRead read, PackageItems& items, Options options)
    : read_(read), items_(items), options_(std::move(options)) {}

RoutedItem ItemRouter::Route(const std::string& tag, std::string& fileName, std::string& directory) {
    switch (read_) {
        case PackageRead::First:
            return RouteFirst(tag, fileName);
        case PackageRead::Probe:
            if (!tag.empty() && !IsVirtualTag(tag) && tag != kTagMovie && tag != kTagSettings) {
                items_.packageHasFiles = true;
            }
            return {true, nullptr};
        case PackageRead::Installer:
            if (tag != kTagPlayerInstaller) {
                return {true, nullptr};
            }
            directory = options_.systemTempPath;
            items_.playerInstallerPath = WithBackslash(directory) + fileName;
            return {false, nullptr};
        case PackageRead::Files:
            return RouteFiles(tag, fileName, directory);
    }
    return {true, nullptr};
}

RoutedItem ItemRouter::RouteFirst(const std::string& tag, const std::string& fileName) {
    if (tag == kTagSettings && items_.settingsStream) {
        return {false, items_.settingsStream.get()};
    }
    if (tag == kTagMovie && items_.movieStream) {
        items_.mainMovieName = fileName;
        return {false, items_.movieStream.get()};
    }
    return {true, nullptr};
}

RoutedItem ItemRouter::RouteFiles(const std::string& tag, std::string& fileName, std::string& directory) {
    if (tag == kTagSettings || tag == kTagMovie) {
        return {true, nullptr};
    }
    fileName = Lower(fileName);

    if (tag.starts_with(kTagFrameScheme)) {
        items_.frameSchemeStream = std::make_unique<MemoryStream>();
        items_.frameSchemeExtension = Lower(ExtensionOf(fileName));
        return {false, items_.frameSchemeStream.get()};
    }
    if (tag.starts_with(kTagInMemoryFile)) {
        items_.inMemoryFiles.push_back({fileName, std::make_unique<MemoryStream>()});
        return {false, items_.inMemoryFiles.back().stream.get()};
    }
    if (IsVirtualTag(tag)) {  // a picture of a caption button
        const size_t index = static_cast<size_t>(ButtonIndex(tag));
        if (items_.buttonImageStreams.size() < index + 1) {
            items_.buttonImageStreams.resize(index + 1);
        }
        if (items_.buttonImageMarkers.size() < kButtonImageCount) {
            items_.buttonImageMarkers.resize(kButtonImageCount);
        }
        items_.buttonImageStreams[index] = std::make_unique<MemoryStream>();
        items_.buttonImageMarkers[index] = kUserPictureMarker;
        return {false, items_.buttonImageStreams[index].get()};
    }

    std::string effectiveTag = tag;
    if (tag == kTagHookLibrary) {
        items_.hookLibraryPath = WithBackslash(directory) + fileName;
        if (!options_.hookLibraryWanted) {
            return {true, nullptr};
        }
        effectiveTag = ".";
    } else if (tag == kTagAudio || tag == kTagCursor) {
        effectiveTag = ".";
    }

    if (!effectiveTag.empty() && !effectiveTag.starts_with(kTagSatellitePrefix)) {
        if (effectiveTag != ".") {
            directory = items_.temporaryFolder + effectiveTag;
            bool seen = false;
            for (const std::string& folder : items_.itemFolders) {
                seen = seen || folder == effectiveTag;
            }
            if (!seen) {
                items_.itemFolders.push_back(effectiveTag);
                if (options_.createFolder) {
                    options_.createFolder(directory);
                }
            }
        }
        directory = WithBackslash(directory);
        const std::string fullPath = directory + fileName;
        if (tag == kTagAudio) {
            items_.audioFilePath = fullPath;
        } else if (tag == kTagCursor) {
            items_.cursorFilePath = fullPath;
        }
        items_.extractedFiles.push_back(fullPath);
        return {false, nullptr};
    }

    const size_t suffixLength = sizeof(kSatelliteIniSuffix) - 1;
    if (effectiveTag.empty() && fileName.size() > suffixLength && fileName.ends_with(kSatelliteIniSuffix)) {
        const std::string folderName = fileName.substr(0, fileName.size() - suffixLength);
        // The folder must stay inside the extraction folder.
        if (!IsSafeRelativePath(folderName)) {
            return {true, nullptr};
        }
        directory = WithBackslash(options_.extractPath) + folderName;
        fileName = kSatelliteIniName;
        items_.satelliteIniEntries.push_back(WithBackslash(directory));
        items_.satelliteIniEntries.push_back(WithBackslash(directory) + fileName);
        if (options_.createFolder) {
            options_.createFolder(directory);
        }
        return {false, nullptr};
    }

    if (effectiveTag.starts_with(kTagSatellitePrefix)) {
        items_.satelliteTools.push_back({WithBackslash(options_.extractPath) + fileName, tag});
    } else {
        items_.rootFiles.push_back(WithBackslash(directory) + fileName);
    }
    return {false, nullptr};
}

}  // namespace package

namespace package {

std::string TemporaryFolderName(int number) {
    return number == 0 ? std::string("Sdr_Rt") : "Sdr_Rt" + std::to_string(number);
}

std::string FolderMutexName(const std::string& folderPath) {
    std::string name = folderPath;
    while (!name.empty() && (name.back() == '\\' || name.back() == '/')) {
        name.pop_back();
    }
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return name;
}

std::string InstanceSuffixFor(int number) {
    return number == 0 ? std::string("_SDR_RT") : "_SDR_RT" + std::to_string(number);
}

}  // namespace package
