// Mouse and keyboard input: buttons and clips with button handlers under the pointer, their states and events,
// clip events and the Mouse and Key listeners, Key's answers and the hand cursor.
#include <gtest/gtest.h>

#include <tuple>

#include "EngineHarness.h"

namespace {

using enginetest::Code;

constexpr uint8_t kTrace = 0x26, kPop = 0x17, kAdd2 = 0x47, kSetMember = 0x4F, kNewObject = 0x40, kSetVariable = 0x1D;

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

std::vector<uint8_t> TagBytes(uint16_t code, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    Put16(out, static_cast<uint32_t>(code << 6 | 0x3F));
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A sprite of one frame: the PlaceObject2 bodies given, then ShowFrame and End.
std::vector<uint8_t> SpriteOf(uint16_t id, const std::vector<std::vector<uint8_t>>& places) {
    std::vector<uint8_t> body;
    Put16(body, id);
    Put16(body, 1);
    std::vector<std::vector<uint8_t>> tags;
    for (const auto& place : places) {
        tags.push_back(TagBytes(26, place));
    }
    tags.push_back(TagBytes(1, {}));
    tags.push_back(TagBytes(0, {}));
    for (const auto& tag : tags) {
        body.insert(body.end(), tag.begin(), tag.end());
    }
    return body;
}

// A sprite of one frame showing `shape` at depth 1.
std::vector<uint8_t> SpriteShowing(uint16_t id, uint16_t shape) {
    std::vector<uint8_t> place = {0x02};
    Put16(place, 1);
    Put16(place, shape);
    return SpriteOf(id, {place});
}

struct ClipAction {
    uint32_t events;
    Code code;
    uint8_t keyCode = 0;
};

// PlaceObject2 of a named character with clip actions.
std::vector<uint8_t> PlaceNamed(uint16_t depth,
                                uint16_t id,
                                const std::string& name,
                                const std::vector<ClipAction>& actions = {}) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(0x02 | 0x20 | (actions.empty() ? 0 : 0x80))};
    Put16(body, depth);
    Put16(body, id);
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    if (!actions.empty()) {
        uint32_t all = 0;
        for (const ClipAction& a : actions) {
            all |= a.events;
        }
        Put16(body, 0);
        Put32(body, all);
        for (const ClipAction& a : actions) {
            auto code = a.code.a.Bytes();
            bool key = a.events & 0x20000;
            Put32(body, a.events);
            Put32(body, static_cast<uint32_t>(code.size() + (key ? 1 : 0)));
            if (key) {
                body.push_back(a.keyCode);
            }
            body.insert(body.end(), code.begin(), code.end());
        }
        Put32(body, 0);
    }
    return body;
}

struct ButtonRecord {
    uint8_t states;  // 1 up, 2 over, 4 down, 8 hit
    uint16_t character;
};

// DefineButton2: each record at its own depth (from 1), no matrix or colour change; actions by conditions.
std::vector<uint8_t> Button2(uint16_t id,
                             const std::vector<ButtonRecord>& records,
                             const std::vector<std::pair<uint16_t, Code>>& actions,
                             bool menu = false) {
    std::vector<uint8_t> body;
    Put16(body, id);
    body.push_back(menu ? 1 : 0);  // tracked as a menu
    Put16(body, static_cast<uint32_t>(2 + records.size() * 7 + 1));
    uint16_t depth = 1;
    for (const ButtonRecord& r : records) {
        body.push_back(r.states);
        Put16(body, r.character);
        Put16(body, depth++);
        body.push_back(0);  // identity matrix
        body.push_back(0);  // no colour change
    }
    body.push_back(0);
    for (size_t i = 0; i < actions.size(); ++i) {
        auto code = actions[i].second.a.Bytes();
        Put16(body, i + 1 < actions.size() ? static_cast<uint32_t>(code.size() + 4) : 0);
        Put16(body, actions[i].first);
        body.insert(body.end(), code.begin(), code.end());
    }
    return body;
}

Code Says(const std::string& text) {
    Code c;
    c.S(text).Op(kTrace);
    return c;
}

