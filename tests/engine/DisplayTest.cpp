// Timelines of sprites, the drawing API, and the media classes (Sound, ContextMenu, file references), through
// movies written with the SWF writer.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineHarness.h"

namespace {

using enginetest::Code;
using enginetest::RunCode;

// Raw action opcodes passed to Code::Op. Other opcodes appear inline below: 0x47 joins two values
// with the add action, 0x52 calls a method by name, and 0x66 compares with strict equality.
constexpr uint8_t kTrace = 0x26, kSetVariable = 0x1D, kSetMember = 0x4F, kGetMember = 0x4E, kNewObject = 0x40,
                  kPop = 0x17, kInitObject = 0x43, kNewMethod = 0x53, kTypeOf = 0x44;

// A tag with its short or long header, for the tag stream inside DefineSprite.
std::vector<uint8_t> TagBytes(uint16_t code, const std::vector<uint8_t>& body) {
    // Builds a tag record header. The tag code goes in the upper ten bits and the body length in
    // the lower six. For example, ShowFrame (code 1) with an empty body gives head 0x0040, written
    // as the bytes 0x40 0x00.
    std::vector<uint8_t> out;
    // A length field of 63 marks the long form, so a body of exactly 63 bytes must also take the
    // long branch. DoAction (code 12) with a 10-byte body gives 12<<6|10 = 0x030A, written as 0x0A
    // 0x03.
    if (body.size() < 63) {
        uint16_t head = static_cast<uint16_t>(code << 6 | body.size());
        out = {static_cast<uint8_t>(head), static_cast<uint8_t>(head >> 8)};
    } else {
        uint16_t head = static_cast<uint16_t>(code << 6 | 63);
        uint32_t n = static_cast<uint32_t>(body.size());
        // In the long form, the 32-bit body length follows the header, low byte first.
        out = {static_cast<uint8_t>(head),   static_cast<uint8_t>(head >> 8), static_cast<uint8_t>(n),
               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),   static_cast<uint8_t>(n >> 24)};
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Returns the action bytes of `trace(text)`, so they can be wrapped in a DoAction tag inside a
// sprite body instead of going through the movie writer.
std::vector<uint8_t> TraceAction(const std::string& text) {
    Code c;
    c.S(text).Op(kTrace);
    return c.a.Bytes();
}

// PlaceObject2 body, used with tag 26. Flag byte 0x02 means only a character is placed, so no
// matrix or name is written. Depth and character id follow, each little-endian.
std::vector<uint8_t> PlaceChar(uint16_t depth, uint16_t id) {
    return {0x02, static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8), static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8)};
}

// Builds and parses the written movie, then ticks a fresh player `ticks` times. Every traced line
// is appended with a newline into `out`, which the lambda captures by reference for as long as the
// player lives in this function.
std::string Play(swf::MovieWriter& w, int ticks) {
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    std::string out;
    engine::Player player(movie, [&out](const std::string& s) { out += s + "\n"; });
    for (int i = 0; i < ticks; ++i) {
        player.Tick();
    }
    return out;
}

