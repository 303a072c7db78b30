// Corners of the language: `this` as a variable, `var` with paths and `with`, text of old movies, string order,
// properties hidden by version, `__proto__`, addProperty over arrays, references to removed clips, XML idMap.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

using enginetest::Code;
using enginetest::RunCode;

constexpr uint8_t kTrace = 0x26, kSetVariable = 0x1D, kSetMember = 0x4F, kGetMember = 0x4E, kReturn = 0x3E, kPop = 0x17,
                  kInitObject = 0x43, kInitArray = 0x42, kDefineLocal = 0x3C, kCallMethod = 0x52, kNewObject = 0x40,
                  kLess2 = 0x48, kDelete = 0x3A, kCallFunction = 0x3D;

// with (object on the stack) { body }
Code& With(Code& c, const Code& body) {
    auto bytes = body.a.Bytes();
    bytes.pop_back();
    c.a.Op(0x94, {static_cast<uint8_t>(bytes.size() & 0xFF), static_cast<uint8_t>(bytes.size() >> 8)});
    for (uint8_t b : bytes) {
        c.a.Op(b);
    }
    return c;
}

TEST(Language, ThisIsAVariableOfTheCall) {
    Code body;
    body.GetVar("this").Op(kTrace);
    body.S("this").N(5).Op(kSetVariable);  // assigns the call's own `this`
    body.GetVar("this").Op(kTrace);
    Code c;
    c.Function2("f", {}, 1, 0, body);
    c.S("o").I(0).Op(kInitObject).Op(kSetVariable);
    c.GetVar("o").S("f").GetVar("f").Op(kSetMember);
    c.CallMethodOn("o", "f", 0).Op(kPop);
    c.GetVar("this").Op(kTrace);                        // the timeline's `this` is untouched
    c.I(0).GetVar("f").S("").Op(kCallMethod).Op(kPop);  // through an empty method name: no `this`
    c.S("this").S("t").Op(kSetVariable);                // on the timeline it becomes a variable
    c.GetVar("this").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "[object Object]\n5\n_level0\nundefined\n5\nt\n");
}

TEST(Language, VarOutsideFunctionsTakesPathsAndWithObjects) {
    Code c;
    c.S("m").S("b").N(1).I(1).Op(kInitObject).Op(kSetVariable);
    c.S("p").S("d").N(1).I(1).Op(kInitObject).Op(kSetVariable);
    c.S("n").I(0).Op(kInitObject).Op(kSetVariable);
    c.GetVar("n").S("__proto__").GetVar("p").Op(kSetMember);
    Code inM;  // var b = 10; var c = 10;
    inM.S("b").N(10).Op(kDefineLocal).S("c").N(10).Op(kDefineLocal);
    c.GetVar("m");
    With(c, inM);
    Code inN;  // var d = 10: n has d only through its prototype, so the timeline gets it
    inN.S("d").N(10).Op(kDefineLocal);
    c.GetVar("n");
    With(c, inN);
    c.GetVar("m").S("b").Op(kGetMember).Op(kTrace);
    c.GetVar("m").S("c").Op(kGetMember).Op(kTrace);
    c.GetVar("c").Op(kTrace);
    c.GetVar("d").Op(kTrace);
    c.GetVar("n").S("d").Op(kGetMember).Op(kTrace);
    c.S("/:v").S("root").Op(kDefineLocal).GetVar("v").Op(kTrace);
    // A variable path may pass through a plain object.
    c.S("o").I(0).Op(kInitObject).Op(kSetVariable);
    c.S("/o/:w").S("x").Op(kSetVariable);
    c.GetVar("o").S("w").Op(kGetMember).Op(kTrace);
    c.GetVar("/o/:w").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "10\nundefined\n10\n10\n1\nroot\nx\nx\n");
}

TEST(Language, OldMoviesTextIsTheWindowsCodePage) {
    Code c;
    c.S("caf\xE9 \x80").Op(kTrace);
    c.S("\xC5").S("length").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunCode(c, 5).Joined(), "caf\xC3\xA9 \xE2\x82\xAC\n1\n");
    // From version 6 the same bytes are UTF-8 already.
    Code d;
    d.S("caf\xC3\xA9").Op(kTrace);
    EXPECT_EQ(RunCode(d, 6).Joined(), "caf\xC3\xA9\n");
}

