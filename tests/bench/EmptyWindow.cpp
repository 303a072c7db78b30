// The start-up benchmark's baseline: the least a Win32 program does to show a window of a movie's size and paint
// it. Appends "<microseconds> <cpu> entry" and "<microseconds> <cpu> first paint" to the file named by its argument,
// on the performance counter's clock and with the process's processor time as the player's start-up trace does, and
// ends after the first paint.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char* tracePath = nullptr;

void Mark(const char* step) {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const long long micros =
        now.QuadPart / frequency.QuadPart * 1000000 + now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    const long long cpuMicros = static_cast<long long>((ticks(kernel) + ticks(user)) / 10);
    if (std::FILE* f = std::fopen(tracePath, "a")) {
        std::fprintf(f, "%lld %lld %s\n", micros, cpuMicros, step);
        std::fclose(f);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &paint);
        Mark("first paint");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    tracePath = argv[1];
    Mark("entry");
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StartupBenchEmptyWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "empty", WS_POPUP, 100, 100, 550, 400, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageA(&msg);
    }
    DestroyWindow(hwnd);
    return 0;
}
