// The bundled movie engine: written, loaded and asked for its class object without registration; unloaded and
// deleted again at the end.
#include "player/BundledEngine.h"

#include <algorithm>

#include "package/TemporaryFolder.h"
#include "player/MovieHost.h"
#include "win/UniqueHandle.h"

namespace player {

namespace {

// Set by Start only once the class object is in hand, and cleared by a destructor only while it
// still names that engine's module, so destroying an older engine never clears a newer engine's
// module.
HMODULE activeEngineModule = nullptr;

using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(WINAPI*)();

// Creates or truncates the file with no sharing and writes it in pieces of at most 1 MiB, because
// WriteFile takes a DWORD count; false on any failure, with the handle closed by UniqueFile and
// the partial file left in place.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    win::UniqueFile file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // Example: 2.5 MiB of bytes goes out as 1 MiB, 1 MiB, then 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A write that reports zero bytes counts as failure; otherwise the loop would never end.
        if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

HMODULE BundledEngineModule() {
    return activeEngineModule;
}

std::string_view BundledEngine::ProgramResource() {
    // A null module means the program's own image, and resource type 10 is RCDATA.
    HRSRC resource = ::FindResourceA(nullptr, kEngineResourceName, MAKEINTRESOURCEA(10));  // RCDATA
    if (!resource) {
        return {};
    }
    HGLOBAL loaded = ::LoadResource(nullptr, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) {
        return {};
    }
    // The locked bytes belong to the loaded program image, so the view stays readable without
    // being freed.
    return {static_cast<const char*>(bytes), ::SizeofResource(nullptr, resource)};
}

std::unique_ptr<BundledEngine> BundledEngine::Start(const std::string& temporaryFolder,
                                                    std::string_view module,
                                                    HRESULT* result) {
    // Returning null destroys `engine`, whose destructor removes the file, folder or module made
    // so far.
    auto fail = [result](HRESULT hr) -> std::unique_ptr<BundledEngine> {
        if (result) {
            *result = hr;
        }
        return nullptr;
    };
    if (module.empty()) {
        return fail(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
    }
    std::string base = temporaryFolder;
    // A missing separator is added, so "C:\Temp" and "C:\Temp\" give the same engine folder.
    if (base.empty() || (base.back() != '\\' && base.back() != '/')) {
        base += '\\';
    }
    // From here on the destructor takes away whatever was made.
    std::unique_ptr<BundledEngine> engine(new BundledEngine);
    engine->folder_ = base + kEngineFolderName;
    // An existing folder is reused; only other errors fail.
    if (!::CreateDirectoryA(engine->folder_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        const DWORD error = ::GetLastError();
        // The error is taken before the folder name is cleared; clearing it keeps the destructor
        // from removing a folder this call never made.
        engine->folder_.clear();
        return fail(HRESULT_FROM_WIN32(error));
    }
    engine->path_ = engine->folder_ + "\\" + kEngineFileName;
    // path_ is already set, so a partly written file is deleted by the destructor.
    if (!WriteWholeFile(engine->path_, module)) {
        return fail(HRESULT_FROM_WIN32(::GetLastError()));
    }
    engine->module_ = ::LoadLibraryA(engine->path_.c_str());
    if (!engine->module_) {
        return fail(HRESULT_FROM_WIN32(::GetLastError()));
    }
    const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void*>(::GetProcAddress(engine->module_, "DllGetClassObject")));
    if (!getClassObject) {
        return fail(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    }
    const HRESULT hr = getClassObject(kMovieControlClsid, IID_IClassFactory, engine->factory_.PutVoid());
    if (FAILED(hr) || !engine->factory_) {
        // Success with no factory is still a failure and is reported as E_NOINTERFACE.
        return fail(FAILED(hr) ? hr : E_NOINTERFACE);
    }
    // The module is published to the lookup only after every step has succeeded.
    activeEngineModule = engine->module_;
    if (result) {
        *result = S_OK;
    }
    return engine;
}

BundledEngine::~BundledEngine() {
    // The class object is released first so that DllCanUnloadNow does not count it as a live
    // object.
    factory_.Reset();
    if (activeEngineModule == module_) {
        activeEngineModule = nullptr;
    }
    bool unloaded = true;
    if (module_) {
        // A module whose objects still live (or that cannot say) stays loaded: unloading it would pull code from
        // under them.
        const auto canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
            reinterpret_cast<void*>(::GetProcAddress(module_, "DllCanUnloadNow")));
        // FreeLibrary runs only when DllCanUnloadNow exists and returns S_OK; otherwise the module
        // stays loaded and `unloaded` is false.
        unloaded = canUnloadNow && canUnloadNow() == S_OK && ::FreeLibrary(module_);
    }
    // A still-loaded module cannot be deleted, so its file is scheduled for removal at restart; a
    // file that is already gone is fine.
    if (!path_.empty() && !::DeleteFileA(path_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        package::ScheduleRemovalAtRestart(path_);
    }
    // The folder is scheduled for removal only when the module stayed loaded; a folder that fails
    // to go after a clean unload is left as it is.
    if (!folder_.empty() && !::RemoveDirectoryA(folder_.c_str()) && !unloaded) {
        package::ScheduleRemovalAtRestart(folder_);
    }
}

}  // namespace player
