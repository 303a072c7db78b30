// Outside input must end a script, never the player: each case is a movie whose first frame misbehaves; the
// second frame still runs and traces "next".
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

using enginetest::Code;

struct BadCase {
    const char* name;
    std::vector<uint8_t> code;
};

std::vector<uint8_t> Bytes(const Code& c) {
    return c.a.Bytes();
}

std::vector<BadCase> Cases() {
    std::vector<BadCase> cases;
    {
        Code body;  // function r() { r(); }
        body.I(0).S("r").Op(0x3D).Op(0x17);
        Code c;
        c.Function2("r", {}, 1, 0, body).I(0).S("r").Op(0x3D);
        cases.push_back({"deep recursion", Bytes(c)});
    }
    {
        Code c;  // a = new Array(4294967295); a.join(); a.sort(); a.reverse()
        c.S("a").N(4294967295.0).I(1).S("Array").Op(0x40).Op(0x1D);
        c.CallMethodOn("a", "join", 0).Op(0x17);
        c.CallMethodOn("a", "sort", 0).Op(0x17);
        c.CallMethodOn("a", "reverse", 0).Op(0x17);
        cases.push_back({"huge array", Bytes(c)});
    }
    {
        Code c;  // InitArray with a count far beyond the stack
        c.N(1e9).Op(0x42).Op(0x17);
        cases.push_back({"huge InitArray count", Bytes(c)});
    }
    {
        Code c;  // s = "x"; loop: s = s + s
        c.S("s").S("x").Op(0x1D);
        Code loop;
        loop.S("s").GetVar("s").GetVar("s").Op(0x47).Op(0x1D);
        c.Append(loop);
        c.a.Jump(static_cast<int16_t>(-static_cast<int>(loop.a.Size()) - 5));
        cases.push_back({"long string", Bytes(c)});
    }
    {
        Code c;  // a.__proto__ = b; b.__proto__ = a; trace(a.missing)
        c.S("a").I(0).Op(0x43).Op(0x1D).S("b").I(0).Op(0x43).Op(0x1D);
        c.GetVar("a").S("__proto__").GetVar("b").Op(0x4F);
        c.GetVar("b").S("__proto__").GetVar("a").Op(0x4F);
        c.GetVar("a").S("missing").Op(0x4E).Op(0x17);
        c.GetVar("a").S("x").N(1).Op(0x4F);
        c.S("a").Op(0x55);  // for-in over the cycle
        cases.push_back({"cyclic prototypes", Bytes(c)});
    }
    {
        Code getter;  // a getter that reads its own property: o.x calls get() which reads this.x ...
        getter.Register(1).S("x").Op(0x4E).Op(0x3E);
        Code c;
        c.Function2("get", {}, 2, 0x0001, getter);
        c.S("o").I(0).Op(0x43).Op(0x1D);
        c.a.PushNull();
        c.GetVar("get").S("x").CallMethodOn("o", "addProperty", 3).Op(0x17);
        c.GetVar("o").S("x").Op(0x4E).Op(0x17);
        cases.push_back({"recursion through a getter", Bytes(c)});
    }
    {
        Code c;  // calls that claim 65535 arguments on a nearly empty stack, in a loop
        Code loop;
        loop.N(65535).S("isNaN").Op(0x3D).Op(0x17);
        c.Append(loop);
        c.a.Jump(static_cast<int16_t>(-static_cast<int>(loop.a.Size()) - 5));
        cases.push_back({"argument counts past the stack", Bytes(c)});
    }
    {
        Code c;  // a frame that calls itself twice: nesting and fan-out end, not the native stack
        c.S("1").Op(0x9E).S("1").Op(0x9E);
        cases.push_back({"frame calling itself", Bytes(c)});
    }
    {
        Code c;  // endless loop
        c.a.Jump(-5);
        cases.push_back({"endless loop", Bytes(c)});
    }
    // Malformed records: lengths past the end of the code.
    cases.push_back({"record longer than the code", {0x96, 0xFF, 0x7F, 0x00, 'a', 0, 0x26, 0}});
    cases.push_back({"push item past its record", {0x96, 0x03, 0x00, 0x06, 1, 2, 0x26, 0}});
    cases.push_back({"function body past the code", {0x9B, 0x05, 0x00, 'f', 0, 0, 0, 0xFF, 0xFF, 0}});
    cases.push_back({"function2 header cut short", {0x8E, 0x02, 0x00, 'f', 0, 0}});
    cases.push_back({"try blocks past the code", {0x8F, 0x07, 0x00, 3, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}});
    cases.push_back({"with block past the code", {0x96, 0x02, 0x00, 0x02, 0x00, 0x94, 0x02, 0x00, 0xFF, 0x7F, 0}});
    cases.push_back({"jump out of the code", {0x99, 0x02, 0x00, 0x00, 0x80, 0x26, 0}});
    cases.push_back({"constant pool count past its strings",
                     {0x88, 0x04, 0x00, 0xFF, 0xFF, 'a', 0, 0x96, 0x02, 0x00, 0x08, 0x05, 0x26, 0}});
    cases.push_back({"pops from an empty stack", {0x26, 0x17, 0x4E, 0x52, 0x3D, 0x42, 0x43, 0x0A, 0x47, 0}});
    cases.push_back({"register past the registers", {0x96, 0x02, 0x00, 0x04, 0xFF, 0x87, 0x01, 0x00, 0xFE, 0}});
    return cases;
}

TEST(BadInput, ScriptsEndThePlayerGoesOn) {
    Code next;
    next.S("next").Op(0x26);
    for (const BadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto run = enginetest::RunFrames({c.code, next.a.Bytes()}, 2);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(), "next");
        EXPECT_LT(run.player->GetVm().GetHeap().Count(), 2000000u);
    }
}

TEST(BadInput, RecursionStopsAtTheMoviesLimit) {
    Code body;  // function r() { trace("in"); r(); }
    body.S("in").Op(0x26).I(0).S("r").Op(0x3D).Op(0x17);
    Code c;
    c.Function2("r", {}, 1, 0, body).I(0).S("r").Op(0x3D).S("not reached").Op(0x26);
    swf::MovieWriter w(100, 100, 12, 8);
    w.Tag(65, {5, 0, 10, 0});  // ScriptLimits: recursion 5
    w.Tag(12, c.a.Bytes());
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::vector<std::string> lines;
    engine::Player player(movie, [&](const std::string& s) { lines.push_back(s); });
    player.Tick();
    EXPECT_EQ(lines, std::vector<std::string>(4, "in"));
}

TEST(BadInput, MemoryIsCollectedBetweenFrames) {
    Code c;  // each frame makes 10000 objects in cycles
    c.S("i").I(0).Op(0x1D);
    Code loop;
    loop.S("o").I(0).Op(0x43).Op(0x1D);
    loop.GetVar("o").S("self").GetVar("o").Op(0x4F);
    loop.S("i").GetVar("i").Op(0x50).Op(0x1D);
    loop.GetVar("i").N(10000).Op(0x48);
    Code full;
    full.Append(c).Append(loop);
    full.a.If(static_cast<int16_t>(-static_cast<int>(loop.a.Size()) - 5));
    full.S("done").Op(0x26);
    swf::MovieWriter w(100, 100, 12, 8);
    w.Tag(12, full.a.Bytes());
    w.ShowFrame();
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    engine::Player player(movie, nullptr);
    for (int i = 0; i < 6; ++i) {
        player.Tick();
    }
    player.GetVm().GetHeap().Collect(player.GetVm().Roots());
    EXPECT_LT(player.GetVm().GetHeap().Count(), 5000u);
}

}  // namespace
