// TextField as scripts see it: the field's settings as getter/setter properties of TextField.prototype, and the
// listeners every field broadcasts to.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/display/Player.h"
#include "engine/text/FieldText.h"
#include "engine/text/HtmlText.h"

namespace engine {

using avm1::Object;
using avm1::Value;
using avm1::Vm;

namespace {

// The DefineEditText flag word, high byte first.
enum EditTextFlag : uint16_t {
    kWordWrap = 0x4000,
    kMultiline = 0x2000,
    kPassword = 0x1000,
    kReadOnly = 0x0800,
    kHasTextColor = 0x0400,
    kAutoSize = 0x0040,
    kNoSelect = 0x0010,
    kBorder = 0x0008,
    kHtml = 0x0002,
    kUseOutlines = 0x0001,
};

Clip* AsTextField(Object* self) {
    if (!self || !self->IsClip()) {
        return nullptr;
    }
    Clip* c = static_cast<Clip*>(self);
    return c->kind == swf::CharacterKind::kEditText ? c : nullptr;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// A flag of the field, read and written through a pointer to its member.
struct BoolSetting {
    const char* name;
    bool TextFieldState::*member;
};

constexpr BoolSetting kBoolSettings[] = {
    {"background", &TextFieldState::background},
    {"border", &TextFieldState::border},
    {"multiline", &TextFieldState::multiline},
    {"wordWrap", &TextFieldState::wordWrap},
    {"password", &TextFieldState::password},
    {"selectable", &TextFieldState::selectable},
    {"html", &TextFieldState::html},
    {"condenseWhite", &TextFieldState::condenseWhite},
    {"embedFonts", &TextFieldState::embedFonts},
    {"mouseWheelEnabled", &TextFieldState::mouseWheelEnabled},
};

struct ColorSetting {
    const char* name;
    uint32_t TextFieldState::*member;
};

constexpr ColorSetting kColorSettings[] = {
    {"backgroundColor", &TextFieldState::backgroundColor},
    {"borderColor", &TextFieldState::borderColor},
    {"textColor", &TextFieldState::textColor},
};

Value TextGet(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = avm1::NativeCalleeName(vm);
    Clip* t = AsTextField(self);
    if (!t) {
        return {};
    }
    TextFieldState& s = t->text;
    for (const BoolSetting& b : kBoolSettings) {
        if (name == b.name) {
            return Value::Bool(s.*(b.member));
        }
    }
    for (const ColorSetting& c : kColorSettings) {
        if (name == c.name) {
            return Value::Number(s.*(c.member));
        }
    }
    if (name == "type") {
        return Value::String(s.input ? "input" : "dynamic");
    }
    if (name == "maxChars") {
        return s.maxChars == 0 ? Value::Null() : Value::Number(s.maxChars);
    }
    if (name == "autoSize") {
        return Value::String(s.autoSize);
    }
    if (name == "length") {
        std::string text = vm.ToString(vm.GetMember(t, "text"));
        return Value::Number(static_cast<double>(avm1::ToUtf16(text).size()));
    }
    if (name == "htmlText") {
        if (!s.html) {
            return Value::String(vm.ToString(vm.GetMember(t, "text")));
        }
        return Value::String(text::RichToHtml(FieldRich(t)));
    }
    if (name == "textWidth" || name == "textHeight") {
        const text::Layout layout = text::LayOut(ShownText(t), FieldStyles(t));
        // Whole pixels, cut down, as the player reports them.
        return Value::Number(std::floor((name == "textWidth" ? layout.textWidth : layout.textHeight) / 20));
    }
    if (name == "scroll" || name == "maxscroll" || name == "bottomScroll") {
        return Value::Number(1);
    }
    if (name == "hscroll" || name == "maxhscroll") {
        return Value::Number(0);
    }
    return {};
}

Value TextSet(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = avm1::NativeCalleeName(vm);
    Clip* t = AsTextField(self);
    if (!t) {
        return {};
    }
    TextFieldState& s = t->text;
    Value v = avm1::Arg(a, 0);
    for (const BoolSetting& b : kBoolSettings) {
        if (name == b.name) {
            s.*(b.member) = vm.ToBool(v);
            return {};
        }
    }
    for (const ColorSetting& c : kColorSettings) {
        if (name == c.name) {
            s.*(c.member) = avm1::ToUint32(vm.ToNumber(v)) & 0xFFFFFF;
            if (c.member == &TextFieldState::textColor) {
                // The colour of all the text and of new text.
                text::RichText& rich = FieldRich(t);
                rich.Change(0, rich.text.size(), [&](FieldFormat& f) { f.color = s.textColor; });
                s.format.color = s.newFormat.color = s.textColor;
            }
            return {};
        }
    }
    if (name == "htmlText") {
        std::string markup = vm.ToString(v);
        if (s.html) {
            SetFieldRich(t, text::HtmlToRich(markup, s.condenseWhite, s.multiline, s.newFormat));
        } else {
            vm.SetMember(t, "text", Value::String(markup));
        }
    } else if (name == "type") {
        std::string type = Lower(vm.ToString(v));
        if (type == "input" || type == "dynamic") {
            s.input = type == "input";
        }
    } else if (name == "maxChars") {
        s.maxChars = v.IsNullish() ? 0 : std::max(0, avm1::ToInt32(vm.ToNumber(v)));
    } else if (name == "autoSize") {
        // true is "left"; the names are read without regard to case; anything else is "none".
        std::string mode = "none";
        if (v.type == avm1::Type::kBool) {
            mode = v.boolean ? "left" : "none";
        } else if (v.IsString() || v.IsObject()) {
            std::string m = Lower(vm.ToString(v));
            if (m == "left" || m == "right" || m == "center") {
                mode = m;
            }
        }
        s.autoSize = mode;
    }
    return {};
}

// The format's fields, in the order TextFormat lists them.
template <typename Fn>
void EachFormatField(FieldFormat& f, Fn&& fn) {
    fn("font", f.font);
    fn("size", f.size);
    fn("color", f.color);
    fn("bold", f.bold);
    fn("italic", f.italic);
    fn("underline", f.underline);
    fn("url", f.url);
    fn("target", f.target);
    fn("align", f.align);
    fn("leftMargin", f.leftMargin);
    fn("rightMargin", f.rightMargin);
    fn("indent", f.indent);
    fn("leading", f.leading);
    fn("blockIndent", f.blockIndent);
    fn("bullet", f.bullet);
    fn("kerning", f.kerning);
    fn("letterSpacing", f.letterSpacing);
}

bool IsParagraphField(const std::string& name) {
    return name == "align" || name == "leftMargin" || name == "rightMargin" || name == "indent" || name == "leading" ||
           name == "blockIndent" || name == "bullet";
}

// A new TextFormat holding `f`, through TextFormat's own setters (they coerce as scripts' writes do); the fields
// named in `mixed` stay null.
Value FormatObject(Vm& vm, FieldFormat f, const std::vector<std::string>& mixed = {}) {
    Value made = vm.Construct(vm.GetMember(vm.global, "TextFormat"), {});
    if (!made.IsObject()) {
        return made;
    }
    Object* o = made.object;
    EachFormatField(f, [&](const char* name, auto& field) {
        using T = std::decay_t<decltype(field)>;
        if (std::find(mixed.begin(), mixed.end(), name) != mixed.end()) {
            vm.SetMember(o, name, Value::Null());
        } else if constexpr (std::is_same_v<T, std::string>) {
            vm.SetMember(o, name, Value::String(field));
        } else if constexpr (std::is_same_v<T, bool>) {
            vm.SetMember(o, name, Value::Bool(field));
        } else {
            vm.SetMember(o, name, Value::Number(static_cast<double>(field)));
        }
    });
    if (std::find(mixed.begin(), mixed.end(), "tabStops") != mixed.end()) {
        vm.SetMember(o, "tabStops", Value::Null());
    } else {
        std::vector<Value> stops;
        for (double t : f.tabStops) {
            stops.push_back(Value::Number(t));
        }
        vm.SetMember(o, "tabStops", Value::Obj(vm.NewArray(stops)));
    }
    return made;
}

enum class FormatPart { kAll, kCharacter, kParagraph };

// The fields of a TextFormat that are set (neither null nor undefined) written into `f`: all of them, or only
// the character or the paragraph ones.
void ApplyFormat(Vm& vm, const Value& from, FieldFormat& f, FormatPart part = FormatPart::kAll) {
    if (!from.IsObject()) {
        return;
    }
    EachFormatField(f, [&](const char* name, auto& field) {
        if (part != FormatPart::kAll && IsParagraphField(name) != (part == FormatPart::kParagraph)) {
            return;
        }
        Value v = vm.GetMember(from.object, name);
        if (v.IsNullish()) {
            return;
        }
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) {
            field = vm.ToString(v);
        } else if constexpr (std::is_same_v<T, bool>) {
            field = vm.ToBool(v);
        } else if constexpr (std::is_same_v<T, uint32_t>) {
            field = avm1::ToUint32(vm.ToNumber(v)) & 0xFFFFFF;
        } else {
            field = vm.ToNumber(v);
        }
    });
    // Tab stops are a paragraph field: an array of pixels (TextFormat keeps them as one).
    Value stops = vm.GetMember(from.object, "tabStops");
    if (part != FormatPart::kCharacter && stops.IsObject()) {
        const double length = vm.ToNumber(vm.GetMember(stops.object, "length"));
        f.tabStops.clear();
        for (double i = 0; i < length && i < 65536; ++i) {
            f.tabStops.push_back(vm.ToNumber(vm.GetMember(stops.object, std::to_string(static_cast<int>(i)))));
        }
    }
}

// The characters [begin, end) that the arguments before the format name: none is all the text, one index is that
// character, two are a range. Indexes are clamped to the text.
std::pair<size_t, size_t> FormatRange(Vm& vm, const std::vector<Value>& a, size_t args, size_t length) {
    auto index = [&](size_t i) {
        const double d = avm1::ToInteger(vm.ToNumber(a[i]));
        return static_cast<size_t>(std::clamp(d, 0.0, static_cast<double>(length)));
    };
    if (args == 0 || (args >= 1 && a[0].IsNullish()) || (args >= 1 && avm1::ToInteger(vm.ToNumber(a[0])) < 0)) {
        return {0, length};
    }
    const size_t begin = index(0);
    if (args == 1 || a[1].IsNullish() || avm1::ToInteger(vm.ToNumber(a[1])) < 0) {
        return {begin, std::min(length, begin + 1)};
    }
    return {begin, index(1)};
}

// getTextFormat([begin, [end]]): the format of the characters named; a field whose value differs between them is
// null.
Value GetTextFormat(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* t = AsTextField(self);
    if (!t) {
        return {};
    }
    const text::RichText& rich = FieldRich(t);
    auto [begin, end] = FormatRange(vm, a, std::min<size_t>(a.size(), 2), rich.text.size());
    if (begin >= end) {
        return FormatObject(vm, rich.text.empty() ? t->text.format : rich.At(std::min(begin, rich.text.size() - 1)));
    }
    FieldFormat first = rich.At(begin);
    std::vector<std::string> mixed;
    for (size_t i = begin + 1; i < end; ++i) {
        FieldFormat other = rich.At(i);
        EachFormatField(first, [&](const char* name, auto& field) {
            bool differs = false;
            EachFormatField(other, [&](const char* otherName, auto& otherField) {
                if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::decay_t<decltype(otherField)>>) {
                    if (std::strcmp(name, otherName) == 0 && field != otherField) {
                        differs = true;
                    }
                }
            });
            if (differs && std::find(mixed.begin(), mixed.end(), name) == mixed.end()) {
                mixed.emplace_back(name);
            }
        });
        if (other.tabStops != first.tabStops && std::find(mixed.begin(), mixed.end(), "tabStops") == mixed.end()) {
            mixed.emplace_back("tabStops");
        }
    }
    return FormatObject(vm, first, mixed);
}

Value GetNewTextFormat(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* t = AsTextField(self);
    return t ? FormatObject(vm, t->text.newFormat) : Value{};
}

// setTextFormat([begin, [end,]] format): the character fields set apply to the characters named, the paragraph
// fields to every paragraph they touch. With no range the field's own format (of text a script assigns later)
// changes too.
Value SetTextFormat(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* t = AsTextField(self);
    if (!t || a.empty()) {
        return {};
    }
    const Value format = a.back();
    text::RichText& rich = FieldRich(t);
    auto [begin, end] = FormatRange(vm, a, a.size() - 1, rich.text.size());
    if (a.size() == 1) {
        ApplyFormat(vm, format, t->text.format);
    }
    if (begin >= end) {
        return {};
    }
    rich.Change(begin, end, [&](FieldFormat& f) { ApplyFormat(vm, format, f, FormatPart::kCharacter); });
    for (const text::RichText::Paragraph& p : rich.Paragraphs()) {
        if (p.begin < end && p.next > begin) {
            rich.Change(p.begin, std::max(p.next, p.begin + 1),
                        [&](FieldFormat& f) { ApplyFormat(vm, format, f, FormatPart::kParagraph); });
        }
    }
    return {};
}

Value SetNewTextFormat(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* t = AsTextField(self);
    if (t) {
        ApplyFormat(vm, avm1::Arg(a, 0), t->text.newFormat);
    }
    return {};
}

// ----- Selection: which clip, button or text field has the focus (held as the Selection object's own value).

Clip* Focused(Vm& vm, Object* selection) {
    Object* live = selection->data.IsObject() ? vm.LiveClip(selection->data.object) : nullptr;
    return live && live->IsClip() ? static_cast<Clip*>(live) : nullptr;
}

Value FocusValue(Clip* c) {
    return c ? Value::String(c->TargetPath()) : Value::Null();
}

Value FocusObject(Clip* c) {
    return c ? Value::Obj(c) : Value::Null();
}

void CallHandler(Vm& vm, Object* on, const char* name, std::vector<Value> args) {
    Value fn = vm.GetMember(on, name);
    if (fn.IsObject()) {
        vm.Call(fn, on, std::move(args));
    }
}

// A button or clip given the focus by a script is shown as under the mouse, and the next look at the mouse, which
// is elsewhere, takes that back: it hears onRollOver and then onRollOut after the running script, each time.
void ShowFocus(Clip* c) {
    if (!c || c->kind == swf::CharacterKind::kEditText) {
        return;
    }
    c->player->QueueEvent(c, kEventRollOver, "onRollOver");
    c->player->QueueEvent(c, kEventRollOut, "onRollOut");
}

Value SelectionGetFocus(Vm& vm, Object* self, std::vector<Value>& a) {
    return self ? FocusValue(Focused(vm, self)) : Value::Null();
}

// setFocus(target): a clip, button or text field, its path, or null to take the focus away. The clip that loses
// the focus hears onKillFocus(new), the one that gains it onSetFocus(old), then Selection's listeners
// onSetFocus(old, new). Returns whether the focus was set.
Value SelectionSetFocus(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return Value::Bool(false);
    }
    Value target = avm1::Arg(a, 0);
    Clip* next = nullptr;
    if (target.IsObject() && target.object->IsClip()) {
        next = static_cast<Clip*>(target.object);
    } else if (target.IsString()) {
        Clip* base = static_cast<Clip*>(vm.currentTarget);
        avm1::ClipObject* found = base ? vm.ResolveClipPath(base, vm.ToString(target)) : nullptr;
        next = found ? static_cast<Clip*>(found) : nullptr;
    }
    if (!next && !target.IsNullish()) {
        return Value::Bool(false);
    }
    Clip* old = Focused(vm, self);
    if (old == next) {
        ShowFocus(next);
        return Value::Bool(true);
    }
    self->data = next ? Value::Obj(next) : Value{};
    if (old) {
        CallHandler(vm, old, "onKillFocus", {FocusObject(next)});
    }
    if (next) {
        CallHandler(vm, next, "onSetFocus", {FocusObject(old)});
    }
    vm.CallMethod(self, "broadcastMessage", {Value::String("onSetFocus"), FocusObject(old), FocusObject(next)});
    ShowFocus(next);
    return Value::Bool(true);
}

