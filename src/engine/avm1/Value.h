// ActionScript 1/2 values and the conversions that need no object: numbers, strings, booleans, undefined, null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace avm1 {

class Object;

enum class Type : uint8_t { kUndefined, kNull, kBool, kNumber, kString, kObject };

struct Value {
    Type type = Type::kUndefined;
    bool boolean = false;
    double number = 0;
    std::string text;
    Object* object = nullptr;

    static Value Undefined() { return {}; }
    static Value Null() {
        Value v;
        v.type = Type::kNull;
        return v;
    }
    static Value Bool(bool b) {
        Value v;
        v.type = Type::kBool;
        v.boolean = b;
        return v;
    }
    static Value Number(double d) {
        Value v;
        v.type = Type::kNumber;
        v.number = d;
        return v;
    }
    static Value String(std::string s) {
        Value v;
        v.type = Type::kString;
        v.text = std::move(s);
        return v;
    }
    static Value Obj(Object* o) {
        if (!o) {
            return Null();
        }
        Value v;
        v.type = Type::kObject;
        v.object = o;
        return v;
    }
    bool IsUndefined() const { return type == Type::kUndefined; }
    bool IsNull() const { return type == Type::kNull; }
    bool IsNullish() const { return type == Type::kUndefined || type == Type::kNull; }
    bool IsObject() const { return type == Type::kObject; }
    bool IsString() const { return type == Type::kString; }
    bool IsNumber() const { return type == Type::kNumber; }
};

// The player's number formatting: up to 15 significant digits, exponent form below 1e-5 and from 1e15.
std::string NumberToString(double d);
// Number formatting in another radix (2 to 36), as Number.prototype.toString(radix) writes integers.
std::string NumberToStringRadix(double d, int radix);

// A string read as a number the way the player reads one for the given file version: surrounding white space,
// hexadecimal "0x", octal with a leading zero, decimal with fraction and exponent; anything else is NaN.
double StringToNumber(std::string_view s, int swfVersion);

// Number conversions of primitive values (objects are converted by the machine).
double PrimitiveToNumber(const Value& v, int swfVersion);
std::string PrimitiveToString(const Value& v, int swfVersion);
bool ToBoolean(const Value& v, int swfVersion);

int32_t ToInt32(double d);
uint32_t ToUint32(double d);

// A number as an int for frame numbers, depths and counts: NaN is 0, the range is clamped to +-2^30.
inline int ClampToInt(double d) {
    if (!(d == d)) {
        return 0;
    }
    if (d > 1073741824.0) {
        return 1073741824;
    }
    if (d < -1073741824.0) {
        return -1073741824;
    }
    return static_cast<int>(d);
}

// The integer part as ECMAScript ToInteger gives it (NaN is 0).
double ToInteger(double d);

// UTF-8 text as UTF-16 code units and back; strings are indexed by code units.
std::u16string ToUtf16(std::string_view s);
std::string FromUtf16(std::u16string_view s);
// Appends the UTF-8 form of one code point (at most 0x10FFFF, no surrogate).
void AppendUtf8(std::string& out, uint32_t codePoint);
bool IsAscii(std::string_view s);
// Text of movies older than version 6 is in the Western Windows code page (1252); the machine keeps UTF-8.
std::string FromCodePage1252(std::string_view s);

}  // namespace avm1