// object.member = function () { body };
void SetMethod(Code& c, const std::string& object, const std::string& member, const Code& body) {
    c.GetVar(object).S(member).Function2("", {}, 0, 0, body).Op(kSetMember);
}

uint16_t Square(swf::MovieWriter& w, int x0, int y0, int x1, int y1) {
    swf::ShapeBuilder shape;
    shape.Rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20, shape.AddFill({255, 0, 0, 255}));
    return w.DefineShape(shape);
}

struct Played {
    std::vector<std::string> lines;
    std::shared_ptr<swf::Movie> movie;
    std::unique_ptr<engine::Player> player;
    std::string Take() {
        std::string s;
        for (const auto& l : lines) {
            s += l + "\n";
        }
        lines.clear();
        return s;
    }
};

std::unique_ptr<Played> Start(const swf::MovieWriter& w) {
    auto p = std::make_unique<Played>();
    p->movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    Played* raw = p.get();
    p->player = std::make_unique<engine::Player>(p->movie, [raw](const std::string& s) { raw->lines.push_back(s); });
    p->player->Tick();
    p->Take();
    return p;
}

const char* const kTransitions[] = {"rollOver", "rollOut",  "press",         "release",
                                    "dragOut",  "dragOver", "releaseOutside"};  // button conditions 1 << i
const uint32_t kClipFlags[] = {0x2000, 0x4000, 0x400, 0x800, 0x10000, 0x8000, 0x1000};

// A button (b) at 20..60 pixels showing shape up/over/down by state, hit by the up shape; a clip with button
// handlers (c) at 70..90 x 20..60, both with every handler tracing; a clip (d) at 70..90 x 70..90 with onPress
// and no hand cursor.
struct MouseMovie {
    uint16_t up, over, down;
    std::unique_ptr<Played> played;
};

MouseMovie MakeMouseMovie() {
    swf::MovieWriter w(100, 100, 12, 8);
    MouseMovie m;
    m.up = Square(w, 20, 20, 60, 60);
    m.over = Square(w, 20, 20, 60, 60);
    m.down = Square(w, 20, 20, 60, 60);
    uint16_t side = Square(w, 70, 20, 90, 60);
    uint16_t sprite = w.NewId();
    w.Tag(39, SpriteShowing(sprite, side));
    std::vector<std::pair<uint16_t, Code>> conditions;
    std::vector<ClipAction> handlers;
    Code script;
    for (int i = 0; i < 7; ++i) {
        std::string t = kTransitions[i];
        conditions.push_back({static_cast<uint16_t>(1 << i), Says("cond " + t)});
        handlers.push_back({kClipFlags[i], Says("c on(" + t + ")")});
        std::string method = "on" + std::string(1, static_cast<char>(std::toupper(t[0]))) + t.substr(1);
        SetMethod(script, "b", method, Says("b." + method));
        SetMethod(script, "c", method, Says("c." + method));
    }
    uint16_t button = w.NewId();
    w.Tag(34, Button2(button, {{1 | 8, m.up}, {2, m.over}, {4, m.down}}, conditions));
    w.Tag(26, PlaceNamed(1, button, "b"));
    w.Tag(26, PlaceNamed(2, sprite, "c", handlers));
    w.Tag(26, PlaceNamed(3, sprite, "d"));
    script.GetVar("d").S("_y").N(50).Op(kSetMember);
    SetMethod(script, "d", "onPress", Says("d.onPress"));
    script.GetVar("d").S("useHandCursor").a.PushBool(false);
    script.Op(kSetMember);
    w.Actions(script.a);
    w.ShowFrame();
    m.played = Start(w);
    return m;
}

// The character the button shows now.
uint16_t ShownBy(engine::Player& player, const std::string& name) {
    auto* b = static_cast<engine::Clip*>(player.Root()->ChildByName(name));
    return b && !b->children.empty() ? b->children.begin()->second->characterId : 0;
}

