// The packager's scheme command.
#include "SchemeCommand.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "skin/PictureFiles.h"

namespace packager {

namespace {

using nlohmann::json;

using SchemeFieldError = SchemeDescriptionError;

// The enumerator values index kClass in BuildScheme: Bitmap gives "TBitmap", Jpeg gives
// "TJPEGImage" and Icon gives "TIcon". The order must match that table.
enum class FileKind { Bitmap, Jpeg, Icon };

struct Picture {
    FileKind kind;
    skin::Bytes bytes;
};

// The path is taken relative to baseDir and the whole file is read. Its first bytes choose the
// kind: "BM" is a bitmap, FF D8 is JPEG, 00 00 01 00 is an icon. A file that cannot be opened
// gives a plain runtime_error.
Picture ReadPicture(const std::string& field, const json& value, const std::filesystem::path& baseDir) {
    if (!value.is_string() || value.get<std::string>().empty()) {
        throw SchemeFieldError(field, "needs the path of a picture file");
    }
    const std::filesystem::path path = baseDir / value.get<std::string>();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("scheme " + field + ": cannot read " + path.string());
    }
    Picture picture{FileKind::Bitmap, skin::Bytes(std::istreambuf_iterator<char>(in), {})};
    const skin::Bytes& b = picture.bytes;
    // Each kind is checked by decoding it with the skin library. Any runtime_error from that
    // check, or from the unknown-kind case below, is rethrown as a field error naming the field
    // and the path.
    try {
        if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
            skin::CheckBitmapFile(b.data(), b.size());
        } else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
            picture.kind = FileKind::Jpeg;
            skin::DecodeJpeg(b.data(), b.size());
        } else if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) {
            picture.kind = FileKind::Icon;
            skin::FindIconImage(b.data(), b.size(), 16);
        } else {
            throw std::runtime_error("not a bitmap, JPEG or icon file");
        }
    } catch (const std::runtime_error& e) {
        throw SchemeFieldError(field, path.string() + ": " + e.what());
    }
    return picture;
}

// Whole numbers from 0 to 0xFFFFFFFF pass unchanged. Negative or larger numbers, other types and
// strings not of the "#RRGGBB" form all throw.
uint32_t ReadColour(const std::string& field, const json& value) {
    if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= 0xFFFFFFFF) {
        return static_cast<uint32_t>(value.get<int64_t>());
    }
    if (value.is_string()) {
        // #RRGGBB, stored as $00BBGGRR.
        const std::string text = value.get<std::string>();
        if (text.size() == 7 && text[0] == '#' &&
            text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            const uint32_t rgb = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
            // The red and blue bytes are swapped into place. For example, "#112233" gives rgb
            // 0x112233 and then 0x00332211.
            return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
        }
    }
    throw SchemeFieldError(field, "needs a colour: \"#RRGGBB\" or a number ($00BBGGRR or a system colour)");
}

}  // namespace