// Text selection inside the focused field: none is kept, so the caret is at the start of a focused field.
Value SelectionIndex(Vm& vm, Object* self, std::vector<Value>& a) {
    Clip* f = self ? Focused(vm, self) : nullptr;
    return Value::Number(f && f->kind == swf::CharacterKind::kEditText ? 0 : -1);
}

}  // namespace

void Player::InstallTextField(Object* proto) {
    Vm& vm = *vm_;
    auto property = [&](const char* name, bool writable) {
        avm1::DefineNativeProperty(vm, proto, name, TextGet, writable ? TextSet : nullptr,
                                   avm1::kDontEnum | avm1::kDontDelete);
    };
    for (const BoolSetting& b : kBoolSettings) {
        property(b.name, true);
    }
    for (const ColorSetting& c : kColorSettings) {
        property(c.name, true);
    }
    for (const char* name : {"type", "maxChars", "autoSize", "htmlText"}) {
        property(name, true);
    }
    const std::pair<const char*, avm1::NativeFn> methods[] = {{"getTextFormat", GetTextFormat},
                                                              {"getNewTextFormat", GetNewTextFormat},
                                                              {"setTextFormat", SetTextFormat},
                                                              {"setNewTextFormat", SetNewTextFormat}};
    for (const auto& [name, fn] : methods) {
        vm.NewNative(name, fn, proto, avm1::kDontEnum | avm1::kDontDelete);
    }
    Object* selection = vm.NewObject();
    vm.Define(vm.global, "Selection", Value::Obj(selection), avm1::kDontEnum);
    Value broadcaster = vm.GetMember(vm.global, "AsBroadcaster");
    if (broadcaster.IsObject()) {
        vm.Call(vm.GetMember(broadcaster.object, "initialize"), nullptr, {Value::Obj(selection)});
    }
    const std::pair<const char*, avm1::NativeFn> selectionMethods[] = {
        {"getFocus", SelectionGetFocus}, {"setFocus", SelectionSetFocus},   {"getBeginIndex", SelectionIndex},
        {"getEndIndex", SelectionIndex}, {"getCaretIndex", SelectionIndex}, {"setSelection", SelectionIndex},
    };
    for (const auto& [name, fn] : selectionMethods) {
        vm.NewNative(name, fn, selection, avm1::kDontEnum | avm1::kDontDelete);
    }
    for (const char* name :
         {"length", "textWidth", "textHeight", "scroll", "maxscroll", "bottomScroll", "hscroll", "maxhscroll"}) {
        property(name, false);
    }
}

