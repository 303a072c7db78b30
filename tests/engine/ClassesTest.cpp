// Classes beyond the core language (TextFormat, flash.geom, MovieClipLoader, Color, Stage, TextField settings),
// XML tree rules, targets and the argument corners of string and global functions, through movies written with the
// SWF writer.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

using enginetest::Code;
using enginetest::RunCode;

// Action codes shared by the tests below; each is written after the operands it takes from the
// stack.
constexpr uint8_t kTrace = 0x26, kSetVariable = 0x1D, kSetMember = 0x4F, kGetMember = 0x4E, kNewObject = 0x40,
                  kTypeOf = 0x44, kPop = 0x17, kNewMethod = 0x53, kSetTarget2 = 0x20, kInitObject = 0x43;

// new flash.geom.<name>(args pushed by the caller) into variable `var`.
void NewGeom(Code& c, const std::string& var, const std::string& name, int nargs) {
    // The caller has pushed exactly nargs arguments; the count goes above them, then the object
    // that holds the constructor and the constructor's name, which kNewMethod looks up on that
    // object.
    c.I(nargs).GetVar("flash").S("geom").Op(kGetMember).S(name).Op(kNewMethod);
    c.S(var).Op(0x4D).Op(kSetVariable);  // the object is on the stack: swap it under the name and store it
}

TEST(Classes, StringPositionsWrapAsIntegersAndMissingArgumentsGiveUndefined) {
    Code c;
    c.S("s").S("hello").Op(kSetVariable);
    c.N(4294967297.0).CallMethodOn("s", "charAt", 1).Op(kTrace);                 // 2^32 + 1 is 1
    // slice(2^32, 2^32 + 2) wraps to slice(0, 2), which gives "he".
    c.N(4294967298.0).N(4294967296.0).CallMethodOn("s", "slice", 2).Op(kTrace);  // 0 to 2
    // substr(2^32, -(2^32) + 2) wraps to substr(0, 2), which gives "he" again.
    c.N(-4294967294.0).N(4294967296.0).CallMethodOn("s", "substr", 2).Op(kTrace);
    c.a.PushUndefined();
    // lastIndexOf("l", undefined) searches the whole string and finds the "l" at index 3.
    c.S("l").CallMethodOn("s", "lastIndexOf", 2).Op(kTrace);  // undefined is no start position
    // Each of these methods returns undefined when it is called with no arguments at all.
    for (const char* m : {"indexOf", "lastIndexOf", "slice", "substr", "substring"}) {
        c.CallMethodOn("s", m, 0).Op(kTypeOf).Op(kTrace);
    }
    EXPECT_EQ(RunCode(c).Joined(), "e\nhe\nhe\n3\nundefined\nundefined\nundefined\nundefined\nundefined\n");
}

TEST(Classes, GlobalsCalledWithoutArgument) {
    // The results must be the same for SWF versions 5, 6 and 8.
    for (uint8_t version : {5, 6, 8}) {
        Code c;
        // isNaN() treats the missing argument as NaN and traces true, while isFinite() traces
        // false.
        c.CallFunction("isNaN", 0).Op(kTrace);
        c.CallFunction("isFinite", 0).Op(kTrace);
        c.CallFunction("Boolean", 0).Op(kTypeOf).Op(kTrace);
        EXPECT_EQ(RunCode(c, version).Joined(), "true\nfalse\nundefined\n") << "version " << int(version);
    }
}

