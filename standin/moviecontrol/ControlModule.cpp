// The in-process server around the stand-in control: class factory, module lifetime, self-registration.
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "FlashControl.h"
#include "StandinGuids.h"
#include "player/StartupTrace.h"

namespace standin {

namespace {

// Counts live control objects, references to the class factory and LockServer locks;
// DllCanUnloadNow reports that the module can be unloaded only when this is zero.
std::atomic<long> g_locks{0};
// Set on process attach, before any class is registered or any window is created with it.
HINSTANCE g_instance = nullptr;

// Class names of ATL-hosted controls start with "ATL:"; the player looks for that prefix.
constexpr wchar_t kAuxClass[] = L"ATL:FlashStandinFrames";
// The class of the window that the control uses when it is not windowless.
constexpr wchar_t kChildClass[] = L"FlashStandinMovieWindow";

// A test control: while HKEY_CURRENT_USER\Software\ProjectorStandin has the text value "RefuseToStartIn" naming a
// program file (for example "NoControl.exe"), no instance can be made inside a program of that name, as with a
// control that is missing or broken. Read at each creation, so another process can switch it while a player waits;
// keyed by program name, so programs of other names (tests running beside it) are not affected.
bool RefusesToStart() {
    // A missing key means the switch is off.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ProjectorStandin", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    wchar_t name[MAX_PATH] = {};
    DWORD type = 0;
    // One character less than the buffer is offered, so the zero-filled buffer still ends in a
    // terminator even if the stored string does not.
    DWORD size = sizeof name - sizeof(wchar_t);
    // Only a non-empty REG_SZ value turns the switch on; any other type or an empty name leaves
    // creation allowed.
    const bool found = RegQueryValueExW(key, L"RefuseToStartIn", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                        &size) == ERROR_SUCCESS &&
                       type == REG_SZ && name[0] != 0;
    RegCloseKey(key);
    if (!found) {
        return false;
    }
    wchar_t program[MAX_PATH * 2] = {};
    // A null module gives the path of the running program; the buffer is one character longer than
    // requested, so it stays terminated.
    GetModuleFileNameW(nullptr, program, MAX_PATH * 2 - 1);
    const wchar_t* slash = wcsrchr(program, L'\\');
    // Only the file name part is compared, without regard to case: "C:\Tests\NOCONTROL.EXE"
    // matches "NoControl.exe". A path with no backslash is compared as a whole.
    return lstrcmpiW(slash ? slash + 1 : program, name) == 0;
}

// A single static object: COM reference counting is mapped onto the module lock count, and the
// object itself is never freed.
class ClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        // Each reference to the factory holds the module in memory; the fixed return value is for
        // information only.
        ModuleLock();
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() override {
        ModuleUnlock();
        return 1;
    }
    // The out pointer is cleared before any check, so every failure leaves the caller with null.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        // Checked on every creation, so a change made in the registry takes effect for the next
        // instance without a restart.
        if (RefusesToStart()) {
            return E_FAIL;
        }
        return FlashControl::Create(riid, ppv);
    }
    STDMETHODIMP LockServer(WINBOOL lock) override {
        if (lock) {
            ModuleLock();
        } else {
            ModuleUnlock();
        }
        return S_OK;
    }
};

// Lives for as long as the module is loaded; DllGetClassObject hands out references to it.
ClassFactory g_factory;

bool SetKeyValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The size in bytes includes the terminating zero character: "Apartment" is written as 10 wide
    // characters, 20 bytes.
    LONG rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// Deletes a key and all its subkeys, depth first; a key that does not open is still passed to
// RegDeleteKeyW.
void DeleteTree(HKEY root, const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WRITE, &h) == ERROR_SUCCESS) {
        wchar_t name[256];
        for (;;) {
            DWORD n = 256;
            // Index 0 is read every time because each deleted subkey moves the next one to the
            // front; the loop ends when no subkey is left.
            if (RegEnumKeyExW(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            DeleteTree(h, name);
        }
        RegCloseKey(h);
    }
    // Runs after all subkeys are gone, because RegDeleteKeyW cannot delete a key that still has
    // subkeys.
    RegDeleteKeyW(root, key.c_str());
}

}  // namespace

void ModuleLock() {
    ++g_locks;
}

void ModuleUnlock() {
    --g_locks;
}

HINSTANCE ModuleInstance() {
    return g_instance;
}

const wchar_t* AuxWindowClass() {
    // The class is registered once, on the first call, using the instance handle DllMain stored; a
    // failed registration is not retried.
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = AuxWindowProc;
        wc.hInstance = g_instance;
        wc.lpszClassName = kAuxClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return kAuxClass;
}

const wchar_t* ChildWindowClass() {
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ChildWindowProc;
        wc.hInstance = g_instance;
        // The arrow cursor is the class default, so the child window shows it unless a message
        // handler sets another.
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kChildClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return kChildClass;
}

}  // namespace standin

using namespace standin;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        // The module does not need the per-thread attach and detach notifications.
        DisableThreadLibraryCalls(instance);
        player::StartupMark("control module loaded");
    } else if (reason == DLL_PROCESS_DETACH) {
        // The classes are unregistered when the module leaves the process, so a later load can
        // register them again with its own window procedures.
        UnregisterClassW(kAuxClass, instance);
        UnregisterClassW(kChildClass, instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // Only the one class identifier is served.
    if (clsid != kClsidShockwaveFlash) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    // The reference handed out through this call adds to the module lock count like any other
    // factory reference.
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
    return g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_instance, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, and a truncated path must not be
    // registered as the server's location.
    if (n == 0 || n >= MAX_PATH) {
        return SELFREG_E_CLASS;
    }
    const std::wstring clsidKey = std::wstring(L"CLSID\\") + kClsidText;
    // The && chain stops at the first write that fails, and the whole registration then reports
    // SELFREG_E_CLASS.
    bool ok = SetKeyValue(clsidKey, nullptr, L"Shockwave Flash Object") &&
              SetKeyValue(clsidKey + L"\\InprocServer32", nullptr, path) &&
              SetKeyValue(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
              SetKeyValue(clsidKey + L"\\ProgID", nullptr, kProgIdVersioned) &&
              SetKeyValue(clsidKey + L"\\VersionIndependentProgID", nullptr, kProgId) &&
              SetKeyValue(clsidKey + L"\\Control", nullptr, L"") &&
              SetKeyValue(std::wstring(kProgId) + L"\\CLSID", nullptr, kClsidText) &&
              SetKeyValue(std::wstring(kProgId) + L"\\CurVer", nullptr, kProgIdVersioned) &&
              SetKeyValue(std::wstring(kProgIdVersioned) + L"\\CLSID", nullptr, kClsidText);
    return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    // Failures are ignored, so keys that are already gone do not stop the rest of the clean-up.
    DeleteTree(HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + kClsidText);
    DeleteTree(HKEY_CLASSES_ROOT, kProgId);
    DeleteTree(HKEY_CLASSES_ROOT, kProgIdVersioned);
    return S_OK;
}
