// Reading the movie's command texts: names compared in lower case, comma-separated fields, numbers that may also be
// the names of movie variables, keywords without blanks, and key codes. Texts are 8-bit (UTF-8 here); only ASCII
// letters change case.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

std::string Lower(std::string_view text);
// Without leading and trailing blanks and control characters (every byte up to 32).
std::string Trim(std::string_view text);

// Field n (1-based) of a comma-separated text. The text is consumed from the left n times: each time the field is
// the text before the first comma and the text up to and including that comma goes; when no comma is left the field
// is the whole rest, which stays. A field beyond the last is therefore the last field again; n below 1 gives "".
std::string ListField(std::string_view text, int n);
// Fields 1 to ListFieldCount(text), in one pass.
std::vector<std::string> ListFields(std::string_view text);
// 0 for an empty text, else 1 plus the number of commas.
int ListFieldCount(std::string_view text);
// The text after its first comma; the whole text when it has none.
std::string_view AfterFirstComma(std::string_view text);

// A 32-bit integer: leading blanks, an optional sign, then decimal digits, or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; nothing may follow. Decimal values must fit 32 bits; hexadecimal ones may use all 32 bits.
std::optional<int32_t> ParseInt(std::string_view text);
// The value of the digits before the first character that does not belong to a number (0 when there are none),
// read like ParseInt; digits beyond 32 bits wrap.
int32_t LeadingIntValue(std::string_view text);

// A movie variable's value, or nothing when it cannot be read.
using VariableReader = std::function<std::optional<std::string>(const std::string& name)>;
// The field as an integer; otherwise the field names a movie variable whose value is read the same way ("0" when
// it cannot be read), and a value that is no integer gives the value of its leading digits.
int32_t ReadIntOrVariable(std::string_view field, const VariableReader& readVariable);

// The text without blanks and "_".
std::string NormalizeKeyword(std::string_view text);

// A key code as the notification commands give it: one character is that character's code ("A" 65, "1" 49);
// anything else is read as an integer; nothing when it is none.
std::optional<int32_t> ReadKeyCode(std::string_view text);

// The prefix that marks a command for the first stage: "wcommandw:" and "ww:" also keep the sender waiting.
struct CommandPrefix {
    size_t length = 0;  // 0: no prefix
    bool wait = false;
};
CommandPrefix FindCommandPrefix(std::string_view argumentText);

}  // namespace commands
