// Corners of timelines and built-ins: frames named by values that are not frame numbers, frames not yet loaded.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

using enginetest::Code;

constexpr uint8_t kTrace = 0x26, kGetProperty = 0x22;

Code& CurrentFrame(Code& c) {
    return c.S("").I(4).Op(kGetProperty).Trace();
}

// WaitForFrame2: pops the frame, skips `skip` actions when it is not loaded.
Code& WaitForFrame2(Code& c, uint8_t skip) {
    c.a.Op(0x8D, {skip});
    return c;
}

enginetest::Run RunLabelled(const std::vector<std::pair<std::string, Code>>& frames, int ticks) {
    swf::MovieWriter w(100, 100, 12, 8);
    for (const auto& [label, code] : frames) {
        if (!label.empty()) {
            w.Label(label);
        }
        w.Actions(code.a);
        w.ShowFrame();
    }
    enginetest::Run r;
    r.movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    r.player = std::make_unique<engine::Player>(r.movie, [&r](const std::string& s) { r.lines.push_back(s); });
    for (int i = 0; i < ticks; ++i) {
        r.player->Tick();
    }
    return r;
}

TEST(Corners, GotoFramesNamedByValuesThatAreNotFrameNumbers) {
    Code first, second, third;
    first.N(2.5).a.GotoFrame2(false);  // a fraction names no frame
    CurrentFrame(first);
    first.a.PushUndefined().GotoFrame2(false);  // the frame labelled "undefined"
    CurrentFrame(first);
    second.S("second").Trace();
    third.S("third").Trace();
    third.a.PushBool(false).GotoFrame2(false);  // no label "false": false is frame 0, none
    CurrentFrame(third);
    third.N(4294967298.0).a.GotoFrame2(false);  // wraps to frame 2
    CurrentFrame(third);
    auto run = RunLabelled({{"", first}, {"", second}, {"undefined", third}}, 1);
    EXPECT_EQ(run.Joined(), "1\n3\nthird\n3\n2\nsecond\n");
}

TEST(Corners, WaitForFrameSkipsOnlyFramesATimelineCannotHold) {
    Code c;
    struct Case {
        double frame;
        bool loaded;
    } cases[] = {{0, true},       {-43, true},           {16001, true},         {16002, false},
                 {16002.5, true}, {2147483647.0, false}, {2147483648.0, false}, {2147483649.0, true}};
    std::string want;
    for (const auto& k : cases) {
        c.N(k.frame);
        WaitForFrame2(c, 2).S(std::to_string(static_cast<int64_t>(k.frame))).Trace();
        if (k.loaded) {
            want += std::to_string(static_cast<int64_t>(k.frame)) + "\n";
        }
    }
    c.a.Op(0x8A, {0x20, 0x4E, 2});  // WaitForFrame 20000
    c.S("static").Trace().S("after").Trace();
    EXPECT_EQ(enginetest::RunCode(c).Joined(), want + "after\n");
}

TEST(Corners, DeletingThroughAPrimitiveWarnsAndFails) {
    Code c;
    c.S("o").I(0).Op(0x43).Op(0x1D);  // o = {}
    for (const char* t : {"2", "undefined"}) {
        c.GetVar("o").S("t");
        if (std::string(t) == "2") {
            c.N(2);
        } else {
            c.a.PushUndefined();
        }
        c.Op(0x4F).S("o.t.y").Op(0x3B).Trace();  // o.t = value; trace(delete o.t.y)
    }
    EXPECT_EQ(enginetest::RunCode(c).Joined(),
              "Parameters of primitive types are no longer coerced into the required type - Object.\nfalse\nfalse\n");
}

TEST(Corners, ATargetRemovedUnderAScriptReadsItsVariablesFromTheRoot) {
    Code c;
    c.S("foo").S("root foo").Op(0x1D);
    c.I(1).S("kid").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.a.Op(0x8B, {'k', 'i', 'd', 0});  // tellTarget("kid")
    c.GetVar("foo").Trace();
    c.CallMethodOn("_root.kid", "removeMovieClip", 0).Op(0x17);
    c.GetVar("foo").Trace();
    c.a.Op(0x8B, {0});
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "undefined\nroot foo\n");
}