TEST(Display, OnlyFinishedSpritesLoop) {
    // Each sprite traces "<name>1" in its first frame and "<name>2" in its second. A sprite loops only when its
    // tags end with ShowFrame and End; actions after the last ShowFrame still play once as a frame of their own.
    struct Sprite {
        const char* name;
        bool secondShowFrame;
        bool end;
    } sprites[] = {{"loops", true, true}, {"partial", false, true}, {"noEnd", true, false}};
    swf::MovieWriter w(100, 100, 12, 6);
    uint16_t id = 1;
    for (const Sprite& s : sprites) {
        // Sprite header: the id (below 256 in this test, so the high byte is 0), then a frame
        // count of 2, written little-endian.
        std::vector<uint8_t> body = {static_cast<uint8_t>(id), 0, 2, 0};
        for (int frame = 1; frame <= 2; ++frame) {
            auto action = TagBytes(12, TraceAction(s.name + std::to_string(frame)));
            body.insert(body.end(), action.begin(), action.end());
            // The "partial" sprite skips its second ShowFrame, so its second DoAction is left
            // trailing after the last ShowFrame.
            if (frame == 1 || s.secondShowFrame) {
                auto show = TagBytes(1, {});
                body.insert(body.end(), show.begin(), show.end());
            }
        }
        // The End tag is a header with code 0 and length 0, which is two zero bytes. "noEnd"
        // leaves it out and stops after its second ShowFrame.
        if (s.end) {
            body.push_back(0);
            body.push_back(0);
        }
        w.Tag(39, body);
        // Each sprite is placed at a depth equal to its id, giving depths 1, 2 and 3 in definition
        // order. The expected second line lists them from depth 3 down.
        w.Tag(26, PlaceChar(id, id));
        ++id;
    }
    w.ShowFrame();
    // Placed in one frame, each sprite's first frame runs at once, the newest sprite's frame 2 first.
    EXPECT_EQ(Play(w, 4),
              "loops1\npartial1\nnoEnd1\n"
              "noEnd2\npartial2\nloops2\n"
              "loops1\n"
              "loops2\n");
}

// Runs `c` after making `s` a new Sound (for `target`, a variable name, or for everything when empty).
Code WithSound(const std::string& target) {
    // Builds `s = new Sound()` with no target, or `s = new Sound(target)`. The constructor name
    // and argument count are pushed above the arguments so that NewObject can pop them first.
    Code c;
    c.S("s");
    if (target.empty()) {
        c.I(0);
    } else {
        c.GetVar(target).I(1);
    }
    c.S("Sound").Op(kNewObject).Op(kSetVariable);
    return c;
}

TEST(Display, SoundPanVolumeAndChannelTransform) {
    struct Step {
        const char* method;
        std::vector<double> args;
        const char* expected;  // volume pan ll lr rl rr afterwards
    };
    // NaN is passed as a number argument to show how setVolume and setPan turn a non-number into a
    // 32-bit integer.
    const double nan = std::nan("");
    const Step steps[] = {
        {"", {}, "100 0 100 0 0 100"},
        {"setVolume", {50.5}, "50 0 100 0 0 100"},
        {"setVolume", {nan}, "-2147483648 0 100 0 0 100"},  // out of range: the smallest integer
        {"setVolume", {2147483648.0}, "-2147483648 0 100 0 0 100"},
        {"setVolume", {}, "0 0 100 0 0 100"},  // no argument: 0
        {"setPan", {50}, "0 50 50 0 0 100"},   // right of centre: the left channel fades
        {"setPan", {-50}, "0 -50 100 0 0 50"},
        {"setPan", {200.2}, "0 0 -100 0 0 100"},                // past full right: the pan reads back as 0
        {"setPan", {nan}, "0 2147483448 100 0 0 -2147483548"},  // wraps as a 32-bit integer
    };
    Code c = WithSound("");
    std::string expected;
    for (const Step& s : steps) {
        // A step with an empty method name calls nothing and only records the state, which here is
        // the fresh Sound's defaults.
        if (*s.method) {
            // Arguments are pushed last-to-first so the first argument ends up on top of the
            // stack.
            for (auto it = s.args.rbegin(); it != s.args.rend(); ++it) {
                c.N(*it);
            }
            c.CallMethodOn("s", s.method, static_cast<int>(s.args.size())).Op(kPop);
        }
        c.S("t").CallMethodOn("s", "getTransform", 0).Op(kSetVariable);
        // Concatenates getVolume, a space and getPan. The loop below appends each channel setting
        // of the getTransform result, giving one line per step.
        c.CallMethodOn("s", "getVolume", 0).S(" ").Op(0x47).CallMethodOn("s", "getPan", 0).Op(0x47);
        for (const char* k : {"ll", "lr", "rl", "rr"}) {
            c.S(" ").Op(0x47).GetVar("t").S(k).Op(kGetMember).Op(0x47);
        }
        c.Op(kTrace);
        expected += std::string(s.expected) + "\n";
    }
    // setTransform takes only the object's own settings, each as a 32-bit integer (NaN is 0); the pan follows
    // from the left channel unless that is exactly 100.
    c.S("o").S("ll").N(3000000000.0).S("rr").N(-150).I(2).Op(kInitObject).Op(kSetVariable);
    // `lr` is set only on the object's prototype, so setTransform ignores it and `lr` reads back 0
    // rather than 7.
    c.GetVar("o").S("__proto__").S("lr").N(7).I(1).Op(kInitObject).Op(kSetMember);
    c.GetVar("o").CallMethodOn("s", "setTransform", 1).Op(kPop);
    c.S("t").CallMethodOn("s", "getTransform", 0).Op(kSetVariable);
    c.CallMethodOn("s", "getPan", 0).Op(kTrace);
    c.GetVar("t").S("ll").Op(kGetMember).Op(kTrace);
    c.GetVar("t").S("lr").Op(kGetMember).Op(kTrace);
    c.GetVar("t").S("rr").Op(kGetMember).Op(kTrace);
    expected += "-1294967196\n-1294967296\n0\n-150\n";
    // This time `ll` is exactly 100, so getPan comes from the other branch and reads 50.
    c.S("o").S("ll").N(100).S("rr").N(-150).I(2).Op(kInitObject).Op(kSetVariable);
    c.GetVar("o").CallMethodOn("s", "setTransform", 1).Op(kPop);
    c.CallMethodOn("s", "getPan", 0).Op(kTrace);
    expected += "50\n";
    EXPECT_EQ(RunCode(c).Joined(), expected);
}

