// Replacement functions over the platform-free file table and prefix rules, and the patch installers.
#include "hooks/ImportHooks.h"

#include <mmsystem.h>
#include <shlobj.h>
#include <urlmon.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "hooks/ImportScan.h"
#include "hooks/LocationPrefix.h"
#include "hooks/PatchMemory.h"
#include "hooks/VirtualFileTable.h"

namespace hooks {

// The shared state the replacements read: mute, cursor lock, key map, main window, menu callback,
// temporary folder and player version. It is a function-local static, built on first use by any
// caller.
HookState& State() {
    static HookState state;
    return state;
}

namespace {

// The real functions, one slot each, shared by the three sets.
enum Real : size_t {
    // The order of these values indexes both kRealFunctions and realSlots. A new function needs an
    // entry at the same position in both, and a case in ReplacementOf.
    kGetProcAddress,
    kWaveOutWrite,
    kHlinkSimpleNavigateToMoniker,
    kTrackPopupMenu,
    kSetCursor,
    kCreateFileA,
    kCreateFileW,
    kReadFile,
    kCloseHandle,
    kGetFileSize,
    kGetModuleFileNameA,
    kCreateFileMappingA,
    kFindFirstFileA,
    kCreateURLMoniker,
    kGetKeyState,
    kSetFilePointer,
    kGetFileAttributesA,
    kGetFileAttributesW,
    kFindFirstFileW,
    kRealCount
};

// The library and export name that LookUpRealFunctions uses to find the real address.
struct RealFunction {
    const char* library;
    const char* name;
};

// Names given without an extension, such as "KERNEL32", get ".dll" appended by LoadLibraryA.
constexpr std::array<RealFunction, kRealCount> kRealFunctions = {{
    {"KERNEL32", "GetProcAddress"},
    {"winmm.dll", "waveOutWrite"},
    {"urlmon.dll", "HlinkSimpleNavigateToMoniker"},
    {"user32.dll", "TrackPopupMenu"},
    {"user32.dll", "SetCursor"},
    {"KERNEL32", "CreateFileA"},
    {"KERNEL32", "CreateFileW"},
    {"KERNEL32", "ReadFile"},
    {"KERNEL32", "CloseHandle"},
    {"KERNEL32", "GetFileSize"},
    {"KERNEL32", "GetModuleFileNameA"},
    {"KERNEL32", "CreateFileMappingA"},
    {"KERNEL32", "FindFirstFileA"},
    {"urlmon.dll", "CreateURLMoniker"},
    {"user32.dll", "GetKeyState"},
    {"KERNEL32", "SetFilePointer"},
    {"KERNEL32", "GetFileAttributesA"},
    {"KERNEL32", "GetFileAttributesW"},
    {"KERNEL32", "FindFirstFileW"},
}};

// Holds the real addresses, one per function. LookUpRealFunctions fills a slot before PatchModule
// writes that function's replacement into any module, so a replacement reached through a patch
// never reads an empty slot. The slots are atomic because the patched module may call the
// replacements from any thread.
std::array<std::atomic<void*>, kRealCount> realSlots;

template <typename F>
F RealOf(Real which) {
    // Casts the stored address back to a function type, which must match the signature of the
    // function named by `which`.
    return reinterpret_cast<F>(realSlots[which].load());
}

// ---- Names ----

class WinFolders : public LocationFolders {
public:
    // Gives the folder part of the running program's path, without its last separator. The result
    // is empty when the path has no separator.
    std::string ProgramFolder() const override {
        char path[MAX_PATH * 2] = {};
        // If the path does not fit, GetModuleFileNameA fills the buffer and returns its size, so n
        // never exceeds the buffer.
        const DWORD n = ::GetModuleFileNameA(nullptr, path, DWORD(sizeof(path)));
        std::string p(path, n);
        const size_t cut = p.find_last_of("\\/");
        return cut == std::string::npos ? std::string() : p.substr(0, cut);
    }
    std::string Documents() const override { return Cached(CSIDL_PERSONAL); }
    std::string ApplicationData() const override { return Cached(CSIDL_APPDATA); }
    // Trailing separators of either kind are removed: a folder of "T\\" comes back as "T".
    std::string TemporaryFolder() const override {
        std::string folder = State().temporaryFolder;
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
            folder.pop_back();
        }
        return folder;
    }
    std::string CdromDrive() const override {
        // Tries the drive letters in order and answers the first whose root reports a CD-ROM
        // drive. The answer is the letter and colon with no separator, e.g. "d:", or empty when
        // there is none.
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            const char root[] = {letter, ':', '\\', '\0'};
            if (::GetDriveTypeA(root) == DRIVE_CDROM) {
                return std::string{letter, ':'};
            }
        }
        return std::string();
    }
    // Converts in two passes in the ANSI code page. The first pass, with no buffer, gets the byte
    // count; the second fills a string of that size. A failed first pass gives an empty string.
    // The cast is valid because char16_t and wchar_t are both 16-bit on Windows.
    std::string ToAnsi(const std::u16string& text) const override {
        if (text.empty()) {
            return std::string();
        }
        const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
        const int n = ::WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
        std::string out(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) {
            ::WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), out.data(), n, nullptr, nullptr);
        }
        return out;
    }

