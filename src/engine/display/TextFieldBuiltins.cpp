// TextField as scripts see it: the field's settings as getter/setter properties of TextField.prototype, and the
// listeners every field broadcasts to.
#include <cctype>
#include <cmath>

#include "engine/display/Player.h"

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
            return {};
        }
    }
    if (name == "type") {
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
    for (const char* name : {"type", "maxChars", "autoSize"}) {
        property(name, true);
    }
    for (const char* name : {"length", "scroll", "maxscroll", "bottomScroll", "hscroll", "maxhscroll"}) {
        property(name, false);
    }
}

void Player::InitTextField(Clip* clip, const swf::EditText* definition) {
    TextFieldState& s = clip->text;
    if (definition) {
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
