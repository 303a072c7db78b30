// Packs movies into copies of the real projector.exe and runs them as a user would.
#include "PlayerHarness.h"

#include <stdexcept>

#include "Manifest.h"
#include "package/PackageWriter.h"

namespace e2e {

using testing_support::BinFolder;
using testing_support::TestFolder;

std::string PackPlayer(const TestFolder& folder,
                       const std::vector<uint8_t>& movie,
                       nlohmann::json manifest,
                       const std::string& exeName) {
    folder.WriteFile("movie.swf", std::string(movie.begin(), movie.end()));
    if (!manifest.contains("projector")) {
        manifest["projector"] = BinFolder() + "\\projector.exe";
    }
    if (!manifest.contains("movie")) {
        manifest["movie"] = "movie.swf";
    }
    const packager::BuildPlan plan = packager::ParseManifest(manifest, folder.Path(), {});
    const std::string out = folder / exeName;
    package::PackageWriter().Write(plan.projectorPath, out, plan.session, plan.items);
    return out;
}

PlayerRun::PlayerRun(PlayerRun&& other) noexcept
    : process(other.process), processId(other.processId), logPath(std::move(other.logPath)) {
    other.process = nullptr;
}

PlayerRun::~PlayerRun() {
    if (process) {
        // A zero-millisecond wait only probes the process; WAIT_TIMEOUT means it is still running,
        // so it is ended and given up to five seconds to finish before the handle is closed.
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            // 259 is the value of STILL_ACTIVE, so a forced end reads the same as a WaitForExit
            // time-out.
            TerminateProcess(process, 259);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
}

std::string PlayerRun::Log() const {
    if (!testing_support::FileExists(logPath)) {
        return {};
    }
    return testing_support::ReadFileBytes(logPath);
}

// The do-while checks the log at least once, even with a zero timeout. It then rechecks every 50
// ms, and the unsigned tick subtraction stays correct across a GetTickCount wrap.
bool PlayerRun::WaitForLog(const std::string& text, DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    do {
        if (Log().find(text) != std::string::npos) {
            return true;
        }
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return false;
}

HWND PlayerRun::WaitForMainWindow(DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    do {
        const auto windows = WindowsOf(processId, "W_Playcore main");
        if (!windows.empty()) {
            return windows.front();
        }
        // This 50 ms wait is both the poll delay and an exit check, so a player that dies before
        // showing its window returns null at once instead of after the full timeout.
        if (WaitForSingleObject(process, 50) != WAIT_TIMEOUT) {
            return nullptr;
        }
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

DWORD PlayerRun::WaitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process, timeoutMs) == WAIT_TIMEOUT) {
        return STILL_ACTIVE;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

DWORD PlayerRun::Close(DWORD timeoutMs) {
    // WM_CLOSE is posted, not sent, so a hung player cannot block the test here. If no main window
    // exists, nothing is posted and the wait runs out.
    for (HWND window : WindowsOf(processId, "W_Playcore main")) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    DWORD code = WaitForExit(timeoutMs);
    // A player that ignores the close request is ended and reported with the same 259 code the
    // destructor uses.
    if (code == STILL_ACTIVE) {
        TerminateProcess(process, 259);
        WaitForSingleObject(process, 5000);
        code = 259;
    }
    return code;
}

PlayerRun StartPlayer(const TestFolder& folder, const std::string& exePath, const RunOptions& options) {
    PlayerRun run;
    // The log name is fixed, so every player started in the same folder writes to the same file.
    run.logPath = folder / "standin.log";
    std::string commandLine = "\"" + exePath + "\"";
    for (const std::string& argument : options.arguments) {
        commandLine += " " + argument;
    }
    // The child inherits the test's environment, changed for this start only.
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", run.logPath.c_str());
    SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION",
                            options.standinVersion.empty() ? nullptr : options.standinVersion.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessA may write into its command-line buffer, so it gets a writable, NUL-terminated
    // copy instead of the string's storage.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    const std::string folderPath = options.workingFolder.empty() ? folder.Path() : options.workingFolder;
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folderPath.c_str(), &startup, &info);
    // Both variables are removed from the test's environment before the failure check, so a failed
    // start leaves neither behind.
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", nullptr);
    if (!started) {
        throw std::runtime_error("cannot start " + exePath);
    }
    // Only the process handle is kept; the primary thread's handle is closed at once.
    CloseHandle(info.hThread);
    run.process = info.hProcess;
    run.processId = info.dwProcessId;
    return run;
}

namespace {

struct WindowSearch {
    DWORD processId;
    std::string className;
    std::vector<HWND> found;
};

// Returning TRUE on every path keeps EnumWindows going over all top-level windows. Windows of
// other processes are skipped before their class is read.
BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->processId) {
        return TRUE;
    }
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    // An empty class name in the search matches every window of the process.
    if (search->className.empty() || search->className == className) {
        search->found.push_back(window);
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOf(DWORD processId, const std::string& className) {
    WindowSearch search{processId, className, {}};
    // EnumWindows runs the callback synchronously, so passing the stack-held search through LPARAM
    // stays valid for the whole enumeration.
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace e2e