private:
    // Looked up once per process and kept; empty when the lookup fails.
    static std::string Cached(int csidl) {
        static std::mutex lock;
        static std::string documents, appData;
        static bool haveDocuments = false, haveAppData = false;
        std::lock_guard guard(lock);
        // Any csidl other than CSIDL_PERSONAL shares the application-data slot; the two callers
        // pass only these two values.
        std::string& value = csidl == CSIDL_PERSONAL ? documents : appData;
        bool& have = csidl == CSIDL_PERSONAL ? haveDocuments : haveAppData;
        // `have` is set even after a failed lookup, so a failure is not retried and the empty
        // value stays.
        if (!have) {
            char path[MAX_PATH] = {};
            if (SUCCEEDED(::SHGetFolderPathA(nullptr, csidl, nullptr, 0, path))) {
                value = path;
            }
            have = true;
        }
        return value;
    }
};

// One instance serves every name resolution, so the cached folders are shared by all replacements.
const WinFolders& Folders() {
    static const WinFolders folders;
    return folders;
}

// A null pointer gives an empty string. Otherwise each wide character is copied into a char16_t
// string and converted by the same ANSI routine the location rules use.
std::string WideToAnsi(const wchar_t* text) {
    if (!text) {
        return std::string();
    }
    std::u16string wide;
    for (const wchar_t* p = text; *p; ++p) {
        wide.push_back(char16_t(*p));
    }
    return Folders().ToAnsi(wide);
}

// Does the reverse of ToAnsi with the same two-pass sizing: one call for the length, one to fill.
std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), n);
    }
    return out;
}

// Upper-cases in place by the rules of the system's ANSI code page, so virtual names match
// whatever case the caller used.
std::string UpperAnsi(std::string text) {
    if (!text.empty()) {
        ::CharUpperBuffA(text.data(), DWORD(text.size()));
    }
    return text;
}

// The name as the file replacements see it: upper-cased, prefixes applied. `resolved` says whether it now names a
// real location; otherwise it is the name to look up among the virtual files.
struct Resolved {
    bool resolved = false;
    std::string name;
};

// Every name is upper-cased before ResolveLocationPrefix sees it, and the player-version flag is
// passed through. The returned name is the one ResolveLocationPrefix leaves, whether or not it
// resolved.
Resolved Resolve(const std::string& callerName) {
    Resolved r;
    r.name = UpperAnsi(callerName);
    r.resolved = ResolveLocationPrefix(r.name, 0, State().player6OrLater.load(), Folders());
    return r;
}

