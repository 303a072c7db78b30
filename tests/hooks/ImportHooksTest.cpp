// The replacements installed over a real module's imports: a probe DLL that imports the replaced functions is
// patched with the control's set, then every call goes through the probe, as the movie control's calls would.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>
#include <objbase.h>
#include <urlmon.h>

#include <bitset>
#include <string>
#include <vector>

#include "hooks/ImportHooks.h"
#include "hooks/MenuHook.h"
#include "hooks/VirtualFileTable.h"

namespace {

// The probe, loaded and patched once for the whole test program.
HMODULE PatchedProbe() {
    static const HMODULE probe = [] {
        HMODULE module = ::LoadLibraryA("hook_probe.dll");
        if (module) {
            // The control's set, then the shell utility library's, which adds SetFilePointer and the attributes.
            // Twelve of the probe's imports are in the control's set; SetFilePointer and GetFileAttributesA are not.
            EXPECT_EQ(hooks::PatchModule(module, 3300000, 15, hooks::PatchSet::Control), 12u);
            EXPECT_EQ(hooks::PatchModule(module, 600000, 11, hooks::PatchSet::ShellUtility), 2u);
        }
        return module;
    }();
    EXPECT_NE(probe, nullptr);
    return probe;
}

template <typename F>
F Probe(const char* name) {
    HMODULE probe = PatchedProbe();
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(probe, name)));
}

std::string ReadThrough(HANDLE file, DWORD length) {
    std::string out(length, '\0');
    DWORD read = 12345;
    EXPECT_TRUE(Probe<BOOL (*)(HANDLE, void*, DWORD, DWORD*)>("ProbeReadFile")(file, out.data(), length, &read));
    out.resize(read);
    return out;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(ImportHooks, TheControlSetPatchesEveryImportedFunction) {
    HMODULE module = ::LoadLibraryA("hook_probe.dll");
    ASSERT_NE(module, nullptr);
    Probe<void*>("ProbeCloseHandle");  // the shared probe is patched once
    // A second pass finds nothing left to patch: every stored copy was replaced.
    EXPECT_EQ(hooks::PatchModule(module, 3300000, 15, hooks::PatchSet::Control), 0u);
    EXPECT_EQ(hooks::PatchModule(module, 600000, 11, hooks::PatchSet::ShellUtility), 0u);
    ::FreeLibrary(module);
    // A module that is not loaded is skipped.
    EXPECT_EQ(hooks::PatchFlashModule(nullptr), 0u);
}

TEST(ImportHooks, VirtualFilesAreOpenedReadPositionedAndMeasured) {
    auto createA = Probe<HANDLE (*)(const char*, DWORD)>("ProbeCreateFileA");
    auto createW = Probe<HANDLE (*)(const wchar_t*, DWORD)>("ProbeCreateFileW");
    auto seek = Probe<DWORD (*)(HANDLE, LONG, LONG*, DWORD)>("ProbeSetFilePointer");
    auto size = Probe<DWORD (*)(HANDLE, DWORD*)>("ProbeGetFileSize");
    auto close = Probe<BOOL (*)(HANDLE)>("ProbeCloseHandle");
    auto attributes = Probe<DWORD (*)(const char*)>("ProbeGetFileAttributesA");
    auto find = Probe<HANDLE (*)(const char*, WIN32_FIND_DATAA*)>("ProbeFindFirstFileA");

    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty.push_back(char('a' + i % 26));
    }
    hooks::VirtualFiles().Set("photo.jpg", Bytes(forty));
    const HANDLE file = createA("C:\\anything\\photo.jpg", GENERIC_READ);
    const intptr_t value = reinterpret_cast<intptr_t>(file);
    ASSERT_TRUE(hooks::VirtualIndexOf(value).has_value());
    EXPECT_EQ(uint32_t(uintptr_t(file)) + *hooks::VirtualIndexOf(value), 0xFFFFFFFEu);  // -(i + 2), sign-extended
    EXPECT_EQ(createW(L"file:///x/inmem%/PHOTO.JPG", GENERIC_READ), file);
    LONG high = 77;
    EXPECT_EQ(seek(file, 30, &high, FILE_BEGIN), 30u);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(ReadThrough(file, 100), forty.substr(30));
    EXPECT_EQ(seek(file, 10, nullptr, FILE_END), 50u);
    EXPECT_EQ(ReadThrough(file, 5), "");
    DWORD sizeHigh = 5;
    EXPECT_EQ(size(file, &sizeHigh), 40u);
    EXPECT_EQ(sizeHigh, 0u);
    EXPECT_TRUE(close(file));
    EXPECT_EQ(ReadThrough(createA("PHOTO.JPG", GENERIC_READ), 3), "abc");  // the entry stays after a close
    EXPECT_EQ(attributes("C:\\x\\photo.jpg"), DWORD(FILE_ATTRIBUTE_READONLY));
    WIN32_FIND_DATAA data{};
    data.nFileSizeHigh = 9;
    EXPECT_EQ(find("photo.jpg", &data), file);
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(data.nFileSizeLow, 40u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);

    // Writing is not reading: the real function, which finds no such file on disk.
    EXPECT_EQ(createA("C:\\anything\\photo.jpg", GENERIC_WRITE), INVALID_HANDLE_VALUE);
    // A name that matches nothing fails as a missing file does.
    ::SetLastError(0);
    EXPECT_EQ(createA("C:\\nowhere\\missing-file.txt", GENERIC_READ), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND);
    // A handle value that looks virtual but names no entry reaches the real function, which refuses it.
    EXPECT_FALSE(close(reinterpret_cast<HANDLE>(hooks::VirtualHandleFor(5000))));
    // A read into a buffer that is not writable goes to the real function too.
    DWORD read = 0;
    EXPECT_FALSE(Probe<BOOL (*)(HANDLE, void*, DWORD, DWORD*)>("ProbeReadFile")(
        file, reinterpret_cast<void*>(uintptr_t(16)), 10, &read));
}