TEST(Display, SoundsOfOneClipShareTheirSettingsAndLibrarySoundsHaveDurations) {
    swf::MovieWriter w(100, 100, 12, 8);
    // DefineSound 1: MP3 (format 2), 11 kHz, 16-bit mono, 16008 samples; exported as "tune".
    std::vector<uint8_t> sound = {1, 0, 0x26, 0x88, 0x3E, 0, 0, 0, 0};
    w.Tag(14, sound);
    // ExportAssets: one entry, mapping character 1 to the null-terminated name "tune" that
    // attachSound looks up.
    w.Tag(56, {1, 0, 1, 0, 't', 'u', 'n', 'e', 0});
    // Sprite id 2 with one frame. The body is a ShowFrame header (0x40 0x00) followed by the End
    // tag.
    w.Tag(39, {2, 0, 1, 0, 0x40, 0x00, 0, 0});  // an empty sprite
    // PlaceObject2 with flags 0x22 (name and character present): depth 1, character 2, name "c".
    w.Tag(26, {0x22, 1, 0, 2, 0, 'c', 0});      // placed as "c"
    Code c = WithSound("c");
    // A second Sound on the same clip. It reads the volume that `s` sets below, while `global`,
    // made with no target, keeps 100.
    c.S("same").GetVar("c").I(1).S("Sound").Op(kNewObject).Op(kSetVariable);
    c.S("global").I(0).S("Sound").Op(kNewObject).Op(kSetVariable);
    c.N(30).CallMethodOn("s", "setVolume", 1).Op(kPop);
    c.CallMethodOn("same", "getVolume", 0).Op(kTrace);
    c.CallMethodOn("global", "getVolume", 0).Op(kTrace);
    c.GetVar("s").S("duration").Op(kGetMember).Op(kTypeOf).Op(kTrace);
    c.S("tune").CallMethodOn("s", "attachSound", 1).Op(kPop);
    c.GetVar("s").S("duration").Op(kGetMember).Op(kTrace);
    c.CallMethodOn("s", "getDuration", 0).Op(kTrace);
    // "missing" is not an exported name, so after this attachSound the duration of `global` stays
    // undefined.
    c.S("missing").CallMethodOn("global", "attachSound", 1).Op(kPop);
    c.CallMethodOn("global", "getDuration", 0).Op(kTypeOf).Op(kTrace);
    w.Actions(c.a);
    w.ShowFrame();
    EXPECT_EQ(Play(w, 1), "30\n100\nundefined\n1452\n1452\nundefined\n");
}

