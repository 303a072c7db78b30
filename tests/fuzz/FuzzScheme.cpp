// libFuzzer target: a border scheme or skin file. The first byte chooses how the rest is read: as a skin file, as
// a bare border scheme block, or as a ":ButtonStream:" item. Every picture the reader hands on is decoded, so the
// picture readers see exactly the bytes a package could give them.
#include <cstdlib>
#include <stdexcept>

#include "skin/PictureFiles.h"
#include "skin/SchemeFile.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void DecodePicture(const skin::PictureData& picture, const uint8_t* begin, const uint8_t* end) {
    Check(picture.data >= begin && picture.data + picture.size <= end);
    try {
        if (picture.jpeg) {
            skin::DecodeJpeg(picture.data, picture.size);
        } else {
            skin::CheckBitmapFile(picture.data, picture.size);
        }
    } catch (const std::runtime_error&) {
    }
}

void DecodeButton(const skin::ButtonEntry& entry, const uint8_t* begin, const uint8_t* end) {
    if (!entry.data) {
        return;
    }
    Check(entry.data >= begin && entry.data + entry.size <= end);
    try {
        switch (entry.pictureClass) {
            case skin::ButtonPictureClass::Bitmap:
                skin::CheckBitmapFile(entry.data, entry.size);
                break;
            case skin::ButtonPictureClass::Jpeg:
                skin::DecodeJpeg(entry.data, entry.size);
                break;
            case skin::ButtonPictureClass::Icon:
                skin::FindIconImage(entry.data, entry.size, 14);
                break;
            case skin::ButtonPictureClass::Unknown:
                break;
        }
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = data[0] % 3;
    const uint8_t* begin = data + 1;
    const uint8_t* end = data + size;
    skin::ByteStream stream(begin, size - 1);
    const auto scheme = [&](skin::ByteStream& s) {
        skin::SchemeValues values;
        skin::ReadBorderScheme(
            s, [&](skin::SchemePicture, const skin::PictureData& picture) { DecodePicture(picture, begin, end); },
            values);
    };
    try {
        if (mode == 0) {
            skin::ReadSkinFile(stream, scheme, [&](size_t slot, const skin::ButtonEntry& entry) {
                Check(slot < skin::kButtonSlotCount);
                DecodeButton(entry, begin, end);
            });
        } else if (mode == 1) {
            scheme(stream);
        } else {
            DecodeButton(skin::ReadButtonStreamItem(begin, size - 1), begin, end);
        }
    } catch (const skin::StreamReadError&) {
    } catch (const skin::SchemeError&) {
    }
    Check(stream.Position() <= stream.Size());
    return 0;
}