TEST(Corners, SuperCallsTheConstructorAboveTheObjectAndNeverLooksIntoClips) {
    auto traceFn = [](const std::string& text) {
        Code body;
        body.S(text).Trace();
        return body;
    };
    Code superCall;  // super(): the super object preloaded into register 1, called with no name
    superCall.I(0).Register(1).a.PushUndefined();
    superCall.Op(0x52).Op(0x17);
    Code c;
    c.S("p").I(0).Op(0x43).Op(0x1D);
    c.GetVar("p").S("__constructor__").Function2("", {}, 2, 0, traceFn("proto")).Op(0x4F);
    c.S("obj").I(0).Op(0x43).Op(0x1D);
    c.GetVar("obj").S("__proto__").GetVar("p").Op(0x4F);
    c.GetVar("obj").S("__constructor__").Function2("", {}, 2, 0, traceFn("own")).Op(0x4F);
    c.GetVar("obj").S("f").Function2("", {}, 2, 0x10, superCall).Op(0x4F);
    c.CallMethodOn("obj", "f", 0).Op(0x17);
    c.GetVar("obj").S("__proto__").GetVar("_root").Op(0x4F);
    c.GetVar("_root").S("__constructor__").Function2("", {}, 2, 0, traceFn("clip")).Op(0x4F);
    c.CallMethodOn("obj", "f", 0).Op(0x17);
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "proto\n");
}

TEST(Corners, TimersFireAsOftenAsTheirPeriodFitsIntoAFrame) {
    Code fn;  // i++; trace(i); if (i == 3) clearInterval(id)
    fn.S("i").GetVar("i").Op(0x50).Op(0x1D).GetVar("i").Trace();
    Code clear;
    clear.GetVar("id").CallFunction("clearInterval", 1).Op(0x17);
    auto clearBytes = clear.a.Bytes();
    fn.GetVar("i").I(3).Op(0x49).Op(0x12).a.If(static_cast<int16_t>(clearBytes.size() - 1));
    fn.Append(clear);
    Code c;
    c.S("i").I(0).Op(0x1D);
    c.S("id").I(10).Function2("", {}, 2, 0, fn).I(2).S("setInterval").Op(0x3D).Op(0x1D);
    c.S("set").Trace();
    // At twelve frames a second a ten-millisecond timer fires eight times before the next frame.
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "set\n1\n2\n3\n");
}

TEST(Corners, DefaultPropertiesOfAnEmptyClip) {
    Code c;
    c.I(1).S("m").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    auto show = [&c](const char* name) { c.GetVar("m").S(name).Op(0x4E).Trace(); };
    show("blendMode");
    c.GetVar("m").S("blendMode").I(3).Op(0x4F);  // by number: multiply
    show("blendMode");
    c.GetVar("m").S("blendMode").S("bogus").Op(0x4F);  // not a mode: unchanged
    show("blendMode");
    show("cacheAsBitmap");
    c.GetVar("m").S("filters").Op(0x4E).S("length").Op(0x4E).Trace();
    c.CallMethodOn("m", "getSWFVersion", 0).Trace();
    c.CallMethodOn("m", "getBytesTotal", 0).Trace();
    c.GetVar("m").I(1).GetVar("m").S("getBounds").Op(0x52).S("xMin").Op(0x4E).Trace();
    c.GetVar("_root").I(1).GetVar("m").S("getBounds").Op(0x52).S("xMin").Op(0x4E).Trace();
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "normal\nmultiply\nmultiply\nfalse\n0\n8\n0\n6710886.35\n6710886.4\n");
    // Before version 8 the newer properties are not there.
    EXPECT_EQ(enginetest::RunCode(c, 7).Joined().substr(0, 10), "undefined\n");
}