TEST(Language, StringsCompareByCodePoint) {
    struct Case {
        const char* a;
        const char* b;
        const char* less;
    };
    const Case cases[] = {
        {"A", "B", "true"},
        {"b", "a", "false"},
        {"ab", "abc", "true"},
        {"\xC3\xA9", "z", "false"},                                 // U+00E9 after ASCII
        {"\xEF\xBD\xA1", "\xF0\x90\x80\x82", "true"},               // U+FF61 before U+10002
        {"\xEF\xBD\xA1", "\xED\xA0\x80\xED\xB0\x82", "true"},       // the same pair written half by half
        {"\xED\xA0\x80\xED\xB0\x82", "\xF0\x90\x80\x82", "false"},  // and equal to it
    };
    for (const Case& k : cases) {
        Code c;
        c.S(k.a).S(k.b).Op(kLess2).Op(kTrace);
        EXPECT_EQ(RunCode(c).Joined(), std::string(k.less) + "\n") << k.a << " < " << k.b;
    }
}

TEST(Language, PropertyHiddenByVersionIsStillOwned) {
    Code c;
    c.S("o").S("p").N(1).I(1).Op(kInitObject).Op(kSetVariable);
    c.N(0).N(1 << 14).S("p").GetVar("o").I(4).S("ASSetPropFlags").Op(kCallFunction).Op(kPop);
    c.GetVar("o").S("p").Op(kGetMember).Op(kTrace);
    c.S("p").CallMethodOn("o", "hasOwnProperty", 1).Op(kTrace);
    c.GetVar("o").S("p").N(2).Op(kSetMember);  // writing shows it again
    c.GetVar("o").S("p").Op(kGetMember).Op(kTrace);
    c.N(0).N(1 << 14).S("p").GetVar("o").I(4).S("ASSetPropFlags").Op(kCallFunction).Op(kPop);
    c.GetVar("o").S("p").Op(kDelete).Op(kTrace);
    c.S("p").CallMethodOn("o", "hasOwnProperty", 1).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "undefined\ntrue\n2\ntrue\nfalse\n");
}

TEST(Language, ProtoIsWatchedDeletedAndFoldedBeforeVersion7) {
    Code watcher;  // (name, old, new): traces and lets the new value through
    watcher.S("watched ").Register(1).Op(0x47).Op(kTrace).Register(3).Op(kReturn);
    Code c;
    c.Function2("w", {"name", "old", "value"}, 4, 0, watcher);
    c.S("p").S("k").S("K").I(1).Op(kInitObject).Op(kSetVariable);
    c.S("o").I(0).Op(kInitObject).Op(kSetVariable);
    c.GetVar("w").S("__proto__").CallMethodOn("o", "watch", 2).Op(kPop);
    c.GetVar("o").S("__proto__").GetVar("p").Op(kSetMember);
    c.GetVar("o").S("k").Op(kGetMember).Op(kTrace);
    c.GetVar("o").S("__PROTO__").Op(kGetMember).S("k").Op(kGetMember).Op(kTrace);
    c.GetVar("o").S("__proto__").Op(kDelete).Op(kTrace);
    c.GetVar("o").S("k").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunCode(c, 6).Joined(), "watched __proto__\nK\nK\ntrue\nundefined\n");
    // Names are exact from version 7.
    Code d;
    d.S("o").I(0).Op(kInitObject).Op(kSetVariable);
    d.GetVar("o").S("__PROTO__").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunCode(d, 7).Joined(), "undefined\n");
}

