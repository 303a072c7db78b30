// Writing border schemes (".bsc") and skin files (".bsk"): the packager's scheme command, the tests' fixtures and
// the fuzzers' seeds all come from here. Pictures are written as they are given (a bitmap file or JPEG data);
// EncodeBitmapFile and EncodeJpeg make them from pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "skin/SchemeFile.h"
#include "skin/SkinGeometry.h"

namespace skin {

using Bytes = std::vector<uint8_t>;

// A 24-bit bottom-up Windows bitmap file of the picture (alpha dropped).
Bytes EncodeBitmapFile(const Image& image);
// Baseline JPEG data of the picture at a quality from 1 to 100.
Bytes EncodeJpeg(const Image& image, int quality = 90);

// An icon file holding the pictures (each at most 256 pixels square) as 32-bit images with their masks.
Bytes EncodeIconFile(const std::vector<Image>& images);

// Picture blocks: a bitmap file on its own (read by its "BM"), or a zero, a kind (kJpegKind for JPEG data, any
// other for a bitmap file) and the data.
inline constexpr uint32_t kJpegKind = 2;
inline constexpr uint32_t kBitmapKind = 1;
Bytes BitmapPictureBlock(const Bytes& bitmapFile);
Bytes TaggedPictureBlock(uint32_t kind, const Bytes& data);

struct SchemeContent {
    std::array<Bytes, kSchemePictureCount> blocks;  // picture blocks, in SchemePicture order
    uint32_t transparentColor = 0;
    uint32_t tolerance = 0;
    bool transparent = false;
};
Bytes WriteBorderScheme(const SchemeContent& content);

// A caption button slot of a skin file; an empty class name leaves the slot to the built-in picture.
struct ButtonPicture {
    std::string className;
    Bytes data;
};
using ButtonPictures = std::array<ButtonPicture, kButtonSlotCount>;

// A skin file: the header, the border scheme block followed by `padding` zero bytes inside the declared block
// length, then the twelve button entries.
Bytes WriteSkinFile(const Bytes& schemeBlock,
                    const ButtonPictures& buttons,
                    uint32_t version = kSkinFileVersion,
                    size_t padding = 0);

// A ":ButtonStream:" item: the class name with its length, then the picture data.
Bytes WriteButtonStreamItem(const std::string& className, const Bytes& data);

}  // namespace skin
