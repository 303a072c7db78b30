// Classes beyond the core language that timeline movies reach through _global: TextFormat, the flash.geom value
// classes ColorTransform and Matrix, MovieClipLoader and LocalConnection.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/avm1/NativeStore.h"
#include "engine/avm1/Vm.h"

namespace avm1 {

// A property with a native getter and setter; both functions carry the property's name in `data`.
void DefineNativeProperty(Vm& vm, Object* into, const char* name, NativeFn get, NativeFn set, uint32_t flags) {
    // The getter and setter are separate function objects, and each records the property name in
    // `data`. That lets one shared native, such as TextFormatGet, find out through
    // NativeCalleeName which property it is serving.
    Object* g = vm.NewFunction(get);
    g->data = Value::String(name);
    Object* s = nullptr;
    if (set) {
        s = vm.NewFunction(set);
        s->data = Value::String(name);
    }
    // The new property is added under the VM key for `name`, then given the accessors and the
    // caller's flags. When no setter is passed, the setter stays null.
    Property& p = into->props.Add(vm.Key(name), name);
    p.getter = g;
    p.setter = s;
    p.flags = flags;
}

// Returns the name stored in the running native's `data`. It returns an empty string when no
// native is running or its data is not a string.
std::string NativeCalleeName(Vm& vm) {
    return vm.nativeCallee && vm.nativeCallee->data.IsString() ? vm.nativeCallee->data.text : std::string();
}

namespace {

// A name that was never written reads as undefined (`Value{}`). Callers map this themselves:
// TextFormatGet turns it into null and ColorField turns it into 0.
Value StoreGet(Vm& vm, Object* store, const std::string& name) {
    Property* p = store->props.Find(name);
    return p ? p->value : Value{};
}

// The property is created on its first write, with `name` used as both key and name. Later writes
// overwrite the value in place.
void StorePut(Vm& vm, Object* store, const std::string& name, const Value& v) {
    Property* p = store->props.Find(name);
    if (!p) {
        p = &store->props.Add(name, name);
    }
    p->value = v;
}

// A number stored as a 32-bit integer the way the player rounds one: to nearest, ties to even; out of range (and
// NaN) is the lowest integer.
double RoundToInt32(double d) {
    // std::nearbyint follows the current floating-point rounding mode, which is to-nearest-even by
    // default: 2.5 gives 2 and 3.5 gives 4. For the range check, 2147483648 is already out of
    // range, so it gives -2147483648.
    if (!std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0) {
        return -2147483648.0;
    }
    return std::nearbyint(d);
}

// ----- TextFormat

enum class FormatKind { kString, kInt, kColor, kBool, kAlign, kMargin, kTabStops, kNumber };

// Pairs a TextFormat property name with the conversion that SetFormatField applies when the
// property is written.
struct FormatField {
    const char* name;
    FormatKind kind;
};

// Order matters here. TextFormatConstruct feeds constructor argument i into entry i for the first
// 13 entries only, so blockIndent, tabStops, bullet, kerning and letterSpacing are never taken
// from arguments. InstallClasses also defines the prototype properties in this order.
constexpr std::array<FormatField, 18> kFormatFields = {{
    {"font", FormatKind::kString},
    {"size", FormatKind::kInt},
    {"color", FormatKind::kColor},
    {"bold", FormatKind::kBool},
    {"italic", FormatKind::kBool},
    {"underline", FormatKind::kBool},
    {"url", FormatKind::kString},
    {"target", FormatKind::kString},
    {"align", FormatKind::kAlign},
    {"leftMargin", FormatKind::kMargin},
    {"rightMargin", FormatKind::kMargin},
    {"indent", FormatKind::kInt},
    {"leading", FormatKind::kInt},
    {"blockIndent", FormatKind::kInt},
    {"tabStops", FormatKind::kTabStops},
    {"bullet", FormatKind::kBool},
    {"kerning", FormatKind::kBool},
    {"letterSpacing", FormatKind::kNumber},
}};

// A linear search by name. A name outside the table gives nullptr, which makes TextFormatSet
// ignore the write.
const FormatField* FindFormatField(const std::string& name) {
    for (const FormatField& f : kFormatFields) {
        if (name == f.name) {
            return &f;
        }
    }
    return nullptr;
}

void SetFormatField(Vm& vm, Object* store, const FormatField& f, const Value& v) {
    // Null or undefined stores null for every kind, so assigning either one to a field clears it
    // to null.
    if (v.IsNullish()) {
        StorePut(vm, store, f.name, Value::Null());
        return;
    }
    switch (f.kind) {
        case FormatKind::kString:
            StorePut(vm, store, f.name, Value::String(vm.ToString(v)));
            break;
        case FormatKind::kInt:
            // For example, 12.5 is stored as 12, 13.5 as 14, and NaN as -2147483648.
            StorePut(vm, store, f.name, Value::Number(RoundToInt32(vm.ToNumber(v))));
            break;
        case FormatKind::kMargin: {
            double d = vm.ToNumber(v);
            // Negative values and NaN both fail `d > 0` and become 0 before rounding. For example,
            // -5 gives 0 and 7.5 gives 8.
            StorePut(vm, store, f.name, Value::Number(RoundToInt32(d > 0 ? d : 0)));
            break;
        }
        case FormatKind::kColor:
            StorePut(vm, store, f.name, Value::Number(ToUint32(vm.ToNumber(v))));
            break;
        case FormatKind::kBool:
            StorePut(vm, store, f.name, Value::Bool(vm.ToBool(v)));
            break;
        case FormatKind::kNumber:
            StorePut(vm, store, f.name, Value::Number(vm.ToNumber(v)));
            break;
        case FormatKind::kAlign: {
            // Lowercased byte by byte in ASCII, so "CENTER" is stored as "center".
            std::string s = vm.ToString(v);
            for (char& c : s) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // Unknown alignments leave the value as it was.
            if (s == "left" || s == "center" || s == "right" || s == "justify") {
                StorePut(vm, store, f.name, Value::String(s));
            }
            break;
        }
        case FormatKind::kTabStops: {
            // A non-object value, such as a number or a string, clears the field to null.
            if (!v.IsObject()) {
                StorePut(vm, store, f.name, Value::Null());
                break;
            }
            // The count comes from `length`. It is capped at 65536, and a non-finite or
            // non-positive length gives 0. For example, a length of 2.7 reads indices 0 and 1. The
            // VM is charged for the whole count before any element is read.
            double len = vm.ToNumber(vm.GetMember(v.object, "length"));
            uint32_t n = std::isfinite(len) && len > 0 ? static_cast<uint32_t>(std::min(len, 65536.0)) : 0;
            vm.Charge(n);
            std::vector<Value> stops;
            for (uint32_t i = 0; i < n; ++i) {
                stops.push_back(Value::Number(RoundToInt32(vm.ToNumber(vm.GetMember(v.object, std::to_string(i))))));
            }
            // A fresh array of rounded numbers is stored, never the caller's array, so later
            // changes to the caller's array do not show through.
            StorePut(vm, store, f.name, Value::Obj(vm.NewArray(stops)));
            break;
        }
    }
}

Value TextFormatGet(Vm& vm, Object* self, std::vector<Value>& a) {
    // The field name comes from the getter's `data`, set by DefineNativeProperty.
    std::string name = NativeCalleeName(vm);
    Object* store = StoreOf(self, "TextFormat");
    if (!store) {
        return {};
    }
    Value v = StoreGet(vm, store, name);
    // A field that was never stored reads as null rather than undefined. When `this` has no
    // TextFormat store, the result is undefined.
    return v.IsUndefined() ? Value::Null() : v;
}

// Writes are ignored when `this` has no TextFormat store or the name is not in kFormatFields. The
// result is always undefined.
Value TextFormatSet(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = NativeCalleeName(vm);
    Object* store = StoreOf(self, "TextFormat");
    const FormatField* f = FindFormatField(name);
    if (store && f) {
        SetFormatField(vm, store, *f, Arg(a, 0));
    }
    return {};
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align, leftMargin, rightMargin, indent,
// leading): every field starts as null.
Value TextFormatConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    // Without an object to initialise, the constructor does nothing and returns undefined.
    if (!self) {
        return {};
    }
    // The store tagged "TextFormat" that is attached here is the one StoreOf finds in the
    // accessors. For example, `new TextFormat("Arial", 12)` stores font "Arial" and size 12, and
    // every other field ends up null.
    Object* store = NewStore(vm, self, "TextFormat");
    for (size_t i = 0; i < kFormatFields.size(); ++i) {
        SetFormatField(vm, store, kFormatFields[i], i < a.size() && i < 13 ? a[i] : Value::Null());
    }
    return Value::Obj(self);
}

// A shared do-nothing native that returns undefined. It is used for getTextExtent, the
// LocalConnection constructor and close.
Value NoValue(Vm& vm, Object* self, std::vector<Value>& a) {
    return {};
}

// ----- flash.geom.ColorTransform

constexpr std::array<const char*, 8> kColorFields = {"redMultiplier",   "greenMultiplier", "blueMultiplier",
                                                     "alphaMultiplier", "redOffset",       "greenOffset",
                                                     "blueOffset",      "alphaOffset"};

// Indices 0 to 3 are the multipliers and 4 to 7 the offsets. A missing or non-number value reads
// as 0.
double ColorField(Vm& vm, Object* store, int i) {
    Value v = StoreGet(vm, store, kColorFields[static_cast<size_t>(i)]);
    return v.IsNumber() ? v.number : 0;
}

void SetColorField(Vm& vm, Object* store, int i, double d) {
    StorePut(vm, store, kColorFields[static_cast<size_t>(i)], Value::Number(d));
}

// Multipliers default to 1 and offsets to 0. Arguments are taken in kColorFields order with no
// range check, so `new ColorTransform(0.5)` sets only redMultiplier to 0.5.
Value ColorTransformConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    Object* store = NewStore(vm, self, "ColorTransform");
    for (int i = 0; i < 8; ++i) {
        double d = i < 4 ? 1 : 0;
        if (static_cast<size_t>(i) < a.size()) {
            d = vm.ToNumber(a[static_cast<size_t>(i)]);
        }
        SetColorField(vm, store, i, d);
    }
    return Value::Obj(self);
}

// Gives -1 for names that are not colour fields. The getter turns -1 into undefined and the setter
// ignores the write.
int ColorFieldIndex(const std::string& name) {
    for (size_t i = 0; i < kColorFields.size(); ++i) {
        if (name == kColorFields[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Value ColorTransformGet(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = NativeCalleeName(vm);
    Object* store = StoreOf(self, "ColorTransform");
    if (!store) {
        return {};
    }
    if (name == "rgb") {
        // Each offset is converted with ToInt32 and then only its low 8 bits are kept. For
        // example, a redOffset of 300 contributes 300 & 0xFF = 44.
        auto channel = [&](int i) { return static_cast<uint32_t>(ToInt32(ColorField(vm, store, i))) & 0xFF; };
        // Red goes in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to 7. For example,
        // offsets 255, 128 and 0 give 0xFF8000, which is 16744448.
        return Value::Number((channel(4) << 16) | (channel(5) << 8) | channel(6));
    }
    int i = ColorFieldIndex(name);
    return i < 0 ? Value{} : Value::Number(ColorField(vm, store, i));
}

Value ColorTransformSet(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = NativeCalleeName(vm);
    Object* store = StoreOf(self, "ColorTransform");
    if (!store) {
        return {};
    }
    // The argument is converted to a number once, before the name is checked, for both the `rgb`
    // path and the per-field path.
    double d = vm.ToNumber(Arg(a, 0));
    if (name == "rgb") {
        // A plain colour: the offsets take its channels and the colour multipliers go to zero.
        uint32_t rgb = ToUint32(d);
        SetColorField(vm, store, 4, (rgb >> 16) & 0xFF);
        SetColorField(vm, store, 5, (rgb >> 8) & 0xFF);
        SetColorField(vm, store, 6, rgb & 0xFF);
        for (int i = 0; i < 3; ++i) {
            SetColorField(vm, store, i, 0);
        }
        return {};
    }
    int i = ColorFieldIndex(name);
    if (i >= 0) {
        SetColorField(vm, store, i, d);
    }
    return {};
}

// Produces "(redMultiplier=1, greenMultiplier=1, ...)" with all eight fields in kColorFields
// order. When `this` has no ColorTransform store, it produces "[object Object]" instead.
Value ColorTransformToString(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "ColorTransform");
    if (!store) {
        return Value::String("[object Object]");
    }
    std::string s = "(";
    for (int i = 0; i < 8; ++i) {
        if (i) {
            s += ", ";
        }
        s += kColorFields[static_cast<size_t>(i)];
        s += "=" + NumberToString(ColorField(vm, store, i));
    }
    return Value::String(s + ")");
}

// this = this combined with the argument: the argument applies first, this one after it.
Value ColorTransformConcat(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "ColorTransform");
    Value other = Arg(a, 0);
    Object* second = other.IsObject() ? StoreOf(other.object, "ColorTransform") : nullptr;
    // Both `this` and the argument must carry a ColorTransform store. Otherwise nothing changes.
    if (!store || !second) {
        return {};
    }
    for (int i = 0; i < 4; ++i) {
        double mult = ColorField(vm, store, i);
        // The offset is updated before the multiplier because it needs the old multiplier. For
        // example, with this red 2x+10 and other 3x+5, the offset becomes 10+2*5=20 and the
        // multiplier becomes 6, giving 2(3x+5)+10 = 6x+20.
        SetColorField(vm, store, i + 4, ColorField(vm, store, i + 4) + mult * ColorField(vm, second, i + 4));
        SetColorField(vm, store, i, mult * ColorField(vm, second, i));
    }
    return {};
}

// ----- flash.geom.Matrix (plain properties a, b, c, d, tx, ty)

constexpr std::array<const char*, 6> kMatrixFields = {"a", "b", "c", "d", "tx", "ty"};

// Missing arguments fall back to the identity values. Arguments that are given are stored as they
// are, without number conversion.
Value MatrixConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    static const double defaults[6] = {1, 0, 0, 1, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        vm.SetMember(self, kMatrixFields[i], i < a.size() ? a[i] : Value::Number(defaults[i]));
    }
    return {};
}

// Reads the six members through GetMember and ToNumber, so any object with properties a through ty
// can serve as a matrix.
std::array<double, 6> MatrixOf(Vm& vm, Object* o) {
    std::array<double, 6> m{};
    for (size_t i = 0; i < 6; ++i) {
        m[i] = vm.ToNumber(vm.GetMember(o, kMatrixFields[i]));
    }
    return m;
}

void SetMatrix(Vm& vm, Object* o, const std::array<double, 6>& m) {
    for (size_t i = 0; i < 6; ++i) {
        vm.SetMember(o, kMatrixFields[i], Value::Number(m[i]));
    }
}

Value MatrixToString(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    std::string s = "(";
    for (size_t i = 0; i < 6; ++i) {
        if (i) {
            s += ", ";
        }
        // Members are printed with vm.ToString as stored. Unconverted constructor arguments
        // therefore print in their original form.
        s += std::string(kMatrixFields[i]) + "=" + vm.ToString(vm.GetMember(self, kMatrixFields[i]));
    }
    return Value::String(s + ")");
}

Value MatrixIdentity(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        SetMatrix(vm, self, {1, 0, 0, 1, 0, 0});
    }
    return {};
}

Value MatrixClone(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    // The copy is built by calling the object's own `__constructor__` member with the current six
    // values as numbers.
    Value ctor = vm.GetMember(self, "__constructor__");
    std::vector<Value> args;
    for (double d : MatrixOf(vm, self)) {
        args.push_back(Value::Number(d));
    }
    return vm.Construct(ctor, args);
}

// this = this followed by the argument.
void ConcatMatrix(Vm& vm, Object* self, const std::array<double, 6>& n) {
    // Treats a point as a row vector: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty), with m
    // applied first and n second. For example, a translation with tx=5 followed by a scale of 2
    // gives tx = 5*2 = 10.
    std::array<double, 6> m = MatrixOf(vm, self);
    SetMatrix(vm, self,
              {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
               m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]});
}