TEST(Classes, TextFormatCoercesWhatIsStored) {
    struct Case {
        const char* field;
        double value;
        const char* expected;
    };
    // In these cases size and indent round halves to the even integer (2.5 gives 2, 3.5 gives 4,
    // -3.5 gives -4), color wraps to an unsigned 32-bit value (-3 gives 2^32 - 3) and truncates
    // 3.9 to 3, leftMargin stops at 0, bold keeps only whether the value is true, and
    // letterSpacing keeps the fraction.
    const Case cases[] = {
        {"size", 2.5, "2"},
        {"size", 3.5, "4"},
        {"size", -2.5, "-2"},
        {"size", 4294967295.0, "-2147483648"},
        {"color", -3, "4294967293"},
        {"color", 3.9, "3"},
        {"leftMargin", -3, "0"},
        {"indent", -3.5, "-4"},
        {"bold", 0, "false"},
        {"bold", 0.5, "true"},
        {"letterSpacing", 2.5, "2.5"},
    };
    Code c;
    c.S("f").I(0).S("TextFormat").Op(kNewObject).Op(kSetVariable);
    std::string expected;
    c.GetVar("f").S("font").Op(kGetMember).Op(kTypeOf).Op(kTrace);  // every field starts as null
    expected += "null\n";
    for (const Case& k : cases) {
        c.GetVar("f").S(k.field).N(k.value).Op(kSetMember);
        c.GetVar("f").S(k.field).Op(kGetMember).Op(kTrace);
        expected += std::string(k.expected) + "\n";
    }
    // "CENTER" is stored in lower case, so the trace after the rejected value shows "center".
    c.GetVar("f").S("align").S("CENTER").Op(kSetMember);
    c.GetVar("f").S("align").S("sideways").Op(kSetMember);  // unknown: kept as it was
    c.GetVar("f").S("align").Op(kGetMember).Op(kTrace);
    // Setting a field to undefined puts it back to null; PushUndefined goes through c.a, so the
    // chain is broken before kSetMember.
    c.GetVar("f").S("bold").a.PushUndefined();
    c.Op(kSetMember);
    c.GetVar("f").S("bold").Op(kGetMember).Op(kTrace);
    expected += "center\nnull\n";
    EXPECT_EQ(RunCode(c).Joined(), expected);
}

TEST(Classes, ColorTransformAndMatrix) {
    Code c;
    // new ColorTransform(1, 1, 1, 1, 255, 25, 0, 0): arguments pushed last first.
    for (double d : {0.0, 0.0, 25.0, 255.0, 1.0, 1.0, 1.0, 1.0}) {
        c.N(d);
    }
    NewGeom(c, "ct", "ColorTransform", 8);
    // rgb is made from the red, green and blue offsets 255, 25 and 0: 255 * 65536 + 25 * 256 =
    // 16718080.
    c.GetVar("ct").S("rgb").Op(kGetMember).Op(kTrace);
    c.GetVar("ct").S("rgb").N(0x203040).Op(kSetMember);  // offsets take the colour, multipliers go to 0
    c.GetVar("ct").Op(kTrace);
    // half has all multipliers 0.5 and offsets red 50, green 60, blue 70, alpha 80.
    for (double d : {80.0, 70.0, 60.0, 50.0, 0.5, 0.5, 0.5, 0.5}) {
        c.N(d);
    }
    NewGeom(c, "half", "ColorTransform", 8);
    // half.concat(ct) multiplies the multipliers and adds half's multipliers times ct's offsets to
    // half's offsets: red 50 + 0.5 * 32 = 66, green 60 + 0.5 * 48 = 84, blue 70 + 0.5 * 64 = 102,
    // alpha 80 + 0.5 * 0 = 80.
    c.GetVar("ct").CallMethodOn("half", "concat", 1).Op(kPop);
    c.GetVar("half").Op(kTrace);
    NewGeom(c, "m", "Matrix", 0);
    // scale(2, 3) on the identity gives a = 2 and d = 3, and the following translate(10, 5) sets
    // tx and ty.
    c.N(3).N(2).CallMethodOn("m", "scale", 2).Op(kPop);
    c.N(5).N(10).CallMethodOn("m", "translate", 2).Op(kPop);
    c.GetVar("m").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(),
              "16718080\n"
              "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, redOffset=32, "
              "greenOffset=48, blueOffset=64, alphaOffset=0)\n"
              "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=0.5, redOffset=66, "
              "greenOffset=84, blueOffset=102, alphaOffset=80)\n"
              "(a=2, b=0, c=0, d=3, tx=10, ty=5)\n");
}

TEST(Classes, MovieClipLoaderReportsAFailedLoadOnTheNextFrame) {
    Code handler;
    // The handler traces "error ", the target's _name, a space and the error code.
    handler.S("error ").Register(1).S("_name").Op(kGetMember).Op(0x47).S(" ").Op(0x47).Register(2).Op(0x47).Op(kTrace);
    Code c;
    c.S("mcl").I(0).S("MovieClipLoader").Op(kNewObject).Op(kSetVariable);
    c.GetVar("mcl").S("_listeners").Op(kGetMember).S("length").Op(kGetMember).Op(kTrace);  // itself
    c.GetVar("mcl").S("onLoadError").Function2("", {"target", "code"}, 3, 0, handler).Op(kSetMember);
    // createEmptyMovieClip("holder", 5) makes the clip that the load is sent to.
    c.N(5).S("holder").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    c.GetVar("holder").S("missing.swf").CallMethodOn("mcl", "loadClip", 2).Op(kTrace);
    c.S("after loadClip").Op(kTrace).Op(0x07);
    // loadClip returns true at once, and the error handler runs only on a later frame, after
    // "after loadClip" has been traced.
    auto run = enginetest::RunFrames({c.a.Bytes(), {0}}, 3);
    EXPECT_EQ(run.Joined(), "1\ntrue\nafter loadClip\nerror holder URLNotFound\n");
}

