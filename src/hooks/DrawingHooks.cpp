// The drawing replacements and their installer over the aligned-word scan of DrawingRules.
#include "hooks/DrawingHooks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hooks/DrawingRules.h"
#include "hooks/ImportHooks.h"
#include "hooks/PatchMemory.h"

namespace hooks {

// Constructed on first call, so it exists before any hook reads it, whatever the order of static
// initialisation.
DrawingState& Drawing() {
    static DrawingState state;
    return state;
}

namespace {

// Holds the row order of the most recently created DIB section: 1 for bottom-up, -1 for top-down.
// It is 1 until the first one is created.
std::atomic<int32_t> orientation{1};

// Indexes kNames, reals and kReplacements alike, so all three must list the functions in this
// order.
enum Function : size_t {
    kGetDeviceCaps,
    kSetBkMode,
    kSetTextColor,
    kExtTextOutA,
    kExtTextOutW,
    kCreateCompatibleBitmap,
    kFillRect,
    kRectangle,
    kLineTo,
    kCreateDIBSection,
    kFunctionCount
};

struct Named {
    const char* library;
    const char* name;
};

constexpr std::array<Named, kFunctionCount> kNames = {{
    {"GDI32.DLL", "GetDeviceCaps"},
    {"GDI32.DLL", "SetBkMode"},
    {"GDI32.DLL", "SetTextColor"},
    {"GDI32.DLL", "ExtTextOutA"},
    {"GDI32.DLL", "ExtTextOutW"},
    {"GDI32.DLL", "CreateCompatibleBitmap"},
    {"USER32.DLL", "FillRect"},
    {"GDI32.DLL", "Rectangle"},
    {"GDI32.DLL", "LineTo"},
    {"GDI32.DLL", "CreateDIBSection"},
}};

// Holds the real addresses, stored by PatchDrawingModule before any word is rewritten. Until then
// each is null.
std::array<std::atomic<void*>, kFunctionCount> reals;

template <typename F>
F Real(Function which) {
    return reinterpret_cast<F>(reals[which].load());
}

// The DIB section selected into a device context, when it is one of 32 bits with its pixels at hand.
bool Selected32BitSection(HDC dc, HBITMAP& bitmap, DIBSECTION& section) {
    bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
    section = {};
    return bitmap && ::GetObjectW(bitmap, sizeof section, &section) == int(sizeof section) &&
           section.dsBm.bmBitsPixel == 32 && section.dsBmih.biBitCount == 32 && section.dsBm.bmBits &&
           section.dsBm.bmWidth > 0;
}

int WINAPI HookGetDeviceCaps(HDC dc, int index) {
    const auto real = Real<decltype(&::GetDeviceCaps)>(kGetDeviceCaps);
    // Only BITSPIXEL of a raster display is answered by DisplayDepthAnswer; other indexes and
    // other device technologies get the real value.
    if (index == BITSPIXEL && real(dc, TECHNOLOGY) == DT_RASDISPLAY) {
        return DisplayDepthAnswer(State().mainWindow.load() != nullptr, Drawing().fullScreenDisplayMode.load(),
                                  Drawing().setModeBitsPerPixel.load());
    }
    return real(dc, index);
}

// Text goes into a white capture picture of the target's size first; what it changed there is copied opaque.
class TextCapture {
public:
    explicit TextCapture(HDC dc) : dc_(dc) {
        if (!Selected32BitSection(dc, target_, section_)) {
            return;
        }
        // A zero biHeight falls back to the bitmap's height, and the sign is dropped here and
        // reapplied from orientation. For 640 by 480 pixels, count_ is 307,200 and the memset
        // fills 1,228,800 bytes with white.
        const LONG height =
            std::labs(section_.dsBmih.biHeight != 0 ? section_.dsBmih.biHeight : section_.dsBm.bmHeight);
        count_ = size_t(height) * size_t(section_.dsBm.bmWidth);
        BITMAPINFO info{};
        info.bmiHeader = section_.dsBmih;
        info.bmiHeader.biHeight = height * orientation.load();
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        capture_ = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!capture_) {
            return;  // the text goes straight into the target
        }
        bits_ = static_cast<uint32_t*>(bits);
        std::memset(bits_, 0xFF, count_ * 4);
        // The text call then draws into the capture; previous_ is what SelectObject returned,
        // normally target_.
        previous_ = ::SelectObject(dc, capture_);
    }
    // GDI may batch drawing, so it is flushed before the captured pixels are read and merged into
    // the target. The target is reselected before the capture is deleted, because a bitmap still
    // selected into a device context cannot be deleted.
    ~TextCapture() {
        if (!capture_) {
            return;
        }
        ::GdiFlush();
        MergeCapturedText(static_cast<uint32_t*>(section_.dsBm.bmBits), bits_, count_);
        ::SelectObject(dc_, target_);
        ::DeleteObject(capture_);
        if (previous_ && previous_ != HGDI_ERROR && previous_ != target_) {
            ::SelectObject(dc_, previous_);
        }
    }
    TextCapture(const TextCapture&) = delete;
    TextCapture& operator=(const TextCapture&) = delete;

private:
    HDC dc_;
    HBITMAP target_ = nullptr;
    DIBSECTION section_{};
    HBITMAP capture_ = nullptr;
    uint32_t* bits_ = nullptr;
    size_t count_ = 0;
    HGDIOBJ previous_ = nullptr;
};

BOOL WINAPI
HookExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
    // The capture object lives to the end of the statement, so its destructor merges only after
    // the real call has drawn the text.
    TextCapture capture(dc);
    return Real<decltype(&::ExtTextOutA)>(kExtTextOutA)(dc, x, y, options, rect, text, count, dx);
}

