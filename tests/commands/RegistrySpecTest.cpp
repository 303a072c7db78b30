// The movie's registry specifications: every form of the text, what the player refuses, integers and the read text.
#include <gtest/gtest.h>

#include <string>

#include "commands/RegistrySpec.h"

namespace {

using namespace commands;
using T = RegistryType;
using R = RegistryRoot;

struct SpecCase {
    const char* text;
    RegistrySpec expected;
};

TEST(RegistrySpec, ParsesEveryForm) {
    const SpecCase cases[] = {
        {"INT:HKEY_CURRENT_USER\\Software\\Test\\Count=$10",
         {T::Integer, R::CurrentUser, "Software\\Test", "Count", "$10"}},
        {"integer:hkey_local_machine\\Software\\T\\N=5", {T::Integer, R::LocalMachine, "Software\\T", "N", "5"}},
        {"String:HKEY_CLASSES_ROOT\\.abc\\=text", {T::String, R::ClassesRoot, ".abc", "", "text"}},
        // No type word before the first ":" and a "\" inside the data: the key path takes it.
        {"HKEY_CURRENT_USER\\Software\\Test\\Path=C:\\Temp",
         {T::String, R::CurrentUser, "Software\\Test\\Path=C:", "Temp", ""}},
        // No root: the first segment stays in the key path below HKEY_CURRENT_USER.
        {"Software\\Test\\", {T::String, R::CurrentUser, "Software\\Test", "", ""}},
        {"HKEY_USERS\\x\\v=1", {T::String, R::CurrentUser, "HKEY_USERS\\x", "v", "1"}},
        // ":" and "=" inside the data after the first "=".
        {"STRING:Software\\T\\url=http://a/b?c=d&e=f",
         {T::String, R::CurrentUser, "Software\\T", "url", "http://a/b?c=d&e=f"}},
        {"Software\\T\\name", {T::String, R::CurrentUser, "Software\\T", "name", ""}},
        {"OnlyAKey", {T::String, R::CurrentUser, "OnlyAKey", "", ""}},
        {"INT:", {T::Integer, R::CurrentUser, "", "", ""}},
        {"", {}},
        {"DWORD:Software\\T\\v=1", {T::String, R::CurrentUser, "DWORD:Software\\T", "v", "1"}},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRegistrySpec(c.text), c.expected);
    }
}

TEST(RegistrySpec, RefusesWhatWouldLeaveTheNamedValue) {
    const std::string longSegment(kMaxKeySegment + 1, 'k');
    const struct {
        std::string text;
        bool refused;
    } cases[] = {
        {"Software\\Test\\v=1", false},
        {"HKEY_CURRENT_USER\\Software\\Test\\Path=C:\\Temp", false},
        {"\\v=1", true},                  // no key path: the root itself
        {"v=1", false},                   // a key named "v=1" with the default value
        {"Software\\\\Test\\v=1", true},  // empty segment in the middle
        {"\\Software\\v=1", true},        // empty first segment
        {"Software\\Test\\\\v=1", true},  // empty last segment
        {"Software\\" + longSegment + "\\v=1", true},
        {"Software\\" + std::string(kMaxKeySegment, 'k') + "\\v=1", false},
        {"Software\\T\\" + std::string(kMaxValueName + 1, 'n') + "=1", true},
        {"Software\\T\\v=" + std::string(kMaxStringData + 1, 'd'), true},
        {std::string("Software\\T\\v\0x=1", 15), true},  // a null would cut the name to another value
        {std::string("Soft\0ware\\T\\v=1", 15), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(RegistryRefusal(ParseRegistrySpec(c.text)).has_value(), c.refused);
    }
}

TEST(RegistrySpec, IntegersInDecimalAndHexadecimal) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"10", 10},
        {"$10", 16},
        {"x1F", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"-5", -5},
        {" 7", 7},
        {"+3", 3},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"$", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"ten", std::nullopt},
        {"7 ", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRegistryInteger(c.text), c.value);
    }
}

TEST(RegistrySpec, ReadResultIsNotEscaped) {
    EXPECT_EQ(RegistryReadResult(RegistryFound::Key, "none"), "RegFound=key&RegValue=none");
    EXPECT_EQ(RegistryReadResult(RegistryFound::Nothing, "a&b=c"), "RegFound=nothing&RegValue=a&b=c");
    EXPECT_EQ(RegistryReadResult(RegistryFound::Value, "-1"), "RegFound=value&RegValue=-1");
}

}  // namespace