TEST(Classes, TextFieldSettings) {
    struct Case {
        const char* property;
        Code value;
        const char* expected;
    };
    auto str = [](const char* s) {
        Code v;
        v.S(s);
        return v;
    };
    auto num = [](double d) {
        Code v;
        v.N(d);
        return v;
    };
    auto boolean = [](bool b) {
        Code v;
        v.a.PushBool(b);
        return v;
    };
    // Colours keep only their low 24 bits (-1 gives 0xFFFFFF, 0x80404040 gives 0x404040); autoSize
    // maps true to "left" and a number to "none"; an unknown type keeps "input".
    const Case cases[] = {
        {"backgroundColor", num(-1), "16777215"},
        {"borderColor", num(0x80404040), "4210752"},
        {"autoSize", boolean(true), "left"},
        {"autoSize", str("RIGHT"), "right"},
        {"autoSize", num(1), "none"},
        {"type", str("INPUT"), "input"},
        {"type", str("bogus"), "input"},
        {"maxChars", num(12), "12"},
        {"multiline", num(2), "true"},
    };
    Code c;
    // createTextField("tf", 1, 0, 0, 100, 20): name, depth, x, y, width, height.
    c.N(20).N(100).N(0).N(0).N(1).S("tf").CallMethodOn("_root", "createTextField", 6).Op(kPop);
    // These are the values a new field starts with, traced in the order of the loop below.
    std::string expected = "null\nnone\ndynamic\n16777215\n";
    for (const char* p : {"maxChars", "autoSize", "type", "backgroundColor"}) {
        c.GetVar("tf").S(p).Op(kGetMember).Op(kTrace);
    }
    for (const Case& k : cases) {
        c.GetVar("tf").S(k.property).Append(k.value).Op(kSetMember);
        c.GetVar("tf").S(k.property).Op(kGetMember).Op(kTrace);
        expected += std::string(k.expected) + "\n";
    }
    c.GetVar("tf").S("_listeners").Op(kGetMember).I(0).Op(kGetMember).Op(kTrace);  // a field listens to itself
    expected += "_level0.tf\n";
    EXPECT_EQ(RunCode(c).Joined(), expected);
}

TEST(Classes, StageDisplayStateBroadcastsChanges) {
    Code handler;
    handler.S("full ").Register(1).Op(0x47).Op(kTrace);
    Code c;
    c.S("l").I(0).Op(kInitObject).Op(kSetVariable);
    c.GetVar("l").S("onFullScreen").Function2("", {"full"}, 2, 0, handler).Op(kSetMember);
    c.GetVar("l").CallMethodOn("Stage", "addListener", 1).Op(kPop);
    // Only real changes are broadcast: "FULLSCREEN" switches to full screen, the second
    // "fullScreen" is no change, "sideways" is refused, and "normal" switches back.
    for (const char* state : {"FULLSCREEN", "fullScreen", "sideways", "normal"}) {
        c.GetVar("Stage").S("displayState").S(state).Op(kSetMember);
        c.GetVar("Stage").S("displayState").Op(kGetMember).Op(kTrace);
    }
    EXPECT_EQ(RunCode(c).Joined(), "full true\nfullScreen\nfullScreen\nfullScreen\nfull false\nnormal\n");
}

// A named, empty sprite placed at `depth` (PlaceObject2 with a character and a name, no matrix).
std::vector<uint8_t> PlaceNamed(uint16_t depth, uint16_t id, const std::string& name) {
    // Depth and character id are written as 16-bit little-endian values, and the name follows as a
    // zero-ended string.
    std::vector<uint8_t> b = {0x22, static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8),
                              static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    return b;
}