TEST(Language, AddPropertyOverArrayElementsAndLength) {
    Code ten;
    ten.N(10).Op(kReturn);
    Code c;
    c.Function2("ten", {}, 1, 0, ten);
    c.S("a").N(3).N(2).N(1).I(3).Op(kInitArray).Op(kSetVariable);
    c.a.PushNull();
    c.GetVar("ten").S("2").CallMethodOn("a", "addProperty", 3).Op(kPop);
    c.GetVar("a").S("2").Op(kGetMember).Op(kTrace);  // the property
    c.CallMethodOn("a", "pop", 0).Op(kTrace);        // the element under it
    c.S("b").N(3).N(2).N(1).I(3).Op(kInitArray).Op(kSetVariable);
    c.a.PushNull();
    c.GetVar("ten").S("length").CallMethodOn("b", "addProperty", 3).Op(kPop);
    c.GetVar("b").S("length").Op(kGetMember).Op(kTrace);
    c.N(4).CallMethodOn("b", "push", 1).Op(kTrace);  // the array's own count goes on
    EXPECT_EQ(RunCode(c).Joined(), "10\n3\n10\n4\n");
}

TEST(Language, ReferenceToRemovedClipFindsTheClipAtItsPath) {
    Code c;
    c.S("k").N(1).S("k").I(2).GetVar("this").S("createEmptyMovieClip").Op(kCallMethod).Op(kSetVariable);
    c.GetVar("k").S("_x").N(7).Op(kSetMember);
    c.GetVar("k").Op(kTrace);
    c.CallMethodOn("k", "removeMovieClip", 0).Op(kPop);
    c.GetVar("k").Op(kTrace);  // nothing at the path: an empty string
    c.GetVar("k").S("_x").Op(kGetMember).Op(kTrace);
    c.N(2).S("k").I(2).GetVar("this").S("createEmptyMovieClip").Op(kCallMethod).Op(kPop);
    c.GetVar("k").Op(kTrace);  // a new clip at the same path
    c.GetVar("k").S("_x").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "_level0.k\n\nundefined\n_level0.k\n0\n");
}

TEST(Language, XmlIdMapListsElementsWithIds) {
    Code c;
    c.S("x").S("<a id='one'><b id='two'/></a>").I(1).S("XML").Op(kNewObject).Op(kSetVariable);
    c.GetVar("x").S("idMap").Op(kGetMember).S("two").Op(kGetMember).S("nodeName").Op(kGetMember).Op(kTrace);
    c.S("<c id='three'/>").CallMethodOn("x", "parseXML", 1).Op(kPop);
    c.GetVar("x").S("idMap").Op(kGetMember).S("one").Op(kGetMember).S("nodeName").Op(kGetMember).Op(kTrace);
    c.GetVar("x").S("idMap").Op(kGetMember).S("three").Op(kGetMember).S("nodeName").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "b\na\nc\n");
}

}  // namespace

TEST(Language, DateCalendarFieldsInUtc) {
    Code c;
    // d = new Date(2000, 1, 29, 13, 5, 9): arguments pushed last first.
    c.S("d").N(9).N(5).N(13).N(29).N(1).N(2000).I(6).S("Date").Op(kNewObject).Op(kSetVariable);
    c.GetVar("d").Op(kTrace);
    for (const char* getter : {"getFullYear", "getMonth", "getDate", "getDay", "getHours"}) {
        c.CallMethodOn("d", getter, 0).Op(kTrace);
    }
    c.N(12).CallMethodOn("d", "setMonth", 1).Op(kPop);  // month 12 is January of the next year
    c.CallMethodOn("d", "getYear", 0).Op(kTrace);
    c.CallMethodOn("d", "getMonth", 0).Op(kTrace);
    c.N(1).N(0).N(70).I(3).GetVar("Date").S("UTC").Op(kCallMethod).Op(kTrace);
    c.S("e").N(0).I(1).S("Date").Op(kNewObject).Op(kSetVariable);
    c.S("x = ").GetVar("e").Op(0x47).Op(kTrace);  // a sum asks valueOf
    c.S("f").S("bad").I(1).S("Date").Op(kNewObject).Op(kSetVariable);
    c.GetVar("f").Op(kTrace);
    EXPECT_EQ(RunCode(c, 5).Joined(),
              "Tue Feb 29 13:05:09 GMT+0000 2000\n2000\n1\n29\n2\n13\n101\n0\n0\nx = 0\nInvalid Date\n");
}
