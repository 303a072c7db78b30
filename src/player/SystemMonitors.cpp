// The system's monitors on Win32.
#include "player/SystemMonitors.h"

#include <cstring>

namespace player {

namespace {

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// EnumDisplayMonitors calls this once per monitor, with the table passed through data. Returning
// FALSE when the table refuses an entry stops the enumeration.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* into = reinterpret_cast<MonitorTable*>(data);
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;  // 72
    // The result is not checked. When user32 lacks the function, the zeroed info gives an entry
    // with empty rectangles and no flags.
    GetMonitorInfoSafe(monitor, &info);
    MonitorEntry entry;
    entry.monitor = ToRect(info.rcMonitor);
    entry.work = ToRect(info.rcWork);
    entry.flags = info.dwFlags;
    std::memcpy(entry.device, info.szDevice, sizeof entry.device);
    return into->Add(entry) ? TRUE : FALSE;
}

}  // namespace

BOOL GetMonitorInfoSafe(HMONITOR monitor, MONITORINFOEXA* info) {
    using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, MONITORINFO*);
    // The function is looked up once by name and cached, so the program still loads on systems
    // without it. The extended structure is passed as the base one, and its cbSize tells the
    // function which form to fill.
    static const GetMonitorInfoFn function = reinterpret_cast<GetMonitorInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetMonitorInfoA")));
    if (!function) {
        return FALSE;
    }
    return function(monitor, reinterpret_cast<MONITORINFO*>(info));
}

void Win32MonitorSystem::Enumerate(MonitorTable& table) {
    using EnumFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    static const EnumFn enumerate = reinterpret_cast<EnumFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "EnumDisplayMonitors")));
    if (!enumerate) {
        return;
    }
    // No device context and no clip rectangle enumerate every monitor of the desktop. Without the
    // function, the table is left as it was.
    enumerate(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&table));
}

Rect Win32MonitorSystem::PrimaryScreen() {
    // This is the primary monitor's size, with its origin at 0,0.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect Win32MonitorSystem::PrimaryWorkArea() {
    RECT work{};
    // If the call fails, the work area stays an empty rectangle at the origin.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return ToRect(work);
}

void Win32MonitorSystem::ShowMessage(const std::string& text) {
    MessageBoxA(owner_, text.c_str(), caption_.c_str(), MB_OK);
}

}  // namespace player
