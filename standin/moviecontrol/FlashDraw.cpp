// Drawing the movie into a device context. 32-bit DIB sections are drawn into directly, so that transparent mode
// leaves untouched pixels (alpha 0 where the player cleared them) and gives covered pixels their coverage as
// premultiplied alpha. Other device contexts get the picture through a 32-bit DIB section of our own.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "FlashControl.h"
#include "StandinLog.h"
#include "engine/render/StageRender.h"
#include "player/StartupTrace.h"

namespace standin {

namespace {

// The system drawing functions the control calls, held as pointers in its writable data, which follows the code
// near the start of the image. A host that redirects a control's drawing looks for such pointers in the first two
// megabytes of the module; the import table lies after the engine's code and read-only data, past that span.
struct SystemDrawing {
    decltype(&::GetDeviceCaps) getDeviceCaps;
    decltype(&::SetBkMode) setBkMode;
    decltype(&::SetTextColor) setTextColor;
    decltype(&::ExtTextOutW) extTextOutW;
    decltype(&::LineTo) lineTo;
    decltype(&::CreateDIBSection) createDibSection;
};
// Each pointer is the function's own address in its library (as the import table holds it), not the import stub
// the linker gives for `&GetDeviceCaps`.
SystemDrawing SystemDrawingFunctions() {
    SystemDrawing d{::GetDeviceCaps, ::SetBkMode, ::SetTextColor, ::ExtTextOutW, ::LineTo, ::CreateDIBSection};
    HMODULE library = ::GetModuleHandleW(L"gdi32.dll");
    auto resolve = [library](auto& pointer, const char* name) {
        if (FARPROC address = library ? ::GetProcAddress(library, name) : nullptr) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(reinterpret_cast<void*>(address));
        }
    };
    resolve(d.getDeviceCaps, "GetDeviceCaps");
    resolve(d.setBkMode, "SetBkMode");
    resolve(d.setTextColor, "SetTextColor");
    resolve(d.extTextOutW, "ExtTextOutW");
    resolve(d.lineTo, "LineTo");
    resolve(d.createDibSection, "CreateDIBSection");
    return d;
}
__attribute__((section(".data"))) SystemDrawing gdi = SystemDrawingFunctions();

swf::IntRect DeviceRect(HDC dc, const RECT& logical) {
    POINT pts[2] = {{logical.left, logical.top}, {logical.right, logical.bottom}};
    LPtoDP(dc, pts, 2);
    return {std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
            std::max(pts[0].y, pts[1].y)};
}

// Lines thinner than a pixel and a half are drawn with the system's line function (pen width 1, no smoothing), as
// hairlines are by the control the player expects; in a 32-bit DIB section they keep the alpha GDI gives them.
swf::HairlineSink GdiHairlines(HDC target) {
    return [target](const std::vector<double>& xy, swf::Rgba c) {
        if (c.a == 0 || xy.size() < 4) {
            return;
        }
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(c.r, c.g, c.b));
        HGDIOBJ old = SelectObject(target, pen);
        MoveToEx(target, static_cast<int>(std::lround(xy[0])), static_cast<int>(std::lround(xy[1])), nullptr);
        for (size_t i = 2; i + 1 < xy.size(); i += 2) {
            gdi.lineTo(target, static_cast<int>(std::lround(xy[i])), static_cast<int>(std::lround(xy[i + 1])));
        }
        SelectObject(target, old);
        DeleteObject(pen);
        GdiFlush();  // the rasterizer writes the same pixels next
    };
}

// Static text in a device font is the system's to draw, as the control the player expects draws it: through
// ExtTextOutW, without smoothing. In a 32-bit DIB section it keeps the alpha GDI gives it.
swf::TextSink GdiText(HDC target) {
    return [target](const swf::DeviceText& t) {
        const int height = static_cast<int>(std::lround(t.height));
        if (height <= 0) {
            return;
        }
        // The player's generic font names stand for the system's fonts.
        std::wstring face = t.fontName == "_serif"        ? L"Times New Roman"
                            : t.fontName == "_typewriter" ? L"Courier New"
                            : t.fontName == "_sans" || t.fontName.empty()
                                ? L"Arial"
                                : std::wstring(t.fontName.begin(), t.fontName.end());
        HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
        HGDIOBJ old = SelectObject(target, font);
        gdi.setBkMode(target, TRANSPARENT);
        gdi.setTextColor(target, RGB(t.color.r, t.color.g, t.color.b));
        const UINT align = SetTextAlign(target, TA_BASELINE | TA_LEFT);
        gdi.extTextOutW(target, static_cast<int>(std::lround(t.x)), static_cast<int>(std::lround(t.y)), 0, nullptr,
                        reinterpret_cast<const wchar_t*>(t.text.data()), static_cast<UINT>(t.text.size()), nullptr);
        SetTextAlign(target, align);
        SelectObject(target, old);
        DeleteObject(font);
        GdiFlush();  // the rasterizer writes the same pixels next
    };
}

// Whether the DIB section's first row in memory is the top row. GetObject reports a positive height for top-down
// sections too, so a pixel set through GDI at (0, 0) shows where the top row is; both probed words are put back.
bool IsTopDown(HDC dc, const DIBSECTION& ds) {
    if (ds.dsBmih.biHeight < 0 || ds.dsBm.bmHeight <= 1) {
        return true;
    }
    auto* first = static_cast<uint32_t*>(ds.dsBm.bmBits);
    auto* last = first + static_cast<ptrdiff_t>(ds.dsBm.bmWidthBytes / 4) * (ds.dsBm.bmHeight - 1);
    const uint32_t firstWas = *first, lastWas = *last;
    COLORREF probe = RGB(1, 2, 3);
    for (COLORREF c : {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}) {
        uint32_t asPixel = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        if ((firstWas & 0xFFFFFF) != asPixel && (lastWas & 0xFFFFFF) != asPixel) {
            probe = c;
            break;
        }
    }
    int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetPixelV(dc, 0, 0, probe);
    GdiFlush();
    RestoreDC(dc, saved);
    const bool topDown = *first != firstWas;
    *first = firstWas;
    *last = lastWas;
    return topDown;
}

}  // namespace

