// Conversions between the player's 8-bit ANSI text and the wide strings of COM and the W functions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win {

// Both use the system's ANSI code page; embedded zero characters are kept.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// The system's text for an error code, without the trailing line break ("" when there is none).
std::string SystemErrorText(DWORD error);

}  // namespace win