// Whether `length` bytes at `address` are committed and writable: a read into a buffer that is not goes to the real
// function, which reports the error.
bool Writable(const void* address, size_t length) {
    // A zero-length buffer needs no check, so an empty read is served even with a null pointer.
    if (length == 0) {
        return true;
    }
    if (!address) {
        return false;
    }
    auto p = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = p + length;
    // The end wrapped past the top of the address space.
    if (end < p) {
        return false;
    }
    // Steps region by region. Every region the range touches must be committed, neither guard nor
    // no-access, and carry one of the writable protections; read-only or execute-read pages fail.
    while (p < end) {
        MEMORY_BASIC_INFORMATION info;
        if (::VirtualQuery(reinterpret_cast<const void*>(p), &info, sizeof(info)) != sizeof(info) ||
            info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (info.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) == 0) {
            return false;
        }
        // The next region starts where this one ends, so one query can cover many pages.
        p = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

intptr_t HandleValue(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

// A handle is virtual only when the table holds an entry for its value; anything else goes to the
// system.
bool IsVirtual(HANDLE handle) {
    return VirtualFiles().Contains(HandleValue(handle));
}

// ---- File replacements ----

HANDLE WINAPI HookCreateFileA(LPCSTR name,
                              DWORD access,
                              DWORD share,
                              LPSECURITY_ATTRIBUTES security,
                              DWORD creation,
                              DWORD flags,
                              HANDLE templateFile) {
    // Order: a name that resolves to a real location is opened under the rewritten name. Otherwise
    // a read request may open a virtual file. Otherwise the caller's original, not upper-cased,
    // name goes to the real function, as does a null name.
    auto real = RealOf<decltype(&::CreateFileA)>(kCreateFileA);
    if (name) {
        const Resolved r = Resolve(name);
        if (r.resolved) {
            return real(r.name.c_str(), access, share, security, creation, flags, templateFile);
        }
        // Only reads are served virtually: a request without GENERIC_READ never gets a virtual
        // handle, even for a name the table holds.
        if ((access & GENERIC_READ) != 0) {
            if (const std::optional<intptr_t> handle = VirtualFiles().Open(r.name)) {
                return reinterpret_cast<HANDLE>(*handle);
            }
        }
    }
    return real(name, access, share, security, creation, flags, templateFile);
}

HANDLE WINAPI HookCreateFileW(LPCWSTR name,
                              DWORD access,
                              DWORD share,
                              LPSECURITY_ATTRIBUTES security,
                              DWORD creation,
                              DWORD flags,
                              HANDLE templateFile) {
    auto real = RealOf<decltype(&::CreateFileW)>(kCreateFileW);
    if (name) {
        // The wide name is narrowed for the rules and widened again once resolved. The fallback
        // passes the caller's wide name untouched.
        const Resolved r = Resolve(WideToAnsi(name));
        if (r.resolved) {
            return real(AnsiToWide(r.name).c_str(), access, share, security, creation, flags, templateFile);
        }
        if ((access & GENERIC_READ) != 0) {
            if (const std::optional<intptr_t> handle = VirtualFiles().Open(r.name)) {
                return reinterpret_cast<HANDLE>(*handle);
            }
        }
    }
    return real(name, access, share, security, creation, flags, templateFile);
}

BOOL WINAPI HookReadFile(HANDLE file, LPVOID buffer, DWORD length, LPDWORD read, LPOVERLAPPED overlapped) {
    // A read is served virtually only when the handle is virtual and both the buffer and the count
    // pointer can be written; `overlapped` is ignored for virtual files. If the table refuses the
    // read, the virtual value goes on to the real function.
    if (IsVirtual(file) && Writable(buffer, length) && (!read || Writable(read, sizeof(DWORD)))) {
        if (const std::optional<uint32_t> count = VirtualFiles().Read(HandleValue(file), buffer, length)) {
            if (read) {
                *read = *count;
            }
            return TRUE;
        }
    }
    return RealOf<decltype(&::ReadFile)>(kReadFile)(file, buffer, length, read, overlapped);
}

DWORD WINAPI HookSetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
    // The position comes back as 32 bits with the high part zeroed. The incoming high part is not
    // read, so only `distance` moves a virtual file.
    if (IsVirtual(file) && (!high || Writable(high, sizeof(LONG)))) {
        if (const std::optional<int32_t> position = VirtualFiles().Seek(HandleValue(file), distance, method)) {
            if (high) {
                *high = 0;
            }
            return DWORD(*position);
        }
    }
    return RealOf<decltype(&::SetFilePointer)>(kSetFilePointer)(file, distance, high, method);
}

DWORD WINAPI HookGetFileSize(HANDLE file, LPDWORD high) {
    if (IsVirtual(file) && (!high || Writable(high, sizeof(DWORD)))) {
        // Virtual sizes fit in 32 bits, so the high part written back is zero.
        if (const std::optional<uint32_t> size = VirtualFiles().Size(HandleValue(file))) {
            if (high) {
                *high = 0;
            }
            return *size;
        }
    }
    return RealOf<decltype(&::GetFileSize)>(kGetFileSize)(file, high);
}

BOOL WINAPI HookCloseHandle(HANDLE handle) {
    // Closing a virtual handle never reaches the real function.
    if (IsVirtual(handle)) {
        return TRUE;  // the entry and its position stay
    }
    return RealOf<decltype(&::CloseHandle)>(kCloseHandle)(handle);
}

DWORD WINAPI HookGetFileAttributesA(LPCSTR name) {
    auto real = RealOf<decltype(&::GetFileAttributesA)>(kGetFileAttributesA);
    if (name) {
        const Resolved r = Resolve(name);
        if (r.resolved) {
            return real(r.name.c_str());
        }
        // A name the virtual table can open counts as an existing read-only file; other names fall
        // to the real function.
        if (VirtualFiles().Open(r.name)) {
            return FILE_ATTRIBUTE_READONLY;
        }
    }
    return real(name);
}

DWORD WINAPI HookGetFileAttributesW(LPCWSTR name) {
    auto real = RealOf<decltype(&::GetFileAttributesW)>(kGetFileAttributesW);
    if (name) {
        const Resolved r = Resolve(WideToAnsi(name));
        if (r.resolved) {
            return real(AnsiToWide(r.name).c_str());
        }
        if (VirtualFiles().Open(r.name)) {
            return FILE_ATTRIBUTE_READONLY;
        }
    }
    return real(name);
}

template <typename FindData>
HANDLE FindVirtual(const std::string& name, FindData* data) {
    // nullptr means no virtual file, and the caller then asks the real function; for a found file,
    // its handle value is returned as the find handle. Only the attributes and size of `data` are
    // filled, and only when it can be written; its other fields stay as they were.
    const std::optional<intptr_t> handle = VirtualFiles().Open(name);
    if (!handle) {
        return nullptr;
    }
    if (data && Writable(data, sizeof(*data))) {
        data->dwFileAttributes = FILE_ATTRIBUTE_READONLY;
        data->nFileSizeHigh = 0;
        data->nFileSizeLow = VirtualFiles().Size(*handle).value_or(0);
    }
    return reinterpret_cast<HANDLE>(*handle);
}

HANDLE WINAPI HookFindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA data) {
    auto real = RealOf<decltype(&::FindFirstFileA)>(kFindFirstFileA);
    if (name) {
        const Resolved r = Resolve(name);
        if (r.resolved) {
            return real(r.name.c_str(), data);
        }
        if (HANDLE found = FindVirtual(r.name, data)) {
            return found;
        }
    }
    return real(name, data);
}

HANDLE WINAPI HookFindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data) {
    auto real = RealOf<decltype(&::FindFirstFileW)>(kFindFirstFileW);
    if (name) {
        const Resolved r = Resolve(WideToAnsi(name));
        if (r.resolved) {
            return real(AnsiToWide(r.name).c_str(), data);
        }
        if (HANDLE found = FindVirtual(r.name, data)) {
            return found;
        }
    }
    return real(name, data);
}

