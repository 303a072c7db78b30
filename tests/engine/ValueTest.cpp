// Conversions of the ActionScript machine: number formatting, strings read as numbers, integers, booleans.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/avm1/Value.h"

namespace {

using avm1::NumberToString;
using avm1::StringToNumber;

// Each case pins the 15-significant-digit rule: 1.0/3 prints fifteen 3s, 2.0/3 rounds its last
// digit up to 7, and 0.1 + 0.2 loses its binary error. Exponent form starts at 1e15 and again
// below 0.00001, which still prints plainly while 0.000001 becomes 1e-6, and negative zero prints
// as 0.
TEST(NumberFormatting, FifteenDigitsAndExponentForm) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1e+15"},
        {1234567890123456.0, "1.23456789012346e+15"},
        {1e21, "1e+21"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {-2.5e-10, "-2.5e-10"},
        {4294967295.0, "4294967295"},
        {std::numeric_limits<double>::max(), "1.79769313486231e+308"},  // cut, not rounded past the largest
        {-1.7976931348623e308, "-1.7976931348623e+308"},
        {5e-324, "4.94065645841247e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const Case& c : cases) {
        // Streaming the expected text into the failure message names the failing row, since the
        // whole table runs as one test.
        EXPECT_EQ(NumberToString(c.value), c.text) << c.text;
    }
}

TEST(NumberFormatting, Radix) {
    EXPECT_EQ(avm1::NumberToStringRadix(255, 16), "ff");
    EXPECT_EQ(avm1::NumberToStringRadix(-255, 2), "-11111111");
    EXPECT_EQ(avm1::NumberToStringRadix(35, 36), "z");
    // A fraction survives in base 10, while the next case in base 16 truncates toward zero, so
    // -2147483647.9 becomes -7fffffff.
    EXPECT_EQ(avm1::NumberToStringRadix(10.5, 10), "10.5");
    EXPECT_EQ(avm1::NumberToStringRadix(-2147483647.9, 16), "-7fffffff");
    // NaN is the lowest 32-bit integer, whose digits come from negative remainders.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In base 2 the sign is followed by '/' and then 31 zeros, the shape the negative remainders
    // produce.
    EXPECT_EQ(avm1::NumberToStringRadix(nan, 2), "-/" + std::string(31, '0'));
    EXPECT_EQ(avm1::NumberToStringRadix(nan, 8), "-.0000000000");
    // Base 10 yields the text NaN instead of the digits of the lowest integer.
    EXPECT_EQ(avm1::NumberToStringRadix(nan, 10), "NaN");
}

TEST(StringToNumber, ByFileVersion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Leading whitespace is skipped but trailing whitespace gives NaN. Hex is read at version 7
    // but not version 5, and it wraps to 32 bits, so 0xFFFFFFFF reads as -1. A leading zero means
    // octal at version 7 unless a space comes first (" 010" gives 10) or a digit 8 or 9 appears
    // ("019" gives 19).
    struct Case {
        const char* text;
        int version;
        double value;
    } cases[] = {
        {"12", 7, 12},        {" 12", 7, 12},
        {"\t\n12", 7, 12},    {"12 ", 7, nan},
        {"1.5e3", 7, 1500},   {".5", 7, 0.5},
        {"5.", 7, 5},         {"-.5", 7, -0.5},
        {"+7", 7, 7},         {"", 7, nan},
        {"abc", 7, nan},      {"12abc", 7, nan},
        {"Infinity", 7, nan}, {"0x1F", 7, 31},
        {"-0x10", 7, -16},    {"0xFFFFFFFF", 7, -1},
        {"0x1F", 5, nan},     {"010", 7, 8},
        {"-010", 7, -8},      {" 010", 7, 10},
        {"010", 5, 10},       {"037777777777", 7, -1},
        {"019", 7, 19},       {"1e", 7, nan},
    };
    for (const Case& c : cases) {
        double got = StringToNumber(c.text, c.version);
        // NaN never compares equal, so a NaN in the table only requires that the result is some
        // NaN.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << "'" << c.text << "' v" << c.version << " gave " << got;
        } else {
            EXPECT_EQ(got, c.value) << "'" << c.text << "' v" << c.version;
        }
    }
}

// Undefined changes between versions 6 and 7, going from the empty string and 0 to "undefined" and
// NaN.
TEST(Conversions, PrimitivesByVersion) {
    using avm1::Value;
    EXPECT_EQ(avm1::PrimitiveToString(Value{}, 6), "");
    EXPECT_EQ(avm1::PrimitiveToString(Value{}, 7), "undefined");
    EXPECT_EQ(avm1::PrimitiveToString(Value::Null(), 7), "null");
    EXPECT_EQ(avm1::PrimitiveToString(Value::Bool(true), 5), "true");
    EXPECT_EQ(avm1::PrimitiveToNumber(Value{}, 6), 0);
    EXPECT_TRUE(std::isnan(avm1::PrimitiveToNumber(Value{}, 7)));
    EXPECT_TRUE(std::isnan(avm1::PrimitiveToNumber(Value::Null(), 7)));
    // Version 4 reads the leading number of a string and takes anything else as 0.
    EXPECT_EQ(avm1::PrimitiveToNumber(Value::String("150a"), 4), 150);
    EXPECT_EQ(avm1::PrimitiveToNumber(Value::String("ab"), 4), 0);
    EXPECT_TRUE(std::isnan(avm1::PrimitiveToNumber(Value::String("150a"), 5)));
    // Strings are true when not empty from version 7, when a non-zero number before.
    EXPECT_TRUE(avm1::ToBoolean(Value::String("0"), 7));
    EXPECT_FALSE(avm1::ToBoolean(Value::String("0"), 6));
    EXPECT_FALSE(avm1::ToBoolean(Value::String("abc"), 6));
    EXPECT_FALSE(avm1::ToBoolean(Value::String(""), 7));
    // A NaN number converts to false, like zero.
    EXPECT_FALSE(avm1::ToBoolean(Value::Number(std::nan("")), 7));
}

TEST(Conversions, Int32Wraps) {
    // ToInt32 wraps modulo 2^32, so 2^32 + 5 gives 5 and 2^31 gives the lowest int. It truncates
    // toward zero, so -1.9 gives -1, and NaN and infinity give 0.
    EXPECT_EQ(avm1::ToInt32(4294967296.0 + 5), 5);
    EXPECT_EQ(avm1::ToInt32(2147483648.0), -2147483647 - 1);
    EXPECT_EQ(avm1::ToInt32(-1.9), -1);
    EXPECT_EQ(avm1::ToInt32(std::nan("")), 0);
    EXPECT_EQ(avm1::ToInt32(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(avm1::ToUint32(-1), 4294967295u);
    // ClampToInt caps a huge value at this bound instead of wrapping it.
    EXPECT_EQ(avm1::ClampToInt(1e300), 1073741824);
    EXPECT_EQ(avm1::ClampToInt(std::nan("")), 0);
}

TEST(Conversions, Utf16RoundTrip) {
    std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, an emoji
    std::u16string u = avm1::ToUtf16(s);
    EXPECT_EQ(u.size(), 5u);  // the emoji is two code units
    // The surrogate pair must be joined back into the original four UTF-8 bytes for the round trip
    // to match.
    EXPECT_EQ(avm1::FromUtf16(u), s);
}

}  // namespace