TEST(Display, ContextMenuCopiesShareNothing) {
    Code c;
    c.S("m").I(0).S("ContextMenu").Op(kNewObject).Op(kSetVariable);
    // `play` is turned off on `m` before the first copy. The copy reads false here, while a menu
    // made fresh at the end still reads true.
    c.GetVar("m").S("builtInItems").Op(kGetMember).S("play").a.PushBool(false);
    c.Op(kSetMember);
    c.S("copy").CallMethodOn("m", "copy", 0).Op(kSetVariable);
    // Arguments pushed last-to-first make this `new ContextMenuItem("Caption", undefined, false)`.
    // The item then reads separatorBefore false and enabled true.
    c.S("item").a.PushBool(false);
    c.a.PushUndefined();
    c.S("Caption").I(3).S("ContextMenuItem").Op(kNewObject).Op(kSetVariable);
    // The item is pushed after `copy` was taken, so `copy` has 0 custom items and only `copy2`
    // holds one.
    c.GetVar("item").I(1).GetVar("m").S("customItems").Op(kGetMember).S("push").Op(0x52).Op(kPop);
    c.S("copy2").CallMethodOn("m", "copy", 0).Op(kSetVariable);
    c.GetVar("copy").S("builtInItems").Op(kGetMember).S("play").Op(kGetMember).Op(kTrace);
    c.GetVar("copy").S("builtInItems").Op(kGetMember).S("save").Op(kGetMember).Op(kTrace);
    c.GetVar("copy").S("customItems").Op(kGetMember).S("length").Op(kGetMember).Op(kTrace);
    c.GetVar("copy2").S("customItems").Op(kGetMember).S("0").Op(kGetMember).S("caption").Op(kGetMember).Op(kTrace);
    // Strict equality with the original item traces false, so `copy2` holds a separate item object
    // rather than the same one.
    c.GetVar("copy2").S("customItems").Op(kGetMember).S("0").Op(kGetMember).GetVar("item").Op(0x66).Op(kTrace);
    c.GetVar("item").S("separatorBefore").Op(kGetMember).Op(kTrace);
    c.GetVar("item").S("enabled").Op(kGetMember).Op(kTrace);
    // A fresh menu does not see another menu's changes.
    c.I(0).S("ContextMenu").Op(kNewObject).S("builtInItems").Op(kGetMember).S("play").Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "false\ntrue\n0\nCaption\nfalse\nfalse\ntrue\ntrue\n");
}

TEST(Display, FileBrowsingEndsAsCancelledAfterTheScript) {
    Code handler;
    handler.S("cancelled ").Register(1).S("kind").Op(kGetMember).Op(0x47).Op(kTrace);
    Code c;
    // NewMethod with no arguments constructs flash.net.FileReferenceList. Its `kind` field is set
    // afterwards so the handler can name its target.
    c.S("list").I(0).GetVar("flash").S("net").Op(kGetMember).S("FileReferenceList").Op(kNewMethod);
    c.Op(kSetVariable);
    c.GetVar("list").S("kind").S("list").Op(kSetMember);
    c.GetVar("list").S("_listeners").Op(kGetMember).S("length").Op(kGetMember).Op(kTrace);
    c.S("l").I(0).Op(kInitObject).Op(kSetVariable);
    // The handler reads its `target` argument from register 1 and traces its `kind`. It runs only
    // after "after browse" is traced, although browse itself returns true.
    c.GetVar("l").S("onCancel").Function2("", {"target"}, 2, 0, handler).Op(kSetMember);
    c.GetVar("l").CallMethodOn("list", "addListener", 1).Op(kPop);
    c.CallMethodOn("list", "browse", 0).Op(kTrace);
    c.S("after browse").Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "0\ntrue\nafter browse\ncancelled list\n");
}

}  // namespace

namespace {

// var.method(args), the result left on the stack.
Code& Call(Code& c, const std::string& var, const std::string& method, const std::vector<double>& args) {
    // Arguments are pushed in reverse, as in CallOn above. The result is left on the stack, so
    // each caller pops or traces it.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        c.N(*it);
    }
    return c.CallMethodOn(var, method, static_cast<int>(args.size()));
}

