// The optional call log of the stand-in control (file named by PROJECTOR_STANDIN_LOG), for end-to-end tests.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace standin {

// Reads the environment variable again (each new control instance does).
void RefreshLogSetting();
bool LogEnabled();
// Appends one line (a line break is added). Written through the C runtime, so the player's patches of this
// module's file imports never see the log's own file access.
void LogLine(const std::string& line);

// "text" with backslash escapes for quotes, backslashes and control characters.
std::string Quoted(std::string_view text);
std::string HexResult(HRESULT hr);

}  // namespace standin