Value MatrixConcat(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self && Arg(a, 0).IsObject()) {
        ConcatMatrix(vm, self, MatrixOf(vm, a[0].object));
    }
    return {};
}

Value MatrixTranslate(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        // The translation is applied after the current transform. For example,
        // identity.translate(3, 4) gives tx=3 and ty=4.
        ConcatMatrix(vm, self, {1, 0, 0, 1, vm.ToNumber(Arg(a, 0)), vm.ToNumber(Arg(a, 1))});
    }
    return {};
}

Value MatrixScale(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        ConcatMatrix(vm, self, {vm.ToNumber(Arg(a, 0)), 0, 0, vm.ToNumber(Arg(a, 1)), 0, 0});
    }
    return {};
}

Value MatrixRotate(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        double r = vm.ToNumber(Arg(a, 0));
        // The angle is in radians. On the identity matrix, r = π/2 gives b=1 and c=-1, while a and
        // d come out near 0 rather than exactly 0.
        ConcatMatrix(vm, self, {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
    }
    return {};
}

Value MatrixInvert(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    std::array<double, 6> m = MatrixOf(vm, self);
    double det = m[0] * m[3] - m[1] * m[2];
    // A singular matrix is reset to the identity instead of reporting an error.
    if (det == 0) {
        SetMatrix(vm, self, {1, 0, 0, 1, 0, 0});
        return {};
    }
    // The 2x2 part is inverted by dividing its adjugate by the determinant, and the translation is
    // mapped back through that inverse. For example, a scale of 2 with tx=10 has det=4, giving
    // a=d=0.5 and tx=-5.
    double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    SetMatrix(vm, self, {ia, ib, ic, id, -(ia * m[4] + ic * m[5]), -(ib * m[4] + id * m[5])});
    return {};
}

// ----- MovieClipLoader

Value LoaderConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        // The hidden `_listeners` array starts with the loader itself as its only entry.
        vm.Define(self, "_listeners", Value::Obj(vm.NewArray({Value::Obj(self)})), kDontEnum);
    }
    return {};
}

