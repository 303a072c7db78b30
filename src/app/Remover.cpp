// The remover ("/UNINSTALL"): confirmation, the removal list, the self-removal batch file and the completion box.
#include "app/Remover.h"

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "win/TextConvert.h"
#include "win/UniqueHandle.h"

namespace app {

namespace {

constexpr char kTextsKey[] = "Software\\Orvanta";

// Returns the fallback for a null key, a missing value or a value that is not a string. The first
// query asks only for the size in bytes, and the second reads into a buffer of that size.
// REG_EXPAND_SZ text is returned without expanding it.
std::string ReadString(HKEY key, const char* name, const char* fallback) {
    if (!key) {
        return fallback;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return fallback;
    }
    std::string value(size, '\0');
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS) {
        return fallback;
    }
    // The second query sets size to the bytes it actually wrote, and taking the smaller value
    // keeps the resize from growing the string. The stored terminating zeros are then removed.
    value.resize(std::min<size_t>(size, value.size()));
    while (!value.empty() && value.back() == '\0') {
        value.pop_back();
    }
    return value;
}

// For example, "C:\App\run.exe" gives "C:\App". A path without a backslash gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Reads the whole file as raw bytes in 16 KiB blocks until ReadFile reports zero bytes, which is
// the end of the file. Write sharing lets it open a list that another process still has open for
// writing. Both failures throw with the system's error text, and RunRemoverMode shows that text.
std::string ReadListFile(const std::string& path) {
    win::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        throw std::runtime_error("Cannot open file \"" + path + "\". " + win::SystemErrorText(::GetLastError()));
    }
    std::string text;
    char buffer[16384];
    DWORD got = 0;
    for (;;) {
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            throw std::runtime_error("Read error on \"" + path + "\". " + win::SystemErrorText(::GetLastError()));
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, got);
    }
    return text;
}

HKEY RootKey(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser:
            return HKEY_CURRENT_USER;
        case RegistryRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryRoot::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryRoot::Users:
            return HKEY_USERS;
        case RegistryRoot::CurrentConfig:
            return HKEY_CURRENT_CONFIG;
        case RegistryRoot::DynData:
            return HKEY_DYN_DATA;
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

}  // namespace

RemoverTexts ReadRemoverTexts(const std::string& section) {
    win::UniqueRegKey base;
    // When the key cannot be created or opened for writing, it is opened read-only instead. If
    // that fails too, base stays empty and every text takes its default.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kTextsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, base.Put(),
                          nullptr) != ERROR_SUCCESS) {
        ::RegOpenKeyExA(HKEY_CURRENT_USER, kTextsKey, 0, KEY_READ, base.Put());
    }
    win::UniqueRegKey sectionKey;
    HKEY key = base.Get();
    // With an empty section, the texts come straight from the base key. A section key that cannot
    // be opened makes the key null, so that all seven texts fall back to their defaults.
    if (base && !section.empty()) {
        key = ::RegOpenKeyExA(base.Get(), section.c_str(), 0, KEY_READ, sectionKey.Put()) == ERROR_SUCCESS
                  ? sectionKey.Get()
                  : nullptr;
    }
    RemoverTexts texts;
    texts.confirmationInfo =
        ReadString(key, "lblUninstallConfirmationInfo", "Are you sure you want to remove %2 from your machine?");
    texts.confirmationTitle = ReadString(key, "lblUninstallConfirmationTitle", "Uninstall Confirmation");
    texts.confirmationYes = ReadString(key, "lblUninstallConfirmationYes", "&Yes");
    texts.confirmationNo = ReadString(key, "lblUninstallConfirmationNo", "&No");
    texts.successInfo = ReadString(key, "lblUninstallSuccessInfo", "Uninstall completed successfully");
    texts.successTitle = ReadString(key, "lblUninstallSuccessTitle", "Uninstall Complete");
    texts.successOk = ReadString(key, "lblUninstallSuccessOK", "&OK");
    return texts;
}

// Each action is one call whose result is dropped, so a missing file or key is passed over.
// RemoveDirectoryA removes only an empty folder. The INI action writes an empty value, which keeps
// the key with nothing after its equals sign. SHDeleteKeyA removes the key with all its subkeys.
void PerformRemovalAction(const RemovalAction& action) {
    switch (action.kind) {
        case RemovalKind::Folder:
            ::RemoveDirectoryA(action.path.c_str());
            break;
        case RemovalKind::File:
            ::DeleteFileA(action.path.c_str());
            break;
        case RemovalKind::IniValue:
            ::WritePrivateProfileStringA(action.section.c_str(), action.key.c_str(), "", action.path.c_str());
            break;
        case RemovalKind::RegistryKey:
            ::SHDeleteKeyA(RootKey(action.root), action.keyPath.c_str());
            break;
        case RemovalKind::RegistryValue: {
            win::UniqueRegKey key;
            // KEY_SET_VALUE is enough to delete a value. When the key cannot be opened there is
            // nothing to delete.
            if (::RegOpenKeyExA(RootKey(action.root), action.keyPath.c_str(), 0, KEY_SET_VALUE, key.Put()) ==
                ERROR_SUCCESS) {
                ::RegDeleteValueA(key.Get(), action.valueName.c_str());
            }
            break;
        }
    }
}

