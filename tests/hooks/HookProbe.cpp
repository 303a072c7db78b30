// A module that imports the functions the player replaces, as the movie control does: the import hook tests patch
// it and call through it. Each export makes one call through the module's own import.
#include <windows.h>

#include <mmsystem.h>
#include <urlmon.h>

#define PROBE extern "C" __declspec(dllexport)

PROBE HANDLE ProbeCreateFileA(const char* name, DWORD access) {
    return CreateFileA(name, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}
PROBE HANDLE ProbeCreateFileW(const wchar_t* name, DWORD access) {
    return CreateFileW(name, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}
PROBE BOOL ProbeReadFile(HANDLE file, void* buffer, DWORD length, DWORD* read) {
    return ReadFile(file, buffer, length, read, nullptr);
}
PROBE DWORD ProbeSetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method) {
    return SetFilePointer(file, distance, high, method);
}
PROBE DWORD ProbeGetFileSize(HANDLE file, DWORD* high) {
    return GetFileSize(file, high);
}
PROBE BOOL ProbeCloseHandle(HANDLE handle) {
    return CloseHandle(handle);
}
PROBE DWORD ProbeGetFileAttributesA(const char* name) {
    return GetFileAttributesA(name);
}
PROBE HANDLE ProbeFindFirstFileA(const char* name, WIN32_FIND_DATAA* data) {
    return FindFirstFileA(name, data);
}
// A 32-bit module's start-up code imports GetProcAddress anyway; the probe imports it at every width.
PROBE FARPROC ProbeGetProcAddress(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}
PROBE DWORD ProbeGetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    return GetModuleFileNameA(module, buffer, size);
}
PROBE SHORT ProbeGetKeyState(int key) {
    return GetKeyState(key);
}
PROBE HCURSOR ProbeSetCursor(HCURSOR cursor) {
    return SetCursor(cursor);
}
PROBE MMRESULT ProbeWaveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size) {
    return waveOutWrite(device, header, size);
}
PROBE HRESULT ProbeCreateURLMoniker(const wchar_t* url, IMoniker** moniker) {
    return CreateURLMoniker(nullptr, url, moniker);
}
