// The drawing replacements over a real module: a probe DLL that draws through the replaced functions is patched,
// then lines, text, depth queries and DIB sections go through it as the movie control's would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "hooks/DrawingHooks.h"
#include "hooks/DrawingRules.h"
#include "hooks/ImportHooks.h"

namespace {

constexpr size_t kProbeImports = 7;  // GetDeviceCaps, SetBkMode, SetTextColor, ExtTextOutW, CreateDIBSection,
                                     // FillRect, LineTo

HMODULE PatchedProbe() {
    static const HMODULE probe = [] {
        HMODULE module = ::LoadLibraryA("drawing_probe.dll");
        if (module) {
            EXPECT_EQ(hooks::PatchDrawingModule(module, 2000004, 10, false), kProbeImports);
        }
        return module;
    }();
    EXPECT_NE(probe, nullptr);
    return probe;
}

template <typename F>
F Probe(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(PatchedProbe(), name)));
}

// A 32-bit DIB section made through the probe (so that its orientation is recorded), selected into a memory DC.
struct Picture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;
    int width = 0, height = 0;
    Picture(int w, int h, bool topDown, uint32_t fill) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* pixels = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = Probe<HBITMAP (*)(HDC, const BITMAPINFO*, void**)>("ProbeDibSection")(dc, &info, &pixels);
        bits = static_cast<uint32_t*>(pixels);
        previous = SelectObject(dc, bitmap);
        std::fill_n(bits, size_t(w) * h, fill);
    }
    ~Picture() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The pixel of image row y (bottom-up pictures keep it in row height - 1 - y).
    uint32_t At(int x, int y, bool topDown) const { return bits[size_t(topDown ? y : height - 1 - y) * width + x]; }
};

TEST(DrawingHooks, OnePixelLinesAreOpaqueOnTheSameRowsInBothOrientations) {
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Picture picture(20, 10, topDown, 0);
        EXPECT_EQ(hooks::BitmapOrientation(), topDown ? -1 : 1);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(picture.dc, pen);
        // A horizontal line on image row 2 that runs past the right edge: the points outside are skipped.
        EXPECT_TRUE(Probe<BOOL (*)(HDC, int, int, int, int)>("ProbeLine")(picture.dc, 3, 2, 40, 2));
        POINT at{};
        GetCurrentPositionEx(picture.dc, &at);
        EXPECT_EQ(at.x, 40);
        EXPECT_EQ(at.y, 2);
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(picture.At(x, 2, topDown), x >= 3 ? 0xFFFF0000u : 0u) << x;
            EXPECT_EQ(picture.At(x, 1, topDown), 0u) << x;
            EXPECT_EQ(picture.At(x, 3, topDown), 0u) << x;
        }
        // The end point itself is not drawn.
        Probe<BOOL (*)(HDC, int, int, int, int)>("ProbeLine")(picture.dc, 5, 5, 5, 8);
        EXPECT_EQ(picture.At(5, 7, topDown), 0xFFFF0000u);
        EXPECT_EQ(picture.At(5, 8, topDown), 0u);
        SelectObject(picture.dc, old);
        DeleteObject(pen);
    }
}

TEST(DrawingHooks, WidePensGoToTheSystemAndEndAtTheRequestedPoint) {
    Picture picture(40, 40, false, 0);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(picture.dc, pen);
    EXPECT_TRUE(Probe<BOOL (*)(HDC, int, int, int, int)>("ProbeLine")(picture.dc, 2, 20, 30, 20));
    POINT at{};
    GetCurrentPositionEx(picture.dc, &at);
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 20);
    EXPECT_EQ(picture.At(15, 20, false) & 0xFFFFFF, 0x0000FFu);  // drawn where asked, not 33 pixels off
    EXPECT_EQ(picture.At(15 + 33, 20 + 33 < 40 ? 20 + 33 : 39, false) & 0xFFFFFF, 0u);
    SelectObject(picture.dc, old);
    DeleteObject(pen);
}