BOOL WINAPI
HookExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    TextCapture capture(dc);
    return Real<decltype(&::ExtTextOutW)>(kExtTextOutW)(dc, x, y, options, rect, text, count, dx);
}

struct LinePixels {
    uint32_t* bits;
    int32_t width;
    int32_t height;
    int32_t orientation;
    uint32_t color;
};

void CALLBACK StoreLinePixel(int x, int y, LPARAM data) {
    const auto* line = reinterpret_cast<const LinePixels*>(data);
    // Only points that LinePixelIndex maps to an index are written.
    if (const auto index = LinePixelIndex(x, y, line->width, line->height, line->orientation)) {
        line->bits[*index] = line->color;
    }
}

BOOL WINAPI HookLineTo(HDC dc, int x, int y) {
    const auto real = Real<decltype(&::LineTo)>(kLineTo);
    LOGPEN pen{};
    HGDIOBJ penObject = ::GetCurrentObject(dc, OBJ_PEN);
    HBITMAP bitmap = nullptr;
    DIBSECTION section{};
    // Only one-pixel pens into a 32-bit DIB section are drawn here; everything else (wide pens, other devices) is
    // the system's, to the requested end point.
    if (!penObject || ::GetObjectW(penObject, sizeof pen, &pen) != int(sizeof pen) || pen.lopnWidth.x != 1 ||
        !Selected32BitSection(dc, bitmap, section)) {
        return real(dc, x, y);
    }
    POINT from{};
    ::GetCurrentPositionEx(dc, &from);
    // Uses the absolute row count; the row order comes from orientation, not from this bitmap's
    // own sign.
    const LONG height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
    LinePixels line{static_cast<uint32_t*>(section.dsBm.bmBits), section.dsBm.bmWidth, height, orientation.load(),
                    OpaquePixelOf(pen.lopnColor)};
    ::LineDDA(from.x, from.y, x, y, &StoreLinePixel, reinterpret_cast<LPARAM>(&line));
    // LineDDA leaves out the end point, as LineTo does. MoveToEx then moves the current position
    // to that point, as the real LineTo would.
    return ::MoveToEx(dc, x, y, nullptr);
}

HBITMAP WINAPI
HookCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    HBITMAP bitmap = Real<decltype(&::CreateDIBSection)>(kCreateDIBSection)(dc, info, usage, bits, section, offset);
    if (bitmap && info) {
        // Only successful creations that were given info count. The latest one decides the
        // orientation used by every later capture and line.
        orientation.store(info->bmiHeader.biHeight > 0 ? 1 : -1);
    }
    return bitmap;
}

// Installed like the others when not opaque, but it only forwards to the real function.
int WINAPI HookSetBkMode(HDC dc, int mode) {
    return Real<decltype(&::SetBkMode)>(kSetBkMode)(dc, mode);
}

COLORREF WINAPI HookSetTextColor(HDC dc, COLORREF color) {
    return Real<decltype(&::SetTextColor)>(kSetTextColor)(dc, color);
}

