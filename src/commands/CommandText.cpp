// Reading the movie's command texts.
#include "commands/CommandText.h"

namespace commands {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which the callers treat as the
// end of the digits.
int HexDigit(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Where the digits of a number begin after blanks, sign and hexadecimal marker, and whether they
// are read as hexadecimal.
struct NumberStart {
    size_t at = 0;
    bool negative = false;
    bool hex = false;
};

NumberStart ReadNumberStart(std::string_view text) {
    NumberStart start;
    // Only spaces and tabs are skipped here, unlike Trim, so a number after a line break is no
    // number.
    while (start.at < text.size() && (text[start.at] == ' ' || text[start.at] == '\t')) {
        ++start.at;
    }
    if (start.at < text.size() && (text[start.at] == '-' || text[start.at] == '+')) {
        start.negative = text[start.at] == '-';
        ++start.at;
    }
    // The marker follows the sign, so "-$1F" is minus 0x1F, while "$-1F" has no digits that
    // ParseInt accepts.
    if (start.at < text.size() && (text[start.at] == '$' || text[start.at] == 'x' || text[start.at] == 'X')) {
        start.hex = true;
        ++start.at;
    } else if (start.at + 1 < text.size() && text[start.at] == '0' &&
               (text[start.at + 1] == 'x' || text[start.at + 1] == 'X')) {
        start.hex = true;
        start.at += 2;
    }
    return start;
}

int32_t Signed(uint32_t magnitude, bool negative) {
    // The negation is done on the unsigned magnitude, so 2147483648 with a minus sign becomes
    // INT32_MIN without signed overflow.
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // The cast keeps bytes 128 and up, as in UTF-8 sequences, from counting as blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

// For "a," and n 2 the first pass takes "a" and leaves "", which has no comma, so the result is
// "".
std::string ListField(std::string_view text, int n) {
    std::string_view field;
    for (int i = 0; i < n; ++i) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            return std::string(text);
        }
        field = text.substr(0, comma);
        text.remove_prefix(comma + 1);
    }
    return std::string(field);
}

std::vector<std::string> ListFields(std::string_view text) {
    std::vector<std::string> fields;
    // An empty text has no fields, but "," has two empty ones, and a trailing comma always adds an
    // empty last field.
    if (text.empty()) {
        return fields;
    }
    for (;;) {
        const size_t comma = text.find(',');
        fields.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return fields;
        }
        text.remove_prefix(comma + 1);
    }
}

int ListFieldCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    int count = 1;
    for (char c : text) {
        count += c == ',' ? 1 : 0;
    }
    return count;
}

std::string_view AfterFirstComma(std::string_view text) {
    const size_t comma = text.find(',');
    return comma == std::string_view::npos ? text : text.substr(comma + 1);
}

std::optional<int32_t> ParseInt(std::string_view text) {
    const NumberStart start = ReadNumberStart(text);
    // A text that ends after its sign or marker, such as "-" or "$", is no number.
    if (start.at >= text.size()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (size_t i = start.at; i < text.size(); ++i) {
        const int digit = start.hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * (start.hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked after each digit, so a long run of digits is rejected before the 64-bit value
        // could overflow.
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;
        }
    }
    // Only decimal is held to the signed range, with 2147483648 allowed only when negative;
    // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
    if (!start.hex && value > (start.negative ? 0x80000000ull : 0x7FFFFFFFull)) {
        return std::nullopt;
    }
    return Signed(static_cast<uint32_t>(value), start.negative);
}

// Nothing is rejected here: "12px" gives 12, while "abc" and "" give 0.
int32_t LeadingIntValue(std::string_view text) {
    const NumberStart start = ReadNumberStart(text);
    uint32_t value = 0;
    for (size_t i = start.at; i < text.size(); ++i) {
        const int digit = start.hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) {
            break;
        }
        value = value * (start.hex ? 16u : 10u) + static_cast<uint32_t>(digit);
    }
    return Signed(value, start.negative);
}

// Because "x" starts a hexadecimal number, a field such as "xff" is the number 255 and is never
// looked up as a variable; "x" alone is looked up.
int32_t ReadIntOrVariable(std::string_view field, const VariableReader& readVariable) {
    if (const std::optional<int32_t> value = ParseInt(field)) {
        return *value;
    }
    std::string variable = "0";
    // Without a reader, or when the read fails, the value stays "0" and the result is 0.
    if (readVariable) {
        if (std::optional<std::string> read = readVariable(std::string(field))) {
            variable = std::move(*read);
        }
    }
    if (const std::optional<int32_t> value = ParseInt(variable)) {
        return *value;
    }
    return LeadingIntValue(variable);
}

std::string NormalizeKeyword(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Tabs stay and case is unchanged; only spaces and underscores go, so "full_screen" and
        // "full screen" both become "fullscreen".
        if (c != ' ' && c != '_') {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<int32_t> ReadKeyCode(std::string_view text) {
    // One character is always its byte value, so "7" is 55, never 7; the cast gives bytes above
    // 127 the codes 128 to 255.
    if (text.size() == 1) {
        return static_cast<unsigned char>(text[0]);
    }
    return ParseInt(text);
}

CommandPrefix FindCommandPrefix(std::string_view argumentText) {
    struct Candidate {
        std::string_view text;
        bool wait;
    };
    // Tried in this order; the first two keep the sender waiting.
    static constexpr Candidate kCandidates[] = {
        {"wcommandw:", true}, {"ww:", true}, {"wcommand:", false}, {"w:", false}};
    for (const Candidate& candidate : kCandidates) {
        if (argumentText.size() >= candidate.text.size() &&
            Lower(argumentText.substr(0, candidate.text.size())) == candidate.text) {
            return {candidate.text.size(), candidate.wait};
        }
    }
    return {};
}

}  // namespace commands
