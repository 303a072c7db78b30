// Built-in classes as movies use them: each case is a movie written with the SWF writer and run in the engine.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

using enginetest::Code;
using enginetest::RunCode;

// Action codes shared by the tests below; each is written after the operands it takes from the
// stack.
constexpr uint8_t kTrace = 0x26, kCallMethod = 0x52, kInitArray = 0x42, kSetVariable = 0x1D, kSetMember = 0x4F,
                  kGetMember = 0x4E, kReturn = 0x3E, kMultiply = 0x0C, kThrow = 0x2A, kNewObject = 0x40, kTypeOf = 0x44,
                  kInstanceOf = 0x54, kPop = 0x17;

// Arguments are pushed last first, so in each call the value pushed last is the method's first
// argument.
TEST(Builtins, StringMethods) {
    Code c;
    c.S("s").S("hello world").Op(kSetVariable);
    // substr(3, -4) on the 11 characters of "hello world": -4 becomes 11 - 4 = 7 characters from
    // index 3, giving "lo worl".
    c.N(-4).N(3).CallMethodOn("s", "substr", 2).Op(kTrace);  // a negative length counts from the end
    // substr(3, -3) asks for 11 - 3 = 8 characters from index 3, which would reach the end of the
    // string, so the traced line is empty.
    c.N(-3).N(3).CallMethodOn("s", "substr", 2).Op(kTrace);  // reaching the end gives nothing
    // Splitting on "o" gives "hell", " w" and "rld", so the length traced is 3.
    c.S("o").CallMethodOn("s", "split", 1).S("length").Op(kGetMember).Op(kTrace);
    c.CallMethodOn("s", "toUpperCase", 0).Op(kTrace);
    c.N(1).CallMethodOn("s", "charCodeAt", 1).Op(kTrace);
    // indexOf("o", 5) starts after the first "o" at 4 and finds the one at 7.
    c.N(5).S("o").CallMethodOn("s", "indexOf", 2).Op(kTrace);
    c.N(-3).CallMethodOn("s", "slice", 1).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "lo worl\n\n3\nHELLO WORLD\n101\n7\nrld\n");
}

TEST(Builtins, ArrayMethods) {
    Code c;
    // a = [3, 10, 2]: the first element is pushed last.
    c.S("a").N(2).N(10).N(3).I(3).Op(kInitArray).Op(kSetVariable);
    // With no flags, sort compares text, so "10" sorts before "2" and "3", and join("-") traces
    // "10-2-3".
    c.CallMethodOn("a", "sort", 0).Op(kPop);
    c.S("-").CallMethodOn("a", "join", 1).Op(kTrace);   // text order
    c.N(16 | 2).CallMethodOn("a", "sort", 1).Op(kPop);  // numeric, descending
    c.GetVar("a").Op(kTrace);
    // push returns the new length, 4.
    c.N(9).CallMethodOn("a", "push", 1).Op(kTrace);
    // splice(1, 2) returns the two removed elements [3, 2], leaving [10, 9].
    c.N(2).N(1).CallMethodOn("a", "splice", 2).Op(kTrace);
    c.GetVar("a").Op(kTrace);
    c.GetVar("a").S("length").N(1).Op(kSetMember);  // shortening drops elements
    c.GetVar("a").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "10-2-3\n10,3,2\n4\n3,2\n10,9\n10\n");
}

// addProperty returns true, the getter makes o.x read "got", and the watcher turns the stored 5
// into 10.
TEST(Builtins, ObjectPropertiesWatchAndAddProperty) {
    Code getter;
    getter.S("got").Op(kReturn);
    Code doubler;  // watch(prop, old, new): stores new * 2
    doubler.Register(3).N(2).Op(kMultiply).Op(kReturn);
    Code c;
    c.Function2("getter", {}, 1, 0, getter);
    c.Function2("doubler", {"prop", "old", "value"}, 4, 0, doubler);
    c.S("o").I(0).S("Object").Op(kNewObject).Op(kSetVariable);
    // The setter, the last argument of addProperty, is null and so is pushed first.
    c.a.PushNull();
    c.GetVar("getter").S("x").CallMethodOn("o", "addProperty", 3).Op(kTrace);
    c.GetVar("o").S("x").Op(kGetMember).Op(kTrace);
    c.GetVar("doubler").S("y").CallMethodOn("o", "watch", 2).Op(kPop);
    c.GetVar("o").S("y").N(5).Op(kSetMember);
    c.GetVar("o").S("y").Op(kGetMember).Op(kTrace);
    c.S("y").CallMethodOn("o", "hasOwnProperty", 1).Op(kTrace);
    c.GetVar("o").Op(kTypeOf).Op(kTrace);
    c.GetVar("o").GetVar("Object").Op(kInstanceOf).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "true\ngot\n10\ntrue\nobject\ntrue\n");
}

