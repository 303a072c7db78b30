// The desktop as the movie commands see it.
#include "commands/Win32Desktop.h"

#include <cstring>

namespace commands {

namespace {

// This callback for EnumWindows appends each kept window's rectangle to the vector passed as
// LPARAM. It returns TRUE for skipped windows too, so the enumeration runs to the end.
BOOL CALLBACK CollectWindowRect(HWND window, LPARAM data) {
    auto* rects = reinterpret_cast<std::vector<Rect>*>(data);
    if (!::IsWindowVisible(window)) {
        return TRUE;
    }
    RECT r{};
    // A failed rectangle read, or a zero width or height, drops the window.
    if (!::GetWindowRect(window, &r) || r.right - r.left == 0 || r.bottom - r.top == 0) {
        return TRUE;
    }
    // GetClassNameA truncates to the buffer, so a longer class name never equals the short names
    // compared below.
    char className[32] = {};
    ::GetClassNameA(window, className, sizeof className);
    // Only a window of this class with exactly this rectangle is dropped. The rectangle is 160 by
    // 24 pixels, since -31840 - -32000 = 160 and -31976 - -32000 = 24.
    if (std::strcmp(className, "TApplication") == 0 && r.left == -32000 && r.top == -32000 && r.right == -31840 &&
        r.bottom == -31976) {
        return TRUE;
    }
    // The shell window is skipped only when both its class and its title match.
    if (std::strcmp(className, "Progman") == 0) {
        char title[32] = {};
        ::GetWindowTextA(window, title, sizeof title);
        if (std::strcmp(title, "Program Manager") == 0) {
            return TRUE;
        }
    }
    rects->push_back(ToRect(r));
    return TRUE;
}

// "#32768" is the system class of menu windows.
bool IsMenuWindow(HWND window) {
    char className[16] = {};
    return ::GetClassNameA(window, className, sizeof className) > 0 && std::strcmp(className, "#32768") == 0;
}

}  // namespace

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RECT ToRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

Rect PrimaryWorkArea() {
    RECT work{};
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        // When the work area cannot be read, the full primary screen stands in, anchored at 0, 0.
        return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    return ToRect(work);
}

Rect VirtualDesktopRect() {
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // A zero or negative virtual size falls back to the primary screen's size, still placed at the
    // virtual left and top.
    if (width <= 0 || height <= 0) {
        width = ::GetSystemMetrics(SM_CXSCREEN);
        height = ::GetSystemMetrics(SM_CYSCREEN);
    }
    return {left, top, left + width, top + height};
}

std::optional<uint32_t> PerformanceCounterLow() {
    LARGE_INTEGER counter{};
    if (!::QueryPerformanceCounter(&counter)) {
        return std::nullopt;
    }
    // Only LowPart is kept, so the value wraps every 2^32 counts.
    return static_cast<uint32_t>(counter.LowPart);
}

std::optional<std::vector<Rect>> VisibleTopLevelWindowRects() {
    std::vector<Rect> rects;
    // A failed enumeration discards whatever the callback had already collected.
    if (!::EnumWindows(CollectWindowRect, reinterpret_cast<LPARAM>(&rects))) {
        return std::nullopt;
    }
    return rects;
}

WindowId DesktopWindowFromPoint(Point point) {
    return reinterpret_cast<WindowId>(::WindowFromPoint(POINT{point.x, point.y}));
}

WindowId DesktopTopLevelWindowAt(WindowId start, Point point) {
    // The search walks z-order downward from start through GW_HWNDNEXT, and start itself is tested
    // first.
    for (HWND window = reinterpret_cast<HWND>(start); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        RECT r{};
        if (IsMenuWindow(window) || !::GetWindowRect(window, &r) || !::IsWindowVisible(window)) {
            continue;
        }
        // Right and bottom edges are exclusive, so a point with x equal to r.right is outside.
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) {
            continue;
        }
        // Parents are climbed while the style has WS_CHILD. A child whose parent lookup gives null
        // leaves window null, and 0 is returned.
        while (window && (::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0) {
            window = ::GetParent(window);
        }
        return reinterpret_cast<WindowId>(window);
    }
    return 0;
}

std::optional<Rect> DesktopWindowRect(WindowId window) {
    RECT r{};
    // Window 0 is refused without calling the system.
    if (window == 0 || !::GetWindowRect(reinterpret_cast<HWND>(window), &r)) {
        return std::nullopt;
    }
    return ToRect(r);
}

}  // namespace commands
