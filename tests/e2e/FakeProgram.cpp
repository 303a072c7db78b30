// Stands in for programs the player starts (the player's installer, the web browser): records its command line
// in the file named by PROJECTOR_E2E_RECORD (appending one line) and ends with exit code 0.
#include <windows.h>

int main() {
    char path[MAX_PATH * 2] = {};
    if (GetEnvironmentVariableA("PROJECTOR_E2E_RECORD", path, sizeof path) == 0) {
        return 0;
    }
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(file, line, lstrlenA(line), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
    return 0;
}