TEST(ImportHooks, PrefixesReachRealFiles) {
    auto createA = Probe<HANDLE (*)(const char*, DWORD)>("ProbeCreateFileA");
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "hooks-test-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\Data File.txt";
    HANDLE out = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(out, "on disk", 7, &written, nullptr);
    ::CloseHandle(out);

    hooks::State().temporaryFolder = folder + "\\";
    HANDLE file = createA("http://x/wtemp%/data file.txt", GENERIC_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadThrough(file, 100), "on disk");
    ::CloseHandle(file);
    // Version 6 and later controls escape "%" and spaces.
    hooks::State().player6OrLater = true;
    file = createA("C:\\x\\wtemp_25\\data_20file.txt", GENERIC_READ);
    hooks::State().player6OrLater = false;
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadThrough(file, 100), "on disk");
    ::CloseHandle(file);
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST(ImportHooks, ModuleNameKeysCursorAndSound) {
    auto moduleName = Probe<DWORD (*)(HMODULE, char*, DWORD)>("ProbeGetModuleFileNameA");
    char cwd[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string expected = std::string(cwd) + "\\zadurove.swf";
    char buffer[MAX_PATH];
    EXPECT_EQ(moduleName(nullptr, buffer, MAX_PATH), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    char small[6];
    EXPECT_EQ(moduleName(nullptr, small, sizeof(small)), 5u);
    EXPECT_EQ(std::string(small), expected.substr(0, 5));
    EXPECT_GT(moduleName(::GetModuleHandleA("kernel32.dll"), buffer, MAX_PATH), 0u);
    EXPECT_NE(std::string(buffer).find("kernel32"), std::string::npos);
    // The replaced look-up answers as the real one.
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    EXPECT_EQ(Probe<FARPROC (*)(HMODULE, const char*)>("ProbeGetProcAddress")(kernel, "GetTickCount"),
              ::GetProcAddress(kernel, "GetTickCount"));

    auto keyState = Probe<SHORT (*)(int)>("ProbeGetKeyState");
    std::bitset<256> keys;
    keys.set(VK_SHIFT);
    hooks::State().keyDownMap = &keys;
    EXPECT_EQ(keyState(VK_SHIFT) & 0x8000, 0);  // no main window yet: the real state
    hooks::State().mainWindow = ::GetDesktopWindow();
    EXPECT_EQ(uint16_t(keyState(VK_SHIFT)), 0x8000u);
    EXPECT_EQ(keyState(VK_CONTROL) & 0x8000, 0);
    hooks::State().mainWindow = nullptr;
    hooks::State().keyDownMap = nullptr;

    auto setCursor = Probe<HCURSOR (*)(HCURSOR)>("ProbeSetCursor");
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    hooks::State().cursorLocked = true;
    EXPECT_EQ(setCursor(arrow), nullptr);
    hooks::State().cursorLocked = false;
    setCursor(arrow);
    EXPECT_EQ(setCursor(arrow), arrow);

    auto waveWrite = Probe<MMRESULT (*)(HWAVEOUT, WAVEHDR*, UINT)>("ProbeWaveOutWrite");
    std::vector<char> samples(64, 0x55);
    WAVEHDR header{};
    header.lpData = samples.data();
    header.dwBufferLength = DWORD(samples.size());
    waveWrite(nullptr, &header, sizeof(header));  // no device: only what happens to the data is of interest
    EXPECT_EQ(samples[0], 0x55);
    hooks::State().soundMuted = true;
    waveWrite(nullptr, &header, sizeof(header));
    hooks::State().soundMuted = false;
    EXPECT_EQ(std::string(samples.begin(), samples.end()), std::string(64, '\0'));
}

TEST(ImportHooks, UrlMonikersGetTheResolvedPath) {
    auto createMoniker = Probe<HRESULT (*)(const wchar_t*, IMoniker**)>("ProbeCreateURLMoniker");
    ::CoInitialize(nullptr);
    hooks::State().temporaryFolder = "C:\\TempFolder";
    IMoniker* moniker = reinterpret_cast<IMoniker*>(uintptr_t(1));
    ASSERT_EQ(createMoniker(L"wtemp%/vars.txt", &moniker), S_OK);
    ASSERT_NE(moniker, nullptr);
    LPOLESTR name = nullptr;
    IBindCtx* context = nullptr;
    ::CreateBindCtx(0, &context);
    ASSERT_EQ(moniker->GetDisplayName(context, nullptr, &name), S_OK);
    const std::wstring shown(name);
    EXPECT_NE(shown.find(L"TempFolder"), std::wstring::npos) << std::string(shown.begin(), shown.end());
    EXPECT_NE(shown.find(L"vars.txt"), std::wstring::npos);
    ::CoTaskMemFree(name);
    context->Release();
    moniker->Release();
    ::CoUninitialize();
}

}  // namespace

namespace {

// A plain top-level window that records the WM_COMMAND ids it receives.
struct RecordingWindow {
    HWND hwnd = nullptr;
    static std::vector<WPARAM>& Commands() {
        static std::vector<WPARAM> commands;
        return commands;
    }
    static LRESULT CALLBACK Procedure(HWND h, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_COMMAND) {
            Commands().push_back(w);
            return 0;
        }
        return ::DefWindowProcA(h, message, w, l);
    }
    explicit RecordingWindow(const char* className) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Procedure;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        ::RegisterClassA(&wc);
        hwnd = ::CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~RecordingWindow() { ::DestroyWindow(hwnd); }
};

TEST(ImportHooks, ContextMenuIsEditedAndItsItemsReachTheMainWindow) {
    RecordingWindow main("HooksTestMain");
    RecordingWindow owner("HooksTestOwner");
    hooks::InstallMenuEditor(
        [] {
            hooks::MenuEditInput input;
            input.displayRightMode = 1;
            input.blockedIds = {20047};
            input.builtIns = {{40013, "Sound", true}, {40006, "Close", false}};
            return input;
        },
        ::RegisterWindowMessageA("HooksTestRunnerMessage"));
    hooks::State().mainWindow = main.hwnd;

    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING, 20042, "Zoom In");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 20039, "Play");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 20047, "About");
    hooks::State().editMenu(menu, owner.hwnd);  // what the TrackPopupMenu replacement does first

    std::vector<std::string> shown;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        ASSERT_TRUE(::GetMenuItemInfoA(menu, UINT(i), TRUE, &info));
        if (info.fType & MFT_SEPARATOR) {
            shown.push_back("-");
        } else {
            shown.push_back(std::string(text) + ((info.fState & MFS_CHECKED) ? " [x]" : ""));
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Zoom In", "-", "Play", "-", "Sound [x]", "Close"}));
    ::DestroyMenu(menu);

    // The owner window now runs the menu command procedure: the built-in items post the main window's commands,
    // and every message still reaches the owner's own procedure.
    RecordingWindow::Commands().clear();
    ::SendMessageA(owner.hwnd, WM_COMMAND, 40006, 0);
    ::SendMessageA(owner.hwnd, WM_COMMAND, 40013, 0);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::DispatchMessageA(&msg);
    }
    EXPECT_EQ(RecordingWindow::Commands(), (std::vector<WPARAM>{40006, 40013, 141, 136}));
    hooks::State().mainWindow = nullptr;
}

}  // namespace