TEST(Input, MouseOnAButtonAndAClipWithHandlers) {
    MouseMovie m = MakeMouseMovie();
    engine::Player& player = *m.played->player;
    const struct {
        char op;  // m: move to (x, y) pixels, d: down, u: up
        int x, y;
        std::string lines;
        uint16_t shown;
        bool redraw;
    } steps[] = {
        {'m', 10, 10, "", m.up, false},
        {'m', 30, 30, "cond rollOver\nb.onRollOver\n", m.over, true},
        {'m', 40, 40, "", m.over, false},
        {'d', 0, 0, "cond press\nb.onPress\n", m.down, true},
        {'u', 0, 0, "cond release\nb.onRelease\n", m.over, true},
        {'d', 0, 0, "cond press\nb.onPress\n", m.down, true},
        // Held down, the button alone hears the pointer leave and come back, even over the clip.
        {'m', 80, 40, "cond dragOut\nb.onDragOut\n", m.over, true},
        {'m', 30, 30, "cond dragOver\nb.onDragOver\n", m.down, true},
        {'m', 80, 40, "cond dragOut\nb.onDragOut\n", m.over, true},
        // Let go outside: the clip under the pointer hears it come over afterwards.
        {'u', 0, 0, "cond releaseOutside\nb.onReleaseOutside\nc on(rollOver)\nc.onRollOver\n", m.up, true},
        {'d', 0, 0, "c on(press)\nc.onPress\n", m.up, true},
        {'u', 0, 0, "c on(release)\nc.onRelease\n", m.up, true},
        {'d', 0, 0, "c on(press)\nc.onPress\n", m.up, true},
        {'m', 10, 10, "c on(dragOut)\nc.onDragOut\n", m.up, true},
        {'m', 80, 30, "c on(dragOver)\nc.onDragOver\n", m.up, true},
        {'m', 30, 30, "c on(dragOut)\nc.onDragOut\n", m.up, true},
        {'u', 0, 0, "c on(releaseOutside)\nc.onReleaseOutside\ncond rollOver\nb.onRollOver\n", m.over, true},
        {'m', 80, 30, "cond rollOut\nb.onRollOut\nc on(rollOver)\nc.onRollOver\n", m.up, true},
        {'m', 80, 80, "c on(rollOut)\nc.onRollOut\n", m.up, true},  // over d, which has no roll handlers
        {'d', 0, 0, "d.onPress\n", m.up, true},
        {'u', 0, 0, "", m.up, false},
    };
    int i = 0;
    for (const auto& s : steps) {
        bool redraw = s.op == 'm' ? player.PointerMove(s.x * 20, s.y * 20)
                                  : (s.op == 'd' ? player.PointerDown() : player.PointerUp());
        EXPECT_EQ(m.played->Take(), s.lines) << "step " << i;
        EXPECT_EQ(ShownBy(player, "b"), s.shown) << "step " << i;
        EXPECT_EQ(redraw, s.redraw) << "step " << i;
        ++i;
    }
}

TEST(Input, HandCursorOverButtonsAndClipsWithHandlers) {
    MouseMovie m = MakeMouseMovie();
    engine::Player& player = *m.played->player;
    const struct {
        int x, y;
        bool hand;
    } points[] = {
        {30, 30, true},   // the button
        {10, 10, false},  // nothing
        {80, 40, true},   // the clip with handlers
        {80, 80, false},  // the clip whose useHandCursor is false
        {65, 40, false},  // between them
    };
    for (const auto& p : points) {
        player.PointerMove(p.x * 20, p.y * 20);
        EXPECT_EQ(player.HandCursor(), p.hand) << p.x << "," << p.y;
    }
    m.played->Take();
    // A disabled button takes no mouse: no hand, no press, no state change.
    avm1::Vm& vm = player.GetVm();
    vm.SetMember(player.Root()->ChildByName("b"), "enabled", avm1::Value::Bool(false));
    player.PointerMove(600, 600);
    EXPECT_FALSE(player.HandCursor());
    player.PointerDown();
    player.PointerUp();
    EXPECT_EQ(m.played->Take(), "");
    EXPECT_EQ(ShownBy(player, "b"), m.up);
}