// This player has no network or file loading: every load fails, reported to the listeners on the next frame as
// the player reports a file it cannot find.
Value LoaderLoadClip(Vm& vm, Object* self, std::vector<Value>& a) {
    // A URL and a target are both required. The target is either a clip object, or a non-null
    // primitive that is resolved as a path from the root clip. An object that is not a clip gives
    // false.
    if (!self || a.size() < 2) {
        return Value::Bool(false);
    }
    Value target = a[1];
    ClipObject* clip = nullptr;
    if (target.IsObject() && target.object->IsClip()) {
        clip = static_cast<ClipObject*>(target.object);
    } else if (!target.IsNullish() && !target.IsObject() && vm.rootClip) {
        clip = vm.ResolveClipPath(vm.rootClip, vm.ToString(target));
    }
    if (!clip) {
        return Value::Bool(false);
    }
    // A one-shot interval on the loader calls broadcastMessage("onLoadError", clip,
    // "URLNotFound"). It is due at the host's current time, or at 0 when there is no host. It
    // takes the next interval id, and true is returned once it is queued.
    Vm::Interval iv;
    iv.id = vm.nextIntervalId++;
    iv.target = self;
    iv.method = "broadcastMessage";
    iv.args = {Value::String("onLoadError"), Value::Obj(clip), Value::String("URLNotFound")};
    iv.once = true;
    double now = vm.GetHost() ? vm.GetHost()->TimeMs() : 0;
    iv.nextMs = now;
    vm.intervals.push_back(iv);
    return Value::Bool(true);
}