HANDLE WINAPI
HookCreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD high, DWORD low, LPCSTR name) {
    return RealOf<decltype(&::CreateFileMappingA)>(kCreateFileMappingA)(file, security, protect, high, low, name);
}

// ---- Other replacements ----

DWORD WINAPI HookGetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    // A module handle goes straight through; only the null handle, meaning the running program, is
    // answered here.
    if (module) {
        return RealOf<decltype(&::GetModuleFileNameA)>(kGetModuleFileNameA)(module, buffer, size);
    }
    // The control sees a movie file in the working folder as its host, so that relative loads start there.
    char folder[MAX_PATH * 2] = {};
    // When the folder does not fit, GetCurrentDirectoryA returns the needed size instead. Then n
    // is at least the buffer size, the folder part is dropped, and only "\\zadurove.swf" remains.
    const DWORD n = ::GetCurrentDirectoryA(DWORD(sizeof(folder)), folder);
    std::string path(folder, n < sizeof(folder) ? n : 0);
    path += "\\zadurove.swf";
    if (!buffer || size == 0) {
        return 0;
    }
    // Copies at most size - 1 characters and always terminates. With size 10 and a 30-character
    // path, 9 characters are copied and 9 is returned.
    const size_t count = std::min<size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), count);
    buffer[count] = '\0';
    return DWORD(count);
}

