// Writes seed inputs for fuzz_scheme and fuzz_pictures into two folders, made with our scheme writer: small skin
// files and border schemes holding bitmap and JPEG pictures, button stream items, and bare pictures.
#include <cstdio>
#include <fstream>
#include <string>

#include "skin/SchemeWriter.h"

namespace {

using namespace skin;

// Each seed starts with one mode byte, followed by the encoded bytes. In the scheme folder, 0
// marks a skin file, 1 a border scheme and 2 a button item; in the picture folder, 0 is a bitmap
// and 1 is a JPEG.
void Save(const std::string& path, uint8_t mode, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(mode));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Makes an opaque gradient with red = x*16, green = y*16 and blue = (x+y)*8, so pixel (2, 3) is
// 0xFF203028. At the sizes used, 9 by 7 at most, no channel passes 255.
Image Pattern(int32_t w, int32_t h) {
    Image image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            image.At(x, y) = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | uint32_t((x + y) * 8);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 unless exactly the two folders are given.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_scheme_seeds SCHEME_DIR PICTURE_DIR\n");
        return 2;
    }
    const std::string schemes = argv[1];
    const std::string pictures = argv[2];
    const Bytes bitmap = EncodeBitmapFile(Pattern(6, 5));
    const Bytes jpeg = EncodeJpeg(Pattern(9, 7), 70);
    SchemeContent content;
    // Cycles through three block kinds: indices 0, 3, … hold a tagged JPEG, 1, 4, … a plain bitmap
    // block, and 2, 5, … a tagged bitmap.
    for (int i = 0; i < kSchemePictureCount; ++i) {
        content.blocks[i] = i % 3 == 0   ? TaggedPictureBlock(kJpegKind, jpeg)
                            : i % 3 == 1 ? BitmapPictureBlock(bitmap)
                                         : TaggedPictureBlock(kBitmapKind, bitmap);
    }
    content.transparentColor = 0xFF00FF;
    content.transparent = true;
    const Bytes scheme = WriteBorderScheme(content);
    // Fills only button slots 0, 5 and 9, each with a type name and picture bytes; the others stay
    // empty.
    ButtonPictures buttons;
    buttons[0] = {"TBitmap", bitmap};
    buttons[5] = {"TJPEGImage", jpeg};
    buttons[9] = {"TIcon", bitmap};
    Save(schemes + "/skin", 0, WriteSkinFile(scheme, buttons));
    Save(schemes + "/skin-v3-padded", 0, WriteSkinFile(scheme, ButtonPictures{}, 3, 9));
    Save(schemes + "/scheme", 1, scheme);
    Save(schemes + "/button-bitmap", 2, WriteButtonStreamItem("TBitmap", bitmap));
    Save(schemes + "/button-jpeg", 2, WriteButtonStreamItem("TJPEGImage", jpeg));
    Save(pictures + "/bitmap", 0, bitmap);
    Save(pictures + "/jpeg", 1, jpeg);
    // Adds a flat grey 16 by 16 picture encoded at quality 50.
    Save(pictures + "/jpeg-grey-ish", 1, EncodeJpeg(Image(16, 16, 0xFF808080), 50));
    return 0;
}