// All top-level keys are checked before any picture file is read, so a misspelt field is reported
// first. A "kind" that is not a string becomes "" and then fails the bsc/bsk check, whatever the
// argument said.
skin::Bytes BuildScheme(const json& description, const std::filesystem::path& baseDir, std::string kind) {
    if (!description.is_object()) {
        throw std::runtime_error("scheme: the description is a JSON object");
    }
    static const char* const kKnown[] = {"kind",        "pictures", "transparentColor", "tolerance",
                                         "transparent", "version",  "buttons"};
    for (const auto& [key, value] : description.items()) {
        if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown)) {
            throw SchemeFieldError(key, "unknown field");
        }
    }
    if (description.contains("kind")) {
        kind = description["kind"].is_string() ? description["kind"].get<std::string>() : "";
    }
    if (kind != "bsc" && kind != "bsk") {
        throw SchemeFieldError("kind", "is \"bsc\" or \"bsk\"");
    }
    static const char* const kPictureNames[skin::kSchemePictureCount] = {"background", "cornerTop",  "cornerBottom",
                                                                         "edgeTop",    "edgeBottom", "edgeSide"};
    // A missing "pictures" becomes an empty object, and the loop below then reports
    // pictures.background as missing.
    const json pictures = description.value("pictures", json::object());
    if (!pictures.is_object()) {
        throw SchemeFieldError("pictures", "is an object naming the six pictures");
    }
    for (const auto& [key, value] : pictures.items()) {
        if (std::find(std::begin(kPictureNames), std::end(kPictureNames), key) == std::end(kPictureNames)) {
            throw SchemeFieldError("pictures." + key, "unknown picture");
        }
    }
    skin::SchemeContent content;
    // Pictures are read in kPictureNames order, which is also their block index in content.blocks.
    // The first missing or bad one stops the build. Icons are refused for frame pictures.
    for (int i = 0; i < skin::kSchemePictureCount; ++i) {
        const std::string field = std::string("pictures.") + kPictureNames[i];
        if (!pictures.contains(kPictureNames[i])) {
            throw SchemeFieldError(field, "is missing");
        }
        const Picture picture = ReadPicture(field, pictures[kPictureNames[i]], baseDir);
        switch (picture.kind) {
            case FileKind::Bitmap:
                content.blocks[i] = skin::BitmapPictureBlock(picture.bytes);
                break;
            case FileKind::Jpeg:
                content.blocks[i] = skin::TaggedPictureBlock(skin::kJpegKind, picture.bytes);
                break;
            case FileKind::Icon:
                throw SchemeFieldError(field, "a frame picture is a bitmap or JPEG file");
        }
    }
    // Both values default to 0 and go through ReadColour, so tolerance also accepts "#RRGGBB",
    // with the same byte swap.
    content.transparentColor = ReadColour("transparentColor", description.value("transparentColor", json(0u)));
    content.tolerance = ReadColour("tolerance", description.value("tolerance", json(0u)));
    const json transparent = description.value("transparent", json(false));
    if (!transparent.is_boolean()) {
        throw SchemeFieldError("transparent", "is true or false");
    }
    content.transparent = transparent.get<bool>();
    // The border scheme is written before the kind is looked at, because a skin file embeds the
    // same bytes.
    const skin::Bytes scheme = skin::WriteBorderScheme(content);
    if (kind == "bsc") {
        if (description.contains("buttons") || description.contains("version")) {
            // When both fields are present, "buttons" is the one named.
            throw SchemeFieldError(description.contains("buttons") ? "buttons" : "version",
                                   "belongs to a skin file (kind \"bsk\")");
        }
        return scheme;
    }
    // The version defaults to kSkinFileVersion and must lie between that value and 0xFFFFFFFF, so
    // get<uint32_t> below cannot truncate it.
    const json version = description.value("version", json(skin::kSkinFileVersion));
    if (!version.is_number_integer() || version.get<int64_t>() < skin::kSkinFileVersion ||
        version.get<int64_t>() > 0xFFFFFFFF) {
        throw SchemeFieldError("version", "is a whole number of 2 or more");
    }
    skin::ButtonPictures buttons;
    const json slots = description.value("buttons", json::object());
    if (!slots.is_object()) {
        throw SchemeFieldError("buttons", "is an object of slot numbers (0 to 11) and picture files");
    }
    for (const auto& [key, value] : slots.items()) {
        size_t used = 0;
        int slot = -1;
        // If stoi throws, slot stays −1 and used stays 0, so non-numeric keys reach the same error
        // as out-of-range slots. A key such as "3x" stops with used 1 and fails the length check.
        try {
            slot = std::stoi(key, &used);
        } catch (const std::exception&) {
        }
        if (used != key.size() || slot < 0 || slot >= static_cast<int>(skin::kButtonSlotCount)) {
            throw SchemeFieldError("buttons." + key, "a slot is a number from 0 to 11");
        }
        Picture picture = ReadPicture("buttons." + key, value, baseDir);
        static const char* const kClass[] = {"TBitmap", "TJPEGImage", "TIcon"};
        // Keys such as "3" and "03" name the same slot. The one iterated later replaces the
        // earlier one.
        buttons[slot] = {kClass[static_cast<int>(picture.kind)], std::move(picture.bytes)};
    }
    return skin::WriteSkinFile(scheme, buttons, version.get<uint32_t>());
}

}  // namespace packager
