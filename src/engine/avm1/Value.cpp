// Conversions of primitive values and the player's number formatting.
#include "engine/avm1/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The result is built from the %.14e form, which gives 15 significant digits. Trailing zeros are
// stripped and the layout is chosen by the decimal exponent. For example, 123.456 gives
// "1.23456000000000e+02", which yields the digits "123456" and exponent 2, so three integer digits
// and the output "123.456".
std::string NumberToString(double d) {
    if (std::isnan(d)) {
        return "NaN";
    }
    if (std::isinf(d)) {
        return d > 0 ? "Infinity" : "-Infinity";
    }
    if (d == 0) {
        return "0";
    }
    // Fifteen significant digits, correctly rounded: "d.dddddddddddddde+XX".
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(d));
    // When the 15-digit rounding overflows to infinity, the %.20e text is cut instead. buf + 16
    // lies just past the lead digit, the point and 14 fraction digits, so moving the exponent
    // there drops the extra digits without rounding.
    if (std::isinf(std::strtod(buf, nullptr))) {
        // Rounding up would pass the largest number: the digits are cut instead.
        std::snprintf(buf, sizeof buf, "%.20e", std::fabs(d));
        std::memmove(buf + 16, std::strchr(buf, 'e'), std::strlen(std::strchr(buf, 'e')) + 1);
    }
    std::string digits;
    digits.push_back(buf[0]);
    const char* p = buf + 2;
    while (*p && *p != 'e') {
        digits.push_back(*p++);
    }
    // p points at the 'e', so atoi reads the signed exponent that follows it.
    int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string out = d < 0 ? "-" : "";
    // With the exponent 15, 1e15 prints as "1e+15", and 1e-6 (exponent -6) prints as "1e-6". The
    // exponent -5 and anything up to 14 stay in plain form.
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    // For example, 0.0001 has digits "1" and exponent -4, giving "0." followed by three zeros and
    // then "1", so "0.0001".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // For example, 1500 has digits "15" and exponent 3, so four integer places: "15" is padded
    // with "00". A number like 12.5 splits its digits after the second one.
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out += digits.substr(0, intDigits);
        out += '.';
        out += digits.substr(intDigits);
    }
    return out;
}