// Traces the clip's size as "<_width>x<_height>", for example "100x50".
void TraceSize(Code& c, const std::string& var) {
    c.GetVar(var).S("_width").Op(kGetMember).S("x").Op(0x47).GetVar(var).S("_height").Op(kGetMember).Op(0x47);
    c.Op(kTrace);
}

TEST(Display, DrawnShapesCountInBoundsAndAreCopiedByDuplicates) {
    Code c;
    c.I(1).S("mc").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    TraceSize(c, "mc");
    // With nothing drawn, setting _width has no size to scale, so _xscale reads 100.
    c.GetVar("mc").S("_width").N(100).Op(kSetMember);  // nothing drawn: no size to scale
    c.GetVar("mc").S("_xscale").Op(kGetMember).Op(kTrace);
    Call(c, "mc", "beginFill", {0xFF0000}).Op(kPop);
    Call(c, "mc", "moveTo", {10, 10}).Op(kPop);
    Call(c, "mc", "lineTo", {110, 10}).Op(kPop);
    Call(c, "mc", "lineTo", {110, 60}).Op(kPop);
    // Because the NaN point is skipped, the fill spans x 10 to 110 and y 10 to 60, giving 100x50.
    Call(c, "mc", "lineTo", {std::nan(""), 500}).Op(kPop);  // ignored
    Call(c, "mc", "endFill", {}).Op(kPop);
    TraceSize(c, "mc");
    // The duplicate starts with the copied drawing. Adding a line from (0,0) to (300,0) stretches
    // its box to x 0 to 300 and y 0 to 60, giving 300x60.
    c.S("d").I(2).S("d").CallMethodOn("mc", "duplicateMovieClip", 2).Op(kSetVariable);
    Call(c, "d", "moveTo", {0, 0}).Op(kPop);
    Call(c, "d", "lineTo", {300, 0}).Op(kPop);
    TraceSize(c, "d");
    TraceSize(c, "mc");  // the original keeps its own drawing
    // Setting _width from 100 to 200 doubles the horizontal scale, so _xscale reads 200.
    c.GetVar("mc").S("_width").N(200).Op(kSetMember);
    c.GetVar("mc").S("_xscale").Op(kGetMember).Op(kTrace);
    Call(c, "d", "clear", {}).Op(kPop);
    Call(c, "d", "moveTo", {0, 0}).Op(kPop);
    Call(c, "d", "curveTo", {50, 100, 100, 0}).Op(kPop);  // the curve's top is half way to its control point
    TraceSize(c, "d");
    Call(c, "d", "clear", {}).Op(kPop);
    TraceSize(c, "d");
    EXPECT_EQ(RunCode(c).Joined(), "0x0\n100\n100x50\n300x60\n100x50\n200\n100x50\n0x0\n");
}

