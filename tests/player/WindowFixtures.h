// Fixtures shared by the main window's in-process tests: a one-frame movie, a one-colour bitmap file and a border
// scheme block of six such pictures.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "swf/SwfWriter.h"

namespace window_fixtures {

inline std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(200, 100, 12.0, 8);
    movie.SetBackground({0x10, 0x20, 0x30, 255});
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(false);
}

// A bottom-up 24-bit Windows bitmap file of one colour.
inline std::vector<uint8_t> BitmapFile(int width, int height, COLORREF color) {
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    std::vector<uint8_t> file(54 + imageSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &file[54 + y * stride + x * 3];
            pixel[0] = GetBValue(color);
            pixel[1] = GetGValue(color);
            pixel[2] = GetRValue(color);
        }
    }
    return file;
}

// A border scheme block: six pictures (background, top corner, bottom corner, top edge, bottom edge, side edge),
// the transparent colour, its tolerance and the shape flag.
inline std::vector<uint8_t> BorderScheme() {
    std::vector<uint8_t> scheme = {0x0F, 0x17, 0xCB, 0xF0};
    auto block = [&](const std::vector<uint8_t>& picture) {
        const uint32_t size = static_cast<uint32_t>(picture.size());
        for (int i = 0; i < 4; ++i) {
            scheme.push_back(static_cast<uint8_t>(size >> (8 * i)));
        }
        scheme.insert(scheme.end(), picture.begin(), picture.end());
    };
    block(BitmapFile(4, 3, RGB(128, 128, 128)));
    block(BitmapFile(10, 8, RGB(255, 0, 0)));
    block(BitmapFile(12, 6, RGB(0, 0, 255)));
    block(BitmapFile(4, 8, RGB(0, 255, 0)));
    block(BitmapFile(5, 6, RGB(255, 255, 0)));
    block(BitmapFile(7, 4, RGB(255, 0, 255)));
    scheme.insert(scheme.end(), {0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    return scheme;
}

}  // namespace window_fixtures