TEST(Corners, AnAttachedBitmapCountsInItsClipsSize) {
    Code c;
    c.I(1).S("m").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.S("b").I(20).I(10).I(2).GetVar("flash").S("display").Op(0x4E).S("BitmapData").Op(0x53).Op(0x1D);
    c.I(1).GetVar("b").CallMethodOn("m", "attachBitmap", 2).Op(0x17);
    c.GetVar("m").S("_width").Op(0x4E).Trace().GetVar("m").S("_height").Op(0x4E).Trace();
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "10\n20\n");
}

// The comparer sees (first element of the range, other element); the scans and the ranges follow the player's
// quicksort, so a comparer that logs its calls sees them in this order.
TEST(Corners, SortCallsItsComparerInTheQuicksortOrder) {
    struct Case {
        std::vector<double> items;
        const char* calls;
        const char* sorted;
    };
    const Case cases[] = {
        {{5, 3, 8, 1, 9, 2}, "5,3 5,8 5,2 5,2 5,1 5,9 5,8 5,9 5,1 1,3 1,2 1,3 3,2 9,8 ", "1,2,3,5,8,9"},
        {{2, 2, 1}, "2,2 2,1 2,1 2,2 2,1 ", "1,2,2"},
        {{7}, "", "7"},
    };
    for (const Case& k : cases) {
        Code body, c;
        // log += a + "," + b + " "; return a - b;
        body.S("log").GetVar("log").Register(1).Op(0x47).S(",").Op(0x47).Register(2).Op(0x47).S(" ").Op(0x47);
        body.Op(0x1D).Register(1).Register(2).Op(0x0B).Op(0x3E);
        c.S("log").S("").Op(0x1D);
        c.S("a");
        for (size_t i = k.items.size(); i-- > 0;) {
            c.N(k.items[i]);
        }
        c.I(static_cast<int32_t>(k.items.size())).Op(0x42).Op(0x1D);
        c.Function2("", {"a", "b"}, 3, 0, body).I(1).GetVar("a").S("sort").Op(0x52).Op(0x17);
        c.GetVar("log").Trace().GetVar("a").Trace();
        EXPECT_EQ(enginetest::RunCode(c).Joined(), std::string(k.calls) + "\n" + k.sorted + "\n") << k.sorted;
    }
}

// Case changes by the player's tables: Latin, Greek, Cyrillic, Armenian and Georgian letters and the fullwidth
// forms change case; letters of scripts given cases later (Cherokee, Glagolitic, Latin Extended-D) do not.
TEST(Corners, CaseChangesFollowThePlayersTables) {
    struct Case {
        const char* method;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"toLowerCase", "AZ\u00C0\u00DE\u0130\u0178\u03A3\u0401\u0531\u10A0\uFF21",
         "az\u00E0\u00FEi\u00FF\u03C3\u0451\u0561\u10D0\uFF41"},
        {"toUpperCase", "az\u00E0\u00FF\u0131\u017F\u03C2\u03F2\u1F80\u24D0\uFF41",
         "AZ\u00C0\u0178IS\u03A2\u03A3\u1F88\u24B6\uFF21"},
        {"toLowerCase", "\u13A0\u2C00\uA640\u1E9E\u00D7", "\u13A0\u2C00\uA640\u1E9E\u00D7"},
        {"toUpperCase", "\uAB70\u2C30\uA641\u00DF\u00F7", "\uAB70\u2C30\uA641\u00DF\u00F7"},
    };
    for (const Case& k : cases) {
        Code c;
        c.I(0).S(k.in).S(k.method).Op(0x52).Trace();
        EXPECT_EQ(enginetest::RunCode(c).Joined(), std::string(k.out) + "\n") << k.method << " " << k.in;
    }
}

// A function called by its bare name runs with `this` set to the object its name was found in: called through a
// local of another function, `this` is that function's activation, whose `var` names are not paths.
TEST(Corners, ABareCallGetsTheObjectItsNameWasFoundInAsThis) {
    Code show, outer, c;
    show.GetVar("this").S("/:p").Op(0x4E).Trace();
    outer.S("/:p").S("P").Op(0x3C).S("s").GetVar("show").Op(0x3C).CallFunction("s", 0).Op(0x17);
    c.Function2("show", {}, 1, 0, show).Function2("outer", {}, 1, 0, outer);
    c.CallFunction("outer", 0).Op(0x17).CallFunction("show", 0).Op(0x17);
    c.GetVar("p").Trace();
    EXPECT_EQ(enginetest::RunCode(c, 6).Joined(), "P\nundefined\nundefined\n");
}