TEST(Display, BitmapDataSizesPixelsAndComparison) {
    // Size limits by version: 2880 a side before 10, then 8191 a side below 2^24 pixels.
    struct Size {
        uint8_t version;
        double w, h;
        const char* expected;
    } sizes[] = {{8, 2880, 2880, "object"},  {8, 2881, 1, "undefined"},          {10, 8191, 1, "object"},
                 {10, 8192, 1, "undefined"}, {10, 4095, 4096, "object"},         {10, 4096, 4096, "undefined"},
                 {10, 0, 5, "undefined"},    {10, std::nan(""), 5, "undefined"}, {10, 1e300, 1, "undefined"}};
    for (const Size& s : sizes) {
        Code c;
        // Arguments pushed last-to-first make this `new BitmapData(w, h)`. The version passed to
        // RunCode decides which size limit applies.
        c.N(s.h).N(s.w).I(2).GetVar("flash").S("display").Op(kGetMember).S("BitmapData").Op(kNewMethod);
        c.Op(kTypeOf).Op(kTrace);
        // The 2^24 pixel limit cuts between 4095x4096 = 16773120 pixels, which is accepted, and
        // 4096x4096 = 16777216, which is refused.
        EXPECT_EQ(RunCode(c, s.version).Joined(), std::string(s.expected) + "\n") << s.w << "x" << s.h;
    }
    // `var = new flash.display.BitmapData(w, h, transparent, 0xFFFFFFFF)`, which starts every
    // pixel as opaque white.
    auto make = [](Code& c, const std::string& var, double w, double h, bool transparent) {
        c.S(var).N(0xFFFFFFFF).a.PushBool(transparent);
        c.N(h).N(w).I(4).GetVar("flash").S("display").Op(kGetMember).S("BitmapData").Op(kNewMethod);
        c.Op(kSetVariable);
    };
    Code c;
    make(c, "a", 2, 1, true);
    make(c, "b", 2, 1, true);
    make(c, "opaque", 1, 1, false);
    make(c, "wide", 3, 1, true);
    Call(c, "a", "compare", {}).Op(kTrace);  // not a bitmap: -2
    c.GetVar("wide").CallMethodOn("a", "compare", 1).Op(kTrace);
    c.GetVar("b").CallMethodOn("a", "compare", 1).Op(kTrace);  // equal: 0
    Call(c, "a", "setPixel32", {0, 0, 0xFFCCCCCC}).Op(kPop);
    Call(c, "a", "setPixel32", {1, 0, 0xFEFFFFFF}).Op(kPop);
    Call(c, "opaque", "setPixel32", {0, 0, 0x00123456}).Op(kPop);
    // The requested alpha of 0 is replaced by full alpha, giving 0xFF123456, which traces as the
    // signed value −15584170.
    Call(c, "opaque", "getPixel32", {0, 0}).Op(kTrace);  // opaque: alpha stays full
    Call(c, "b", "setPixel32", {0, 0, 0x00ABCDEF}).Op(kPop);
    Call(c, "b", "getPixel32", {0, 0}).Op(kTrace);  // fully transparent pixels keep no colour
    Call(c, "b", "getPixel32", {5, 0}).Op(kTrace);  // outside: 0
    Call(c, "b", "setPixel32", {0, 0, 0xFFFFFFFF}).Op(kPop);
    c.S("d").GetVar("b").CallMethodOn("a", "compare", 1).Op(kSetVariable);
    // a's 0xCC minus b's 0xFF wraps to 0xCD in each colour channel, giving 0xFFCDCDCD = −3289651.
    Call(c, "d", "getPixel32", {0, 0}).Op(kTrace);  // colour difference per channel, opaque
    // Only alpha differs (0xFE against 0xFF), so the result is 0xFFFFFFFF, which traces as −1.
    Call(c, "d", "getPixel32", {1, 0}).Op(kTrace);  // alpha difference over white
    Call(c, "b", "dispose", {}).Op(kPop);
    // After b is disposed, passing it to compare gives −2, calling compare on it gives −1, and its
    // width reads −1.
    c.GetVar("b").CallMethodOn("a", "compare", 1).Op(kTrace);
    c.GetVar("a").CallMethodOn("b", "compare", 1).Op(kTrace);
    c.GetVar("b").S("width").Op(kGetMember).Op(kTrace);
    c.GetVar("flash").S("display").Op(kGetMember).S("BitmapData").Op(kGetMember).S("ALPHA_CHANNEL").Op(kGetMember);
    c.Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "-2\n-3\n0\n-15584170\n0\n0\n-3289651\n-1\n-2\n-1\n-1\n8\n");
}

}  // namespace

namespace {

// DefineSprite body with a one-frame header. The given tags are copied in order and the End tag is
// appended.
std::vector<uint8_t> SpriteOf(uint16_t id, const std::vector<std::vector<uint8_t>>& tags) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 1, 0};
    for (const auto& t : tags) {
        body.insert(body.end(), t.begin(), t.end());
    }
    body.push_back(0);
    body.push_back(0);
    return body;
}

