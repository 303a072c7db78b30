// Reading the movie's command texts: fields, numbers, variables, keywords, key codes and the command prefixes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commands/CommandText.h"

namespace {

using namespace commands;

// Fields are numbered from 1, and a number past the last field returns the last field: "a,b,c"
// with 4 or 9 gives "c". Zero and negative numbers give "". Empty fields between commas count as
// fields, and spaces inside a field are kept.
TEST(CommandText, ListFieldConsumesFromTheLeftAndRepeatsTheLastField) {
    struct Case {
        const char* text;
        int n;
        const char* field;
    } cases[] = {
        {"a,b,c", 1, "a"}, {"a,b,c", 2, "b"}, {"a,b,c", 3, "c"}, {"a,b,c", 4, "c"}, {"a,b,c", 9, "c"},
        {"", 1, ""},       {"", 3, ""},       {"a", 0, ""},      {"a,,c", 2, ""},   {" a , b ", 2, " b "},
        {"a,", 2, ""},     {",a", 1, ""},     {",a", 2, "a"},    {"x,y", -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListField(c.text, c.n), c.field) << c.text << " field " << c.n;
    }
    // Checks that the whole split agrees with reading one field at a time. With ",x," that is
    // three fields: "", "x" and "".
    for (const char* text : {"", "a", "a,,b", ",x,", " p , q "}) {
        const std::vector<std::string> fields = ListFields(text);
        ASSERT_EQ(static_cast<int>(fields.size()), ListFieldCount(text)) << text;
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i], ListField(text, static_cast<int>(i) + 1)) << text;
        }
    }
    // Only the empty text has no fields. A trailing comma adds one empty field, so "a,b," counts 3
    // and ",," counts 3.
    EXPECT_EQ(ListFieldCount(""), 0);
    EXPECT_EQ(ListFieldCount("a"), 1);
    EXPECT_EQ(ListFieldCount("a,b,"), 3);
    EXPECT_EQ(ListFieldCount(",,"), 3);
}

// The whole text must be a number. Leading blanks and a sign are allowed, but a trailing blank
// ("12 ") or extra text ("10,abc") fails. Hex is marked by $, x, X, 0x or 0X. Decimal must fit a
// signed 32-bit value, so 2147483648 fails. Hex may use all 32 bits, so $FFFFFFFF reads as -1,
// while $100000000 fails.
TEST(CommandText, IntegersInDecimalAndHexadecimal) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"10", 10},
        {"  -42", -42},
        {"+7", 7},
        {"$10", 16},
        {"x1F", 31},
        {"X1f", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"10,abc", std::nullopt},
        {"12 ", std::nullopt},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
    }
}

// A field that names a variable is replaced by the variable's value, and that value's leading
// integer is read. "12abc" gives 12, "-7x" gives -7 and "$20" gives 32. A value with no leading
// number, a missing variable and an empty field all give 0.
TEST(CommandText, NumbersOrMovieVariables) {
    const std::map<std::string, std::string> variables = {
        {"px", "100"}, {"py", "abc"}, {"pz", "12abc"}, {"hex", "$20"}, {"neg", "-7x"}};
    // Stands in for the movie: an unknown name returns nullopt, which the reader turns into 0.
    const VariableReader read = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    struct Case {
        const char* field;
        int32_t value;
    } cases[] = {
        {"55", 55}, {"px", 100}, {"py", 0}, {"pz", 12}, {"hex", 32}, {"neg", -7}, {"missing", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadIntOrVariable(c.field, read), c.value) << c.field;
    }
    // Ten thousand digits wrap instead of overflowing.
    EXPECT_NO_FATAL_FAILURE(LeadingIntValue(std::string(10000, '9') + "x"));
}

// NormalizeKeyword drops spaces and underscores and keeps the case. Trim also strips control
// characters such as \x01, not just blanks.
TEST(CommandText, KeywordsKeyCodesAndTrimming) {
    EXPECT_EQ(NormalizeKeyword("Follow The_Mouse Cursor"), "FollowTheMouseCursor");
    EXPECT_EQ(Trim("\t  exec \r\n"), "exec");
    EXPECT_EQ(Trim(" \x01"), "");
    EXPECT_EQ(Lower("RUR.Win.SetXY"), "rur.win.setxy");
    // A single character stands for its own character code ('A' is 65, '1' is 49). Two or more
    // characters are read as a number, so "17" is 17 and "00" is 0. "abc" and "" give no key.
    struct Case {
        const char* text;
        std::optional<int32_t> key;
    } cases[] = {
        {"A", 65},          {"1", 49},   {"0", 48},    {"17", 17},
        {"00", 0},          {"$41", 65}, {"0x11", 17}, {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadKeyCode(c.text), c.key) << c.text;
    }
}

// The prefix is "wcommand:" or "w:" in any case. An extra "w" before the colon asks to wait and
// adds one to the length: "wcommandw:" is 10 long and "WW:" is 3. Without the colon, or with
// another letter, the length is 0 and there is no wait.
TEST(CommandText, CommandPrefixes) {
    struct Case {
        const char* text;
        size_t length;
        bool wait;
    } cases[] = {
        {"wcommandw:quit", 10, true}, {"WW:quit", 3, true},     {"wcommand:quit", 9, false},
        {"W:quit", 2, false},         {"WCommand:x", 9, false}, {"wcommand", 0, false},
        {"notepad.exe", 0, false},    {"", 0, false},           {"w", 0, false},
        {"wcommandw", 0, false},      {"ww", 0, false},         {"wx:quit", 0, false},
    };
    for (const Case& c : cases) {
        const CommandPrefix prefix = FindCommandPrefix(c.text);
        EXPECT_EQ(prefix.length, c.length) << c.text;
        EXPECT_EQ(prefix.wait, c.wait) << c.text;
    }
}

}  // namespace