TEST(Classes, ClipsMovedByScriptsIgnoreTheTimelinesMoves) {
    swf::MovieWriter w(100, 100, 12, 8);
    w.Tag(39, {1, 0, 1, 0, 0x40, 0x00, 0, 0});  // DefineSprite 1: one empty frame
    w.Tag(26, PlaceNamed(1, 1, "byScript"));
    w.Tag(26, PlaceNamed(2, 1, "byTimeline"));
    w.Tag(26, PlaceNamed(3, 1, "colored"));
    Code first;
    // The first frame moves byScript by script and gives colored a colour; getRGB then traces
    // 0xFF0000 as 16711680.
    first.GetVar("byScript").S("_x").N(50).Op(kSetMember);
    first.S("c").GetVar("colored").I(1).S("Color").Op(kNewObject).Op(kSetVariable);
    first.N(0xFF0000).CallMethodOn("c", "setRGB", 1).Op(kPop);
    first.CallMethodOn("c", "getRGB", 0).Op(kTrace);
    w.Actions(first.a);
    w.ShowFrame();
    swf::Matrix moved;
    // 2000 twips is 100 pixels at 20 twips per pixel, the _x that byTimeline traces.
    moved.translateX = 2000;
    for (uint16_t depth : {1, 2, 3}) {
        w.Move(depth, moved);
    }
    Code second;
    // byScript keeps its scripted 50, and colored stays at 0 because the setRGB call already had a
    // script touch it; only byTimeline follows the timeline's move.
    for (const char* n : {"byScript", "byTimeline", "colored"}) {
        second.GetVar(n).S("_x").Op(kGetMember).Op(kTrace);
    }
    second.Op(0x07);  // stop
    w.Actions(second.a);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::string out;
    engine::Player player(movie, [&out](const std::string& s) { out += s + "\n"; });
    player.Tick();
    player.Tick();
    EXPECT_EQ(out, "16711680\n50\n100\n0\n");
}

TEST(Classes, XmlNodesMoveBetweenParentsAndResolveNamespaces) {
    Code c;
    c.S("x").S("<a xmlns='urn:d' xmlns:p='urn:p'><p:b/><c/></a>").I(1).S("XML").Op(kNewObject).Op(kSetVariable);
    c.S("a").GetVar("x").S("firstChild").Op(kGetMember).Op(kSetVariable);
    c.S("b").GetVar("a").S("firstChild").Op(kGetMember).Op(kSetVariable);
    // b is <p:b/>, whose prefix p resolves to urn:p through its parent's declaration.
    c.GetVar("b").S("namespaceURI").Op(kGetMember).Op(kTrace);
    c.S("p").CallMethodOn("b", "getNamespaceForPrefix", 1).Op(kTrace);
    // The default namespace urn:d maps to a prefix, so typeof traces "string"; the unknown prefix
    // q gives null.
    c.S("urn:d").CallMethodOn("b", "getPrefixForNamespace", 1).Op(kTypeOf).Op(kTrace);
    c.S("q").CallMethodOn("b", "getNamespaceForPrefix", 1).Op(kTrace);
    // Appending a node to the parent it already has changes nothing; appending it elsewhere moves it.
    c.GetVar("b").CallMethodOn("a", "appendChild", 1).Op(kPop);
    c.GetVar("a").S("firstChild").Op(kGetMember).S("nodeName").Op(kGetMember).Op(kTrace);
    c.GetVar("b").CallMethodOn("x", "appendChild", 1).Op(kPop);
    // b has moved out of a and is now the last child of x, so it prints after </a>; the namespace
    // declarations print in reverse order.
    c.GetVar("x").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(),
              "urn:p\nurn:p\nstring\nnull\np:b\n<a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><c /></a><p:b />\n");
}

TEST(Classes, TargetsOfUndefinedObjectsAndWrappedDepths) {
    Code c;
    c.S("n").S("root").Op(kSetVariable);
    c.N(3).S("kid").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    // kid.n is "kid" while the root's n is "root", so the trace shows which timeline the variable
    // was looked up in.
    c.GetVar("kid").S("n").S("kid").Op(kSetMember);
    c.S("kid").Op(kSetTarget2);
    c.a.PushUndefined();
    c.Op(kSetTarget2);  // undefined is the timeline the code belongs to
    c.GetVar("n").Op(kTrace);
    c.S("").Op(kSetTarget2);
    // Depths wrap as 32-bit integers: 2^32 + 3 is depth 3, which replaces "kid".
    c.N(4294967299.0).S("other").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    // Replacing the clip at depth 3 removes kid, so its variable is now undefined.
    c.GetVar("kid").Op(kTypeOf).Op(kTrace);
    c.N(3).CallMethodOn("_root", "getInstanceAtDepth", 1).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "root\nundefined\n_level0.other\n");
}

}  // namespace
