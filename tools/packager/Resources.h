// Icon and version information written into the player's image before the package is appended. The image keeps
// every section and resource it had; a new resource section holding the old resources and the new ones is added
// after the last section, and the image's resource directory points to it. The package is appended after the
// whole image, so it stays at the end of the file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace packager {

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct VersionInfo {
    uint16_t fileVersion[4] = {};  // "1.2.3.4"
    uint16_t productVersion[4] = {};
    std::string fileVersionText;  // as written in the manifest (UTF-8)
    std::string productVersionText;
    std::string company;
    std::string description;
    std::string copyright;
    std::string productName;
};

// "1", "1.2", "1.2.3" or "1.2.3.4", each part 0..65535. Throws std::invalid_argument.
void ParseVersion(const std::string& text, uint16_t (&parts)[4]);

// The icon groups' images of an .ico file, checked. Throws ResourceError naming what is wrong.
struct IconImage {
    uint8_t width, height, colorCount;
    uint16_t planes, bitCount;
    std::vector<uint8_t> bytes;
};
std::vector<IconImage> ReadIcoFile(const std::vector<uint8_t>& ico);

// The image with an icon group (the program's icon) and/or version information added. Throws ResourceError when
// the image is no PE image this writer can extend.
std::vector<uint8_t> AddResources(const std::vector<uint8_t>& image,
                                  const std::vector<IconImage>* icon,
                                  const VersionInfo* version);

// Every resource of an image as "TYPE/NAME/LANGUAGE size" lines (numbers in decimal, names as text), for checks.
std::vector<std::string> ListResources(const std::vector<uint8_t>& image);

// The version resource's bytes (VS_VERSIONINFO), for the image and for checks.
std::vector<uint8_t> VersionResource(const VersionInfo& version);

}  // namespace packager