// Which button or clip the pointer reaches: clipping layers limit what they clip, buttons inside plain clips are
// reached through their transforms, invisible and disabled clips are passed over, and a clip with handlers takes
// the mouse for everything inside it. Clips moving under a still pointer are noticed by the next frame.
TEST(Input, TheTargetUnderThePointer) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t square = Square(w, 20, 20, 60, 60), left = Square(w, 0, 0, 40, 100), small = Square(w, 0, 0, 10, 10);
    uint16_t outer = w.NewId(), inner = w.NewId(), holder = w.NewId(), cover = w.NewId();
    w.Tag(34, Button2(outer, {{1 | 8, square}}, {{4, Says("outer press")}}));
    w.Tag(34, Button2(inner, {{1 | 8, small}}, {{1, Says("inner over")}, {4, Says("inner press")}}));
    w.Tag(39, SpriteOf(holder, {PlaceNamed(1, inner, "inner")}));
    w.Tag(39, SpriteShowing(cover, square));
    w.PlaceClipLayer(1, left, 2);
    w.Tag(26, PlaceNamed(2, outer, "outer"));
    w.Tag(26, PlaceNamed(3, holder, "holder"));
    w.Tag(26, PlaceNamed(4, cover, "cover", {{0x400, Says("cover press")}}));
    Code script;
    script.GetVar("holder").S("_x").N(70).Op(kSetMember);
    script.GetVar("holder").S("_y").N(70).Op(kSetMember);
    script.GetVar("cover").S("_visible").a.PushBool(false);
    script.Op(kSetMember);
    script.S("holderPress").Function2("", {}, 0, 0, Says("holder press")).Op(kSetVariable);
    w.Actions(script.a);
    w.ShowFrame();
    auto played = Start(w);
    engine::Player& player = *played->player;
    avm1::Vm& vm = player.GetVm();
    auto set = [&](const char* clip, const char* property, avm1::Value v) {
        vm.SetMember(player.Root()->ChildByName(clip), property, v);
    };
    auto click = [&](int x, int y) {
        player.PointerMove(x * 20, y * 20);
        player.PointerDown();
        player.PointerUp();
        player.PointerMove(0, 0);
        return played->Take();
    };
    EXPECT_EQ(click(30, 30), "outer press\n");
    EXPECT_EQ(click(50, 50), "");  // the clipping layer hides this part of the button
    EXPECT_EQ(click(75, 75), "inner over\ninner press\n");
    EXPECT_EQ(click(85, 85), "");
    set("cover", "_visible", avm1::Value::Bool(true));
    EXPECT_EQ(click(30, 30), "cover press\n");
    set("cover", "enabled", avm1::Value::Bool(false));
    EXPECT_EQ(click(30, 30), "outer press\n");
    // The button comes under the pointer by itself.
    player.PointerMove(50 * 20, 95 * 20);
    set("holder", "_x", avm1::Value::Number(45));
    set("holder", "_y", avm1::Value::Number(90));
    EXPECT_EQ(played->Take(), "");
    player.Tick();
    EXPECT_EQ(played->Take(), "inner over\n");
    EXPECT_TRUE(player.HandCursor());
    set("holder", "onPress", vm.GetMember(player.Root(), "holderPress"));
    EXPECT_EQ(click(50, 95), "holder press\n");
}

// A character that two states show alike stays the same clip when the button switches between them.
TEST(Input, ButtonStatesKeepWhatBothShow) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t base = Square(w, 20, 20, 60, 60), ring = Square(w, 10, 10, 70, 70);
    uint16_t button = w.NewId();
    w.Tag(34, Button2(button, {{1 | 2 | 8, base}, {2, ring}}, {}));
    w.Tag(26, PlaceNamed(1, button, "b"));
    w.ShowFrame();
    auto played = Start(w);
    engine::Player& player = *played->player;
    auto* b = static_cast<engine::Clip*>(player.Root()->ChildByName("b"));
    ASSERT_EQ(b->children.size(), 1u);
    engine::Clip* shown = b->children.begin()->second;
    EXPECT_TRUE(player.PointerMove(600, 600));  // no script, but the button changed
    ASSERT_EQ(b->children.size(), 2u);
    EXPECT_EQ(b->children.begin()->second, shown);
    EXPECT_EQ(std::next(b->children.begin())->second->characterId, ring);
    EXPECT_TRUE(player.PointerMove(0, 0));
    ASSERT_EQ(b->children.size(), 1u);
    EXPECT_EQ(b->children.begin()->second, shown);
}

