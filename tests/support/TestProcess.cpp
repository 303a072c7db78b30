// Runs a program the way a user or another program would, and collects what it printed and its exit code.
#include "TestProcess.h"

#include <windows.h>

#include <thread>
#include <vector>

namespace testing_support {

namespace {

// ReadFile fails or returns zero once every write end of the pipe is closed. That happens when the
// child exits, since the parent closes its own write ends right after starting it.
void Drain(HANDLE pipe, std::string* into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        into->append(buffer, got);
    }
}

}  // namespace

// Wraps the argument in double quotes, so a path with spaces stays one argument.
std::string Quote(const std::string& argument) {
    return "\"" + argument + "\"";
}

ProcessResult RunProgram(const std::string& commandLine, const std::string& workingFolder, unsigned timeoutMs) {
    ProcessResult result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr, inRead = nullptr,
           inWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0) ||
        !CreatePipe(&inRead, &inWrite, &inherit, 0)) {
        return result;
    }
    // Only the child's ends are inherited. A child holding inWrite would keep its own standard
    // input from ever reaching its end.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    CloseHandle(inWrite);  // the child's standard input is at its end at once

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line, so it gets a writable, zero-terminated copy.
    std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back('\0');
    result.started = CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process) != 0;
    // These are closed now so that the pipes break when the child exits; otherwise Drain would
    // never see the end.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(inRead);
    if (!result.started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return result;
    }
    result.processId = process.dwProcessId;
    // Both streams are read at the same time, so a child filling one pipe never blocks while the
    // other is being drained.
    std::thread outReader(Drain, outRead, &result.output);
    std::thread errReader(Drain, errRead, &result.errors);
    // After a time-out the process is ended and given up to 5 s to go. The exit code is then read
    // as the system reports it.
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process.hProcess, 259);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    outReader.join();
    errReader.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

}  // namespace testing_support
