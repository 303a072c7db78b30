// Conversions, property access, objects and calls of the ActionScript machine.
#include "engine/avm1/Vm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace avm1 {

namespace {

// Accepts only canonical decimal indices: non-empty, at most 10 digits and no leading zero except
// "0" itself. For example "0" and "42" pass, but "007", "-1" and "1e3" fail. Ten digits keep the
// running value well inside 64 bits.
bool ParseArrayIndex(const std::string& s, uint32_t& out) {
    if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) {
        return false;
    }
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // Rejecting 4294967295 and above means a parsed index plus one still fits in 32 bits, which
    // SetMember relies on when it grows an array's length.
    if (v >= 4294967295ull) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// version_ is set before InstallBuiltins runs, so the built-ins can depend on the movie version.
Vm::Vm(int swfVersion, Host* host) : version_(swfVersion), host_(host) {
    InstallBuiltins();
}

Vm::~Vm() = default;

// From version 7 names are case-sensitive and returned unchanged. Before that only ASCII A-Z are
// folded, so "MyVar" and "MYVAR" share the key "myvar" while other bytes stay as they are.
std::string Vm::Key(const std::string& name) const {
    if (version_ >= 7) {
        return name;
    }
    std::string k = name;
    for (char& c : k) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return k;
}

// Each version flag demands at least that movie version. A property flagged kVersion7 is therefore
// hidden at version 6 and shown at 7. A property with no flags is always visible.
bool Vm::IsVisible(const Property& p) const {
    if (!p.flags) {
        return true;
    }
    if ((p.flags & kVersion6) && version_ < 6) {
        return false;
    }
    if ((p.flags & kVersion7) && version_ < 7) {
        return false;
    }
    if ((p.flags & kVersion8) && version_ < 8) {
        return false;
    }
    if ((p.flags & kVersion9) && version_ < 9) {
        return false;
    }
    if ((p.flags & kVersion10) && version_ < 10) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Conversions

Value Vm::ToPrimitiveObject(Object* o, bool preferString) {
    // For a number hint the clip itself comes back, still an object; ToNumber turns clips into NaN
    // before it gets here.
    if (o->IsClip()) {
        // A clip is its path as text and nothing as a number.
        return preferString ? Value::String(static_cast<ClipObject*>(o)->TargetPath()) : Value::Obj(o);
    }
    // Past 32 nested conversions the type name is returned without running script, so a toString
    // that converts its own object ends. The Guard undoes the increment on every exit, throws
    // included.
    if (toStringDepth_ > 32) {
        return Value::String(o->kind == Kind::kFunction ? "[type Function]" : "[type Object]");
    }
    ++toStringDepth_;
    struct Guard {
        int& d;
        ~Guard() { --d; }
    } guard{toStringDepth_};
    // Numbers and sums ask valueOf (its object result stays an object); text asks toString first.
    auto callable = [this, o](const char* name, Value& out) {
        // The method is found through the whole GetMember lookup (prototypes, getters), only a
        // function counts, and it runs with o as this and no arguments.
        Value fn = GetMember(o, name);
        if (!fn.IsObject() || fn.object->kind != Kind::kFunction) {
            return false;
        }
        out = Call(fn, o, {});
        return true;
    };
    Value r;
    // String hint order: a primitive from toString wins, then a primitive from valueOf. Failing
    // both, an object returned by toString is passed on; otherwise the result is undefined.
    if (preferString) {
        if (callable("toString", r) && !r.IsObject()) {
            return r;
        }
        Value v;
        if (callable("valueOf", v) && !v.IsObject()) {
            return v;
        }
        return r.IsObject() ? r : Value{};
    }
    if (callable("valueOf", r)) {
        // An object from valueOf leaves the object itself: a sum then asks its toString, a number its valueOf again.
        return r.IsObject() ? Value::Obj(o) : r;
    }
    // Without valueOf an object is undefined; later versions try toString.
    if (version_ >= 6 && callable("toString", r)) {
        return r;
    }
    return Value{};
}

// Primitives pass through untouched. A Date from version 6 on is converted as text even when a
// number is asked for.
Value Vm::ToPrimitive(const Value& v, bool preferString) {
    if (!v.IsObject()) {
        return v;
    }
    return ToPrimitiveObject(v.object, preferString || (v.object->kind == Kind::kDate && version_ >= 6));
}

// Non-clips and clips still on stage come back as they are. So does a removed clip when there is
// no live root to search from. Otherwise the clip now at the removed clip's first path is
// returned, or null.
Object* Vm::LiveClip(Object* o) {
    if (!o || !o->IsClip()) {
        return o;
    }
    auto* clip = static_cast<ClipObject*>(o);
    if (!clip->Removed() || !rootClip || rootClip->Removed()) {
        return o;
    }
    // Only the display list is searched: the names of the path, child by child, from the root.
    std::string path = clip->FirstTargetPath();
    // A path outside level 0 cannot be found from rootClip, so it resolves to null.
    const std::string root = "_level0";
    if (path.compare(0, root.size(), root) != 0) {
        return nullptr;
    }
    ClipObject* now = rootClip;
    size_t i = root.size();
    // Tracing "_level0.a.b": i starts at 7 (the first dot). next is 9, so the name is substr(8, 1)
    // = "a" and i becomes 9. next is then npos, so the name is "b" and i ends at the path size. A
    // path of just "_level0" gives the root itself.
    while (now && i < path.size()) {
        size_t next = path.find('.', i + 1);
        std::string name = path.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
        now = now->ChildByName(name);
        i = next == std::string::npos ? path.size() : next;
    }
    return (now && !now->Removed()) ? now : nullptr;
}

// Only non-numbers are tried as labels, so the number 5 never finds a frame labelled "5". A label
// match also needs a clip.
bool Vm::FrameOfValue(ClipObject* clip, const Value& v, int32_t& frame0) {
    double d;
    if (v.IsNumber()) {
        d = v.number;
    } else {
        if (clip) {
            int labelled = clip->FrameForLabel(ToString(v));
            if (labelled >= 0) {
                frame0 = labelled;
                return true;
            }
        }
        d = ToNumber(v);
    }
    // Infinities and NaN skip the fraction test and go on to ToInt32; only a finite number with a
    // fraction, like 2.5, is refused.
    if (std::isfinite(d) && d != std::trunc(d)) {
        return false;
    }
    // Subtracting in unsigned arithmetic makes the wrap defined. Frame 3 gives 2, while frame 0
    // gives 0u - 1 = 0xFFFFFFFF, which reads back as -1.
    frame0 = static_cast<int32_t>(static_cast<uint32_t>(ToInt32(d)) - 1u);
    return true;
}

// A removed clip with nothing at its path becomes undefined rather than null.
Value Vm::LiveValue(const Value& v) {
    if (!v.IsObject() || !v.object->IsClip()) {
        return v;
    }
    Object* o = LiveClip(v.object);
    return o ? Value::Obj(o) : Value{};
}

std::string Vm::ToString(const Value& v) {
    if (!v.IsObject()) {
        return PrimitiveToString(v, version_);
    }
    if (v.object->IsClip()) {
        // A reference to a removed clip with nothing at its path reads as an empty string.
        Object* live = LiveClip(v.object);
        return live ? static_cast<ClipObject*>(live)->TargetPath() : std::string();
    }
    // Text is what toString gives; without one, or when it gives an object or nothing, the object's type.
    Object* o = v.object;
    std::string typeName = o->kind == Kind::kFunction ? "[type Function]" : "[type Object]";
    // Same nesting bound as ToPrimitiveObject, sharing the one counter, so the two conversions
    // limit each other.
    if (toStringDepth_ > 32) {
        return typeName;
    }
    ++toStringDepth_;
    struct Guard {
        int& d;
        ~Guard() { --d; }
    } guard{toStringDepth_};
    Value fn = GetMember(o, "toString");
    if (!fn.IsObject() || fn.object->kind != Kind::kFunction) {
        return typeName;
    }
    Value r = Call(fn, o, {});
    // null and undefined results are treated like object results: the text is the type name, not
    // "null" or "undefined".
    if (r.IsObject() || r.IsNullish()) {
        return typeName;
    }
    return PrimitiveToString(r, version_);
}

// A clip is NaN without any script running. Other objects go through valueOf with a number hint,
// and an object still left over is NaN.
double Vm::ToNumber(const Value& v) {
    if (!v.IsObject()) {
        return PrimitiveToNumber(v, version_);
    }
    if (v.object->IsClip()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    Value p = ToPrimitiveObject(v.object, false);
    if (p.IsObject()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return PrimitiveToNumber(p, version_);
}

// Every call makes a new wrapper holding the primitive, so two conversions of the same string give
// two distinct objects.
Object* Vm::ToObject(const Value& v) {
    switch (v.type) {
        case Type::kObject:
            return v.object;
        case Type::kString: {
            Object* o = heap_.New<Object>(Kind::kString);
            o->proto = stringProto;
            o->primitive = v;
            return o;
        }
        case Type::kNumber: {
            Object* o = heap_.New<Object>(Kind::kNumber);
            o->proto = numberProto;
            o->primitive = v;
            return o;
        }
        case Type::kBool: {
            Object* o = heap_.New<Object>(Kind::kBoolean);
            o->proto = booleanProto;
            o->primitive = v;
            return o;
        }
        default:
            return nullptr;
    }
}

// Only sprites report "movieclip"; other clips such as buttons and text fields report "object".
std::string Vm::TypeOf(const Value& v) {
    switch (v.type) {
        case Type::kUndefined:
            return "undefined";
        case Type::kNull:
            return "null";
        case Type::kBool:
            return "boolean";
        case Type::kNumber:
            return "number";
        case Type::kString:
            return "string";
        case Type::kObject:
            if (v.object->kind == Kind::kFunction) {
                return "function";
            }
            if (v.object->IsClip() && static_cast<ClipObject*>(v.object)->IsSprite()) {
                return "movieclip";
            }
            return "object";
    }
    // Reached only for a type value outside the cases listed above.
    return "undefined";
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

bool Vm::IsProtoName(const std::string& name) const {
    // The length and underscore test rejects almost every name before any string comparison.
    // Before version 7, spellings like "__PROTO__" also match through Key.
    if (name.size() != 9 || name[0] != '_') {
        return false;
    }
    return name == "__proto__" || (version_ < 7 && Key(name) == "__proto__");
}

// Lookup order: __proto__, super objects, display properties, array length, string length, then
// the own properties and prototype chain. holder is set only when a plain stored value is found;
// specials and getters leave it null.
Value Vm::GetMember(Object* o, const std::string& name, Object** holder) {
    if (!o) {
        return {};
    }
    if (holder) {
        *holder = nullptr;
    }
    if (IsProtoName(name)) {
        Object* p = o->proto;
        // Reading __proto__ through a super object skips one more level, the level super itself
        // starts from.
        if (o->kind == Kind::kSuper) {
            p = p ? p->proto : nullptr;
        }
        // With no prototype, a non-object value stored by a __proto__ write is read back from the
        // hidden property SetMember keeps.
        if (!p) {
            const Property* raw = o->props.Find(Key(name));
            return raw ? raw->value : Value{};
        }
        return Value::Obj(p);
    }
    // A super read starts at the prototype of its home level. A missing level or a clip there
    // reads as undefined.
    if (o->kind == Kind::kSuper) {
        Object* start = o->superHome ? o->superHome->proto : nullptr;
        if (!start || start->IsClip()) {
            return {};
        }
        return GetMember(start, name, holder);
    }
    if (o->IsClip()) {
        Value out;
        if (static_cast<ClipObject*>(o)->GetDisplayProperty(name, out)) {
            return out;
        }
    }
    // Array length comes from the length field unless an own length property has a getter
    // installed, which then takes over.
    if (o->kind == Kind::kArray && name == "length") {
        const Property* own = o->props.Find("length");
        if (!own || !own->getter) {
            return Value::Number(o->length);
        }
    }
    if (o->kind == Kind::kString && name == "length") {
        const std::string& t = o->primitive.text;
        // Non-ASCII text counts UTF-16 units, so "é", two bytes in UTF-8, has length 1.
        return Value::Number(static_cast<double>(IsAscii(t) ? t.size() : ToUtf16(t).size()));
    }
    std::string key = Key(name);
    Object* cur = o;
    // The walk stops after maxProtoChain levels, so a prototype cycle cannot loop forever.
    // Version-hidden properties are skipped and the search goes on upward. A getter always runs
    // with the original object as this, not the level it was found on.
    for (int i = 0; cur && i < limits.maxProtoChain; ++i) {
        Property* p = cur->props.Find(key);
        if (p && IsVisible(*p)) {
            if (p->getter || p->setter) {
                // A setter-only property reads as undefined instead of falling back to a stored
                // value.
                if (!p->getter) {
                    return {};
                }
                return CallGetter(p->getter, o);
            }
            if (holder) {
                *holder = cur;
            }
            return p->value;
        }
        // Children are checked only on the clip itself, after its own properties. An own property
        // therefore shadows a child of the same name, and a child shadows anything on the
        // prototypes.
        if (cur == o && o->IsClip()) {
            if (ClipObject* child = static_cast<ClipObject*>(o)->ChildByName(name)) {
                return Value::Obj(child);
            }
        }
        cur = cur->proto;
    }
    return {};
}

Value Vm::CallGetter(Object* getter, Object* self) {
    // Getters that read themselves end quietly: past this nesting a property read is undefined.
    constexpr int kMaxGetterNesting = 65;
    // The counter is separate from toStringDepth_, and the Guard restores it even when the getter
    // throws.
    if (getterDepth_ >= kMaxGetterNesting) {
        return {};
    }
    ++getterDepth_;
    struct Guard {
        int& d;
        ~Guard() { --d; }
    } guard{getterDepth_};
    return Call(Value::Obj(getter), self, {});
}

// Primitives read members from the built-in prototypes without being wrapped. A wrapper is made
// only when a getter needs a this.
Value Vm::GetMemberOf(const Value& base, const std::string& name, Object** holder) {
    if (base.IsObject()) {
        return GetMember(base.object, name, holder);
    }
    // Same UTF-16 count as GetMember gives for String objects.
    if (base.IsString() && name == "length") {
        return Value::Number(static_cast<double>(IsAscii(base.text) ? base.text.size() : ToUtf16(base.text).size()));
    }
    Object* proto = base.IsString()            ? stringProto
                    : base.IsNumber()          ? numberProto
                    : base.type == Type::kBool ? booleanProto
                                               : nullptr;
    if (!proto) {
        return {};
    }
    std::string key = Key(name);
    Object* cur = proto;
    for (int i = 0; cur && i < limits.maxProtoChain; ++i) {
        Property* p = cur->props.Find(key);
        if (p && IsVisible(*p)) {
            if (p->getter) {
                return CallGetter(p->getter, ToObject(base));
            }
            if (holder) {
                *holder = cur;
            }
            return p->value;
        }
        cur = cur->proto;
    }
    return {};
}

// __proto__ counts as own whenever a prototype is set, and array length always. Display properties
// and children are not checked here; a stored property needs only to be live.
bool Vm::HasOwnProperty(Object* o, const std::string& name) {
    if (!o) {
        return false;
    }
    if (IsProtoName(name)) {
        return o->proto != nullptr;
    }
    if (o->kind == Kind::kArray && name == "length") {
        return true;
    }
    // A property hidden from this version is still there: only reading it fails.
    const Property* p = o->props.Find(Key(name));
    return p && p->live;
}

// Unlike HasOwnProperty, this one sees display properties, children and the prototype chain, and
// it skips version-hidden properties.
bool Vm::HasProperty(Object* o, const std::string& name) {
    if (!o) {
        return false;
    }
    if (o->IsClip()) {
        Value out;
        auto* clip = static_cast<ClipObject*>(o);
        if (clip->GetDisplayProperty(name, out) || clip->ChildByName(name)) {
            return true;
        }
    }
    if ((o->kind == Kind::kArray || o->kind == Kind::kString) && name == "length") {
        return true;
    }
    std::string key = Key(name);
    Object* cur = o;
    for (int i = 0; cur && i < limits.maxProtoChain; ++i) {
        const Property* p = cur->props.Find(key);
        if (p && IsVisible(*p)) {
            return true;
        }
        cur = cur->proto;
    }
    return false;
}

// Writes straight into the entry props.Add gives for the folded key and keeps the spelling given
// for enumeration. Any accessor is dropped, and no setter, watcher or onSet runs.
void Vm::Define(Object* o, const std::string& name, const Value& value, uint32_t flags) {
    Property& p = o->props.Add(Key(name), name);
    p.value = value;
    p.flags = flags;
    p.getter = p.setter = nullptr;
}

// Write order: __proto__, super, display properties, array length and indices, accessors (own
// first, else inherited), read-only, watcher, then the store and the onSet notification.
void Vm::SetMember(Object* o, const std::string& name, const Value& value) {
    if (!o) {
        return;
    }
    if (IsProtoName(name)) {
        Value stored = value;
        // The watcher gets the name, the old prototype (or undefined), the new value and its user
        // data. Its return value is what gets stored. It is taken out while it runs and put back
        // even when it throws.
        if (o->watchers) {
            auto it = o->watchers->find("__proto__");
            if (it != o->watchers->end()) {
                auto held = *it;
                o->watchers->erase(it);
                Value old = o->proto ? Value::Obj(o->proto) : Value{};
                try {
                    stored =
                        Call(Value::Obj(held.second.first), o, {Value::String(name), old, value, held.second.second});
                } catch (...) {
                    o->watchers->insert(held);
                    throw;
                }
                o->watchers->insert(held);
            }
        }
        // An object becomes the prototype and drops any stored __proto__ value. Anything else
        // clears the prototype and is kept as a hidden property, which GetMember returns on the
        // next read.
        o->proto = stored.IsObject() ? stored.object : nullptr;
        // Any other value is kept as it is; the chain then ends here.
        if (stored.IsObject()) {
            o->props.Remove("__proto__");
        } else {
            Define(o, "__proto__", stored, kDontEnum);
        }
        return;
    }
    // Writes through super land on the object super was made for; without one they are dropped.
    if (o->kind == Kind::kSuper) {
        if (o->superThis) {
            SetMember(o->superThis, name, value);
        }
        return;
    }
    // A display property the clip accepts consumes the write, so no stored property, watcher or
    // onSet sees it.
    if (o->IsClip() && static_cast<ClipObject*>(o)->SetDisplayProperty(name, value)) {
        return;
    }
    if (o->kind == Kind::kArray) {
        if (name == "length") {
            double d = ToNumber(value);
            // NaN and negatives give 0, and huge values are capped at 4294967295.
            uint32_t n = (std::isnan(d) || d < 0) ? 0 : static_cast<uint32_t>(std::min(d, 4294967295.0));
            if (n < o->length) {
                // Removes the elements past the new end.
                std::vector<std::string> gone;
                // Keys are gathered first and removed afterwards, so the table is not changed
                // while ForEach walks it. Setting length 5 to 2 removes "2", "3" and "4", while
                // non-index properties stay.
                o->props.ForEach([&](const Property& p) {
                    uint32_t idx;
                    if (ParseArrayIndex(p.name, idx) && idx >= n) {
                        gone.push_back(p.key);
                    }
                });
                for (const auto& k : gone) {
                    o->props.Remove(k);
                }
            }
            o->length = n;
            return;
        }
        uint32_t idx;
        // Writing an index at or past the end grows length to index plus one: writing "9" to an
        // empty array gives length 10.
        if (ParseArrayIndex(name, idx) && idx >= o->length) {
            o->length = idx + 1;
        }
    }
    std::string key = Key(name);
    Property* own = o->props.Find(key);
    // With no visible own property, the first visible match up the chain decides. An accessor
    // there takes the write, or drops it when it has no setter. A plain inherited value is
    // shadowed by a new own property.
    if (!own || !IsVisible(*own)) {
        Object* cur = o;
        for (int i = 0; cur && i < limits.maxProtoChain; ++i) {
            Property* p = cur->props.Find(key);
            if (p && IsVisible(*p)) {
                if (p->getter || p->setter) {
                    if (p->setter) {
                        Call(Value::Obj(p->setter), o, {value});
                    }
                    return;
                }
                break;
            }
            cur = cur->proto;
        }
    } else if (own->getter || own->setter) {
        if (own->setter) {
            Object* setter = own->setter;
            Call(Value::Obj(setter), o, {value});
        }
        return;
    }
    // A visible read-only property ignores the write silently. A version-hidden one can still be
    // overwritten.
    if (own && IsVisible(*own) && (own->flags & kReadOnly)) {
        return;
    }
    Value stored = value;
    if (o->watchers) {
        auto it = o->watchers->find(key);
        if (it != o->watchers->end()) {
            Object* callback = it->second.first;
            Value user = it->second.second;
            // The watcher gets the name, the old own value, the new value and its user data.
            // Whatever it returns, undefined included, is what gets stored.
            Value old = own ? own->value : Value{};
            // The watcher is held aside while it runs: a write from inside it is not watched again.
            auto held = *it;
            o->watchers->erase(it);
            try {
                stored = Call(Value::Obj(callback), o, {Value::String(name), old, value, user});
            } catch (...) {
                o->watchers->insert(held);
                throw;
            }
            // The watcher is put back only if the object still has a watcher table after the
            // callback.
            if (o->watchers) {
                o->watchers->insert(held);
            }
            // Looked up again because the callback may have added, removed or replaced the
            // property.
            own = o->props.Find(key);
        }
    }
    // A missing or dead entry is added again under the folded key with the spelling used in this
    // write.
    if (!own) {
        own = &o->props.Add(key, name);
    } else if (!own->live) {
        own = &o->props.Add(key, name);
    } else if (!IsVisible(*own)) {
        // Writing a property hidden from this version shows it again.
        own->flags &= ~(kVersion6 | kVersion7 | kVersion8 | kVersion9 | kVersion10);
    }
    own->value = stored;
    // Runs after the store and gets the stored value, which is the watcher's result when a watcher
    // ran.
    if (onSet) {
        onSet(o, name, stored);
    }
}

// Only own properties are deleted; kDontDelete refuses. For __proto__, both the link and any
// stored value go, and the result is true if either existed.
bool Vm::DeleteMember(Object* o, const std::string& name) {
    if (!o) {
        return false;
    }
    if (IsProtoName(name)) {
        bool had = o->proto != nullptr || o->props.Find("__proto__");
        o->proto = nullptr;
        o->props.Remove("__proto__");
        return had;
    }
    std::string key = Key(name);
    Property* p = o->props.Find(key);
    if (!p || (p->flags & kDontDelete)) {
        return false;
    }
    return o->props.Remove(key);
}

// Order: own properties, then the clip's children, then each prototype level in turn. The seen set
// is filled before the kDontEnum test, so a hidden property still hides a same-named one further
// up. Child names are seeded into it first, which keeps an own property named like a child from
// being listed twice.
std::vector<std::string> Vm::EnumerateKeys(Object* o) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    // A clip's children come after its own properties (newest first, as the player keeps both).
    std::vector<std::string> children;
    if (o && o->IsClip()) {
        std::vector<std::string> names;
        static_cast<ClipObject*>(o)->ChildNames(names);
        for (const auto& n : names) {
            if (seen.insert(Key(n)).second) {
                children.push_back(n);
            }
        }
    }
    Object* cur = o;
    for (int i = 0; cur && i < limits.maxProtoChain; ++i) {
        // The children are added once the object's own level is done. The final insert covers an
        // object with no prototype, whose loop ends after level 0.
        if (i == 1) {
            out.insert(out.end(), children.begin(), children.end());
            children.clear();
        }
        std::vector<const Property*> level;
        cur->props.ForEach([&](const Property& p) { level.push_back(&p); });
        // Each level is read in the reverse of ForEach's order.
        for (auto it = level.rbegin(); it != level.rend(); ++it) {
            const Property& p = **it;
            if (!seen.insert(p.key).second) {
                continue;
            }
            if (p.flags & kDontEnum) {
                continue;
            }
            out.push_back(p.name);
        }
        cur = cur->proto;
    }
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Objects

Object* Vm::NewObject() {
    // New objects inherit from objectProto.
    Object* o = heap_.New<Object>(Kind::kObject);
    o->proto = objectProto;
    return o;
}

// Elements are stored under "0" to "n-1" through Define, so no setters or watchers on the array
// prototype run.
Object* Vm::NewArray(const std::vector<Value>& items) {
    Object* o = heap_.New<Object>(Kind::kArray);
    o->proto = arrayProto;
    for (uint32_t i = 0; i < items.size(); ++i) {
        Define(o, std::to_string(i), items[i]);
    }
    o->length = static_cast<uint32_t>(items.size());
    return o;
}

// prototype and constructor point at each other, both kDontEnum and kDontDelete. length is
// accepted but not stored.
Object* Vm::NewFunction(NativeFn fn, Object* prototypeObject, uint32_t length) {
    Object* f = heap_.New<Object>(Kind::kFunction);
    f->proto = functionProto;
    f->native = fn;
    if (prototypeObject) {
        Define(f, "prototype", Value::Obj(prototypeObject), kDontEnum | kDontDelete);
        Define(prototypeObject, "constructor", Value::Obj(f), kDontEnum | kDontDelete);
    }
    (void)length;
    return f;
}

// The function is stored on into under name, kDontEnum by default; with no into it is only
// returned.
Object* Vm::NewNative(const std::string& name, NativeFn fn, Object* into, uint32_t flags) {
    Object* f = NewFunction(fn);
    if (into) {
        Define(into, name, Value::Obj(f), flags);
    }
    return f;
}

// These go through GetMember and SetMember, so getters, watchers, onSet and length growth all
// apply.
Value Vm::ArrayGet(Object* array, uint32_t index) {
    return GetMember(array, std::to_string(index));
}

void Vm::ArraySet(Object* array, uint32_t index, const Value& v) {
    SetMember(array, std::to_string(index), v);
}

void Vm::ArrayPush(Object* array, const Value& v) {
    // Writing at index length lets SetMember raise length by one.
    ArraySet(array, array->length, v);
}

// The walk starts at o's prototype, never o itself, and compares each level with
// constructor.prototype. Interfaces seen on the way are gathered for a second pass.
bool Vm::InstanceOf(Object* o, Object* constructor) {
    if (!o || !constructor) {
        return false;
    }
    Value protoV = GetMember(constructor, "prototype");
    if (!protoV.IsObject()) {
        return false;
    }
    Object* target = protoV.object;
    std::vector<Object*> pending;
    Object* cur = o->proto;
    for (int i = 0; cur && i < limits.maxProtoChain; ++i) {
        if (cur == target) {
            return true;
        }
        for (Object* iface : cur->interfaces) {
            pending.push_back(iface);
        }
        cur = cur->proto;
    }
    // Interfaces named by implements, and the interfaces they extend.
    for (size_t i = 0; i < pending.size() && i < 1024; ++i) {
        if (pending[i] == constructor) {
            return true;
        }
        Value p = GetMember(pending[i], "prototype");
        if (p.IsObject()) {
            if (p.object == target) {
                return true;
            }
            for (Object* c = p.object; c && pending.size() < 1024; c = c->proto) {
                for (Object* iface : c->interfaces) {
                    pending.push_back(iface);
                }
                if (c == target) {
                    return true;
                }
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Calls

Value Vm::Call(const Value& fn, Object* self, std::vector<Value> args, Object* home) {
    if (fn.IsObject() && fn.object->kind == Kind::kSuper) {
        // super(...): the constructor one prototype level up, on the same object.
        // It never reads the object's own constructor, and a clip is no prototype it looks into.
        Object* level = fn.object->superHome;
        // When the home level is the object itself, super starts one level up.
        if (level && level == fn.object->superThis) {
            level = level->proto;
        }
        Value ctor = level && !level->IsClip() ? GetMember(level, "__constructor__") : Value{};
        // The parent constructor runs on the same object, with home one level further up, so a
        // super inside it climbs again.
        return Call(ctor, fn.object->superThis, std::move(args), level ? level->proto : nullptr);
    }
    // Calling a non-function is not an error: it gives undefined.
    if (!fn.IsObject() || fn.object->kind != Kind::kFunction) {
        return {};
    }
    // A call from the player (an event, a timer) is an entry into the machine like an action list.
    struct EntryMark {
        uintptr_t& base;
        bool set;
        // Only the outermost entry marks the stack base, and it clears it on exit, throws
        // included. Nested calls keep the outer mark, so CheckStack measures from the player's
        // entry.
        ~EntryMark() {
            if (set) {
                base = 0;
            }
        }
    } entry{stackBase_, stackBase_ == 0};
    if (entry.set) {
        MarkStackBase();
    }
    Object* f = fn.object;
    if (f->native) {
        // With callDepth at 255, 255 + 1 >= 256 throws, so natives nest to 255 at most.
        if (callDepth + 1 >= limits.maxCallDepth) {
            throw ScriptAbort("256 levels of recursion were exceeded in one action list.");
        }
        ++callDepth;
        struct Guard {
            int& d;
            ~Guard() { --d; }
        } guard{callDepth};
        // Set just before the native runs; any call it makes replaces it, which is why natives
        // must read it first.
        nativeCallee = f;
        return f->native(*this, self, args);
    }
    if (f->script) {
        return RunFunction(f, self, args, home);
    }
    return {};
}

// The level the method was found on becomes home, so super inside it starts above that level.
// Getters leave holder null.
Value Vm::CallMethod(Object* o, const std::string& name, std::vector<Value> args) {
    Object* holder = nullptr;
    Value fn = GetMember(o, name, &holder);
    return Call(fn, o, std::move(args), holder);
}

// The new object's prototype is the constructor's prototype, or null when that is not an object.
// __constructor__ is always stored, and constructor only before version 7, both kDontEnum.
Value Vm::Construct(const Value& constructor, std::vector<Value> args) {
    if (!constructor.IsObject() || constructor.object->kind != Kind::kFunction) {
        return {};
    }
    Object* ctor = constructor.object;
    Object* obj = heap_.New<Object>(Kind::kObject);
    Value protoV = GetMember(ctor, "prototype");
    obj->proto = protoV.IsObject() ? protoV.object : nullptr;
    Define(obj, "__constructor__", constructor, kDontEnum);
    if (version_ < 7) {
        Define(obj, "constructor", constructor, kDontEnum);
    }
    if (ctor->nativeConstruct) {
        // The flag is cleared before the call and again after a refusal, so one refusal never
        // spills into the next new.
        constructRefused = false;
        Value r = ctor->nativeConstruct(*this, obj, args);
        if (constructRefused) {
            constructRefused = false;
            return {};
        }
        // An object returned by a native constructor replaces the new object; other results are
        // ignored.
        return r.IsObject() ? r : Value::Obj(obj);
    }
    if (ctor->native) {
        Value r = Call(constructor, obj, std::move(args));
        (void)r;
        return Value::Obj(obj);
    }
    // A script constructor runs with the new object's prototype as home, so super in it reaches
    // the parent class.
    Call(constructor, obj, std::move(args), obj->proto);
    return Value::Obj(obj);
}

// Interval targets and the values traced from their arguments stay alive while the timers exist;
// null entries are removed at the end.
std::vector<Object*> Vm::Roots() {
    std::vector<Object*> roots = {global,         objectProto,  functionProto, arrayProto,     stringProto,
                                  numberProto,    booleanProto, dateProto,     movieClipProto, buttonProto,
                                  textFieldProto, errorProto,   xmlNodeProto,  xmlProto,       arrayCtor,
                                  objectCtor,     rootClip,     currentTarget};
    roots.insert(roots.end(), extraRoots.begin(), extraRoots.end());
    for (const Interval& i : intervals) {
        roots.push_back(i.target);
        for (const Value& v : i.args) {
            TraceValue(v, roots);
        }
    }
    roots.erase(std::remove(roots.begin(), roots.end(), nullptr), roots.end());
    return roots;
}

void Vm::RunIntervals(double nowMs, const std::function<void()>& afterEach) {
    // Timers due now, earliest first (in the order they were set when due together); a timer whose period fits
    // several times into the time passed fires several times. A bound keeps a stalled clock from looping on.
    constexpr int kMaxCalls = 10000;
    for (int calls = 0; calls < kMaxCalls; ++calls) {
        auto it = intervals.end();
        for (auto i = intervals.begin(); i != intervals.end(); ++i) {
            // The earliest due timer wins. On equal times the strict < keeps the first one in the
            // vector, which is the one set first.
            if (i->nextMs <= nowMs && (it == intervals.end() || i->nextMs < it->nextMs)) {
                it = i;
            }
        }
        if (it == intervals.end()) {
            return;
        }
        // A copy is run because erasing, and the call itself, may change or move the vector.
        Interval copy = *it;
        if (copy.once) {
            intervals.erase(it);
        } else {
            // The next time counts from the scheduled time, not from now, so a late clock catches
            // up. Period 100, next 1000 and now 1350 fire at 1000, 1100, 1200 and 1300, leaving
            // next at 1400. A zero period still advances 1 ms.
            it->nextMs = copy.nextMs + std::max(1.0, copy.periodMs);
        }
        // Each call gets a fresh action budget. A script throw or abort in one timer is swallowed
        // so the other timers still run.
        ResetBudget();
        try {
            if (copy.method.empty()) {
                // A plain function timer runs with no this; a named method runs on its target
                // object.
                Call(Value::Obj(copy.target), nullptr, copy.args);
            } else {
                CallMethod(copy.target, copy.method, copy.args);
            }
        } catch (const ScriptThrow&) {
        } catch (const ScriptAbort&) {
        }
        if (afterEach) {
            afterEach();
        }
    }
}

}  // namespace avm1
