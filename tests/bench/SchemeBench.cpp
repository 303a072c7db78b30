// Loading a skin file whose six frame pictures are 512 x 512 JPEG images, against libjpeg decoding the same six
// images alone. The skin path reads the file's header, scheme block and button entries, and decodes each picture
// into a 32-bit picture; the baseline decodes each JPEG buffer with libjpeg alone into a buffer of its own in the
// same pixel layout (blue, green, red, alpha); both keep their six pictures until the round ends. Paired
// rounds alternate the order of the two; medians of the paired ratios with the least and greatest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>

#include "Paired.h"
#include "skin/PictureFiles.h"
#include "skin/SchemeFile.h"
#include "skin/SchemeWriter.h"

namespace {

using namespace skin;

// A photograph-like picture: gradients with some noise, so the JPEG data has a realistic size.
Image Picture(int seed) {
    Image image(512, 512);
    uint32_t state = 12345u + uint32_t(seed) * 7919u;
    for (int32_t y = 0; y < 512; ++y) {
        for (int32_t x = 0; x < 512; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t noise = state >> 28;
            const uint32_t r = (uint32_t(x) / 2 + noise) & 0xFF;
            const uint32_t g = (uint32_t(y) / 2 + uint32_t(seed) * 40 + noise) & 0xFF;
            const uint32_t b = (uint32_t(x + y) / 4 + noise) & 0xFF;
            image.At(x, y) = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return image;
}

// One picture decoded by libjpeg alone into a buffer of its own.
std::vector<uint8_t> PlainDecode(const Bytes& jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    std::vector<uint8_t> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {pixels.data() + stride * info.output_scanline};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    if (argc == 3 && std::string(argv[1]) == "--rounds") {
        rounds = std::max(1, std::atoi(argv[2]));
    }
    std::vector<Bytes> jpegs;
    SchemeContent content;
    for (int i = 0; i < kSchemePictureCount; ++i) {
        jpegs.push_back(EncodeJpeg(Picture(i), 85));
        content.blocks[i] = TaggedPictureBlock(kJpegKind, jpegs.back());
    }
    const Bytes file = WriteSkinFile(WriteBorderScheme(content), ButtonPictures{});
    size_t check = 0;
    const bench::Side skinFile{"load skin file", [&] {
                                   std::vector<Image> pictures;
                                   ByteStream stream(file);
                                   ReadSkinFile(
                                       stream,
                                       [&](ByteStream& s) {
                                           SchemeValues values;
                                           ReadBorderScheme(
                                               s,
                                               [&](SchemePicture, const PictureData& data) {
                                                   pictures.push_back(DecodeJpeg(data.data, data.size));
                                               },
                                               values);
                                       },
                                       [](size_t, const ButtonEntry&) {});
                                   check += pictures.size();
                               }};
    // The six pictures are kept until the run ends, as the skin keeps its six.
    const bench::Side plain{"libjpeg alone", [&] {
                                std::vector<std::vector<uint8_t>> pictures;
                                for (const Bytes& jpeg : jpegs) {
                                    pictures.push_back(PlainDecode(jpeg));
                                }
                                check += pictures.size();
                            }};
    const bench::PairedResult result = bench::RunPaired(rounds, skinFile, plain);
    size_t jpegBytes = 0;
    for (const Bytes& jpeg : jpegs) {
        jpegBytes += jpeg.size();
    }
    std::printf("skin file: %zu bytes (six 512x512 JPEG pictures, %zu bytes of JPEG data)\n", file.size(), jpegBytes);
    bench::Report(result, skinFile, plain, "<= 1.2");
    return check == 0 ? 1 : 0;
}