// Calls var.method(args) and drops the result.
void CallOn(Code& c, const std::string& var, const std::string& method, const std::vector<double>& args) {
    for (size_t i = args.size(); i-- > 0;) {
        c.N(args[i]);
    }
    c.CallMethodOn(var, method, static_cast<int>(args.size())).Op(0x17);
}

// With the shape flag a point must fall on a fill (holes of an even-odd outline excluded) or a line of what the
// clip or its children draw, after the clips' matrices; without it the clip's box is enough.
TEST(Corners, HitTestWithTheShapeFlagFollowsOutlinesAndLines) {
    Code c;
    c.I(1).S("m").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.S("in").I(1).S("in").CallMethodOn("m", "createEmptyMovieClip", 2).Op(0x1D);
    CallOn(c, "in", "beginFill", {0xFF0000});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{100, 0}, {100, 100}, {0, 100}, {0, 0}}) {
        CallOn(c, "in", "lineTo", {x, y});
    }
    CallOn(c, "in", "moveTo", {25, 25});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{75, 25}, {75, 75}, {25, 75}, {25, 25}}) {
        CallOn(c, "in", "lineTo", {x, y});
    }
    CallOn(c, "in", "endFill", {});
    CallOn(c, "in", "lineStyle", {10, 0});
    CallOn(c, "in", "moveTo", {200, 0});
    CallOn(c, "in", "lineTo", {300, 0});
    // A triangle whose fill is left open.
    CallOn(c, "in", "lineStyle", {});
    CallOn(c, "in", "moveTo", {0, 200});
    CallOn(c, "in", "beginFill", {0xFF});
    CallOn(c, "in", "lineTo", {100, 200});
    CallOn(c, "in", "lineTo", {0, 300});
    c.GetVar("m").S("_x").N(100).Op(0x4F);
    struct Probe {
        double x, y;
        bool shape;
    };
    const Probe probes[] = {
        {110, 10, true},   // in the fill
        {150, 50, true},   // in the hole
        {150, 50, false},  // in the hole, but in the box
        {10, 10, true},    // where the fill was before the clip moved
        {350, 4, true},    // on the thick line
        {350, 20, true},   // beside it
        {250, 50, false},  // in the box, away from everything
        {110, 210, true},  // in the open triangle
        {50, 250, true},   // left of its open side
    };
    for (const Probe& p : probes) {
        if (p.shape) {
            c.a.PushBool(true);
        }
        c.N(p.y).N(p.x).CallMethodOn("m", "hitTest", p.shape ? 3 : 2).Trace();
    }
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "true\nfalse\ntrue\nfalse\ntrue\nfalse\ntrue\ntrue\nfalse\n");
}

// A slash path keeps dots inside the names after a slash; a dot after the last slash names a variable of the
// target before it. A reference to a removed clip finds the clip now at the path of its first name.
TEST(Corners, PathsWithSlashesAndDotsAndRenamedClips) {
    Code c;
    c.I(1).S("a").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.I(1).S("b").CallMethodOn("a", "createEmptyMovieClip", 2).Op(0x17);
    c.GetVar("a").S("b").Op(0x4E).S("v").S("V").Op(0x4F);
    for (const char* path : {"a/b.v", "a/b", "a.b/v", "a/b.c", "/a/b", "_level0.", "_level0x"}) {
        c.GetVar(path).Trace();
    }
    c.S("r").I(2).S("first").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x1D);
    c.GetVar("r").S("_name").S("second").Op(0x4F);
    c.GetVar("r").Trace();
    c.I(0).GetVar("r").S("removeMovieClip").Op(0x52).Op(0x17);
    c.I(3).S("first").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.GetVar("r").Trace();
    EXPECT_EQ(enginetest::RunCode(c).Joined(),
              "V\n_level0.a.b\nundefined\nundefined\n_level0.a.b\nundefined\n_level0\n_level0.second\n"
              "_level0.first\n");
}