Value LoaderGetProgress(Vm& vm, Object* self, std::vector<Value>& a) {
    // A new object reporting zero bytes loaded and zero total is returned on each call.
    Object* o = vm.NewObject();
    vm.SetMember(o, "bytesLoaded", Value::Number(0));
    vm.SetMember(o, "bytesTotal", Value::Number(0));
    return Value::Obj(o);
}

// Returns false. It is used for unloadClip, connect and send.
Value ReturnFalse(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::Bool(false);
}

// Always answers "localhost".
Value LocalConnectionDomain(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::String("localhost");
}

}  // namespace

void InstallClasses(Vm& vm) {
    // Methods are installed with kDontEnum and kDontDelete. `klass` creates a constructor tied to
    // `proto`, also sets it as nativeConstruct, and defines it with kDontEnum.
    auto method = [&vm](Object* into, const char* name, NativeFn fn) {
        vm.NewNative(name, fn, into, kDontEnum | kDontDelete);
    };
    auto klass = [&vm](Object* into, const char* name, NativeFn construct, Object* proto) {
        Object* ctor = vm.NewFunction(construct, proto);
        ctor->nativeConstruct = construct;
        vm.Define(into, name, Value::Obj(ctor), kDontEnum);
        return ctor;
    };

    Object* textFormatProto = vm.NewObject();
    klass(vm.global, "TextFormat", TextFormatConstruct, textFormatProto);
    for (const FormatField& f : kFormatFields) {
        // The fields share one getter native and one setter native, told apart by name. Their
        // flags are 0, so unlike the methods they carry neither kDontEnum nor kDontDelete.
        DefineNativeProperty(vm, textFormatProto, f.name, TextFormatGet, TextFormatSet, 0);
    }
    method(textFormatProto, "getTextExtent", NoValue);

    Object* loaderProto = vm.NewObject();
    klass(vm.global, "MovieClipLoader", LoaderConstruct, loaderProto);
    // AsBroadcaster is looked up at install time. If it is not an object yet, addListener,
    // removeListener and broadcastMessage are defined as undefined.
    Value bc = vm.GetMember(vm.global, "AsBroadcaster");
    for (const char* name : {"addListener", "removeListener", "broadcastMessage"}) {
        vm.Define(loaderProto, name, bc.IsObject() ? vm.GetMember(bc.object, name) : Value{}, kDontEnum | kDontDelete);
    }
    method(loaderProto, "loadClip", LoaderLoadClip);
    method(loaderProto, "unloadClip", ReturnFalse);
    method(loaderProto, "getProgress", LoaderGetProgress);

    Object* connectionProto = vm.NewObject();
    klass(vm.global, "LocalConnection", NoValue, connectionProto);
    method(connectionProto, "connect", ReturnFalse);
    method(connectionProto, "send", ReturnFalse);
    method(connectionProto, "close", NoValue);
    method(connectionProto, "domain", LocalConnectionDomain);

    // The flash.geom classes are installed only for version 8 and above. Earlier versions have no
    // `flash` global from this function.
    if (vm.Version() < 8) {
        return;
    }
    Object* flash = vm.NewObject();
    vm.Define(vm.global, "flash", Value::Obj(flash), kDontEnum);
    Object* geom = vm.NewObject();
    vm.Define(flash, "geom", Value::Obj(geom), 0);

    Object* colorProto = vm.NewObject();
    klass(geom, "ColorTransform", ColorTransformConstruct, colorProto);
    // Indices into kColorFields: the alpha multiplier comes first, then red, green and blue, and
    // the offsets follow the same order. This sets the definition order on the prototype.
    for (size_t i : {3u, 0u, 1u, 2u, 7u, 4u, 5u, 6u}) {
        DefineNativeProperty(vm, colorProto, kColorFields[i], ColorTransformGet, ColorTransformSet, 0);
    }
    DefineNativeProperty(vm, colorProto, "rgb", ColorTransformGet, ColorTransformSet, 0);
    // Unlike the `method` helper, these two are installed with flags 0.
    vm.NewNative("concat", ColorTransformConcat, colorProto, 0);
    vm.NewNative("toString", ColorTransformToString, colorProto, 0);

    Object* matrixProto = vm.NewObject();
    // Unlike `klass`, Matrix is created with NewFunction alone, and nativeConstruct is not
    // assigned.
    Object* matrix = vm.NewFunction(MatrixConstruct, matrixProto);
    vm.Define(geom, "Matrix", Value::Obj(matrix), kDontEnum);
    method(matrixProto, "toString", MatrixToString);
    method(matrixProto, "identity", MatrixIdentity);
    method(matrixProto, "clone", MatrixClone);
    method(matrixProto, "concat", MatrixConcat);
    method(matrixProto, "translate", MatrixTranslate);
    method(matrixProto, "scale", MatrixScale);
    method(matrixProto, "rotate", MatrixRotate);
    method(matrixProto, "invert", MatrixInvert);
}

}  // namespace avm1
