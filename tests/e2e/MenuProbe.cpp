// A message hook library that a test sets on a player's GUI thread: when that thread takes the registered message
// "ProjectorMenuProbe" from its queue while a popup menu is open, the menu's items are appended to the stand-in
// control's log ("probe menu Zoom In|-|Quality[Low|Medium|High*]|Close": "-" a separator, "*" checked, "~" grayed).
// The registered message "ProjectorQueueMarker" logs "probe marker N" (N its lParam) when the thread takes it: every
// message posted before it has been taken and handled by then.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Describe(HMENU menu) {
    std::string out;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        out += i ? "|" : "";
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            out += "-";
            continue;
        }
        char text[512] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof(text), MF_BYPOSITION);
        out += text;
        out += (state & MF_CHECKED) ? "*" : "";
        out += (state & MF_GRAYED) ? "~" : "";
        if (HMENU sub = GetSubMenu(menu, i)) {
            out += "[" + Describe(sub) + "]";
        }
    }
    return out;
}

BOOL CALLBACK FindMenuWindow(HWND hwnd, LPARAM found) {
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    if (std::string(name) == "#32768" && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void LogLine(const std::string& line) {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", path, MAX_PATH) > 0) {
        if (FILE* f = std::fopen(path, "ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    }
}

void LogMenu() {
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMenuWindow, reinterpret_cast<LPARAM>(&window));
    constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
    HMENU menu = window ? reinterpret_cast<HMENU>(SendMessageA(window, kGetMenu, 0, 0)) : nullptr;
    LogLine("probe menu " + (menu ? Describe(menu) : std::string("(none)")) + "\r\n");
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeGetMessage(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT probe = RegisterWindowMessageA("ProjectorMenuProbe");
    static const UINT marker = RegisterWindowMessageA("ProjectorQueueMarker");
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg && msg->message == probe) {
        LogMenu();
    }
    if (code == HC_ACTION && wParam == PM_REMOVE && msg && msg->message == marker) {
        LogLine("probe marker " + std::to_string(msg->lParam) + "\r\n");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
