// A module that draws through the functions the drawing hooks replace, as the movie control does: the tests patch it
// and draw through it. Each export makes its calls through the module's own imports.
#include <windows.h>

#define PROBE extern "C" __declspec(dllexport)

PROBE int ProbeGetDeviceCaps(HDC dc, int index) {
    return GetDeviceCaps(dc, index);
}
PROBE BOOL ProbeLine(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    return LineTo(dc, x1, y1);
}
PROBE BOOL ProbeTextW(HDC dc, int x, int y, const wchar_t* text, UINT count) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    return ExtTextOutW(dc, x, y, 0, nullptr, text, count, nullptr);
}
PROBE HBITMAP ProbeDibSection(HDC dc, const BITMAPINFO* info, void** bits) {
    return CreateDIBSection(dc, info, DIB_RGB_COLORS, bits, nullptr, 0);
}
PROBE int ProbeFill(HDC dc, const RECT* rect) {
    return FillRect(dc, rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}