using CreateUrlMonikerFn = HRESULT(WINAPI*)(IMoniker*, LPCWSTR, IMoniker**);
HRESULT WINAPI HookCreateURLMoniker(IMoniker* context, LPCWSTR url, IMoniker** result) {
    // The out pointer is cleared before the URL is examined or the real function runs.
    if (result) {
        *result = nullptr;
    }
    // Owns the rewritten wide URL for as long as `url` points into it, through the real call.
    std::wstring replaced;
    if (url) {
        std::string name = WideToAnsi(url);
        // Unlike the file names, the URL is not upper-cased. It is replaced only when a prefix
        // resolves; otherwise the caller's URL passes unchanged.
        if (ResolveLocationPrefix(name, 0, State().player6OrLater.load(), Folders())) {
            replaced = AnsiToWide(name);
            url = replaced.c_str();
        }
    }
    return RealOf<CreateUrlMonikerFn>(kCreateURLMoniker)(context, url, result);
}

using HlinkNavigateFn =
    HRESULT(WINAPI*)(IMoniker*, LPCWSTR, LPCWSTR, IUnknown*, IBindCtx*, IBindStatusCallback*, DWORD, DWORD);
HRESULT WINAPI HookHlinkSimpleNavigateToMoniker(IMoniker* target,
                                                LPCWSTR location,
                                                LPCWSTR frame,
                                                IUnknown* unknown,
                                                IBindCtx* context,
                                                IBindStatusCallback* callback,
                                                DWORD flags,
                                                DWORD reserved) {
    return RealOf<HlinkNavigateFn>(kHlinkSimpleNavigateToMoniker)(target, location, frame, unknown, context, callback,
                                                                  flags, reserved);
}

FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name) {
    return RealOf<decltype(&::GetProcAddress)>(kGetProcAddress)(module, name);
}

using WaveOutWriteFn = MMRESULT(WINAPI*)(HWAVEOUT, LPWAVEHDR, UINT);
MMRESULT WINAPI HookWaveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    // When muted, the samples are zeroed in place and the header is still passed on to the device.
    // A header whose data cannot be written is passed on as it is.
    if (State().soundMuted.load() && header && header->lpData && Writable(header->lpData, header->dwBufferLength)) {
        std::memset(header->lpData, 0, header->dwBufferLength);
    }
    return RealOf<WaveOutWriteFn>(kWaveOutWrite)(device, header, size);
}

HCURSOR WINAPI HookSetCursor(HCURSOR cursor) {
    // While locked, the cursor is left unchanged and nullptr is answered in place of a previous
    // cursor.
    if (State().cursorLocked.load()) {
        return nullptr;
    }
    return RealOf<decltype(&::SetCursor)>(kSetCursor)(cursor);
}

SHORT WINAPI HookGetKeyState(int key) {
    // Reports a key as down (high bit set) only once the main window exists and the player's key
    // map marks that key. Every other key, and any key before then, comes from the system.
    const std::bitset<256>* keys = State().keyDownMap;
    if (State().mainWindow.load() && keys && key >= 0 && key <= 255 && keys->test(size_t(key))) {
        return SHORT(0x8000);
    }
    return RealOf<decltype(&::GetKeyState)>(kGetKeyState)(key);
}

BOOL WINAPI HookTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
    // The player may change the menu, given together with its owner window, before the real
    // function shows it.
    if (auto edit = State().editMenu) {
        edit(menu, owner);
    }
    return RealOf<decltype(&::TrackPopupMenu)>(kTrackPopupMenu)(menu, flags, x, y, reserved, owner, rect);
}