// A radix of 10 or one outside 2 to 36 falls back to decimal formatting, as do the infinities.
// Fractions are dropped and large values wrap through ToInt32, so 2.7 in base 2 is "10". Digits
// are produced lowest first and then reversed: 255 in base 16 gives 'f', then 'f', so "ff".
std::string NumberToStringRadix(double d, int radix) {
    if (radix == 10 || radix < 2 || radix > 36) {
        return NumberToString(d);
    }
    if (std::isinf(d)) {
        return NumberToString(d);
    }
    // Integers only, as 32-bit signed values, with the player's own arithmetic: NaN becomes the lowest integer,
    // which stays negative when negated, so its digits come from negative remainders ('0' + remainder).
    int32_t n = std::isnan(d) ? std::numeric_limits<int32_t>::min() : ToInt32(d);
    bool negative = n < 0;
    if (negative) {
        // The negation goes through unsigned arithmetic so that negating the lowest integer wraps
        // back to itself instead of overflowing a signed value. For example, -10 in base 2 becomes
        // 10 and prints "-1010".
        n = static_cast<int32_t>(0u - static_cast<uint32_t>(n));
    }
    std::string out;
    do {
        int digit = n % radix;
        out.push_back(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
        n /= radix;
    } while (n != 0);
    std::reverse(out.begin(), out.end());
    return negative ? "-" + out : out;
}

// Leading white space is skipped. Any character left after the number, a trailing space included,
// makes the result NaN.
double StringToNumber(std::string_view s, int swfVersion) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) {
        ++i;
    }
    // Leading white space turns off octal reading: in version 6 and later "010" is 8, but " 010"
    // is decimal 10.
    const bool leadingSpace = i > 0;
    s = s.substr(i);
    if (s.empty()) {
        return kNaN;
    }
    // Hexadecimal and octal integers wrap to 32 bits.
    {
        size_t at = 0;
        bool negative = false;
        if (s[0] == '-' || s[0] == '+') {
            negative = s[0] == '-';
            at = 1;
        }
        // At least one digit must follow "0x"; a bare "0x" falls through to the decimal reader and
        // becomes NaN. Digits wrap modulo 2^32 and the result is read as signed, so "0xFFFFFFFF"
        // is -1 and "-0x10" is -16. Movies before version 6 never read hex here, so "0x10" is NaN
        // for them.
        if (swfVersion >= 6 && s.size() > at + 2 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X')) {
            uint32_t v = 0;
            for (size_t k = at + 2; k < s.size(); ++k) {
                char c = s[k];
                int digit = (c >= '0' && c <= '9')   ? c - '0'
                            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                     : -1;
                if (digit < 0) {
                    return kNaN;
                }
                v = v * 16 + static_cast<uint32_t>(digit);
            }
            double r = static_cast<int32_t>(v);
            return negative ? -r : r;
        }
        // The size check leaves a lone "0" to the decimal reader. Only strings made entirely of
        // octal digits qualify: "-017" is -15, while "019" falls through and is decimal 19.
        if (swfVersion >= 6 && !leadingSpace && s.size() > at + 1 && s[at] == '0') {
            bool octal = true;
            for (size_t k = at + 1; k < s.size(); ++k) {
                if (s[k] < '0' || s[k] > '7') {
                    octal = false;
                    break;
                }
            }
            if (octal) {
                uint32_t v = 0;
                for (size_t k = at + 1; k < s.size(); ++k) {
                    v = v * 8 + static_cast<uint32_t>(s[k] - '0');
                }
                double r = static_cast<int32_t>(v);
                return negative ? -r : r;
            }
        }
    }
    // Decimal: [sign] digits [. digits] [e [sign] digits]; nothing may follow.
    size_t k = 0;
    if (s[k] == '+' || s[k] == '-') {
        ++k;
    }
    size_t digitsStart = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
        ++k;
    }
    size_t intDigits = k - digitsStart;
    size_t fracDigits = 0;
    if (k < s.size() && s[k] == '.') {
        ++k;
        size_t f = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
            ++k;
        }
        fracDigits = k - f;
    }
    // A sign or point alone, such as "+" or ".", has no digits and is NaN. Both "5." and ".5" are
    // accepted.
    if (intDigits + fracDigits == 0) {
        return kNaN;
    }
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        size_t e = k + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) {
            ++e;
        }
        size_t expStart = e;
        while (e < s.size() && s[e] >= '0' && s[e] <= '9') {
            ++e;
        }
        // An 'e' with no digits after it is not consumed, so "1e" leaves k on the 'e' and gives
        // NaN, while "1e+5" is 100000.
        if (e > expStart) {
            k = e;
        }
    }
    if (k != s.size()) {
        return kNaN;
    }
    // The copy supplies the terminating NUL that strtod needs and string_view does not guarantee.
    // The text is already validated, so strtod reads it whole; an exponent too large yields
    // infinity.
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

// Undefined and null are 0 before version 7 and NaN from version 7 on. Objects are NaN here
// because the machine converts them before calling.
double PrimitiveToNumber(const Value& v, int swfVersion) {
    switch (v.type) {
        case Type::kUndefined:
        case Type::kNull:
            return swfVersion >= 7 ? kNaN : 0;
        case Type::kBool:
            return v.boolean ? 1 : 0;
        case Type::kNumber:
            return v.number;
        case Type::kString:
            // For example, "12abc" is 12, "abc" is 0 and " -3.5e2x" is -350. No hex or octal is
            // read here, and a result that overflows to infinity also becomes 0.
            if (swfVersion < 5) {
                // Version 4 movies read the leading number of a string; none is 0.
                const std::string& t = v.text;
                size_t k = 0;
                while (k < t.size() && IsSpace(t[k])) {
                    ++k;
                }
                size_t start = k;
                if (k < t.size() && (t[k] == '+' || t[k] == '-')) {
                    ++k;
                }
                size_t digits = 0;
                while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
                    ++k;
                    ++digits;
                }
                if (k < t.size() && t[k] == '.') {
                    ++k;
                    while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
                        ++k;
                        ++digits;
                    }
                }
                if (digits == 0) {
                    return 0;
                }
                if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
                    size_t e = k + 1;
                    if (e < t.size() && (t[e] == '+' || t[e] == '-')) {
                        ++e;
                    }
                    size_t expStart = e;
                    while (e < t.size() && t[e] >= '0' && t[e] <= '9') {
                        ++e;
                    }
                    if (e > expStart) {
                        k = e;
                    }
                }
                // The extracted text starts at the sign, so a minus sign is kept in the number.
                double d = std::strtod(t.substr(start, k - start).c_str(), nullptr);
                return std::isfinite(d) ? d : 0;
            }
            return StringToNumber(v.text, swfVersion);
        case Type::kObject:
            return kNaN;
    }
    return kNaN;
}