// Buttons tracked as menus: held down, the pointer leaves one (idle again) and goes down on the next it comes over.
TEST(Input, MenuButtonsPassThePressedPointerOn) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t left = Square(w, 20, 20, 40, 40), right = Square(w, 60, 20, 80, 40);
    for (auto [name, square, depth] : {std::tuple{"m1", left, 1}, std::tuple{"m2", right, 2}}) {
        std::string n = name;
        uint16_t id = w.NewId();
        w.Tag(34, Button2(id, {{1 | 8, square}},
                          {{0x04, Says(n + " press")},
                           {0x08, Says(n + " release")},
                           {0x80, Says(n + " idle to down")},
                           {0x100, Says(n + " down to idle")}},
                          true));
        w.Tag(26, PlaceNamed(static_cast<uint16_t>(depth), id, n));
    }
    w.ShowFrame();
    auto played = Start(w);
    engine::Player& player = *played->player;
    auto state = [&](const char* name) {
        return static_cast<engine::Clip*>(player.Root()->ChildByName(name))->buttonState;
    };
    player.PointerMove(600, 600);
    player.PointerDown();
    EXPECT_EQ(played->Take(), "m1 press\n");
    player.PointerMove(1400, 600);
    EXPECT_EQ(played->Take(), "m1 down to idle\nm2 idle to down\n");
    EXPECT_EQ(state("m1"), 1);
    EXPECT_EQ(state("m2"), 4);
    player.PointerUp();
    EXPECT_EQ(played->Take(), "m2 release\n");
    EXPECT_EQ(state("m2"), 2);
    // Pressed outside both, the held pointer still goes down on a menu button it comes over.
    player.PointerMove(1000, 1800);
    player.PointerDown();
    player.PointerMove(600, 600);
    EXPECT_EQ(played->Take(), "m1 idle to down\n");
}

// Concatenates the values the codes push with spaces between them and traces the result.
Code TraceJoined(const std::vector<Code>& parts) {
    Code c;
    for (size_t i = 0; i < parts.size(); ++i) {
        c.Append(parts[i]);
        if (i > 0) {
            c.Op(kAdd2);
        }
        if (i + 1 < parts.size()) {
            c.S(" ").Op(kAdd2);
        }
    }
    return c.Op(kTrace);
}

Code Var(const std::string& name) {
    Code c;
    c.GetVar(name);
    return c;
}

Code Text(const std::string& s) {
    Code c;
    c.S(s);
    return c;
}

void NewListener(Code& c, const std::string& name, const std::string& broadcaster) {
    c.S(name).I(0).S("Object").Op(kNewObject).Op(kSetVariable);
    c.GetVar(name).CallMethodOn(broadcaster, "addListener", 1).Op(kPop);
}