void Player::InitTextField(Clip* clip, const swf::EditText* definition) {
    TextFieldState& s = clip->text;
    if (definition) {
        s.box = definition->bounds;
        uint16_t f = definition->flags;
        s.wordWrap = f & kWordWrap;
        s.multiline = f & kMultiline;
        s.password = f & kPassword;
        s.input = !(f & kReadOnly);
        s.selectable = !(f & kNoSelect);
        s.border = s.background = f & kBorder;
        s.html = f & kHtml;
        s.embedFonts = f & kUseOutlines;
        if (f & kAutoSize) {
            s.autoSize = "left";
        }
        if (f & kHasTextColor) {
            const swf::Rgba& c = definition->color;
            s.textColor = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        }
        s.maxChars = definition->maxLength;
        FieldFormat& n = s.newFormat;
        n.color = s.textColor;
        auto font = movie_->fonts.find(definition->fontId);
        if (definition->fontId != 0 && font != movie_->fonts.end()) {
            // Plain text is in the font's style; the markup of an HTML field sets its own.
            n.font = font->second.name;
            n.bold = font->second.bold && !s.html;
            n.italic = font->second.italic && !s.html;
        }
        if (definition->fontHeight > 0) {
            n.size = definition->fontHeight / 20.0;
        }
        if (definition->hasLayout) {
            static const char* const kAligns[] = {"left", "right", "center", "justify"};
            n.align = kAligns[definition->align & 3];
            n.leftMargin = definition->leftMargin / 20.0;
            n.rightMargin = definition->rightMargin / 20.0;
            n.indent = definition->indent / 20.0;
            n.leading = definition->leading / 20.0;
        }
        s.format = n;
        if (s.html) {
            // The initial text of an HTML field is markup; text a script assigns later takes the format of its
            // first character.
            s.rich = text::HtmlToRich(definition->initialText, s.condenseWhite, s.multiline, n);
            if (!s.rich.text.empty()) {
                s.format = s.rich.At(0);
            }
            s.richFor = avm1::FromUtf16(s.rich.text);
            s.richMade = true;
            vm_->Define(clip, "text", Value::String(s.richFor));
        }
    }
    // Every field broadcasts its events to its listeners, itself first.
    Vm& vm = *vm_;
    Value broadcaster = vm.GetMember(vm.global, "AsBroadcaster");
    if (broadcaster.IsObject()) {
        vm.Call(vm.GetMember(broadcaster.object, "initialize"), nullptr, {Value::Obj(clip)});
        Value list = vm.GetMember(clip, "_listeners");
        if (list.IsObject()) {
            vm.ArrayPush(list.object, Value::Obj(clip));
        }
    }
}

}  // namespace engine