TEST(Display, ButtonsShowTheirUpStateAsChildren) {
    swf::MovieWriter w(100, 100, 12, 6);
    Code inner;
    inner.GetVar("this").Op(kTrace).GetVar("_parent").Op(kTypeOf).Op(kTrace);
    w.Tag(39, SpriteOf(1, {TagBytes(12, inner.a.Bytes()), TagBytes(1, {})}));
    // DefineButton2 2: one record for the up state (sprite 1 at depth 1, no matrix or colour change).
    w.Tag(34, {2, 0, 0, 0, 0, 0x01, 1, 0, 1, 0, 0x00, 0x00, 0x00});
    // The button is placed at depth 1 and named instance1. The sprite in its up state becomes
    // instance2, and its _parent, the button, has typeof "object".
    w.Tag(26, PlaceChar(1, 2));
    Code outer;
    outer.GetVar("instance1").S("instance2").Op(kGetMember).Op(kTrace);
    w.Actions(outer.a);
    w.ShowFrame();
    // The sprite inside was placed before the frame's actions: its own actions run first.
    EXPECT_EQ(Play(w, 1), "_level0.instance1.instance2\nobject\n_level0.instance1.instance2\n");
}

TEST(Display, RewindingRemovesWhatScriptsMadeInTheTimelinesDepths) {
    swf::MovieWriter w(100, 100, 12, 8);
    Code first;
    // `low` is made at depth −100 and `high` at depth 5. After the third frame jumps back, the
    // second frame's actions run again and find `low` gone while `high` is still there.
    first.N(-100).S("low").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    first.N(5).S("high").CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    w.Actions(first.a);
    w.ShowFrame();
    Code second;
    second.GetVar("low").Op(kTypeOf).Op(kTrace).GetVar("high").Op(kTypeOf).Op(kTrace);
    w.Actions(second.a);
    w.ShowFrame();
    swf::ActionBuilder third;
    third.GotoFrame(1).Stop();
    w.Actions(third);
    w.ShowFrame();
    EXPECT_EQ(Play(w, 3), "movieclip\nmovieclip\nundefined\nmovieclip\n");
}

TEST(Display, ScriptDepthLimitsOfRemovalAndDuplication) {
    Code c;
    struct Made {
        const char* name;
        double depth;
    } made[] = {{"a", 2130690031}, {"b", 2130690032}, {"t", 1}};
    for (const Made& m : made) {
        c.N(m.depth).S(m.name).CallMethodOn("_root", "createEmptyMovieClip", 2).Op(kPop);
    }
    c.CallMethodOn("a", "removeMovieClip", 0).Op(kPop);
    c.CallMethodOn("b", "removeMovieClip", 0).Op(kPop);  // reserved depth: stays
    c.GetVar("a").Op(kTypeOf).Op(kTrace).GetVar("b").Op(kTypeOf).Op(kTrace);
    c.N(2130690044).S("ok").CallMethodOn("t", "duplicateMovieClip", 2).Op(kTypeOf).Op(kTrace);
    c.N(2130690045).S("no").CallMethodOn("t", "duplicateMovieClip", 2).Op(kTypeOf).Op(kTrace);
    EXPECT_EQ(RunCode(c).Joined(), "undefined\nmovieclip\nmovieclip\nundefined\n");
}

TEST(Display, StaticTextTakesNoInstanceNumberAndSelfPlacingSpritesEnd) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t font = w.DefineDeviceFont("Arial", u"ab");
    uint16_t text = w.DefineStaticText(font, u"ab", u"ab", 0, 200, 240, {0, 0, 0, 255});
    // The static text takes depth 1 without an instance number, so the sprite placed at depth 2 is
    // instance1 and the sprite it places inside itself is instance2.
    w.Place(1, text);
    const uint16_t self = 10;
    w.Tag(39, SpriteOf(self, {TagBytes(26, PlaceChar(1, self)), TagBytes(1, {})}));  // places itself
    w.Tag(26, PlaceChar(2, self));
    Code c;
    c.GetVar("instance1").Op(kTypeOf).Op(kTrace);  // the sprite is instance1
    c.GetVar("instance1").S("instance2").Op(kGetMember).Op(kTypeOf).Op(kTrace);
    w.Actions(c.a);
    w.ShowFrame();
    EXPECT_EQ(Play(w, 2), "movieclip\nmovieclip\n");
}

}  // namespace