std::string WriteSelfRemovalBatch(const std::string& exePath) {
    const std::string folder = FolderOf(exePath);
    char unique[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileNameA creates an empty file with a new name in the
    // executable's folder. That file is removed at once and only its name is kept, with the
    // extension replaced by ".bat".
    if (!::GetTempFileNameA(folder.c_str(), "KPB", 0, unique)) {
        throw std::runtime_error("Cannot create file in \"" + folder + "\". " + win::SystemErrorText(::GetLastError()));
    }
    ::DeleteFileA(unique);
    std::string name = unique;
    name = name.substr(name.find_last_of('\\') + 1);
    const size_t dot = name.find_last_of('.');
    // For example, a path ending in "\KPB1A2.tmp" gives "KPB1A2", then "KPB1A2.bat", placed back
    // in the same folder.
    name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".bat";
    const std::string batchPath = folder + "\\" + name;

    const std::string text = BuildSelfRemovalBatch(exePath, batchPath);
    win::UniqueFile file(
        ::CreateFileA(batchPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        throw std::runtime_error("Cannot create file \"" + batchPath + "\". " + win::SystemErrorText(::GetLastError()));
    }
    DWORD written = 0;
    // A short write counts as a failure too. The error code is saved before any other call can
    // change it, and the handle is closed before the delete because the file was opened without
    // sharing.
    if (!::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        const DWORD error = ::GetLastError();
        file.Reset();
        ::DeleteFileA(batchPath.c_str());
        throw std::runtime_error("Write error on \"" + batchPath + "\". " + win::SystemErrorText(error));
    }
    return batchPath;
}

RemoverEnvironment DefaultRemoverEnvironment() {
    RemoverEnvironment environment;
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    environment.exePath = path;
    environment.showDialog = forms::ShowMessageDialog;
    // The lambda captures nothing, and the strings it points the structure at only need to live
    // during the ShellExecuteExA call. SEE_MASK_FLAG_NO_UI keeps the shell from showing its own
    // error box. The batch runs hidden with its own folder as the working folder, and the result
    // is ignored.
    environment.startBatch = [](const std::string& batchPath) {
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = "open";
        info.lpFile = batchPath.c_str();
        const std::string folder = FolderOf(batchPath);
        info.lpDirectory = folder.c_str();
        info.nShow = SW_HIDE;
        ::ShellExecuteExA(&info);
    };
    return environment;
}

void RunRemover(const std::vector<std::string>& arguments, const RemoverEnvironment& environment) {
    // The texts are read once, before either box, so both dialogs come from the same registry
    // section.
    RemoverTexts texts = ReadRemoverTexts(RemoverSection(environment.exePath));

    forms::MessageDialogSpec confirmation;
    confirmation.text = texts.confirmationInfo;
    confirmation.caption = texts.confirmationTitle;
    confirmation.type = MB_YESNO | MB_ICONINFORMATION | MB_TASKMODAL;
    confirmation.buttons = {{IDYES, texts.confirmationYes}, {IDNO, texts.confirmationNo}};
    // Any answer but Yes, including closing the box, ends the remover with nothing removed and
    // lets it return normally.
    if (environment.showDialog(confirmation) != IDYES) {
        return;
    }

    // This branch only closes the handles. It returns before any list is read or any batch file is
    // written.
    if (arguments.size() > 1 && UpperCase(arguments[1]) == "/DELETEEXE") {
        // The two handles were passed down by the program that started us; they are closed unchecked.
        for (size_t i = 3; i <= 4; ++i) {
            if (i < arguments.size()) {
                ::CloseHandle(
                    reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(arguments[i].c_str(), nullptr, 10))));
            }
        }
        return;
    }

    const std::string listPath = arguments.size() > 1 ? arguments[1] : std::string();
    // A list that cannot be read throws here, before any action runs.
    for (const RemovalAction& action : ParseRemovalList(ReadListFile(listPath))) {
        PerformRemovalAction(action);
    }

    // The batch file is written before the completion box but started only after it. Until then
    // the executable is still running, and the batch's loop waits for it to be deletable.
    const std::string batchPath = WriteSelfRemovalBatch(environment.exePath);

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    // MoveFileExA with no target and MOVEFILE_DELAY_UNTIL_REBOOT schedules the folder for deletion
    // at the next restart. It is asked only on the NT platform and only when the environment
    // allows it.
    if (environment.scheduleFolderRemoval && version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        ::MoveFileExA(FolderOf(environment.exePath).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }

    forms::MessageDialogSpec completion;
    completion.text = texts.successInfo;
    completion.caption = texts.successTitle;
    completion.type = MB_OK | MB_ICONINFORMATION | MB_TASKMODAL;
    completion.buttons = {{IDOK, texts.successOk}};
    environment.showDialog(completion);

    // An empty startBatch leaves the batch file on disk without starting it.
    if (environment.startBatch) {
        environment.startBatch(batchPath);
    }
}

}  // namespace app