HBITMAP WINAPI HookCreateCompatibleBitmap(HDC dc, int width, int height) {
    return Real<decltype(&::CreateCompatibleBitmap)>(kCreateCompatibleBitmap)(dc, width, height);
}

int WINAPI HookFillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return Real<decltype(&::FillRect)>(kFillRect)(dc, rect, brush);
}

BOOL WINAPI HookRectangle(HDC dc, int left, int top, int right, int bottom) {
    return Real<decltype(&::Rectangle)>(kRectangle)(dc, left, top, right, bottom);
}

const std::array<void*, kFunctionCount> kReplacements = {
    reinterpret_cast<void*>(&HookGetDeviceCaps), reinterpret_cast<void*>(&HookSetBkMode),
    reinterpret_cast<void*>(&HookSetTextColor),  reinterpret_cast<void*>(&HookExtTextOutA),
    reinterpret_cast<void*>(&HookExtTextOutW),   reinterpret_cast<void*>(&HookCreateCompatibleBitmap),
    reinterpret_cast<void*>(&HookFillRect),      reinterpret_cast<void*>(&HookRectangle),
    reinterpret_cast<void*>(&HookLineTo),        reinterpret_cast<void*>(&HookCreateDIBSection),
};

// Makes the pointer-sized slot writable, writes, and puts the old protection back. Returns true
// once the write has happened, even if restoring the protection fails.
bool WritePointer(uintptr_t at, void* value) {
    void* slot = reinterpret_cast<void*>(at);
    DWORD previous = 0;
    if (!::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &previous)) {
        return false;
    }
    std::memcpy(slot, &value, sizeof(void*));
    DWORD ignored = 0;
    ::VirtualProtect(slot, sizeof(void*), previous, &ignored);
    return true;
}

}  // namespace

int32_t BitmapOrientation() {
    return orientation.load();
}

namespace {
// Set once a GetDeviceCaps slot has been written; after that, PatchDrawingFunctions does nothing
// more.
bool depthHookInstalled = false;
}  // namespace

size_t PatchDrawingModule(HMODULE module, size_t windowSize, size_t limit, bool opaque) {
    if (!module) {
        return 0;
    }
    // The libraries are loaded already (the control uses them); their addresses are what the module stores.
    std::vector<uintptr_t> targets;
    // If any of the ten functions cannot be found, returns 0 before any word is scanned or
    // written. The addresses found up to that point are already stored in reals.
    for (size_t i = 0; i < kFunctionCount; ++i) {
        HMODULE library = ::GetModuleHandleA(kNames[i].library);
        void* address = library ? reinterpret_cast<void*>(::GetProcAddress(library, kNames[i].name)) : nullptr;
        if (!address) {
            return 0;
        }
        reals[i].store(address);
        targets.push_back(reinterpret_cast<uintptr_t>(address));
    }
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto program = reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr));
    ScanRequest request;
    request.begin = base;
    // The scan starts at the module base. Its end comes from ScanWindowEnd, given the smaller of
    // windowSize and the image size, the program's base and the word width.
    request.end = ScanWindowEnd(base, std::min(windowSize, ImageSize(module)), program, sizeof(void*));
    request.targets = targets;
    request.limit = limit;
    request.width = sizeof(void*);
    // Only the readable ranges between begin and end are passed to the scan.
    const std::vector<AddressRange> readable = ReadableRanges(request.begin, request.end);
    return ScanAlignedWords(request, readable, [&](uintptr_t at, size_t target) {
        // GetDeviceCaps slots are always rewritten, while with opaque set the other functions stay
        // as they are. The write is the left operand, so it runs for every match even once the
        // flag is true.
        if (target == kGetDeviceCaps) {
            depthHookInstalled = WritePointer(at, kReplacements[target]) || depthHookInstalled;
        } else if (!opaque) {
            WritePointer(at, kReplacements[target]);
        }
    });
}

// Returns 0 without scanning once a call has installed the depth hook. A call that found no
// GetDeviceCaps slot leaves the next call free to scan again.
size_t PatchDrawingFunctions(HMODULE controlModule, bool opaque) {
    if (depthHookInstalled) {
        return 0;
    }
    // 500,001 aligned 32-bit words in the control's image; a 64-bit control stores 8-byte addresses on 8-byte words
    // in the same span.
    return PatchDrawingModule(controlModule, 2000004, 10, opaque);
}

}  // namespace hooks
