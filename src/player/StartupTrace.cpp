// Start-up timestamps: looked up once, written straight through so that a process ended early keeps its lines.
#include "player/StartupTrace.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace player {

namespace {

// The path comes from PROJECTOR_STARTUP_TRACE. A missing variable returns 0, and one too long for
// the buffer returns the size it would need, so both leave tracing off.
HANDLE OpenTrace() {
    char path[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", path, sizeof path);
    if (n == 0 || n >= sizeof path) {
        return INVALID_HANDLE_VALUE;
    }
    // Append access puts each write at the file's current end, and shared read and write let other
    // processes hold the same file open at once. OPEN_ALWAYS creates the file when it is absent.
    return ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

unsigned long long FileTimeTicks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

void StartupMark(const char* step) noexcept {
    // The file is opened on the first mark only and kept for the rest of the process.
    static const HANDLE trace = OpenTrace();
    if (trace == INVALID_HANDLE_VALUE) {
        return;
    }
    LARGE_INTEGER now{}, frequency{};
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    // Whole seconds and the remainder are scaled separately so that the tick count times a million
    // cannot overflow. At 10,000,000 ticks a second, 25,000,003 ticks give 2,000,000 + 500,000 =
    // 2,500,000 microseconds.
    const long long micros = static_cast<long long>(now.QuadPart / frequency.QuadPart * 1000000 +
                                                    now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
    FILETIME created{}, exited{}, kernel{}, user{};
    long long cpuMicros = 0;
    if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        // FILETIME counts 100-nanosecond units, so dividing by ten gives microseconds.
        cpuMicros = static_cast<long long>((FileTimeTicks(kernel) + FileTimeTicks(user)) / 10);
    }
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%lld %lld %s\n", micros, cpuMicros, step);
    if (length > 0) {
        // The length written is strlen rather than the returned length, since a line cut at the
        // buffer's end is shorter than what snprintf reports.
        DWORD written = 0;
        ::WriteFile(trace, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    }
}

}  // namespace player
