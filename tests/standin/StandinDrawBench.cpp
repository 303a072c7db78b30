// Benchmark (not a test): one 550 x 400 frame of 50 shapes drawn by the stand-in control into a 32-bit DIB
// section, against a plain FillRect of the same area in the same device context.
//   scripts/wine-session.sh wine build/<dir>/bin/standin_draw_bench.exe [frames [picture.ppm]]
#include <ocidl.h>
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FiftyShapesMovie.h"
#include "swf/SwfRender.h"
#include "swf/SwfWriter.h"

namespace {

// Class id passed to CoCreateInstance; if no in-process server is registered for it, creation
// fails and the program exits with 1.
const CLSID kClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

using testing_support::FiftyShapes;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Frame count from the first argument, 200 by default; atoi gives 0 for text, and std::max
    // raises that or any negative value to 1.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IDispatch* control = nullptr;
    if (FAILED(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&control)))) {
        std::fprintf(stderr, "the stand-in control is not registered\n");
        return 1;
    }
    std::vector<uint8_t> swfBytes = FiftyShapes();
    // Load receives this four-byte prefix, then the SWF length as a little-endian 32-bit value,
    // then the SWF bytes; a 1000-byte movie gives the length bytes E8 03 00 00.
    std::vector<uint8_t> data{0x66, 0x55, 0x66, 0x55};
    uint32_t n = static_cast<uint32_t>(swfBytes.size());
    for (int i = 0; i < 4; ++i) {
        data.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    data.insert(data.end(), swfBytes.begin(), swfBytes.end());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.size());
    memcpy(GlobalLock(block), data.data(), data.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // FALSE leaves the block owned here, so releasing the stream does not free it and GlobalFree
    // must follow that Release.
    CreateStreamOnHGlobal(block, FALSE, &stream);
    IPersistStreamInit* persist = nullptr;
    control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    if (FAILED(persist->Load(stream))) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    IViewObjectEx* view = nullptr;
    control->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view));

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 550;
    // A positive height makes the DIB bottom-up, with the picture's bottom row first in memory,
    // which is why the PPM loop walks rows from 399 down.
    bi.bmiHeader.biHeight = 400;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, dib);
    RECT rect{0, 0, 550, 400};
    RECTL bounds{0, 0, 550, 400};
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));

    // The fill is so quick that it runs many more times, for a steady figure; both are averaged per frame.
    const int fills = frames * 50;
    auto fillStart = std::chrono::steady_clock::now();
    for (int i = 0; i < fills; ++i) {
        FillRect(dc, &rect, brush);
        // GDI batches calls, so each fill is flushed and the timer measures the drawing, not just
        // the queueing.
        GdiFlush();
    }
    auto fillEnd = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        // The control draws straight into the DIB through the same DC, with lindex -1 and bounds
        // in the DC's pixels; the last frame drawn is the one saved as PPM.
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    }
    auto drawEnd = std::chrono::steady_clock::now();

    // Both times are per frame: with 200 frames the fill total is divided by 10000 fills and the
    // draw total by 200.
    double fill = Seconds(fillStart, fillEnd) / fills, draw = Seconds(fillEnd, drawEnd) / frames;
    std::printf("frames: %d, 550 x 400, 50 shapes, opaque window mode\n", frames);
    std::printf("FillRect: %.3f ms per frame\n", fill * 1000);
    std::printf("control Draw: %.3f ms per frame\n", draw * 1000);
    std::printf("ratio Draw / FillRect: %.1f\n", draw / fill);
    if (argc > 2) {
        // The last picture as a PPM file, to look at.
        if (FILE* f = std::fopen(argv[2], "wb")) {
            std::fprintf(f, "P6 550 400 255\n");
            const auto* px = static_cast<const uint32_t*>(bits);
            for (int y = 399; y >= 0; --y) {
                for (int x = 0; x < 550; ++x) {
                    // At 32 bits with BI_RGB a pixel reads as 0x00RRGGBB, so the shifts by 16 and
                    // 8 give red and green, and the low byte is blue.
                    uint32_t p = px[y * 550 + x];
                    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                            static_cast<unsigned char>(p)};
                    std::fwrite(rgb, 1, 3, f);
                }
            }
            std::fclose(f);
        }
    }

    view->Release();
    persist->Release();
    stream->Release();
    GlobalFree(block);
    control->Release();
    DeleteObject(brush);
    // The DC goes first so the DIB is no longer selected into it when deleted.
    DeleteDC(dc);
    DeleteObject(dib);
    CoUninitialize();
    return 0;
}
