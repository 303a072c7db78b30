// What offering the movie player's installation needs from the system.
#include "player/PlayerInstallation.h"

#include <shellapi.h>

#include "package/TemporaryFolder.h"
#include "player/BundledEngine.h"
#include "player/DownloadPage.h"
#include "player/FlashModule.h"
#include "win/UniqueHandle.h"

namespace player {

namespace {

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

}  // namespace

void ProcessPendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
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
    if (!ShellExecuteExA(&info) || !info.hProcess) {
        return 0xFFFFFFFF;
    }
    win::UniqueKernelHandle process(info.hProcess);
    while (WaitForSingleObject(process.Get(), 100) == WAIT_TIMEOUT) {
        ProcessPendingMessages();
    }
    DWORD code = 0;
    return GetExitCodeProcess(process.Get(), &code) ? code : 0xFFFFFFFF;
}

std::string WriteUniqueTempFile(const std::string& pattern, const std::string& content) {
    const std::string folder = package::SystemTempPath();
    if (folder.size() <= 1) {
        return {};  // no temporary folder: only the added backslash
    }
    for (int n = 1; n < 100000; ++n) {
        const std::string path = folder + NumberedName(pattern, n);
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::string existing;
            if (ReadWholeFile(path, &existing) && existing == content) {
                return path;
            }
            continue;
        }
        win::UniqueFile file(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            continue;  // taken meanwhile, or not writable under this name: try the next
        }
        DWORD written = 0;
        if (!content.empty() &&
            (!WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
             written != content.size())) {
            file.Reset();
            DeleteFileA(path.c_str());  // never leave a partial copy that a later run would pass over
            return {};
        }
        return path;
    }
    return {};
}

HMODULE FindFlashModule() {
    // The bundled engine is the control in use whenever it is loaded; a refused or too old control module that the
    // system has kept loaded may carry one of the names below.
    if (HMODULE engine = BundledEngineModule()) {
        return engine;
    }
    for (const std::string& name : FlashModuleCandidates()) {
        if (HMODULE module = GetModuleHandleA(name.c_str())) {
            return module;
        }
    }
    return nullptr;
}

}  // namespace player
