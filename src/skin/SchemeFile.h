// Border scheme blocks (".bsc") and skin files (".bsk") read from memory: the six frame pictures, the transparent
// colour, its tolerance and the shape flag; for a skin file also its header and the pictures of the twelve caption
// button slots. Every length is checked against the bytes that remain before anything is taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "skin/SchemeStream.h"

namespace skin {

inline constexpr uint32_t kSkinFileSignature = 0xA5A4A401;
inline constexpr uint32_t kSkinFileVersion = 2;  // the lowest version read
inline constexpr char kInvalidSignatureText[] = "Invalid signature";
inline constexpr char kInvalidVersionText[] = "Invalid file version";
inline constexpr size_t kButtonSlotCount = 12;

// The frame pictures in the order a scheme holds them.
enum SchemePicture { kBackground, kCornerTop, kCornerBottom, kEdgeTop, kEdgeBottom, kEdgeSide, kSchemePictureCount };

// The values after the pictures; each is set once it has been read.
struct SchemeValues {
    std::optional<uint32_t> transparentColor;
    std::optional<uint32_t> tolerance;
    std::optional<bool> transparent;
};

// Reads one border scheme block from the stream's position. `picture` is called for each picture block as soon as
// it is read (it may throw, which ends reading); `values` takes the values as they are read, so whatever came
// before a failure is kept. Throws SchemeError("Bad border scheme format!") on a wrong signature and
// StreamReadError when the bytes end early.
void ReadBorderScheme(ByteStream& stream,
                      const std::function<void(SchemePicture which, const PictureData& data)>& picture,
                      SchemeValues& values);

// Reads a skin file's header (signature, version, block length) and returns the position just after the border
// scheme block that follows it; a block length past the end gives the end of the bytes. Throws
// SchemeError("Invalid signature"), SchemeError("Invalid file version") or StreamReadError.
size_t ReadSkinHeader(ByteStream& stream);

// The picture classes a caption button slot can name.
enum class ButtonPictureClass { Unknown, Bitmap, Icon, Jpeg };
ButtonPictureClass ButtonClassOf(const std::string& className);

// One supplied caption button slot.
struct ButtonEntry {
    std::string className;
    ButtonPictureClass pictureClass = ButtonPictureClass::Unknown;
    // The picture in its class's format; null when the data could not be read (the slot stays empty).
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Reads the twelve button entries of a skin file from the stream's position, calling `slot` for each entry whose
// class name is not empty. A data string longer than the bytes that remain is reported with null data and leaves
// the stream at its end; the data string of an unknown class is skipped all the same. A class name that cannot be
// read throws StreamReadError (the slots reported before it stay reported).
void ReadButtonEntries(ByteStream& stream, const std::function<void(size_t slot, const ButtonEntry& entry)>& slot);

// A whole skin file from the stream's position: the header; the border scheme block, read by `readScheme` from its
// start; then, from the end of the declared block (bytes the scheme reader left are skipped), the button entries.
void ReadSkinFile(ByteStream& stream,
                  const std::function<void(ByteStream& stream)>& readScheme,
                  const std::function<void(size_t slot, const ButtonEntry& entry)>& slot);

// A ":ButtonStream:" item: a length-prefixed class name followed directly by the picture data. Null data when
// the class name does not fit.
ButtonEntry ReadButtonStreamItem(const uint8_t* data, size_t size);

}  // namespace skin