std::string PrimitiveToString(const Value& v, int swfVersion) {
    switch (v.type) {
        case Type::kUndefined:
            return swfVersion >= 7 ? "undefined" : "";
        case Type::kNull:
            return "null";
        case Type::kBool:
            return v.boolean ? "true" : "false";
        case Type::kNumber:
            return NumberToString(v.number);
        case Type::kString:
            return v.text;
        case Type::kObject:
            return "[object Object]";
    }
    return "";
}

// From version 7 a string is true when it is non-empty. Earlier movies convert it to a number
// first, so "0" and "abc" (NaN) are false there, while "0" is true in version 7.
bool ToBoolean(const Value& v, int swfVersion) {
    switch (v.type) {
        case Type::kUndefined:
        case Type::kNull:
            return false;
        case Type::kBool:
            return v.boolean;
        case Type::kNumber:
            return v.number != 0 && !std::isnan(v.number);
        case Type::kString:
            if (swfVersion >= 7) {
                return !v.text.empty();
            } else {
                double d = StringToNumber(v.text, swfVersion);
                return d != 0 && !std::isnan(d);
            }
        case Type::kObject:
            return true;
    }
    return false;
}

// The value is truncated and then reduced modulo 2^32 into the unsigned range before being
// reinterpreted as signed. For example, 4294967297 gives 1, -1 becomes 4294967295 and so -1 again,
// and 2147483648 gives -2147483648.
int32_t ToInt32(double d) {
    if (std::isnan(d) || std::isinf(d)) {
        return 0;
    }
    double t = std::trunc(d);
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) {
        m += 4294967296.0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

uint32_t ToUint32(double d) {
    return static_cast<uint32_t>(ToInt32(d));
}

// Infinities pass through trunc unchanged; only NaN is replaced.
double ToInteger(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    return std::trunc(d);
}

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string FromCodePage1252(std::string_view s) {
    // 0x80 to 0x9F differ from Latin-1; 0 marks the five bytes the code page leaves undefined (kept as themselves).
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Pure ASCII is the same in both encodings, so it is returned as is.
    if (IsAscii(s)) {
        return std::string(s);
    }
    std::u16string units;
    units.reserve(s.size());
    // Each byte becomes one UTF-16 unit of the same value, except the bytes 0x80 to 0x9F that have
    // a table entry. FromUtf16 then produces the UTF-8.
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        char16_t u = b;
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) {
            u = kHigh[b - 0x80];
        }
        units.push_back(u);
    }
    return FromUtf16(units);
}

// The lead byte picks the sequence length, and cont checks that each continuation byte exists and
// has the 10xxxxxx form. A failed sequence yields U+FFFD and consumes just the lead byte, so
// decoding resumes at the next byte.
std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
        if (c >= 0x80) {
            // A byte that starts no valid sequence is the replacement character.
            cp = 0xFFFD;
            if (c >= 0xF0 && c < 0xF8 && cont(1) && cont(2) && cont(3)) {
                // Masking with 0x3F keeps the low six bits whether or not char is signed.
                cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
                n = 4;
            } else if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
                cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
                n = 3;
            } else if (c >= 0xC0 && c < 0xE0 && cont(1)) {
                cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
                n = 2;
            }
        }
        // A code point from 0x10000 up becomes a surrogate pair. For example, 0x1F600 minus
        // 0x10000 is 0xF600, giving a high unit of 0xD83D and a low unit of 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

// Each continuation byte carries six bits under a 10xxxxxx prefix. For example, 0xE9 becomes 0xC3
// 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string FromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate joins only a following low surrogate, and the index advances past both.
        // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace avm1