// A clip's transform: its matrix and colour transform as geom objects, both read and set, the ones on the stage
// concatenated with the parents', and the box on the stage in pixels.
TEST(Corners, TransformReadsAndSetsAClipsMatrixAndColours) {
    Code c;
    c.I(1).S("m").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(0x17);
    c.S("k").I(1).S("k").CallMethodOn("m", "createEmptyMovieClip", 2).Op(0x1D);
    c.GetVar("m").S("_x").N(10).Op(0x4F).GetVar("m").S("_xscale").N(200).Op(0x4F);
    c.GetVar("k").S("_x").N(1).Op(0x4F);
    auto show = [&c](const char* clip, const char* what) {
        c.GetVar(clip).S("transform").Op(0x4E).S(what).Op(0x4E).Trace();
    };
    show("m", "matrix");
    // t = m.transform; x = t.matrix; x.ty = 5; t.matrix = x;
    c.S("t").GetVar("m").S("transform").Op(0x4E).Op(0x1D);
    c.S("x").GetVar("t").S("matrix").Op(0x4E).Op(0x1D);
    c.GetVar("x").S("ty").N(5).Op(0x4F).GetVar("t").S("matrix").GetVar("x").Op(0x4F);
    c.GetVar("m").S("_y").Op(0x4E).Trace();
    show("k", "concatenatedMatrix");
    // t.colorTransform = new flash.geom.ColorTransform(0.5, 1, 1, 1, 10, 0, 0, 0);
    c.GetVar("t").S("colorTransform");
    for (double d : {0.0, 0.0, 0.0, 10.0, 1.0, 1.0, 1.0, 0.5}) {
        c.N(d);
    }
    c.I(8).GetVar("flash").S("geom").Op(0x4E).S("ColorTransform").Op(0x53).Op(0x4F);
    show("k", "concatenatedColorTransform");
    show("k", "pixelBounds");
    EXPECT_EQ(enginetest::RunCode(c).Joined(),
              "(a=2, b=0, c=0, d=1, tx=10, ty=0)\n5\n(a=2, b=0, c=0, d=1, tx=12, ty=5)\n"
              "(redMultiplier=0.5, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=10, "
              "greenOffset=0, blueOffset=0, alphaOffset=0)\n(x=0, y=0, w=0, h=0)\n");
}

// threshold sets the pixels whose masked value passes the comparison, copies the others only when asked, and
// sets nothing for an operation it does not know.
TEST(Corners, BitmapThresholdComparesMaskedPixels) {
    Code c;
    auto bitmap = [&c](const char* name, double fill) {
        c.S(name).N(fill).a.PushBool(true);
        c.I(1).I(2).I(4).GetVar("flash").S("display").Op(0x4E).S("BitmapData").Op(0x53).Op(0x1D);
    };
    bitmap("A", 0);
    bitmap("B", 0xFF112233);
    c.N(0xFF445566).I(0).I(1).CallMethodOn("B", "setPixel32", 3).Op(0x17);
    auto threshold = [&c](const char* op, bool copy) {
        c.a.PushBool(copy);
        c.N(0xFFFF0000).N(0xFFFF0000).N(0xFF300000).S(op).a.PushUndefined();
        c.GetVar("B").S("rectangle").Op(0x4E).GetVar("B").CallMethodOn("A", "threshold", 8).Trace();
    };
    auto pixels = [&c] {
        for (int x = 0; x < 2; ++x) {
            c.I(0).I(x).CallMethodOn("A", "getPixel32", 2).Trace();
        }
    };
    threshold(">", false);
    pixels();
    threshold("equals", true);
    pixels();
    threshold("<=", true);
    pixels();
    EXPECT_EQ(enginetest::RunCode(c).Joined(), "1\n0\n-65536\n0\n0\n-65536\n1\n-65536\n-12298906\n");
}

}  // namespace
