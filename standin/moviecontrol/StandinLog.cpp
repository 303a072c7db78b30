// The optional call log of the stand-in control.
#include "StandinLog.h"

#include <cstdio>
#include <mutex>

namespace standin {

namespace {

// A function-local static is built on its first call, so the mutex exists even if the log is used
// during another file's static initialisation.
std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}

std::string& LogPath() {
    static std::string path;
    return path;
}

}  // namespace

void RefreshLogSetting() {
    char buf[MAX_PATH * 2];
    // GetEnvironmentVariableA returns 0 when the variable is unset. When the value does not fit,
    // it returns the size it would need, which is at least sizeof buf. Both cases clear the path,
    // and that turns the log off.
    DWORD n = GetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", buf, sizeof buf);
    std::lock_guard<std::mutex> lock(LogMutex());
    LogPath() = (n > 0 && n < sizeof buf) ? std::string(buf, n) : std::string();
}

bool LogEnabled() {
    std::lock_guard<std::mutex> lock(LogMutex());
    return !LogPath().empty();
}

// The mutex is held across the open, write and close, so lines from different threads of one
// process never interleave.
void LogLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(LogMutex());
    if (LogPath().empty()) {
        return;
    }
    // Opened for each line in append mode: several processes may share one log.
    if (FILE* f = std::fopen(LogPath().c_str(), "ab")) {
        std::string text = line + "\r\n";
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// Control bytes other than \n, \r and \t become \xNN (byte 1 gives "\x01"). Bytes from 0x80 up
// pass through unchanged, because the check is made on the unsigned value.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string HexResult(HRESULT hr) {
    char buf[16];
    // The cast to unsigned long makes a failure code, whose top bit is set, print as eight hex
    // digits instead of a negative number.
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
    return buf;
}

}  // namespace standin
