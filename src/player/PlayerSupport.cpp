// Win32 services of the movie loading flow and of the display area.
#include "player/PlayerSupport.h"

#include <shellapi.h>

#include <cstring>

#include "package/TemporaryFolder.h"
#include "player/DownloadPage.h"
#include "player/FlashModule.h"
#include "win/UniqueHandle.h"

namespace player {

namespace {

// Reads the file in 64 KiB chunks and appends each to `bytes` until ReadFile reports zero bytes or
// fails; it returns false only when the file cannot be opened. Sharing for writing lets it open a
// file that another handle still holds for writing.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
    win::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    bytes->clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes->append(buffer, got);
    }
    return true;
}

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Callback for EnumDisplayMonitors: copies each monitor's full and work rectangles, flags and
// device name into the table passed through `data`. Returning FALSE when the table refuses an
// entry stops the enumeration.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* into = reinterpret_cast<MonitorTable*>(data);
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;  // 72
    GetMonitorInfoSafe(monitor, &info);
    MonitorEntry entry;
    entry.monitor = ToRect(info.rcMonitor);
    entry.work = ToRect(info.rcWork);
    entry.flags = info.dwFlags;
    // Copies exactly as many bytes as entry.device holds from szDevice.
    std::memcpy(entry.device, info.szDevice, sizeof entry.device);
    return into->Add(entry) ? TRUE : FALSE;
}

}  // namespace

// Never blocks: it returns as soon as the queue is empty.
void ProcessPendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessage has already removed the quit message, so a new one is posted with the
            // same exit code. Returning at once keeps this loop from taking it again.
            PostQuitMessage(static_cast<int>(message.wParam));  // leave it for the main loop
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

DWORD RunAndWait(const std::string& file, const std::string& parameters, int show) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "Open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = "";
    info.nShow = show;
    // ShellExecuteEx can succeed without giving a process handle, for example when a program that
    // is already running opens the file. There is then nothing to wait on, so that case counts as
    // failure.
    if (!ShellExecuteExA(&info) || !info.hProcess) {
        return 0xFFFFFFFF;
    }
    win::UniqueKernelHandle process(info.hProcess);
    // Waits in 100 ms slices so the caller's windows keep painting and answering messages while
    // the started program runs.
    while (WaitForSingleObject(process.Get(), 100) == WAIT_TIMEOUT) {
        ProcessPendingMessages();
    }
    DWORD code = 0;
    return GetExitCodeProcess(process.Get(), &code) ? code : 0xFFFFFFFF;
}

std::string WriteUniqueTempFile(const std::string& pattern, const std::string& content) {
    const std::string folder = package::SystemTempPath();
    // Names are tried as pattern numbers 1 to 99999 in order. The first name that is free, or that
    // already holds the same bytes, wins.
    if (folder.size() <= 1) {
        return {};  // no temporary folder: only the added backslash
    }
    for (int n = 1; n < 100000; ++n) {
        const std::string path = folder + NumberedName(pattern, n);
        // Reusing an identical copy means repeated runs with the same content share one file
        // instead of taking a new number each time.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::string existing;
            if (ReadWholeFile(path, &existing) && existing == content) {
                return path;
            }
            continue;
        }
        // CREATE_NEW fails if the name appeared after the attribute check, so two writers never
        // fill the same file.
        win::UniqueFile file(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            continue;  // taken meanwhile, or not writable under this name: try the next
        }
        DWORD written = 0;
        // Empty content writes nothing, and the new empty file is returned.
        if (!content.empty() &&
            (!WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
             written != content.size())) {
            // The handle is closed first, because the file was opened without delete sharing and
            // DeleteFile would fail while it is still open.
            file.Reset();
            DeleteFileA(path.c_str());  // never leave a partial copy that a later run would pass over
            return {};
        }
        return path;
    }
    return {};
}

HMODULE FindFlashModule() {
    // Only modules already loaded in this process are found. When several are loaded, the order of
    // FlashModuleCandidates decides which one wins.
    for (const std::string& name : FlashModuleCandidates()) {
        if (HMODULE module = GetModuleHandleA(name.c_str())) {
            return module;
        }
    }
    return nullptr;
}

BOOL GetMonitorInfoSafe(HMONITOR monitor, MONITORINFOEXA* info) {
    using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, MONITORINFO*);
    // Looked up once per process through a function-local static. Passing the MONITORINFOEXA with
    // its larger cbSize tells the function to fill szDevice as well.
    static const GetMonitorInfoFn function = reinterpret_cast<GetMonitorInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetMonitorInfoA")));
    if (!function) {
        return FALSE;
    }
    return function(monitor, reinterpret_cast<MONITORINFO*>(info));
}

void Win32MonitorSystem::Enumerate(MonitorTable& table) {
    using EnumFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    // Looked up once in the same way. Without it the table is left as it was.
    static const EnumFn enumerate = reinterpret_cast<EnumFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "EnumDisplayMonitors")));
    if (!enumerate) {
        return;
    }
    enumerate(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&table));
}

Rect Win32MonitorSystem::PrimaryScreen() {
    // The primary screen always starts at 0,0. For example, a 1920 by 1080 screen gives {0, 0,
    // 1920, 1080}, with right and bottom exclusive.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect Win32MonitorSystem::PrimaryWorkArea() {
    RECT work{};
    // The work area leaves out the taskbar. If the call fails, the zeroed RECT comes back.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return ToRect(work);
}

void Win32MonitorSystem::ShowMessage(const std::string& text) {
    // Modal: it returns only when the user closes the box.
    MessageBoxA(owner_, text.c_str(), caption_.c_str(), MB_OK);
}

}  // namespace player