bool FlashControl::TransparentMode() const {
    return _wcsicmp(wmode_.c_str(), L"transparent") == 0;
}

swf::Rgba FlashControl::BackgroundRgba() const {
    if (backgroundColor_ != -1) {
        return {GetRValue(backgroundColor_), GetGValue(backgroundColor_), GetBValue(backgroundColor_), 255};
    }
    if (movie_ && movie_->background) {
        return *movie_->background;
    }
    return {255, 255, 255, 255};
}

STDMETHODIMP FlashControl::Draw(DWORD aspect,
                                LONG,
                                void*,
                                DVTARGETDEVICE*,
                                HDC,
                                HDC dc,
                                LPCRECTL bounds,
                                LPCRECTL,
                                WINBOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                ULONG_PTR) {
    if (!dc) {
        return E_INVALIDARG;
    }
    if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_OPAQUE && aspect != DVASPECT_TRANSPARENT) {
        return DV_E_DVASPECT;
    }
    RECT r;
    if (bounds) {
        r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    } else if (inPlaceActive_ && windowless_) {
        r = posRect_;
    } else {
        return E_INVALIDARG;
    }
    try {
        RenderToDc(dc, r);
    } catch (...) {
        return E_OUTOFMEMORY;  // no exception leaves a COM method
    }
    // The start-up trace places the first two: the host's colour probe and the first frame on the window.
    if (drawings_ < 2) {
        player::StartupMark(++drawings_ == 1 ? "control: drawing 1" : "control: drawing 2");
    }
    return S_OK;
}

void FlashControl::RenderToDc(HDC dc, const RECT& bounds) {
    GdiFlush();
    swf::IntRect dest = DeviceRect(dc, bounds);
    RECT clipLogical;
    int clipKind = GetClipBox(dc, &clipLogical);
    swf::IntRect clip = dest;
    if (clipKind == NULLREGION) {
        return;
    }
    if (clipKind != ERROR) {
        clip = clip.Intersect(DeviceRect(dc, clipLogical));
    }
    if (clip.Empty()) {
        return;
    }
    const bool transparent = TransparentMode();
    swf::RenderOptions options;
    options.dest = dest;
    options.paintBackground = !transparent;
    options.background = BackgroundRgba();
    options.antialias = _wcsicmp(quality2_.c_str(), L"Low") != 0 && _wcsicmp(quality2_.c_str(), L"AutoLow") != 0;
    if (movie_) {
        options.view = StageView(dest);
    }
    // The engine's whole display tree (clips in clips, what scripts drew, text fields, masks); without a movie,
    // the background alone.
    engine::Player* engine = movie_ ? player_.Engine() : nullptr;
    auto render = [engine](const swf::Surface& surface, const swf::RenderOptions& options) {
        if (engine) {
            engine::RenderStage(*engine, surface, options);
        } else {
            static const swf::DisplayList kEmpty;
            static const swf::Movie kNoMovie;
            swf::RenderDisplayList(kNoMovie, kEmpty, surface, options);
        }
    };

    DIBSECTION ds{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap && GetObjectW(bitmap, sizeof ds, &ds) == sizeof ds && ds.dsBm.bmBitsPixel == 32 && ds.dsBm.bmBits) {
        swf::Surface s;
        s.width = ds.dsBm.bmWidth;
        s.height = ds.dsBm.bmHeight;
        ptrdiff_t rowPixels = ds.dsBm.bmWidthBytes / 4;
        auto* bits = static_cast<uint32_t*>(ds.dsBm.bmBits);
        if (IsTopDown(dc, ds)) {
            s.origin = bits;
            s.stride = rowPixels;
        } else {
            s.origin = bits + rowPixels * (s.height - 1);
            s.stride = -rowPixels;
        }
        options.clip = clip;
        // Hairlines use device coordinates, like the rasterizer.
        int saved = SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        options.hairlines = GdiHairlines(dc);
        options.text = GdiText(dc);
        render(s, options);
        RestoreDC(dc, saved);
        return;
    }

    // Any other device: draw into a DIB section of the visible part and copy it over. In transparent mode the
    // device's pixels are copied in first, so that the movie is drawn over them.
    const int width = clip.right - clip.left, height = clip.bottom - clip.top;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = gdi.createDibSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) {
        return;
    }
    if (gdi.getDeviceCaps(dc, BITSPIXEL) <= 8) {
        options.antialias = false;  // blended edges only add dithering noise on palette devices
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    if (transparent) {
        BitBlt(mem, 0, 0, width, height, dc, clip.left, clip.top, SRCCOPY);
        GdiFlush();
    }
    swf::Surface s;
    s.width = width;
    s.height = height;
    s.stride = width;
    s.origin = static_cast<uint32_t*>(bits);
    options.dest = {dest.left - clip.left, dest.top - clip.top, dest.right - clip.left, dest.bottom - clip.top};
    options.clip = s.Bounds();
    if (movie_) {
        options.view = StageView(options.dest);
    }
    options.hairlines = GdiHairlines(mem);
    options.text = GdiText(mem);
    render(s, options);
    BitBlt(dc, clip.left, clip.top, width, height, mem, 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

}  // namespace standin