// Maps each slot to its replacement; kRealCount has none and gives nullptr.
void* ReplacementOf(Real which) {
    switch (which) {
        case kGetProcAddress:
            return reinterpret_cast<void*>(&HookGetProcAddress);
        case kWaveOutWrite:
            return reinterpret_cast<void*>(&HookWaveOutWrite);
        case kHlinkSimpleNavigateToMoniker:
            return reinterpret_cast<void*>(&HookHlinkSimpleNavigateToMoniker);
        case kTrackPopupMenu:
            return reinterpret_cast<void*>(&HookTrackPopupMenu);
        case kSetCursor:
            return reinterpret_cast<void*>(&HookSetCursor);
        case kCreateFileA:
            return reinterpret_cast<void*>(&HookCreateFileA);
        case kCreateFileW:
            return reinterpret_cast<void*>(&HookCreateFileW);
        case kReadFile:
            return reinterpret_cast<void*>(&HookReadFile);
        case kCloseHandle:
            return reinterpret_cast<void*>(&HookCloseHandle);
        case kGetFileSize:
            return reinterpret_cast<void*>(&HookGetFileSize);
        case kGetModuleFileNameA:
            return reinterpret_cast<void*>(&HookGetModuleFileNameA);
        case kCreateFileMappingA:
            return reinterpret_cast<void*>(&HookCreateFileMappingA);
        case kFindFirstFileA:
            return reinterpret_cast<void*>(&HookFindFirstFileA);
        case kCreateURLMoniker:
            return reinterpret_cast<void*>(&HookCreateURLMoniker);
        case kGetKeyState:
            return reinterpret_cast<void*>(&HookGetKeyState);
        case kSetFilePointer:
            return reinterpret_cast<void*>(&HookSetFilePointer);
        case kGetFileAttributesA:
            return reinterpret_cast<void*>(&HookGetFileAttributesA);
        case kGetFileAttributesW:
            return reinterpret_cast<void*>(&HookGetFileAttributesW);
        case kFindFirstFileW:
            return reinterpret_cast<void*>(&HookFindFirstFileW);
        case kRealCount:
            break;
    }
    return nullptr;
}

// ---- Installing ----

std::vector<Real> FunctionsOf(PatchSet set) {
    // A function's position in each list is the target index the scan reports; PatchModule maps it
    // back through the same list to the replacement.
    switch (set) {
        case PatchSet::Control:
            return {kGetProcAddress, kWaveOutWrite,       kHlinkSimpleNavigateToMoniker,
                    kTrackPopupMenu, kSetCursor,          kCreateFileA,
                    kCreateFileW,    kReadFile,           kCloseHandle,
                    kGetFileSize,    kGetModuleFileNameA, kCreateFileMappingA,
                    kFindFirstFileA, kCreateURLMoniker,   kGetKeyState};
        // The URL library gets only narrow file functions, plus SetFilePointer.
        case PatchSet::UrlLibrary:
            return {kCreateFileA, kReadFile,           kSetFilePointer, kCloseHandle,
                    kGetFileSize, kCreateFileMappingA, kFindFirstFileA};
        case PatchSet::ShellUtility:
            // Every platform this program runs on is of the NT line: the wide attribute function is included.
            return {kTrackPopupMenu,     kCreateFileA,        kCreateFileW,    kGetFileAttributesW,
                    kGetFileAttributesA, kReadFile,           kSetFilePointer, kCloseHandle,
                    kGetFileSize,        kCreateFileMappingA, kFindFirstFileA, kFindFirstFileW};
    }
    return {};
}

// Looks the real addresses up by name, each library loaded and freed again. False when one is missing.
bool LookUpRealFunctions(const std::vector<Real>& functions) {
    // Stops at the first missing library or export; slots filled before then keep their values.
    for (Real which : functions) {
        const RealFunction& f = kRealFunctions[which];
        HMODULE library = ::LoadLibraryA(f.library);
        if (!library) {
            return false;
        }
        void* address = reinterpret_cast<void*>(::GetProcAddress(library, f.name));
        ::FreeLibrary(library);
        if (!address) {
            return false;
        }
        realSlots[which].store(address);
    }
    return true;
}

}  // namespace