TEST(Input, MouseListenersAndClipEventsHearEveryPointerChange) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t sprite = w.NewId();
    w.Tag(39, SpriteShowing(sprite, Square(w, 0, 0, 10, 10)));
    auto events = [] {
        return std::vector<ClipAction>{
            {0x08, TraceJoined({Var("_name"), Text("move"), Var("_xmouse"), Var("_ymouse")})},
            {0x10, TraceJoined({Var("_name"), Text("down")})},
            {0x20, TraceJoined({Var("_name"), Text("up")})},
        };
    };
    w.Tag(26, PlaceNamed(1, sprite, "a", events()));
    w.Tag(26, PlaceNamed(2, sprite, "bb", events()));
    Code script;
    script.GetVar("a").S("_x").N(10).Op(kSetMember);
    script.GetVar("bb").S("_xscale").N(200).Op(kSetMember);
    script.GetVar("bb").S("_yscale").N(50).Op(kSetMember);
    SetMethod(script, "_root", "onMouseDown", Says("_root.onMouseDown"));
    NewListener(script, "o", "Mouse");
    SetMethod(script, "o", "onMouseMove", Says("listener move"));
    SetMethod(script, "o", "onMouseDown", Says("listener down"));
    SetMethod(script, "o", "onMouseUp", Says("listener up"));
    w.Actions(script.a);
    w.ShowFrame();
    auto played = Start(w);
    engine::Player& player = *played->player;
    // Every clip hears the pointer, wherever it is, newest first; _xmouse/_ymouse are the pointer in each clip.
    EXPECT_TRUE(player.PointerMove(800, 600));
    EXPECT_EQ(played->Take(), "bb move 20 60\na move 30 30\nlistener move\n");
    EXPECT_TRUE(player.PointerDown());
    EXPECT_EQ(played->Take(), "bb down\na down\n_root.onMouseDown\nlistener down\n");
    EXPECT_TRUE(player.PointerUp());
    EXPECT_EQ(played->Take(), "bb up\na up\nlistener up\n");
    EXPECT_FALSE(player.PointerUp());  // not down: nothing happens
    EXPECT_EQ(played->Take(), "");
    // The root's own pointer, read by a frame script.
    player.PointerMove(250, 130);
    played->Take();
    Code read;
    read.Append(TraceJoined({Var("_root._xmouse"), Var("_root._ymouse")}));
    auto* root = player.Root();
    player.GetVm().RunTimelineCode(std::make_shared<const std::vector<uint8_t>>(read.a.Bytes()), root, 8);
    EXPECT_EQ(played->Take(), "12.5 6.5\n");
}

TEST(Input, KeysReachListenersClipEventsAndButtonKeyConditions) {
    swf::MovieWriter w(100, 100, 12, 8);
    uint16_t square = Square(w, 0, 0, 10, 10);
    uint16_t sprite = w.NewId();
    w.Tag(39, SpriteShowing(sprite, square));
    uint16_t button = w.NewId();
    w.Tag(34, Button2(button, {{1 | 8, square}},
                      {{97 << 9, Says("button a")}, {1 << 9, Says("button left")}, {13 << 9, Says("button enter")}}));
    w.Tag(26, PlaceNamed(1, button, "b"));
    w.Tag(26, PlaceNamed(2, sprite, "c",
                         {{0x40, Says("clip keyDown")}, {0x80, Says("clip keyUp")}, {0x20000, Says("clip left"), 1}}));
    Code script;
    NewListener(script, "k", "Key");
    Code code, ascii, held, heldUp;
    code.CallMethodOn("Key", "getCode", 0);
    ascii.CallMethodOn("Key", "getAscii", 0);
    held.I(65).CallMethodOn("Key", "isDown", 1);
    SetMethod(script, "k", "onKeyDown", TraceJoined({Text("down"), code, ascii, held}));
    SetMethod(script, "k", "onKeyUp", TraceJoined({Text("up"), code, ascii, held}));
    w.Actions(script.a);
    w.ShowFrame();
    auto played = Start(w);
    engine::Player& player = *played->player;
    const struct {
        bool down;
        int key;
        char16_t ch;
        std::string lines;
    } cases[] = {
        {true, 65, u'a', "clip keyDown\ndown 65 97 true\nbutton a\n"},
        {true, 0x25, 0, "clip keyDown\ndown 37 0 true\nbutton left\nclip left\n"},  // 'a' still held
        {false, 65, 0, "clip keyUp\nup 65 97 false\n"},
        {false, 0x25, 0, "clip keyUp\nup 37 0 false\n"},
        {true, 13, 13, "clip keyDown\ndown 13 13 false\nbutton enter\n"},
        {true, 66, u'B', "clip keyDown\ndown 66 66 false\n"},  // no condition for 'B'
    };
    for (const auto& k : cases) {
        bool ran = k.down ? player.KeyDown(k.key, k.ch) : player.KeyUp(k.key);
        EXPECT_TRUE(ran) << k.key;
        EXPECT_EQ(played->Take(), k.lines) << k.key << (k.down ? " down" : " up");
    }
    EXPECT_TRUE(player.IsKeyDown(13));
    EXPECT_FALSE(player.IsKeyDown(65));
}

}  // namespace