TEST(DrawingHooks, TextIsOpaqueWhereItDrewAndTheRestKeepsItsValue) {
    Picture picture(64, 24, false, 0x00123456u);
    const wchar_t text[] = L"Hi";
    EXPECT_TRUE(Probe<BOOL (*)(HDC, int, int, const wchar_t*, UINT)>("ProbeTextW")(picture.dc, 2, 2, text, 2));
    size_t drawn = 0, kept = 0;
    for (int i = 0; i < 64 * 24; ++i) {
        const uint32_t p = picture.bits[i];
        if (p == 0x00123456u) {
            ++kept;
        } else {
            EXPECT_EQ(p >> 24, 0xFFu) << i;
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 10u);
    EXPECT_GT(kept, 64u * 24 / 2);
}

TEST(DrawingHooks, DisplaysAnswerTheDepthThePlayerWants) {
    auto depth = Probe<int (*)(HDC, int)>("ProbeGetDeviceCaps");
    HDC screen = GetDC(nullptr);
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    hooks::State().mainWindow = nullptr;
    EXPECT_EQ(depth(screen, BITSPIXEL), 32);
    hooks::State().mainWindow = window;
    hooks::Drawing().fullScreenDisplayMode = -2;
    EXPECT_EQ(depth(screen, BITSPIXEL), 16);
    hooks::Drawing().fullScreenDisplayMode = -1;
    hooks::Drawing().setModeBitsPerPixel = 24;
    EXPECT_EQ(depth(screen, BITSPIXEL), 24);
    hooks::Drawing().fullScreenDisplayMode = 0;
    EXPECT_EQ(depth(screen, BITSPIXEL), 32);
    // Other questions, and devices that are not displays, get the system's answer.
    EXPECT_EQ(depth(screen, HORZRES), GetDeviceCaps(screen, HORZRES));
    HDC metafile = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    EXPECT_EQ(depth(metafile, BITSPIXEL), GetDeviceCaps(metafile, BITSPIXEL));
    DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
    hooks::State().mainWindow = nullptr;
    DestroyWindow(window);
    ReleaseDC(nullptr, screen);
}

TEST(DrawingHooks, OpaqueWindowsReplaceOnlyTheDepthQuery) {
    // A copy of the probe is a module of its own, with its own imports.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(PatchedProbe(), path, MAX_PATH);
    std::string copy = path;
    copy.replace(copy.rfind('\\') + 1, std::string::npos, "drawing_probe_opaque.dll");
    ASSERT_TRUE(CopyFileA(path, copy.c_str(), FALSE));
    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(hooks::PatchDrawingModule(module, 2000004, 10, true), kProbeImports);
    // The line is the system's now: alpha stays what the system writes, and the depth still comes from the hook.
    HMODULE gdi = GetModuleHandleA("gdi32.dll");
    const auto lineTo = reinterpret_cast<uintptr_t>(GetProcAddress(gdi, "LineTo"));
    const auto caps = reinterpret_cast<uintptr_t>(GetProcAddress(gdi, "GetDeviceCaps"));
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    size_t lineCopies = 0, capsCopies = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (size_t offset = 0; offset + sizeof(void*) <= nt->OptionalHeader.SizeOfImage; offset += sizeof(void*)) {
        if (offset % 4096 == 0) {
            VirtualQuery(base + offset, &info, sizeof info);
        }
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD))) {
            continue;
        }
        uintptr_t value;
        memcpy(&value, base + offset, sizeof value);
        lineCopies += value == lineTo;
        capsCopies += value == caps;
    }
    EXPECT_EQ(lineCopies, 1u);
    EXPECT_EQ(capsCopies, 0u);
    // Through the unreplaced functions a line and text keep the alpha the system writes (none): what the
    // replacements of a transparent window add.
    Picture picture(64, 24, false, 0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(picture.dc, pen);
    auto line = reinterpret_cast<BOOL (*)(HDC, int, int, int, int)>(
        reinterpret_cast<void*>(GetProcAddress(module, "ProbeLine")));
    auto text = reinterpret_cast<BOOL (*)(HDC, int, int, const wchar_t*, UINT)>(
        reinterpret_cast<void*>(GetProcAddress(module, "ProbeTextW")));
    line(picture.dc, 0, 20, 60, 20);
    EXPECT_EQ(picture.At(10, 20, false), 0x00FF0000u);
    SelectObject(picture.dc, old);
    DeleteObject(pen);
    std::fill_n(picture.bits, 64 * 24, 0x00FFFFFFu);
    text(picture.dc, 2, 2, L"Hi", 2);
    size_t drawn = 0;
    for (int i = 0; i < 64 * 24; ++i) {
        drawn += picture.bits[i] != 0x00FFFFFFu;
        EXPECT_EQ(picture.bits[i] >> 24, 0u) << i;
    }
    EXPECT_GT(drawn, 10u);
    FreeLibrary(module);
    DeleteFileA(copy.c_str());
}

}  // namespace
