// Timeline, display list and action interpreter of the stand-in control's core.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "swf/SwfPlayer.h"
#include "swf/SwfWriter.h"

namespace {

using swf::ActionBuilder;
using swf::MovieWriter;

// Records each host callback as a string so tests can check order and content. LoadText answers
// only from the files map and gives nullopt for any other URL, but it records every requested URL,
// including those it cannot serve.
class RecordingHost : public swf::PlayerHost {
public:
    void OnFsCommand(const std::string& command, const std::string& args) override {
        events.push_back(command + "|" + args);
    }
    std::optional<std::string> LoadText(const std::string& url) override {
        loads.push_back(url);
        auto it = files.find(url);
        if (it == files.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    void OnVariableChanged(const std::string& name, const std::string& value) override {
        changes.push_back(name + "=" + value);
    }
    std::vector<std::string> events, loads, changes;
    std::map<std::string, std::string> files;
};

// The movie is built uncompressed and parsed into a shared_ptr, so one parsed movie can be loaded
// into the player more than once, as the goto test does.
std::shared_ptr<swf::Movie> Parse(const MovieWriter& w) {
    return std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
}

// host is declared before player, so it is built first and destroyed last; player is given its
// address and must not outlive it.
struct Fixture : testing::Test {
    RecordingHost host;
    swf::MoviePlayer player{&host};
};

using SwfPlayer = Fixture;

// Each frame sends its own index. Four ticks show frames 0, 1 and 2, then wrap to 0. With looping
// off, the next two ticks reach frame 2, and the third cannot advance, so it returns false and
// playback stops on frame 2.
TEST_F(SwfPlayer, FramesRunTheirActionsInOrderAndLoop) {
    MovieWriter w(100, 100, 12);
    for (int i = 0; i < 3; ++i) {
        w.Actions(ActionBuilder().FsCommand("frame", std::to_string(i)));
        w.ShowFrame();
    }
    player.Load(Parse(w));
    EXPECT_TRUE(player.Tick());  // shows the first frame
    EXPECT_TRUE(player.Tick());
    EXPECT_TRUE(player.Tick());
    EXPECT_TRUE(player.Tick());  // loops
    EXPECT_EQ(host.events, (std::vector<std::string>{"frame|0", "frame|1", "frame|2", "frame|0"}));
    player.SetLoop(false);
    player.Tick();
    player.Tick();
    EXPECT_FALSE(player.Tick());
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.CurrentFrame(), 2);
}

// Frame 0 puts a at depth 5 and b at depth 2. Frame 1 moves depth 5 to (200, 40). Frame 2 removes
// depth 5 and puts a at depth 2. GotoFrame(1) must replay frames 0 and 1, which brings back depth
// 5 and b at depth 2.
TEST_F(SwfPlayer, DisplayListFollowsPlaceMoveAndRemove) {
    MovieWriter w(100, 100, 12);
    swf::ShapeBuilder s;
    s.Rectangle(0, 0, 20, 20, s.AddFill({1, 2, 3, 255}));
    uint16_t a = w.DefineShape(s);
    uint16_t b = w.DefineShape(s);
    w.Place(5, a, swf::Matrix::Translate(100, 0));
    w.PlaceV1(2, b);
    w.ShowFrame();
    w.Move(5, swf::Matrix::Translate(200, 40));
    w.ShowFrame();
    w.Remove(5);
    w.Place(2, a);  // replaces what is at depth 2
    w.ShowFrame();
    player.Load(Parse(w));
    player.Tick();
    ASSERT_EQ(player.Display().size(), 2u);
    // Display is keyed by depth, so iterating from begin() visits depth 2 before depth 5.
    EXPECT_EQ(player.Display().begin()->first, 2);  // drawn first: lower depth
    EXPECT_EQ(player.Display().at(5).matrix.translateX, 100);
    player.Tick();
    EXPECT_EQ(player.Display().at(5).matrix.translateX, 200);
    EXPECT_EQ(player.Display().at(5).matrix.translateY, 40);
    EXPECT_EQ(player.Display().at(5).characterId, a);
    player.Tick();
    ASSERT_EQ(player.Display().size(), 1u);
    EXPECT_EQ(player.Display().at(2).characterId, a);
    // Going back rebuilds the list from the first frame.
    EXPECT_TRUE(player.GotoFrame(1));
    ASSERT_EQ(player.Display().size(), 2u);
    EXPECT_EQ(player.Display().at(5).matrix.translateX, 200);
    EXPECT_EQ(player.Display().at(2).characterId, b);
}

// Variable names match regardless of case, and "/:rooted" and "_root.rooted" name the same
// variable. Param1 is set before Load and still reads back afterwards. Here 40 + 2.5 is formatted
// as "42.5".
TEST_F(SwfPlayer, VariablesPushAndExpressions) {
    MovieWriter w(100, 100, 12);
    ActionBuilder a;
    a.Set("greeting", "hello");
    a.Push("copy").Push("greeting").GetVariable().Push(" world").Op(swf::action::kStringAdd).SetVariable();
    a.Push("sum").PushInt(40).PushNumber(2.5).Op(swf::action::kAdd).SetVariable();
    a.Push("/:rooted").PushBool(true).SetVariable();
    a.ConstantPool({"pooled", "value"}).PushConstant(0).PushConstant(1).SetVariable();
    a.Push("fromParam").Push("Param1").GetVariable().SetVariable();
    w.Actions(a.Stop());
    w.ShowFrame();
    player.SetVariable("Param1", "before load");
    player.Load(Parse(w));
    player.Tick();
    EXPECT_EQ(player.GetVariable("GREETING"), "hello");
    EXPECT_EQ(player.GetVariable("copy"), "hello world");
    EXPECT_EQ(player.GetVariable("sum"), "42.5");
    EXPECT_EQ(player.GetVariable("_root.rooted"), "true");
    EXPECT_EQ(player.GetVariable("pooled"), "value");
    EXPECT_EQ(player.GetVariable("fromParam"), "before load");
    // An unset name gives an empty result, not an empty string.
    EXPECT_FALSE(player.GetVariable("missing"));
    EXPECT_EQ(host.changes.front(), "Param1=before load");
    EXPECT_EQ(host.changes[1], "greeting=hello");
}

TEST_F(SwfPlayer, GotoLabelCallFrameAndConditionalJumps) {
    MovieWriter w(100, 100, 12, 6);  // version 6: an unset variable is 0 in arithmetic (from 7 on it is NaN)
    // Frame 0: if (n == 0) fscommand("zero") else fscommand("other"); then go to "end".
    ActionBuilder other;
    other.FsCommand("other", "");
    ActionBuilder zero;
    zero.FsCommand("zero", "");
    ActionBuilder a;
    // With n unset, version 6 reads it as 0, so Equals gives true and Not gives false. The If then
    // does not jump, and the zero branch runs. With n = 7 the If jumps to the other branch.
    a.Push("n").GetVariable().PushInt(0).Op(swf::action::kEquals).Op(swf::action::kNot);
    a.If(static_cast<int16_t>(zero.Size() + 3 + 2));  // over "zero" and the jump
    const auto zeroCode = zero.Bytes();
    // The bytes of each builder are copied here except the last one, so both branches become
    // inline parts of one action list.
    for (size_t i = 0; i + 1 < zeroCode.size(); ++i) {
        a.Op(zeroCode[i]);
    }
    a.Jump(static_cast<int16_t>(other.Size()));
    const auto otherCode = other.Bytes();
    for (size_t i = 0; i + 1 < otherCode.size(); ++i) {
        a.Op(otherCode[i]);
    }
    a.GotoLabel("end");
    w.Actions(a);
    w.ShowFrame();
    w.Actions(ActionBuilder().FsCommand("middle", ""));
    w.ShowFrame();
    w.Label("end");
    // CallFrame runs the actions of the frame labelled "sub" without moving there, so the player
    // stays on frame 2.
    w.Actions(ActionBuilder().FsCommand("end", "").Push("sub").CallFrame());
    w.ShowFrame();
    w.Label("sub");
    w.Actions(ActionBuilder().FsCommand("called", ""));
    w.ShowFrame();
    auto movie = Parse(w);

    player.Load(movie);
    player.Tick();
    EXPECT_EQ(host.events, (std::vector<std::string>{"zero|", "end|", "called|"}));
    EXPECT_EQ(player.CurrentFrame(), 2);
    EXPECT_FALSE(player.Playing());  // a goto without play stops
    EXPECT_EQ(player.CurrentLabel(), "end");

    host.events.clear();
    player.SetVariable("n", "7");
    // Loading the same movie again starts over from frame 0. The n set just before Load is kept,
    // so this time the other branch runs.
    player.Load(movie);
    player.Tick();
    EXPECT_EQ(host.events, (std::vector<std::string>{"other|", "end|", "called|"}));
    host.events.clear();
    // "SUB" matches the label "sub" regardless of case. CallFrame(1) runs the actions of frame 1.
    // Frame 9 does not exist, so that call returns false and nothing runs.
    EXPECT_TRUE(player.CallLabel("SUB"));
    EXPECT_TRUE(player.CallFrame(1));
    EXPECT_FALSE(player.CallFrame(9));
    EXPECT_EQ(host.events, (std::vector<std::string>{"called|", "middle|"}));
    EXPECT_EQ(player.CurrentFrame(), 2);
}

// A URL starting with "fscommand:", in any case, goes to OnFsCommand. The command is the text
// after the colon and the argument is the target. Other URLs are requested through LoadText;
// missing.txt is requested but sets nothing.
TEST_F(SwfPlayer, GetUrlLoadsVariablesAndFsCommandTakesTheTargetAsArgument) {
    MovieWriter w(100, 100, 12);
    w.Actions(ActionBuilder()
                  .GetUrl("FSCommand:first", "a b")
                  .LoadVariables("vars.txt")
                  .GetUrl("missing.txt", "")
                  .Push("fscommand:second")
                  .Push("two")
                  .GetUrl2(0)
                  .Stop());
    w.ShowFrame();
    // %C3%BC decodes to two UTF-8 bytes and + becomes a space. The empty value is kept, the pair
    // with an empty name is skipped, and a trailing lone % stays as literal text.
    host.files["vars.txt"] = "name=J%C3%BCrg+x&empty=&=skipped&flag=1%";
    player.Load(Parse(w));
    player.Tick();
    EXPECT_EQ(host.events, (std::vector<std::string>{"first|a b", "second|two"}));
    EXPECT_EQ(host.loads, (std::vector<std::string>{"vars.txt", "missing.txt"}));
    EXPECT_EQ(player.GetVariable("name"), "J\xC3\xBCrg x");
    EXPECT_EQ(player.GetVariable("empty"), "");
    EXPECT_EQ(player.GetVariable("flag"), "1%");
}

TEST_F(SwfPlayer, EndlessActionsAndDamagedCodeEndSafely) {
    MovieWriter w(100, 100, 12);
    ActionBuilder loop;
    // The jump record is 5 bytes long, so an offset of -5 lands back on its own start.
    loop.Jump(-5);  // jumps to itself
    w.Actions(loop);
    // A push whose item runs past its record, a record whose length runs past the code, a jump out of range.
    w.Tag(swf::tag::kDoAction, {swf::action::kPush, 3, 0, 6, 1, 2, swf::action::kStop, 0});
    w.Tag(swf::tag::kDoAction, {swf::action::kGotoLabel, 0xFF, 0x7F, 'x'});
    w.Tag(swf::tag::kDoAction, {swf::action::kJump, 2, 0, 0x00, 0x80, swf::action::kPlay, 0});
    w.Actions(ActionBuilder().FsCommand("after", ""));
    w.ShowFrame();
    player.Load(Parse(w));
    player.Tick();
    // The test passes only if Tick returns at all. The loop's frame may be abandoned, but if
    // anything is reported, the last event must be "after|".
    EXPECT_TRUE(host.events.empty() || host.events.back() == "after|");
}

TEST(UrlVariables, DecodingRules) {
    // Expected: %41 becomes A while %zz stays as written. "d" has no '=' and is dropped, e splits
    // at its first '=', and the empty segment between the two & is skipped, which leaves five
    // pairs.
    auto v = swf::ParseUrlEncodedVariables("a=1&b=two+words&c=%41%zz&d&e=x=y&&f=%E2%82%AC");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(v[1].second, "two words");
    EXPECT_EQ(v[2].second, "A%zz");
    EXPECT_EQ(v[3], (std::pair<std::string, std::string>{"e", "x=y"}));
    EXPECT_EQ(v[4].second, "\xE2\x82\xAC");
}

TEST(Values, NumberFormatting) {
    // Whole numbers print without a decimal point. 1/3 prints 15 significant digits. "12abc" keeps
    // its text as a string but converts to NaN as a number.
    EXPECT_EQ(swf::FormatNumber(3), "3");
    EXPECT_EQ(swf::FormatNumber(-0.5), "-0.5");
    EXPECT_EQ(swf::FormatNumber(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(swf::Value::String("12abc").ToString(), "12abc");
    EXPECT_TRUE(std::isnan(swf::Value::String("12abc").ToNumber()));
    EXPECT_TRUE(swf::Value::String("2").ToBool());
}

}  // namespace