// The committed, readable ranges of [begin, end), from the system's memory map.
std::vector<AddressRange> ReadableRanges(uintptr_t begin, uintptr_t end) {
    // Each committed region that is neither guard nor no-access and has a read protection becomes
    // one entry, clipped to [begin, end). The first entry starts at begin even when its region
    // starts earlier.
    std::vector<AddressRange> ranges;
    uintptr_t p = begin;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info;
        if (::VirtualQuery(reinterpret_cast<const void*>(p), &info, sizeof(info)) != sizeof(info)) {
            break;
        }
        const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (info.State == MEM_COMMIT && (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0 &&
            (info.Protect & readable) != 0) {
            ranges.push_back({p, std::min(regionEnd, end)});
        }
        // Stops when a query makes no progress, so a zero-sized region cannot loop forever.
        if (regionEnd <= p) {
            break;
        }
        p = regionEnd;
    }
    return ranges;
}

// The size of a loaded module's image, from its headers.
size_t ImageSize(HMODULE module) {
    // Reads e_lfanew from the DOS header to reach the NT headers, then takes SizeOfImage; `module`
    // must be the base of a mapped image.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

size_t PatchModule(HMODULE module, size_t windowSize, size_t limit, PatchSet set) {
    if (!module) {
        return 0;
    }
    // Nothing is patched unless every real function of the set was found.
    const std::vector<Real> functions = FunctionsOf(set);
    if (!LookUpRealFunctions(functions)) {
        return 0;
    }
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto program = reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr));
    // The window never runs past the module's own image: stored addresses beyond it belong to other modules.
    const size_t window = std::min(windowSize, ImageSize(module));
    ScanRequest request;
    request.begin = base;
    // The end comes from ScanWindowEnd, given the module base, the capped window, the program's
    // base and the pointer width.
    request.end = ScanWindowEnd(base, window, program, sizeof(void*));
    // targets[i] is the real address of functions[i], so a match on target i is overwritten with
    // ReplacementOf(functions[i]).
    std::vector<uintptr_t> targets;
    for (Real which : functions) {
        targets.push_back(reinterpret_cast<uintptr_t>(realSlots[which].load()));
    }
    request.targets = targets;
    request.limit = limit;
    request.width = sizeof(void*);
    // Only committed, readable ranges are scanned, so unmapped gaps inside the window are skipped
    // instead of read.
    const std::vector<AddressRange> readable = ReadableRanges(request.begin, request.end);
    return ScanForAddresses(request, readable, [&](uintptr_t at, size_t target) {
        void* replacement = ReplacementOf(functions[target]);
        void* slot = reinterpret_cast<void*>(at);
        DWORD previous = 0;
        // The slot is made writable only for the copy, then its previous protection is restored.
        // If the protection cannot be changed, the slot is left alone and false is returned.
        if (!::VirtualProtect(slot, sizeof(void*), PAGE_EXECUTE_READWRITE, &previous)) {
            return false;
        }
        std::memcpy(slot, &replacement, sizeof(void*));
        DWORD ignored = 0;
        ::VirtualProtect(slot, sizeof(void*), previous, &ignored);
        return true;
    });
}

size_t PatchFlashModule(HMODULE controlModule) {
    // Patches the control module's 15 functions over a window of at most 3300000 bytes, capped at
    // its image size, with a limit of 15 matches.
    return PatchModule(controlModule, 3300000, 15, PatchSet::Control);
}

size_t PatchUrlLibrary() {
    // Patches the URL library's 7 functions over at most 700000 bytes, with a limit of 7. If that
    // library is not loaded, the module is null and 0 comes back.
    return PatchModule(::GetModuleHandleA("urlmon.dll"), 700000, 7, PatchSet::UrlLibrary);
}

size_t PatchShellUtilityLibrary() {
    // Patches the shell utility library's 12 functions over at most 600000 bytes, with a limit of
    // 11 matches. If it is not loaded, 0 comes back.
    return PatchModule(::GetModuleHandleA("SHLWAPI.dll"), 600000, 11, PatchSet::ShellUtility);
}

}  // namespace hooks