TEST(Builtins, FunctionCallApplyAndThis) {
    Code body;  // returns this.tag + a
    body.Register(1).S("tag").Op(kGetMember).Register(2).Op(0x47).Op(kReturn);
    Code c;
    // The body reads this from register 1 and a from register 2, so f.call(o, "x") traces "T" +
    // "x".
    c.Function2("f", {"a"}, 3, 0x0001 /* this in register 1 */, body, 2);
    c.S("o").S("tag").S("T").I(1).Op(0x43).Op(kSetVariable);
    c.S("x").GetVar("o").CallMethodOn("f", "call", 2).Op(kTrace);
    // I(1) with kInitArray wraps "y" into a one-element array, the argument list that apply takes.
    c.S("y").I(1).Op(kInitArray).GetVar("o").CallMethodOn("f", "apply", 2).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "Tx\nTy\n");
}

TEST(Builtins, TryCatchFinally) {
    Code tryBody, catchBody, finallyBody;
    tryBody.S("boom").Op(kThrow);
    catchBody.S("caught ").GetVar("e").Op(0x47).Op(kTrace);
    finallyBody.S("finally").Op(kTrace);
    // Each body's last byte is dropped, so the three blocks written after the try action run on
    // into each other and into the code that follows.
    auto bytes = [](const Code& code) {
        auto b = code.a.Bytes();
        b.pop_back();
        return b;
    };
    auto t = bytes(tryBody), k = bytes(catchBody), f = bytes(finallyBody);
    // The try, catch and finally sizes are stored as low bytes with a zero high byte, so each body
    // must stay under 256 bytes; the catch variable name "e" ends with its zero byte.
    std::vector<uint8_t> p = {3, static_cast<uint8_t>(t.size()), 0, static_cast<uint8_t>(k.size()),
                              0, static_cast<uint8_t>(f.size()), 0, 'e',
                              0};
    Code c;
    c.a.Op(0x8F, p);
    for (auto* part : {&t, &k, &f}) {
        for (uint8_t b : *part) {
            c.a.Op(b);
        }
    }
    c.S("after").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "caught boom\nfinally\nafter\n");
}

TEST(Builtins, NumberMathAndGlobals) {
    Code c;
    // The object 255 is pushed above its count and argument, so this is (255).toString(16), which
    // gives "ff".
    c.N(16).I(1).N(255).S("toString").Op(kCallMethod).Op(kTrace);
    c.N(3).N(5).N(1).CallMethodOn("Math", "max", 3).Op(kTrace);
    c.N(2.5).CallMethodOn("Math", "round", 1).Op(kTrace);
    c.S("0x1A").CallFunction("parseInt", 1).Op(kTrace);
    c.S("3.5px").CallFunction("parseFloat", 1).Op(kTrace);
    c.S("abc").CallFunction("isNaN", 1).Op(kTrace);
    // The sum traces "0.3", not the full binary value.
    c.N(0.1).N(0.2).Op(0x47).Op(kTrace);
    c.S("a b&c").CallFunction("escape", 1).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "ff\n5\n3\n26\n3.5\ntrue\n0.3\na%20b%26c\n");
}

TEST(Builtins, TimelineFramesAndGoto) {
    Code one, two, three;
    one.S("one").Op(kTrace);
    two.S("two").Op(kTrace).GetVar("_currentframe").Op(kTrace);
    three.S("three").Op(kTrace).a.GotoFrame(1);  // back to the second frame, stopped
    // Five ticks: frames one, two and three run, the goto lands on the second frame and stops
    // there, so the last two ticks trace "two" and "2" just once more.
    auto run = enginetest::RunFrames({one.a.Bytes(), two.a.Bytes(), three.a.Bytes()}, 5);
    EXPECT_EQ(run.Joined(), "one\ntwo\n2\nthree\ntwo\n2\n");
    // GotoFrame(1) is counted from 0 while CurrentFrame counts from 1, so both name the second
    // frame.
    EXPECT_EQ(run.player->Root()->CurrentFrame(), 2);
}

}  // namespace
