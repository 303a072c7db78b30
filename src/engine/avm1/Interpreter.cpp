// The action interpreter: one activation per action list or function call.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/avm1/Vm.h"

namespace avm1 {

// Holds the state of one activation: the byte range it runs, its scope chain, `this`, the current
// and defining timelines, the constant pool, its registers and the value a Return leaves. Execute
// reads and updates it action by action, and nested blocks (With, Try) run in the same Frame.
struct Vm::Frame {
    // Keeps the code bytes alive while the frame runs; functions defined in this code take the
    // same pointer, so their bodies stay valid after the list has finished.
    std::shared_ptr<const std::vector<uint8_t>> owner;
    // Bounds on legal jump targets: a Jump or If landing outside [codeStart, codeEnd] ends the
    // list instead of running foreign bytes.
    size_t codeStart = 0, codeEnd = 0;
    // Innermost link of the scope chain; lookups follow `parent` outward until a link has the
    // name.
    std::shared_ptr<Scope> scope;
    Object* self = nullptr;
    ClipObject* target = nullptr;  // timeline actions and the timeline link of the scope chain
    // The timeline the code belongs to. SetTarget with an empty name returns to it, and a target
    // that cannot be found falls back to its root.
    ClipObject* baseClip = nullptr;
    // Replaced by each ConstantPool action; Push entries of type 8 and 9 index into it, and
    // functions defined afterwards capture the pool current at their definition.
    std::shared_ptr<const std::vector<std::string>> constants;
    std::vector<Value> registers;                   // a function's own registers
    std::vector<Value>* globalRegisters = nullptr;  // the four of the action list that runs
    Object* locals = nullptr;                       // function activation; null for timeline code
    // The function object being run, set only by RunFunction; it is also stored as `callee` on the
    // arguments array.
    Object* callee = nullptr;
    // The object whose `proto` a `super` reference starts its lookup from.
    Object* home = nullptr;
    // Movie version of the running code; many results depend on it, for example comparisons give 1
    // and 0 instead of booleans below version 5.
    int version = 0;
    // Set by the Return action and handed back by RunFunction; it stays undefined when the body
    // ends without Return.
    Value returnValue;

    // A register number reaches the function's own registers first and the action list's four only
    // beyond them. For example, with registerCount 3, r = 3 lands in list register 3, and r = 4
    // yields null. Timeline code has no own registers, so 0 to 3 always reach the list. On null,
    // callers skip the store or push undefined.
    Value* Register(size_t r) {
        if (r < registers.size()) {
            return &registers[r];
        }
        if (globalRegisters && r < globalRegisters->size()) {
            return &(*globalRegisters)[r];
        }
        return nullptr;
    }
};

namespace {

// Little-endian 16-bit read; the caller must make sure two bytes remain.
uint16_t U16At(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads a zero-terminated string inside [at, end); false when it runs past.
bool ReadString(const uint8_t* base, size_t& at, size_t end, std::string& out) {
    // On success `at` ends just past the terminator. For example, bytes 'a','b',0 read from at = 0
    // give "ab" and leave at = 3. On failure `at` is left at `end` and `out` is untouched, so
    // callers can stop parsing.
    size_t s = at;
    while (at < end && base[at] != 0) {
        ++at;
    }
    if (at >= end) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(base + s), at - s);
    ++at;
    return true;
}

// Declared ahead so that both equality functions can compare object references by this rule.
bool SameObject(Object* a, Object* b);

// Loose equality as Equals2 uses it. Values of one type compare directly. Otherwise null and
// undefined equal each other, booleans become 0 or 1, a string meets a number as a number, and
// objects pass through ToPrimitive. Each conversion step calls again with depth + 1, and a chain
// deeper than 4 answers false, which bounds the recursion when ToPrimitive keeps returning
// objects.
bool LooseEquals(Vm& vm, const Value& a, const Value& b, int depth = 0) {
    if (a.type == b.type) {
        switch (a.type) {
            case Type::kUndefined:
            case Type::kNull:
                return true;
            case Type::kBool:
                return a.boolean == b.boolean;
            case Type::kNumber:
                // NaN equals NaN here, unlike plain IEEE comparison.
                return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
            case Type::kString:
                return a.text == b.text;
            case Type::kObject:
                return SameObject(a.object, b.object);
        }
    }
    // Types differ at this point, so this pairs null with undefined.
    if (a.IsNullish() && b.IsNullish()) {
        return true;
    }
    if (depth > 4) {
        return false;
    }
    // An object without valueOf and toString is undefined as a primitive.
    if (a.IsObject() && b.IsNullish()) {
        return vm.ToPrimitive(a).IsUndefined();
    }
    if (b.IsObject() && a.IsNullish()) {
        return vm.ToPrimitive(b).IsUndefined();
    }
    if (a.IsNullish() || b.IsNullish()) {
        return false;
    }
    // A number against a string compares as numbers: 5 == "5" is true when ToNumber of the string
    // gives 5.
    if (a.IsNumber() && b.IsString()) {
        return a.number == vm.ToNumber(b);
    }
    if (a.IsString() && b.IsNumber()) {
        return vm.ToNumber(a) == b.number;
    }
    // A boolean becomes 0 or 1 and the comparison restarts; true == "1" becomes 1 == "1", which
    // then takes the number-string rule.
    if (a.type == Type::kBool) {
        return LooseEquals(vm, Value::Number(a.boolean ? 1 : 0), b, depth + 1);
    }
    if (b.type == Type::kBool) {
        return LooseEquals(vm, a, Value::Number(b.boolean ? 1 : 0), depth + 1);
    }
    // An object against a number or string is converted once to a primitive and the comparison is
    // retried.
    if (a.IsObject() && (b.IsNumber() || b.IsString())) {
        return LooseEquals(vm, vm.ToPrimitive(a), b, depth + 1);
    }
    if (b.IsObject() && (a.IsNumber() || a.IsString())) {
        return LooseEquals(vm, a, vm.ToPrimitive(b), depth + 1);
    }
    return false;
}

// References to display objects are compared by their target path: a clip placed again under the same name
// is the same clip to scripts.
bool SameObject(Object* a, Object* b) {
    // Identical pointers are equal. Otherwise two different objects count as equal only when both
    // are clips with the same TargetPath string.
    if (a == b) {
        return true;
    }
    return a && b && a->IsClip() && b->IsClip() &&
           static_cast<ClipObject*>(a)->TargetPath() == static_cast<ClipObject*>(b)->TargetPath();
}

// Strict equality: differing types are never equal and nothing is converted. NaN still equals NaN,
// and clips compare by target path, as in LooseEquals.
bool StrictEquals(const Value& a, const Value& b) {
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case Type::kUndefined:
        case Type::kNull:
            return true;
        case Type::kBool:
            return a.boolean == b.boolean;
        case Type::kNumber:
            return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
        case Type::kString:
            return a.text == b.text;
        case Type::kObject:
            return SameObject(a.object, b.object);
    }
    return false;
}

// Strings compare by code points; a surrogate pair counts as the character it encodes, also where each half was
// written as a UTF-8 sequence of its own.
bool StringLess(const std::string& a, const std::string& b) {
    // For pure ASCII, byte order already is code-point order, so the UTF-16 conversion is skipped.
    if (IsAscii(a) && IsAscii(b)) {
        return a < b;
    }
    std::u16string ua = ToUtf16(a), ub = ToUtf16(b);
    // Reads one code point and joins a high surrogate with a following low one. For example, D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone high surrogate is compared as
    // its own unit value.
    auto next = [](const std::u16string& u, size_t& i) -> uint32_t {
        uint32_t c = u[i++];
        if (c >= 0xD800 && c < 0xDC00 && i < u.size() && u[i] >= 0xDC00 && u[i] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i++] - 0xDC00);
        }
        return c;
    };
    size_t i = 0, j = 0;
    while (i < ua.size() && j < ub.size()) {
        uint32_t x = next(ua, i), y = next(ub, j);
        if (x != y) {
            return x < y;
        }
    }
    // Every compared code point matched. The first string is less only when it ran out while the
    // second has more: "ab" < "abc", but equal strings are not less.
    return i == ua.size() && j < ub.size();
}

// a < b as Less2 compares: strings by code points, else numbers; undefined when NaN is involved.
Value LessThan(Vm& vm, const Value& av, const Value& bv) {
    // Both sides are converted to primitives first, so an object whose primitive is a string takes
    // the string comparison.
    Value a = vm.ToPrimitive(av), b = vm.ToPrimitive(bv);
    if (a.IsString() && b.IsString()) {
        return Value::Bool(StringLess(a.text, b.text));
    }
    double x = vm.ToNumber(a), y = vm.ToNumber(b);
    // NaN on either side gives undefined rather than false, so Less2 and Greater can report an
    // unordered result.
    if (std::isnan(x) || std::isnan(y)) {
        return Value{};
    }
    return Value::Bool(x < y);
}

// The string as UTF-16 code units, the unit that length, substring and ord count in from version 6
// on.
std::u16string Units(const std::string& s) {
    return ToUtf16(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Entry points

void Vm::RunTimelineCode(std::shared_ptr<const std::vector<uint8_t>> code, ClipObject* clip, int version) {
    // A null code pointer runs nothing, because RunCode returns at once when `owner` is null.
    size_t n = code ? code->size() : 0;
    RunCode(std::move(code), 0, n, clip, version);
}

// Runs bytes [start, start + size) of `owner` as one action list on `clip`. It builds a chain of a
// timeline link over a _global link, gives the list four fresh registers and makes `clip` the
// current target. The RAII guards and the explicit resets restore registers, target, stack base
// and depth on every exit, including throws.
void Vm::RunCode(std::shared_ptr<const std::vector<uint8_t>> owner,
                 size_t start,
                 size_t size,
                 ClipObject* clip,
                 int version) {
    // The range is checked as size against the bytes left after start, which cannot overflow the
    // way start + size could.
    if (!owner || start > owner->size() || size > owner->size() - start) {
        return;
    }
    Frame f;
    f.owner = std::move(owner);
    f.codeStart = start;
    f.codeEnd = start + size;
    // The _global link holds the object itself, while the timeline link holds none and resolves to
    // f.target at each lookup, so SetTarget changes what the chain sees.
    auto globalScope = std::make_shared<Scope>();
    globalScope->object = global;
    f.scope = std::make_shared<Scope>();
    f.scope->timeline = true;
    f.scope->parent = globalScope;
    f.self = clip;
    f.target = clip;
    f.baseClip = clip;
    // Four registers per action list. Functions called from this list reach them through
    // globalRegisters_, captured when the function starts.
    std::vector<Value> listRegisters(4);
    f.globalRegisters = &listRegisters;
    // The caller's register set is saved, and RestoreRegisters puts it back however this run ends,
    // so a nested list never leaves the outer one pointing at a dead vector.
    std::vector<Value>* savedRegisters = globalRegisters_;
    globalRegisters_ = &listRegisters;
    struct RestoreRegisters {
        std::vector<Value>*& slot;
        std::vector<Value>* saved;
        ~RestoreRegisters() { slot = saved; }
    } restoreRegisters{globalRegisters_, savedRegisters};
    f.version = version;
    ClipObject* savedTarget = currentTarget;
    currentTarget = clip;
    // `outer` means no function call is running; only then does an uncaught throw end quietly
    // here.
    bool outer = callDepth == 0;
    // Action lists run from action lists (`call` of a frame) share the entry's budget and native stack and nest
    // no deeper than functions may.
    bool fresh = outer && codeDepth_ == 0;
    // A list started from another list or from a function counts against the same recursion limit
    // and native stack check as calls.
    if (!fresh) {
        CheckStack();
        // currentTarget is reset by hand before throwing, since the reset at the end of this
        // method is skipped by the throw.
        if (codeDepth_ >= limits.maxCallDepth) {
            currentTarget = savedTarget;
            throw ScriptAbort("256 levels of recursion were exceeded in one action list.");
        }
    }
    uintptr_t savedBase = stackBase_;
    // Only the first list of a chain resets the work budget and marks the native stack base;
    // nested lists use what the entry set.
    if (fresh) {
        ResetBudget();
        MarkStackBase();
    }
    // Lowers codeDepth_ on every exit, including throws. It restores stackBase_ only when this run
    // marked it.
    struct RestoreBase {
        uintptr_t& slot;
        uintptr_t saved;
        bool outer;
        int& depth;
        ~RestoreBase() {
            --depth;
            if (outer) {
                slot = saved;
            }
        }
    } restoreBase{stackBase_, savedBase, fresh, codeDepth_};
    ++codeDepth_;
    try {
        size_t jump = 0;
        Execute(f, f.codeStart, f.codeEnd, jump);
    } catch (const ScriptThrow& t) {
        // An uncaught exception ends the action list.
        if (!outer) {
            currentTarget = savedTarget;
            throw;
        }
        // At the outermost level the thrown value is written as a warning, and the list simply
        // stops.
        if (host_) {
            host_->Trace("Warning: Uncaught exception, " + ToString(t.value));
        }
    } catch (const ScriptAbort&) {
        // An abort (budget, recursion, stack) also ends an outermost list silently, while nested
        // runs pass it up so the whole chain stops.
        if (!outer) {
            currentTarget = savedTarget;
            throw;
        }
    }
    currentTarget = savedTarget;
}

// Runs a script function for one call. A fresh activation object becomes the innermost scope over
// the chain the function captured when defined. `this`, `arguments`, `super` and the parameters
// are placed either as activation variables or in preloaded registers. The body then runs, and
// f.returnValue is returned (undefined without a Return).
Value Vm::RunFunction(Object* fn, Object* self, std::vector<Value>& args, Object* home) {
    // The +1 counts the call about to start, so the limit is checked before anything is allocated.
    if (callDepth + 1 >= limits.maxCallDepth) {
        throw ScriptAbort("256 levels of recursion were exceeded in one action list.");
    }
    CheckStack();
    // `fn` must carry script code: its ScriptFunction supplies the byte range, constant pool,
    // version and defining scope.
    const ScriptFunction& sf = *fn->script;
    Frame f;
    f.owner = sf.owner;
    f.codeStart = sf.start;
    f.codeEnd = sf.start + sf.size;
    f.constants = sf.constants;
    f.version = sf.version;
    f.self = self;
    f.callee = fn;
    f.baseClip = static_cast<ClipObject*>(sf.baseClip);
    // The defining timeline has left the stage, so a replacement is chosen before the target is
    // set.
    if (f.baseClip && f.baseClip->Removed()) {
        // The timeline a function was defined on is gone: it acts on the clip it is called on, else the root.
        f.baseClip = self && self->IsClip() && !static_cast<ClipObject*>(self)->Removed()
                         ? static_cast<ClipObject*>(self)
                         : rootClip;
    }
    // From version 6, functions act on the timeline they were defined on, or on the replacement
    // chosen above.
    f.target = f.baseClip;
    // Functions of version 5 movies act on the timeline that calls them.
    if (sf.version < 6 && currentTarget) {
        f.target = currentTarget;
    }
    // The activation is a heap object, so closures defined inside keep it alive through their
    // captured scope chains.
    Object* activation = heap_.New<Object>(Kind::kActivation);
    f.locals = activation;
    f.scope = std::make_shared<Scope>();
    f.scope->object = activation;
    f.scope->parent = sf.scope;
    // Without an explicit home, self's prototype serves; `super` then starts its lookup one level
    // further, at home->proto.
    if (!home && self) {
        home = self->proto;
    }
    f.home = home;
    f.globalRegisters = globalRegisters_;

    // The arguments array is built on every call, even when the body never reads it; `callee` is
    // added as non-enumerable.
    Object* arguments = NewArray(args);
    Define(arguments, "callee", Value::Obj(fn), kDontEnum);
    Object* superObj = nullptr;
    // Created lazily and at most once per call, so a preloaded `super` register and a `super`
    // variable share one object.
    auto makeSuper = [&]() {
        if (!superObj) {
            superObj = heap_.New<Object>(Kind::kSuper);
            superObj->superThis = self;
            superObj->superHome = home;
            superObj->proto = home ? home->proto : nullptr;
        }
        return superObj;
    };
    // `this` is a variable of the activation: a script may assign to it for the rest of the call.
    if (!sf.v2 || !(sf.flags & 0x0002)) {
        // A `this` variable is defined unless this is a DefineFunction2 function with flag 0x0002
        // set.
        Define(activation, "this", self ? Value::Obj(self) : Value{});
    }
    if (sf.v2) {
        // At least one register exists so register 0 is valid; preloading starts at register 1.
        f.registers.resize(std::max<size_t>(sf.registerCount, 1));
        uint16_t flags = sf.flags;
        size_t r = 1;
        // Preloaded values take consecutive registers from 1 in a fixed order: this, arguments,
        // super, _root, _parent, _global, each only if its flag is set. For example, flags 0x0001
        // | 0x0100 put `this` in r1 and _global in r2.
        auto preload = [&](const Value& v) {
            if (r < f.registers.size()) {  // past the function's own registers nothing is preloaded
                f.registers[r] = v;
            }
            ++r;
        };
        if (flags & 0x0001) {
            preload(self ? Value::Obj(self) : Value{});
        }
        if (flags & 0x0004) {
            preload(Value::Obj(arguments));
        } else if (!(flags & 0x0008)) {
            // Flag 0x0008 without 0x0004 leaves the function with no `arguments` variable at all;
            // the same pattern applies to `super` with 0x0010 and 0x0020.
            Define(activation, "arguments", Value::Obj(arguments));
        }
        if (flags & 0x0010) {
            preload(Value::Obj(makeSuper()));
        } else if (!(flags & 0x0020)) {
            Define(activation, "super", Value::Obj(makeSuper()));
        }
        if (flags & 0x0040) {
            // _root and _parent are those of the defining timeline, not of the caller.
            ClipObject* root = f.baseClip ? f.baseClip->RootClip() : rootClip;
            preload(root ? Value::Obj(root) : Value{});
        }
        if (flags & 0x0080) {
            ClipObject* parent = f.baseClip ? f.baseClip->ParentClip() : nullptr;
            preload(parent ? Value::Obj(parent) : Value{});
        }
        if (flags & 0x0100) {
            preload(Value::Obj(global));
        }
        // A parameter with register 0 becomes an activation variable, and any other goes to its
        // register. Missing arguments become undefined; extra arguments are reachable only through
        // `arguments`.
        for (size_t i = 0; i < sf.params.size(); ++i) {
            Value v = i < args.size() ? args[i] : Value{};
            uint8_t reg = i < sf.paramRegisters.size() ? sf.paramRegisters[i] : 0;
            if (reg != 0) {
                // A register number beyond the function's own may land in the list registers, or
                // nowhere, as Frame::Register decides.
                if (Value* slot = f.Register(reg)) {
                    *slot = v;
                }
            } else {
                Define(activation, sf.params[i], v);
            }
        }
    } else {
        // DefineFunction code always gets `arguments` and `super` variables, and every parameter
        // as a variable.
        Define(activation, "arguments", Value::Obj(arguments));
        Define(activation, "super", Value::Obj(makeSuper()));
        for (size_t i = 0; i < sf.params.size(); ++i) {
            Define(activation, sf.params[i], i < args.size() ? args[i] : Value{});
        }
    }

    // callDepth counts this call only while its body runs; the Guard lowers it again on any exit.
    ++callDepth;
    struct Guard {
        int& d;
        ~Guard() { --d; }
    } guard{callDepth};
    size_t jump = 0;
    // The shared stack is cut back to its depth at entry whether the body returns or throws, so
    // values the body left behind do not reach the caller's expression. The min keeps it from
    // growing when the body popped below that depth.
    size_t base = stack_.size();
    try {
        Execute(f, f.codeStart, f.codeEnd, jump);
    } catch (...) {
        stack_.resize(std::min(stack_.size(), base));
        throw;
    }
    stack_.resize(std::min(stack_.size(), base));
    return f.returnValue;
}

// ---------------------------------------------------------------------------------------------------------------
// Variables and paths

bool Vm::LookupInScope(Frame& f, const std::string& name, Value& out) {
    // Walks the chain from innermost to outermost, and the first link whose object HasProperty the
    // name wins. Timeline links read through f.target, so SetTarget changes which clip's variables
    // are seen.
    for (Scope* s = f.scope.get(); s; s = s->parent.get()) {
        Object* o = s->timeline ? static_cast<Object*>(f.target) : s->object;
        if (s->timeline && f.target && f.target->Removed() && rootClip) {
            // A timeline that is gone reads its variables from the root.
            o = rootClip;
        }
        // A timeline link with no target at all is passed over.
        if (!o) {
            continue;
        }
        if (HasProperty(o, name)) {
            out = GetMember(o, name);
            return true;
        }
    }
    return false;
}

// Only clips qualify: a path that ends on a plain object yields null.
ClipObject* Vm::ResolveTarget(Frame& f, const std::string& path) {
    Object* o = ResolvePathObject(f, path, false);
    return o && o->IsClip() ? static_cast<ClipObject*>(o) : nullptr;
}

// Walks a slash, dot or mixed path from the current target. Each segment is a special name, then a
// child clip, then a member, and `objects` allows passing through non-clip values. For example,
// "/a/b" starts at the root, takes child "a", then its child "b". The walk ends early once a
// segment names nothing, returning null.
Object* Vm::ResolvePathObject(Frame& f, const std::string& path, bool objects) {
    ClipObject* base = f.target ? f.target : f.baseClip;
    // An empty path names the base itself; this comes before the removed check, so even a removed
    // base is returned.
    if (path.empty()) {
        return base;
    }
    if (base && base->Removed()) {
        return nullptr;  // a removed clip names nothing, not even the root
    }
    Object* cur = base;
    size_t i = 0;
    // A leading slash starts at the root of the base's tree, or the VM's root when there is no
    // base.
    if (path[0] == '/') {
        cur = base ? base->RootClip() : rootClip;
        i = 1;
    }
    bool first = true;
    bool slashed = i > 0;  // past a slash, dots belong to the names
    while (i < path.size() && cur) {
        size_t j = i;
        // A segment ends at '/', at ':', or at '.' while no slash has been seen, so "a.b" has two
        // names but "/a.b" has one.
        while (j < path.size() && path[j] != '/' && (slashed || path[j] != '.') && path[j] != ':') {
            ++j;
        }
        if (j < path.size() && path[j] == '/') {
            slashed = true;
        }
        ClipObject* clip = cur->IsClip() ? static_cast<ClipObject*>(cur) : nullptr;
        // ".." is the parent in slash paths.
        if (path.compare(i, 2, "..") == 0 && (i + 2 == path.size() || path[i + 2] == '/')) {
            // `i += 3` steps over "../"; at the very end of the path it overshoots, which simply
            // ends the loop.
            cur = clip ? clip->ParentClip() : nullptr;
            i += 3;
            first = false;
            continue;
        }
        std::string seg = path.substr(i, j - i);
        i = j + 1;
        // Empty segments, as in "a//b" or from a trailing separator, are skipped.
        if (seg.empty()) {
            continue;
        }
        // Special names match regardless of case, while child clips are still looked up by the
        // segment as written.
        std::string lower = seg;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        Object* next = nullptr;
        if (clip && lower == "_root") {
            next = clip->RootClip();
        } else if (clip && lower == "_parent") {
            next = clip->ParentClip();
        } else if (lower == "this") {
            next = cur;
        } else if (lower.rfind("_level", 0) == 0) {
            // The number is atoi of what follows "_level": "_level2" gives 2, and "_levelx" gives
            // 0. When the host has no level 0, the root stands in.
            int n = std::atoi(lower.c_str() + 6);
            next = host_ ? host_->Level(n) : nullptr;
            if (!next && n == 0) {
                next = clip ? clip->RootClip() : rootClip;
            }
        } else {
            // A child clip wins over a member of the same name.
            next = clip ? clip->ChildByName(seg) : nullptr;
            if (!next) {
                Value v = GetMember(cur, seg);
                if (!v.IsObject() && first) {
                    // The first name may be a variable of the running code, but not one of _global.
                    for (Scope* sc = f.scope.get(); sc; sc = sc->parent.get()) {
                        Object* o = sc->timeline ? static_cast<Object*>(f.target) : sc->object;
                        if (o && o != global && HasProperty(o, seg)) {
                            v = GetMember(o, seg);
                            break;
                        }
                    }
                }
                v = LiveValue(v);
                // Variable paths may pass through plain objects; clip paths only through clips.
                if (v.IsObject() && (objects || v.object->IsClip())) {
                    next = v.object;
                }
            }
        }
        // Only the very first name may come from the running code's scope variables.
        first = false;
        cur = next;
    }
    return cur;
}

// Resolves a path for callers without a running frame. The temporary frame has the base as target,
// the current VM version and no scope chain, so the first name cannot be a scope variable.
ClipObject* Vm::ResolveClipPath(ClipObject* base, const std::string& path) {
    Frame f;
    f.target = base;
    f.baseClip = base;
    f.version = version_;
    return ResolveTarget(f, path);
}

// A clip value is taken as it is; a string or any other value names a target by its string form.
ClipObject* Vm::ResolveTargetValue(Frame& f, const Value& v) {
    if (v.IsObject() && v.object->IsClip()) {
        return static_cast<ClipObject*>(v.object);
    }
    // Other objects name a target by their string form.
    return ResolveTarget(f, ToString(v));
}

Value Vm::ResolvePath(Frame& f, const std::string& path, bool& ok) {
    ok = true;
    // "target:variable" and slash paths.
    size_t colon = path.rfind(':');
    if (colon != std::string::npos) {
        Object* base = ResolvePathObject(f, path.substr(0, colon), true);
        if (!base) {
            return {};
        }
        return GetMember(base, path.substr(colon + 1));
    }
    if (path.find('/') != std::string::npos) {
        // A slash path names a clip; one with a dot (not "..") names the variable after the last dot, whatever it
        // holds, in the target before it.
        size_t dot = std::string::npos;
        // Scans from the end for a single dot that is not part of "..". For example, "/a/b.c"
        // reads member "c" of "/a/b", while "../x" has no such dot and names a clip.
        for (size_t k = path.size(); k-- > 0;) {
            if (path[k] == '.' && !(k + 1 < path.size() && path[k + 1] == '.') && !(k > 0 && path[k - 1] == '.')) {
                dot = k;
                break;
            }
        }
        if (dot != std::string::npos) {
            Object* base = ResolvePathObject(f, path.substr(0, dot), true);
            return base ? GetMember(base, path.substr(dot + 1)) : Value{};
        }
        ClipObject* clip = ResolveTarget(f, path);
        return clip ? Value::Obj(clip) : Value{};
    }
    // Dotted paths: the first name through the scope chain, the rest as members.
    size_t dot = path.find('.');
    // The first name goes through the scope chain and each following name through GetMemberOf,
    // which also reads members of primitives. For example, "a.b.c" is variable a, then its b, then
    // that value's c.
    if (dot == std::string::npos) {
        return GetVariable(f, path);
    }
    std::string head = path.substr(0, dot);
    Value cur = GetVariable(f, head);
    size_t i = dot + 1;
    while (i <= path.size()) {
        size_t j = path.find('.', i);
        std::string seg = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!cur.IsObject()) {
            // A null or undefined link ends the walk with undefined.
            if (cur.IsNullish()) {
                return {};
            }
        }
        cur = GetMemberOf(cur, seg);
        if (j == std::string::npos) {
            break;
        }
        i = j + 1;
    }
    return cur;
}

Value Vm::GetVariable(Frame& f, const std::string& name) {
    // Names with ':' or '/' are always paths. From version 5, a name with an inner dot is one too,
    // while ".", ".a" and "a." are looked up as plain names. Scope lookup comes next, then the
    // special names.
    if (name.find_first_of(":/") != std::string::npos || (f.version >= 5 && name.find('.') != std::string::npos &&
                                                          name != "." && name.front() != '.' && name.back() != '.')) {
        bool ok;
        return ResolvePath(f, name, ok);
    }
    Value out;
    if (LookupInScope(f, name, out)) {
        return out;
    }
    // `this` found as no variable gives self. Timeline code without self gets its target, and a
    // function without self gets undefined.
    if (name == "this") {
        return f.self ? Value::Obj(f.self) : (f.locals ? Value{} : Value::Obj(f.target));
    }
    // Lowercased only from version 7. Below that, "_root" must match exactly, so "_Root" is an
    // ordinary missing variable there.
    std::string lower = Key(name);
    if (version_ >= 7) {
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // _global exists as a name only from version 6.
    if (lower == "_global" && version_ >= 6) {
        return Value::Obj(global);
    }
    if (lower == "_root" || lower == "_level0") {
        ClipObject* base = f.target ? f.target : f.baseClip;
        ClipObject* root = base ? base->RootClip() : rootClip;
        return root ? Value::Obj(root) : Value{};
    }
    // "_level" and a number, whatever follows it, unless a dot makes it a path to nothing ("_level0.").
    if (lower.rfind("_level", 0) == 0 && lower.find('.') == std::string::npos && host_) {
        ClipObject* level = host_->Level(std::atoi(lower.c_str() + 6));
        return level ? Value::Obj(level) : Value{};
    }
    return {};
}

// Assigns by path when the name has ':' or '/', or, from version 5, an inner dot; otherwise along
// the scope chain. With ownOnly, non-timeline links take the value only when they own the name, so
// a `var` outside functions does not write into a prototype of a `with` object.
void Vm::SetVariable(Frame& f, const std::string& name, const Value& value, bool ownOnly) {
    size_t colon = name.rfind(':');
    // "/a:v" sets v on "/a", and "/a/b/v" sets v on "/a/b": without a colon, the last slash
    // separates target from variable.
    if (colon != std::string::npos || name.find('/') != std::string::npos) {
        if (colon == std::string::npos) {
            // "/a/b/var": the last slash part names the variable.
            size_t slash = name.rfind('/');
            colon = slash;
        }
        Object* base = ResolvePathObject(f, name.substr(0, colon), true);
        if (base) {
            SetMember(base, name.substr(colon + 1), value);
        }
        return;
    }
    if (f.version >= 5) {
        size_t dot = name.rfind('.');
        // The dot may be neither first nor last. "a.b.c" resolves "a.b" as a path and sets "c" on
        // it; when that base is no object, nothing is set.
        if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
            bool ok;
            Value base = ResolvePath(f, name.substr(0, dot), ok);
            if (base.IsObject()) {
                SetMember(base.object, name.substr(dot + 1), value);
            }
            return;
        }
    }
    // The outermost link, which holds _global in every chain built here, is not searched. A name
    // unknown elsewhere goes to the timeline rather than becoming a _global property.
    for (Scope* s = f.scope.get(); s && s->parent; s = s->parent.get()) {
        Object* o = s->timeline ? static_cast<Object*>(f.target) : s->object;
        // ownOnly limits only non-timeline links; the timeline link still accepts inherited names.
        if (o && (ownOnly && !s->timeline ? HasOwnProperty(o, name) : HasProperty(o, name))) {
            SetMember(o, name, value);
            return;
        }
    }
    // New variables land on the target timeline; code with no timeline uses the function
    // activation, else _global.
    Object* target = f.target ? f.target : f.baseClip;
    if (!target) {
        // Code with no timeline at all (a timer) keeps its variables in the innermost scope.
        target = f.locals ? f.locals : global;
    }
    SetMember(target, name, value);
}

// ---------------------------------------------------------------------------------------------------------------
// The interpreter loop

Vm::Flow Vm::Execute(Frame& f, size_t start, size_t end, size_t& jumpTo) {
    const uint8_t* code = f.owner->data();
    std::vector<Value>& st = stack_;  // one stack, shared by the action lists of a frame
    // Popping an empty stack yields undefined instead of failing, so actions short of operands
    // read undefined.
    auto pop = [&st]() -> Value {
        if (st.empty()) {
            return Value{};
        }
        Value v = std::move(st.back());
        st.pop_back();
        return v;
    };
    auto push = [this, &st](Value v) {
        // Too deep a stack aborts the whole chain of lists and calls.
        if (st.size() >= limits.maxStack) {
            throw ScriptAbort("stack overflow");
        }
        // Long strings cost extra work: pushing an 8192-byte string charges 8192 >> 8 = 32 units.
        if (v.type == Type::kString && v.text.size() > 4096) {
            Charge(v.text.size() >> 8);  // copying long strings is work too
        }
        st.push_back(std::move(v));
    };
    // Version 4 code represents booleans as the numbers 1 and 0.
    auto boolResult = [&f](bool b) { return f.version < 5 ? Value::Number(b ? 1 : 0) : Value::Bool(b); };
    // Timeline actions act only on a sprite still on stage, and otherwise do nothing.
    auto timeline = [&f]() -> ClipObject* {
        ClipObject* t = f.target;
        return (t && t->IsSprite() && !t->Removed()) ? t : nullptr;
    };
    auto popInt = [&]() { return ToInteger(ToNumber(pop())); };
    // Arguments of a call: a count beyond the stack takes what is there; each one is work.
    auto popArgs = [&]() {
        // NaN or a negative count gives no arguments, and the count is capped at 65535 and at the
        // stack depth. For example, a count of 5 over 3 values takes 3. The value on top becomes
        // the first argument.
        double n = ToNumber(pop());
        size_t count = (std::isnan(n) || n < 0) ? 0 : static_cast<size_t>(std::min(n, 65535.0));
        count = std::min(count, st.size());
        Charge(count);
        std::vector<Value> args;
        args.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            args.push_back(pop());
        }
        return args;
    };

    size_t pc = start;
    size_t skipActions = 0;  // actions a WaitForFrame passes over
    while (pc < end) {
        // Each action costs one unit of budget, skipped ones included.
        Charge();
        uint8_t op = code[pc++];
        if (debug_) {
            std::fprintf(stderr, "%*s%04zx op %02x stack %zu top %s\n", callDepth * 2, "", pc - 1, op, st.size(),
                         st.empty() ? "-" : PrimitiveToString(st.back(), 7).c_str());
        }
        // Action code 0 marks the end of the list.
        if (op == 0) {
            return Flow::kNormal;
        }
        size_t len = 0;
        size_t payload = pc;
        // Codes from 0x80 carry a 16-bit length and a payload; lower codes are one byte long.
        if (op >= 0x80) {
            if (end - pc < 2) {
                return Flow::kNormal;
            }
            len = U16At(code + pc);
            pc += 2;
            payload = pc;
            if (len > end - pc) {
                return Flow::kNormal;  // a record longer than its code ends the list
            }
            pc += len;
        }
        // Skipped actions still move pc past their payload, so WaitForFrame skips whole actions.
        if (skipActions > 0) {
            --skipActions;
            continue;
        }
        // String reads within this action stop at payloadEnd, never in the next action.
        const size_t payloadEnd = payload + len;

        switch (op) {
            case 0x04:
                if (auto* t = timeline()) {
                    t->NextFrame();
                }
                break;
            case 0x05:
                if (auto* t = timeline()) {
                    t->PrevFrame();
                }
                break;
            case 0x06:
                if (auto* t = timeline()) {
                    t->Play();
                }
                break;
            case 0x07:
                if (auto* t = timeline()) {
                    t->Stop();
                }
                break;
            case 0x08:  // toggle quality
                break;
            case 0x09:  // stop sounds
                if (Host* host = GetHost()) {
                    host->StopSounds();
                }
                break;
            case 0x0A:
            case 0x0B:
            case 0x0C:
            // Add, subtract, multiply, divide. In version 4, division by zero gives the string
            // "#ERROR#", so 1/0 pushes "#ERROR#" there and Infinity from version 5.
            case 0x0D: {
                Value bv = pop(), av = pop();
                double a = ToNumber(av), b = ToNumber(bv);
                double r = op == 0x0A ? a + b : op == 0x0B ? a - b : op == 0x0C ? a * b : a / b;
                if (op == 0x0D && b == 0 && f.version < 5) {
                    push(Value::String("#ERROR#"));
                    break;
                }
                push(Value::Number(r));
                break;
            }
            case 0x0E:
            case 0x0F: {
                // Numeric Equals (0x0E) and Less (0x0F): operands are always turned into numbers,
                // never compared as strings.
                Value bv = pop(), av = pop();
                double a = ToNumber(av), b = ToNumber(bv);
                if (f.version < 5) {
                    // Version 4 compares numbers that are not finite as 0.
                    a = std::isfinite(a) ? a : 0;
                    b = std::isfinite(b) ? b : 0;
                }
                push(boolResult(op == 0x0E ? a == b : a < b));
                break;
            }
            case 0x10: {
                Value bv = pop(), av = pop();
                // Both operands are already on the stack and converted, so neither side is
                // skipped.
                bool a = ToBool(av), b = ToBool(bv);
                push(boolResult(a && b));
                break;
            }
            case 0x11: {
                Value bv = pop(), av = pop();
                bool a = ToBool(av), b = ToBool(bv);
                push(boolResult(a || b));
                break;
            }
            case 0x12:
                push(boolResult(!ToBool(pop())));
                break;
            // String equality: both sides are converted to strings, so 1 and "1" compare equal.
            case 0x13: {
                Value bv = pop(), av = pop();
                std::string a = ToString(av), b = ToString(bv);
                push(boolResult(a == b));
                break;
            }
            case 0x14:
            // Counts UTF-16 units for 0x31, or from version 6, when the string is non-ASCII;
            // otherwise bytes. For example, "é" (two UTF-8 bytes) in version 5 gives 2 under 0x14
            // and 1 under 0x31.
            case 0x31: {
                std::string s = ToString(pop());
                push(Value::Number(
                    static_cast<double>((op == 0x31 || f.version >= 6) && !IsAscii(s) ? Units(s).size() : s.size())));
                break;
            }
            case 0x15:
            case 0x35: {
                // Count is popped before index, and the index is 1-based. For example, "hello"
                // with index 2 and count 3 gives from = 1 and "ell". A negative count takes the
                // rest, an index below 1 starts at the first unit, and one past the end gives "".
                double count = popInt(), index = popInt();
                std::string s = ToString(pop());
                std::u16string u = Units(s);
                double from = std::max(0.0, index - 1);
                if (from >= static_cast<double>(u.size())) {
                    push(Value::String(""));
                    break;
                }
                double n = count < 0 ? static_cast<double>(u.size()) - from : count;
                n = std::min(n, static_cast<double>(u.size()) - from);
                push(Value::String(FromUtf16(u.substr(static_cast<size_t>(from), static_cast<size_t>(n)))));
                break;
            }
            case 0x17:
                pop();
                break;
            case 0x18:
                // Truncates through ToInteger and always pushes a number.
                push(Value::Number(ToInteger(ToNumber(pop()))));
                break;
            case 0x1C: {
                Value name = pop();
                // The name may be a path, since GetVariable resolves those.
                push(GetVariable(f, ToString(name)));
                break;
            }
            case 0x1D: {
                // The value is popped before the name.
                Value v = pop();
                SetVariable(f, ToString(pop()), v);
                break;
            }
            case 0x20: {  // SetTarget2
                Value t = pop();
                // An empty string or undefined returns to the code's own timeline.
                if ((t.IsString() && t.text.empty()) || t.IsUndefined()) {
                    f.target = f.baseClip;
                } else {
                    f.target = ResolveTargetValue(f, t);
                    // An unknown target falls back to the base's root. If the base itself was
                    // removed, the target stays null and timeline actions do nothing.
                    if (!f.target && f.baseClip && !f.baseClip->Removed()) {
                        f.target = static_cast<ClipObject*>(f.baseClip->RootClip());
                    }
                }
                break;
            }
            case 0x21: {
                // Concatenates string forms; CheckString sees the combined size before the result
                // is built.
                Value bv = pop(), av = pop();
                std::string a = ToString(av), b = ToString(bv);
                CheckString(a.size() + b.size());
                push(Value::String(a + b));
                break;
            }
            case 0x22: {
                // GetProperty pops the index first, then the target; a NaN index or a missing clip
                // gives undefined.
                double d = ToNumber(pop());
                ClipObject* clip = ResolveTargetValue(f, pop());
                push(clip && !std::isnan(d) ? clip->GetPropertyByIndex(ClampToInt(d)) : Value{});
                break;
            }
            case 0x23: {
                // SetProperty pops value, then index, then target; a target that names no clip
                // ignores the write.
                Value v = pop();
                int index = ClampToInt(ToNumber(pop()));
                ClipObject* clip = ResolveTargetValue(f, pop());
                if (clip) {
                    clip->SetPropertyByIndex(index, v);
                }
                break;
            }
            case 0x24: {
                // DuplicateMovieClip pops depth, then new name, then the source clip.
                double depth = ToNumber(pop());
                std::string name = ToString(pop());
                ClipObject* source = ResolveTargetValue(f, pop());
                if (source && !std::isnan(depth)) {
                    // Depths wrap as 32-bit integers; the action's depths start 16384 above the clip's.
                    source->Duplicate(name, static_cast<int32_t>(static_cast<uint32_t>(ToInt32(depth)) - 16384u));
                }
                break;
            }
            case 0x25: {
                ClipObject* clip = ResolveTargetValue(f, pop());
                if (clip) {
                    clip->RemoveClip();
                }
                break;
            }
            case 0x26: {
                Value v = pop();
                // Undefined is traced as the word "undefined" regardless of what ToString would
                // give for it.
                std::string text = v.IsUndefined() ? "undefined" : ToString(v);
                if (host_) {
                    host_->Trace(text);
                }
                break;
            }
            case 0x27: {  // StartDrag
                // Keeps the stack balanced: target and lock flag, then a constrain flag that, when
                // true, brings four bound values.
                pop();
                pop();
                if (ToBool(pop())) {
                    pop();
                    pop();
                    pop();
                    pop();
                }
                break;
            }
            case 0x28:
                break;
            case 0x29:
            case 0x68: {
                // StringLess (0x29) and StringGreater (0x68) compare the strings byte by byte, not
                // by code point as Less2 does.
                Value bv = pop(), av = pop();
                std::string a = ToString(av), b = ToString(bv);
                push(boolResult(op == 0x29 ? a < b : a > b));
                break;
            }
            case 0x2A:
                // The value unwinds to the nearest Try, through RunFunction's stack trim, or to
                // RunCode.
                throw ScriptThrow{pop()};
            case 0x2B: {  // CastOp
                // CastOp pops the object before the constructor and yields the object itself when
                // it is an instance, else null.
                Value o = pop();
                Value ctor = pop();
                bool is = o.IsObject() && ctor.IsObject() && InstanceOf(o.object, ctor.object);
                push(is ? o : Value::Null());
                break;
            }
            case 0x2C: {  // ImplementsOp
                // ImplementsOp: the interface list replaces any list the prototype had before;
                // non-object entries are dropped.
                Value ctor = pop();
                std::vector<Object*> ifaces;
                for (const Value& v : popArgs()) {
                    if (v.IsObject()) {
                        ifaces.push_back(v.object);
                    }
                }
                if (ctor.IsObject()) {
                    Value p = GetMember(ctor.object, "prototype");
                    if (p.IsObject()) {
                        p.object->interfaces = ifaces;
                    }
                }
                break;
            }
            case 0x30: {
                // For max 10, this gives 0 to 9; a max of 0 or below gives 0.
                double max = ToNumber(pop());
                int m = ClampToInt(max);
                push(Value::Number(m > 0 ? std::rand() % m : 0));
                break;
            }
            case 0x32:
            case 0x36: {
                // ord: 0x32 below version 6 gives the first byte, otherwise the first UTF-16 unit.
                // An empty string gives 0.
                std::string s = ToString(pop());
                if (s.empty()) {
                    push(Value::Number(0));
                } else if (op == 0x32 && f.version < 6) {
                    push(Value::Number(static_cast<unsigned char>(s[0])));
                } else {
                    push(Value::Number(Units(s)[0]));
                }
                break;
            }
            case 0x33:
            case 0x37: {
                // chr keeps only the low 16 bits: 65 and 65601 both give "A", and 0 gives "".
                uint32_t c = ToUint32(ToNumber(pop())) & 0xFFFF;
                if (c == 0) {
                    push(Value::String(""));
                } else {
                    push(Value::String(FromUtf16(std::u16string(1, static_cast<char16_t>(c)))));
                }
                break;
            }
            case 0x34:
                // The host time in milliseconds, floored; 0 without a host.
                push(Value::Number(host_ ? std::floor(host_->TimeMs()) : 0));
                break;
            case 0x3A: {  // Delete
                // Delete pops the name before the object; a non-object pushes false.
                std::string name = ToString(pop());
                Value o = pop();
                push(Value::Bool(o.IsObject() && DeleteMember(o.object, name)));
                break;
            }
            case 0x3B: {  // Delete2
                std::string name = ToString(pop());
                bool done = false;
                // The last separator of any kind splits base and member, so "a.b" deletes b from
                // a, and "/c:v" deletes v from /c.
                size_t sep = name.find_last_of(".:/");
                if (sep != std::string::npos && sep > 0) {
                    bool ok;
                    Value base = ResolvePath(f, name.substr(0, sep), ok);
                    // For ':' or '/' separators, a base that is no object is retried as a clip
                    // path.
                    if (!base.IsObject() && name[sep] != '.') {
                        ClipObject* clip = ResolveTarget(f, name.substr(0, sep));
                        base = clip ? Value::Obj(clip) : Value{};
                    }
                    if (!base.IsObject() && !base.IsUndefined() && !base.IsNull() && host_) {
                        // The player warns in the trace output that it no longer makes an object of the primitive.
                        host_->Trace(
                            "Parameters of primitive types are no longer coerced into the required type - Object.");
                    }
                    push(Value::Bool(base.IsObject() && DeleteMember(base.object, name.substr(sep + 1))));
                    break;
                }
                // A plain name is deleted from the first link that owns it. An inherited one is
                // not searched further, and the result is false when no link owns the name.
                for (Scope* s = f.scope.get(); s; s = s->parent.get()) {
                    Object* o = s->timeline ? static_cast<Object*>(f.target) : s->object;
                    if (o && HasOwnProperty(o, name)) {
                        done = DeleteMember(o, name);
                        break;
                    }
                }
                push(Value::Bool(done));
                break;
            }
            case 0x3C: {  // DefineLocal
                Value v = pop();
                std::string name = ToString(pop());
                // Inside a function, `var` always defines on the activation, shadowing outer
                // names.
                if (f.locals) {
                    Define(f.locals, name, v);
                } else {
                    // Outside a function `var` is an assignment: paths and the own properties of `with` objects
                    // take part.
                    SetVariable(f, name, v, true);
                }
                break;
            }
            case 0x41: {  // DefineLocal2
                std::string name = ToString(pop());
                // Declares without assigning: a name that already exists keeps its value, and a
                // new one starts undefined.
                Object* into = f.locals ? f.locals : static_cast<Object*>(f.target ? f.target : f.baseClip);
                if (!f.locals) {
                    // Timeline code may declare on another clip as "path:name" or "path/name".
                    size_t sep = name.find_last_of(":/");
                    if (sep != std::string::npos) {
                        into = ResolveTarget(f, name.substr(0, sep));
                        name = name.substr(sep + 1);
                    }
                }
                if (into && !HasProperty(into, name)) {
                    Define(into, name, Value{});
                }
                break;
            }
            case 0x3D: {  // CallFunction
                // CallFunction pops the name, then the arguments. A plain name is looked up along
                // the scope chain, and the link holding it becomes `this`.
                std::string name = ToString(pop());
                std::vector<Value> args = popArgs();
                Value fn;
                Object* self = nullptr;
                bool found = false;
                if (name.find_first_of(":/.") == std::string::npos) {
                    for (Scope* s = f.scope.get(); s; s = s->parent.get()) {
                        Object* o = s->timeline ? static_cast<Object*>(f.target) : s->object;
                        if (o && HasProperty(o, name)) {
                            fn = GetMember(o, name);
                            self = o;
                            found = true;
                            break;
                        }
                    }
                }
                if (!found) {
                    fn = GetVariable(f, name);
                }
                // Functions found on _global, or through a path or GetVariable, run with the
                // current target as `this`.
                if (self == global || self == nullptr) {
                    self = f.target ? static_cast<Object*>(f.target) : nullptr;
                    if (f.locals && !self) {
                        self = nullptr;
                    }
                }
                push(Call(fn, self, std::move(args)));
                break;
            }
            case 0x3E:
                // kReturn travels up through any With or Try blocks to RunFunction, or ends a
                // timeline list.
                f.returnValue = pop();
                return Flow::kReturn;
            case 0x3F: {
                Value bv = pop(), av = pop();
                double a = ToNumber(av), b = ToNumber(bv);
                // fmod keeps the dividend's sign: 7 % 3 gives 1, -7 % 3 gives -1.
                push(Value::Number(std::fmod(a, b)));
                break;
            }
            case 0x40: {  // NewObject
                std::string name = ToString(pop());
                std::vector<Value> args = popArgs();
                // NewObject: the constructor is found by variable name, paths included.
                push(Construct(GetVariable(f, name), std::move(args)));
                break;
            }
            case 0x42: {  // InitArray
                double n = ToNumber(pop());
                // The count is capped at 2^32 - 1, and the length is set to it even when the stack
                // held fewer values. For example, a count of 5 over 2 values gives two elements
                // and length 5. The first value popped becomes element 0.
                double count = (std::isnan(n) || n < 0) ? 0 : std::min(n, 4294967295.0);
                // Elements come from the stack; a count beyond it leaves the rest undefined.
                size_t take = static_cast<size_t>(std::min(count, static_cast<double>(st.size())));
                std::vector<Value> items;
                for (size_t i = 0; i < take; ++i) {
                    Charge();
                    items.push_back(pop());
                }
                Object* array = NewArray(items);
                array->length = static_cast<uint32_t>(count);
                push(Value::Obj(array));
                break;
            }
            case 0x43: {  // InitObject
                double n = ToNumber(pop());
                // Each pair pops its value first, then its name, and the count is capped at (stack
                // depth + 1) / 2.
                size_t count = (std::isnan(n) || n < 0) ? 0 : static_cast<size_t>(std::min(n, 1e7));
                count = std::min(count, (st.size() + 1) / 2);
                std::vector<std::pair<std::string, Value>> pairs;
                for (size_t i = 0; i < count; ++i) {
                    Charge();
                    Value v = pop();
                    pairs.emplace_back(ToString(pop()), std::move(v));
                }
                Object* o = NewObject();
                // Pairs are set from the deepest up, so when a name repeats, the pair nearer the
                // top of the stack wins. For example, a:1 pushed before a:2 leaves a = 2.
                for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
                    SetMember(o, it->first, it->second);
                }
                push(Value::Obj(o));
                break;
            }
            case 0x44:
                push(Value::String(TypeOf(pop())));
                break;
            case 0x45: {  // TargetPath
                // Values that are not clips give undefined.
                Value v = pop();
                if (v.IsObject() && v.object->IsClip()) {
                    push(Value::String(static_cast<ClipObject*>(v.object)->TargetPath()));
                } else {
                    push(Value{});
                }
                break;
            }
            case 0x46:
            case 0x55: {  // Enumerate, Enumerate2
                // Undefined is pushed first as the end marker, then the keys in reverse, so the
                // first key ends on top. 0x46 takes a variable name, while 0x55 takes the object
                // itself.
                Value v = pop();
                Object* o = nullptr;
                if (op == 0x46) {
                    v = GetVariable(f, ToString(v));
                }
                if (v.IsObject()) {
                    o = v.object;
                }
                push(Value{});
                if (o) {
                    std::vector<std::string> keys = EnumerateKeys(o);
                    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
                        push(Value::String(*it));
                    }
                }
                break;
            }
            case 0x47: {  // Add2
                // Add2: b is converted to a primitive before a, and a string on either side makes
                // it a concatenation. For example, 1 + "2" pushes "12".
                Value bv = pop(), av = pop();
                Value b = ToPrimitive(bv);
                Value a = ToPrimitive(av);
                if (a.IsString() || b.IsString()) {
                    std::string sa = ToString(a), sb = ToString(b);
                    CheckString(sa.size() + sb.size());
                    push(Value::String(sa + sb));
                } else {
                    push(Value::Number(ToNumber(a) + ToNumber(b)));
                }
                break;
            }
            case 0x48: {
                // Less2; 0x67 below is Greater, computed as b < a so NaN still gives undefined.
                Value b = pop(), a = pop();
                push(LessThan(*this, a, b));
                break;
            }
            case 0x67: {
                Value b = pop(), a = pop();
                push(LessThan(*this, b, a));
                break;
            }
            case 0x49: {
                // Equals2 uses loose equality; 0x66 below uses strict equality.
                Value b = pop(), a = pop();
                push(boolResult(LooseEquals(*this, a, b)));
                break;
            }
            case 0x66: {
                Value b = pop(), a = pop();
                push(boolResult(StrictEquals(a, b)));
                break;
            }
            case 0x4A:
                push(Value::Number(ToNumber(pop())));
                break;
            case 0x4B:
                push(Value::String(ToString(pop())));
                break;
            case 0x4C:
                // PushDuplicate copies the top value; an empty stack pushes undefined.
                push(st.empty() ? Value{} : st.back());
                break;
            case 0x4D: {
                Value b = pop(), a = pop();
                push(b);
                push(a);
                break;
            }
            case 0x4E: {  // GetMember
                Value name = pop();
                // GetMember pops the name before the object.
                Value o = LiveValue(pop());
                std::string key = ToString(name);
                Value r = GetMemberOf(o, key);
                // Only a clip whose member read gives undefined, with a key holding ':' or '/',
                // takes this path lookup.
                if (r.IsUndefined() && o.IsObject() && o.object->IsClip() &&
                    key.find_first_of(":/") != std::string::npos) {
                    // A clip's member named by a path ("/:v", "a/b") is that variable or clip, seen from the clip.
                    Frame from;
                    // The temporary frame treats the clip as its target while keeping the caller's
                    // scope chain and version.
                    from.target = from.baseClip = static_cast<ClipObject*>(o.object);
                    from.version = f.version;
                    from.scope = f.scope;
                    bool ok;
                    r = ResolvePath(from, key, ok);
                }
                push(std::move(r));
                break;
            }
            case 0x4F: {  // SetMember
                Value v = pop();
                Value name = pop();
                Value o = LiveValue(pop());
                // SetMember on a non-object is ignored.
                if (o.IsObject()) {
                    SetMember(o.object, ToString(name), v);
                }
                break;
            }
            case 0x50:
                push(Value::Number(ToNumber(pop()) + 1));
                break;
            case 0x51:
                push(Value::Number(ToNumber(pop()) - 1));
                break;
            case 0x52:
            case 0x53: {  // CallMethod, NewMethod
                // CallMethod and NewMethod pop the name, then the object, then the arguments. An
                // empty or undefined name calls or constructs the object itself.
                Value nameV = pop();
                Value o = LiveValue(pop());
                std::vector<Value> args = popArgs();
                std::string name = nameV.IsUndefined() ? "" : ToString(nameV);
                if (op == 0x53) {
                    push(Construct(name.empty() ? o : GetMemberOf(o, name), std::move(args)));
                    break;
                }
                if (name.empty()) {
                    push(Call(o, nullptr, std::move(args)));
                    break;
                }
                Object* holder = nullptr;
                // A method called through `super` runs with the super object's `this`. The holder
                // becomes its home, so a further `super` inside climbs one prototype higher.
                if (o.IsObject() && o.object->kind == Kind::kSuper) {
                    Value fn = GetMember(o.object, name, &holder);
                    push(Call(fn, o.object->superThis, std::move(args), holder));
                    break;
                }
                Value fn = GetMemberOf(o, name, &holder);
                // A primitive receiver is boxed through ToObject, so the method sees an object as
                // `this`.
                Object* self = o.IsObject() ? o.object : ToObject(o);
                push(Call(fn, self, std::move(args), holder));
                break;
            }
            case 0x54: {  // InstanceOf
                Value ctor = pop();
                Value o = pop();
                push(Value::Bool(o.IsObject() && ctor.IsObject() && InstanceOf(o.object, ctor.object)));
                break;
            }
            case 0x60:
            case 0x61:
            case 0x62:
            case 0x63:
            case 0x64:
            case 0x65: {
                Value bv = pop(), av = pop();
                double an = ToNumber(av), bn = ToNumber(bv);
                // Operands become 32-bit integers, and shift counts use only their low 5 bits: 1
                // << 33 gives 2.
                int32_t a = ToInt32(an), b = ToInt32(bn);
                double r = 0;
                switch (op) {
                    case 0x60:
                        r = a & b;
                        break;
                    case 0x61:
                        r = a | b;
                        break;
                    case 0x62:
                        r = a ^ b;
                        break;
                    case 0x63:
                        // Shifting as unsigned keeps bits moved into the sign from overflowing: 1
                        // << 31 gives -2147483648.
                        r = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31));
                        break;
                    case 0x64:
                        r = a >> (b & 31);
                        break;
                    default:
                        r = static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31));
                        break;
                }
                push(Value::Number(r));
                break;
            }
            case 0x69: {  // Extends
                Value superclass = pop();
                Value subclass = pop();
                if (subclass.IsObject() && superclass.IsObject()) {
                    // Extends makes a fresh prototype inheriting from superclass.prototype with a
                    // hidden __constructor__. It replaces subclass.prototype, so members of the
                    // old prototype are not kept.
                    Object* p = heap_.New<Object>(Kind::kObject);
                    Value sp = GetMember(superclass.object, "prototype");
                    p->proto = sp.IsObject() ? sp.object : nullptr;
                    Define(p, "__constructor__", superclass, kDontEnum);
                    SetMember(subclass.object, "prototype", Value::Obj(p));
                }
                break;
            }
            case 0x81: {
                if (len >= 2) {
                    if (auto* t = timeline()) {
                        // GotoFrame: a 0-based frame number from the payload, without starting
                        // playback.
                        t->GotoFrame(U16At(code + payload), false);
                    }
                }
                break;
            }
            case 0x83: {
                size_t at = payload;
                std::string url, target;
                // GetURL: the target string is read only after the URL was read.
                if (ReadString(code, at, payloadEnd, url)) {
                    ReadString(code, at, payloadEnd, target);
                }
                if (host_) {
                    host_->GetUrl(url, target, 0);
                }
                break;
            }
            case 0x87: {
                if (len >= 1) {
                    uint8_t r = code[payload];
                    // StoreRegister copies the top of the stack without popping it.
                    if (Value* slot = f.Register(r)) {
                        *slot = st.empty() ? Value{} : st.back();
                    }
                }
                break;
            }
            case 0x88: {
                // A new pool replaces the old one even when the payload is short. A string running
                // past the payload ends the reading, keeping the strings read before it.
                auto pool = std::make_shared<std::vector<std::string>>();
                if (len >= 2) {
                    uint16_t n = U16At(code + payload);
                    size_t at = payload + 2;
                    for (uint16_t i = 0; i < n; ++i) {
                        std::string s;
                        if (!ReadString(code, at, payloadEnd, s)) {
                            break;
                        }
                        // Below version 6, pool strings are converted from code page 1252.
                        pool->push_back(f.version < 6 ? FromCodePage1252(s) : std::move(s));
                    }
                }
                f.constants = pool;
                break;
            }
            case 0x8A:
            case 0x8D: {  // WaitForFrame, WaitForFrame2
                // The whole file is loaded at once, so every frame a timeline may hold is loaded; a frame beyond
                // that never is, and the given number of actions after this one is skipped.
                int32_t frame0 = -1;
                // WaitForFrame carries frame and skip count in its payload; WaitForFrame2 has only
                // the skip count and pops the frame.
                size_t skip = 0;
                if (op == 0x8A) {
                    frame0 = len >= 2 ? U16At(code + payload) : 0;
                    skip = len >= 3 ? code[payload + 2] : 0;
                } else {
                    skip = len >= 1 ? code[payload] : 0;
                    Value v = pop();
                    if (!FrameOfValue(timeline(), v, frame0)) {
                        frame0 = -1;
                    }
                }
                if (frame0 >= kMaxFrames) {
                    skipActions = skip;
                }
                break;
            }
            case 0x8B: {  // SetTarget
                size_t at = payload;
                std::string t;
                ReadString(code, at, payloadEnd, t);
                // SetTarget: an empty name returns to the base timeline, and an unknown one falls
                // back to the base's root, as with SetTarget2.
                f.target = t.empty() ? f.baseClip : ResolveTarget(f, t);
                if (!f.target && f.baseClip && !f.baseClip->Removed()) {
                    // A target that does not exist is the root.
                    f.target = static_cast<ClipObject*>(f.baseClip->RootClip());
                }
                break;
            }
            case 0x8C: {
                size_t at = payload;
                std::string label;
                // GoToLabel moves the timeline without playing; an unreadable label does nothing.
                if (ReadString(code, at, payloadEnd, label)) {
                    if (auto* t = timeline()) {
                        t->GotoLabel(label, false);
                    }
                }
                break;
            }
            case 0x8E:
            case 0x9B: {  // DefineFunction2, DefineFunction
                auto sf = std::make_shared<ScriptFunction>();
                size_t at = payload;
                // Layout: name, parameter count, then for DefineFunction2 a register count and
                // 16-bit flags, then each parameter (preceded by its register byte in
                // DefineFunction2), then the body size. Any field running past the payload ends
                // the list.
                if (!ReadString(code, at, payloadEnd, sf->name) || payloadEnd - at < 2) {
                    return Flow::kNormal;
                }
                uint16_t nparams = U16At(code + at);
                at += 2;
                if (op == 0x8E) {
                    if (payloadEnd - at < 3) {
                        return Flow::kNormal;
                    }
                    sf->v2 = true;
                    sf->registerCount = code[at];
                    sf->flags = U16At(code + at + 1);
                    at += 3;
                }
                bool bad = false;
                for (uint16_t i = 0; i < nparams && !bad; ++i) {
                    if (op == 0x8E) {
                        if (at >= payloadEnd) {
                            bad = true;
                            break;
                        }
                        sf->paramRegisters.push_back(code[at++]);
                    }
                    std::string p;
                    if (!ReadString(code, at, payloadEnd, p)) {
                        bad = true;
                    }
                    sf->params.push_back(p);
                }
                if (bad || payloadEnd - at < 2) {
                    return Flow::kNormal;
                }
                size_t bodySize = U16At(code + at);
                // The body follows this action directly and must lie inside the current range.
                if (bodySize > end - pc) {
                    return Flow::kNormal;
                }
                sf->owner = f.owner;
                sf->start = pc;
                sf->size = bodySize;
                sf->constants = f.constants;
                // Function bodies run as at least version 5, whatever the defining code's version.
                sf->version = std::max(5, f.version);
                // The timeline current at definition becomes the function's base.
                sf->baseClip = f.target ? f.target : f.baseClip;
                // The chain as it is now, with the timeline link fixed to the current target.
                std::shared_ptr<Scope> chain;
                {
                    std::vector<Scope*> links;
                    for (Scope* s = f.scope.get(); s; s = s->parent.get()) {
                        links.push_back(s);
                    }
                    // Copies the chain from outermost in, turning the timeline link into a fixed
                    // link to today's target. For example, with-object over timeline over _global
                    // becomes copies holding the with-object, the target clip and _global.
                    for (auto it = links.rbegin(); it != links.rend(); ++it) {
                        auto copy = std::make_shared<Scope>();
                        copy->object = (*it)->timeline ? static_cast<Object*>(f.target) : (*it)->object;
                        copy->parent = chain;
                        chain = copy;
                    }
                }
                sf->scope = chain;
                // The body is skipped here; it runs only when the function is called.
                pc += bodySize;
                Object* fn = heap_.New<Object>(Kind::kFunction);
                // Every function gets a fresh prototype object whose hidden `constructor` points
                // back to it.
                fn->proto = functionProto;
                fn->script = sf;
                Object* protoObj = NewObject();
                Define(fn, "prototype", Value::Obj(protoObj), kDontEnum);
                Define(protoObj, "constructor", Value::Obj(fn), kDontEnum);
                // An anonymous function is pushed, while a named one is stored under its name and
                // nothing is pushed.
                if (sf->name.empty()) {
                    push(Value::Obj(fn));
                } else {
                    Object* into = f.locals ? f.locals : static_cast<Object*>(f.target ? f.target : f.baseClip);
                    if (!f.locals && sf->name.find_first_of(":/") != std::string::npos) {
                        SetVariable(f, sf->name, Value::Obj(fn));  // a timeline function named by its path
                    } else if (into) {
                        SetMember(into, sf->name, Value::Obj(fn));
                    }
                }
                break;
            }
            case 0x8F: {  // Try
                if (len < 7) {
                    return Flow::kNormal;
                }
                // Flag 1 means a catch block, 2 a finally block, 4 a catch register instead of a
                // catch name.
                uint8_t flags = code[payload];
                size_t trySize = U16At(code + payload + 1);
                size_t catchSize = U16At(code + payload + 3);
                size_t finallySize = U16At(code + payload + 5);
                std::string catchName;
                uint8_t catchRegister = 0;
                size_t at = payload + 7;
                if (flags & 4) {
                    if (at < payloadEnd) {
                        catchRegister = code[at];
                    }
                } else {
                    ReadString(code, at, payloadEnd, catchName);
                }
                // The three blocks follow each other from pc, and all must end inside the current
                // range.
                size_t tryStart = pc, catchStart = tryStart + trySize, finallyStart = catchStart + catchSize,
                       after = finallyStart + finallySize;
                if (after > end) {
                    return Flow::kNormal;
                }
                Flow flow = Flow::kNormal;
                size_t target = 0;
                std::optional<ScriptThrow> pending;
                // On a throw, the stack is cut back to its depth when the Try began.
                size_t depth = st.size();
                try {
                    flow = Execute(f, tryStart, catchStart, target);
                } catch (ScriptThrow& t) {
                    st.resize(std::min(st.size(), depth));
                    // The caught value goes to the catch register, to the activation, or, in
                    // timeline code, to a variable by SetVariable.
                    if (flags & 1) {
                        if (flags & 4) {
                            if (Value* slot = f.Register(catchRegister)) {
                                *slot = t.value;
                            }
                        } else if (f.locals) {
                            Define(f.locals, catchName, t.value);
                        } else {
                            SetVariable(f, catchName, t.value);
                        }
                        // A throw inside the catch block is held back, so the finally block still
                        // runs first.
                        try {
                            flow = Execute(f, catchStart, finallyStart, target);
                        } catch (ScriptThrow& again) {
                            pending = again;
                        }
                    } else {
                        pending = t;
                    }
                }
                // finally runs after a normal end, a Return, or a held exception. Its own Return
                // or jump wins over both and is passed up directly. When it ends normally, the
                // Return value from try or catch is restored.
                if (flags & 2) {
                    Value savedReturn = f.returnValue;
                    size_t finallyTarget = 0;
                    Flow ff = Execute(f, finallyStart, after, finallyTarget);
                    if (ff != Flow::kNormal) {
                        jumpTo = finallyTarget;
                        return ff;
                    }
                    f.returnValue = savedReturn;
                }
                if (pending) {
                    throw *pending;
                }
                // A Return from try or catch takes effect only after finally ran.
                if (flow == Flow::kReturn) {
                    return flow;
                }
                // A jump out of the blocks continues here when it lies in this range; otherwise it
                // is passed up.
                if (flow == Flow::kJump) {
                    if (target >= start && target <= end) {
                        pc = target;
                        break;
                    }
                    jumpTo = target;
                    return flow;
                }
                pc = after;
                break;
            }
            case 0x94: {  // With
                if (len < 2) {
                    return Flow::kNormal;
                }
                size_t size = U16At(code + payload);
                // The block size is read before the object is popped; an oversized block ends the
                // list with the value already popped.
                Value o = pop();
                if (size > end - pc) {
                    return Flow::kNormal;
                }
                // A primitive is boxed; when no object results, the block is skipped.
                Object* obj = o.IsObject() ? o.object : ToObject(o);
                size_t blockEnd = pc + size;
                if (!obj) {
                    pc = blockEnd;
                    break;
                }
                // The object is the innermost scope only while the block runs; the old chain is
                // restored on exit and on a throw.
                auto saved = f.scope;
                auto link = std::make_shared<Scope>();
                link->object = obj;
                link->parent = saved;
                f.scope = link;
                size_t target = 0;
                Flow flow;
                try {
                    flow = Execute(f, pc, blockEnd, target);
                } catch (...) {
                    f.scope = saved;
                    throw;
                }
                f.scope = saved;
                if (flow == Flow::kReturn) {
                    return flow;
                }
                if (flow == Flow::kJump) {
                    if (target >= start && target <= end) {
                        pc = target;
                        break;
                    }
                    jumpTo = target;
                    return flow;
                }
                pc = blockEnd;
                break;
            }
            case 0x96: {  // Push
                // Pushes each typed entry in turn. An unknown type, or one with too few bytes
                // left, stops reading the rest of the payload.
                size_t at = payload;
                while (at < payloadEnd) {
                    uint8_t type = code[at++];
                    size_t left = payloadEnd - at;
                    if (type == 0) {
                        std::string s;
                        if (!ReadString(code, at, payloadEnd, s)) {
                            break;
                        }
                        // Below version 6, string entries are converted from code page 1252.
                        push(Value::String(f.version < 6 ? FromCodePage1252(s) : std::move(s)));
                    } else if (type == 1 && left >= 4) {
                        uint32_t bits;
                        std::memcpy(&bits, code + at, 4);
                        float fl;
                        std::memcpy(&fl, &bits, 4);
                        push(Value::Number(fl));
                        at += 4;
                    } else if (type == 2) {
                        push(Value::Null());
                    } else if (type == 3) {
                        push(Value{});
                    } else if (type == 4 && left >= 1) {
                        uint8_t r = code[at++];
                        Value* slot = f.Register(r);
                        push(slot ? *slot : Value{});
                    } else if (type == 5 && left >= 1) {
                        push(boolResult(code[at++] != 0));
                    } else if (type == 6 && left >= 8) {
                        // Type 6 holds a double as two little-endian 32-bit halves, the high half
                        // first.
                        uint64_t hi = 0, lo = 0;
                        for (int i = 0; i < 4; ++i) {
                            hi |= static_cast<uint64_t>(code[at + i]) << (8 * i);
                            lo |= static_cast<uint64_t>(code[at + 4 + i]) << (8 * i);
                        }
                        uint64_t bits = (hi << 32) | lo;
                        double d;
                        std::memcpy(&d, &bits, 8);
                        push(Value::Number(d));
                        at += 8;
                    } else if (type == 7 && left >= 4) {
                        // Type 7 is a little-endian signed 32-bit integer.
                        uint32_t bits = code[at] | (code[at + 1] << 8) | (code[at + 2] << 16) |
                                        (static_cast<uint32_t>(code[at + 3]) << 24);
                        push(Value::Number(static_cast<int32_t>(bits)));
                        at += 4;
                    } else if ((type == 8 && left >= 1) || (type == 9 && left >= 2)) {
                        // Type 8 has a one-byte pool index and type 9 a two-byte little-endian
                        // one; an index outside the pool pushes undefined.
                        size_t index = code[at];
                        if (type == 9) {
                            index |= static_cast<size_t>(code[at + 1]) << 8;
                        }
                        at += type == 8 ? 1 : 2;
                        push(f.constants && index < f.constants->size() ? Value::String((*f.constants)[index])
                                                                        : Value{});
                    } else {
                        break;
                    }
                }
                break;
            }
            case 0x99:
            case 0x9D: {  // Jump, If
                if (len < 2) {
                    return Flow::kNormal;
                }
                // The signed offset counts from the end of this action: at pc 100, offset -10 goes
                // to 90. If pops its condition even when it does not jump.
                int16_t offset = static_cast<int16_t>(U16At(code + payload));
                bool take = op == 0x99 || ToBool(pop());
                if (!take) {
                    break;
                }
                int64_t target = static_cast<int64_t>(pc) + offset;
                // A target outside the code's whole range ends the list.
                if (target < static_cast<int64_t>(f.codeStart) || target > static_cast<int64_t>(f.codeEnd)) {
                    return Flow::kNormal;
                }
                size_t t = static_cast<size_t>(target);
                // A target outside the current block returns kJump to the enclosing Execute, which
                // continues there or passes it further up.
                if (t < start || t > end) {
                    jumpTo = t;
                    return Flow::kJump;
                }
                pc = t;
                break;
            }
            case 0x9A: {  // GetURL2
                // GetURL2 pops the target before the URL; its flags come from the payload.
                uint8_t flags = len >= 1 ? code[payload] : 0;
                std::string target = ToString(pop());
                std::string url = ToString(pop());
                if (host_) {
                    host_->GetUrl(url, target, flags);
                }
                break;
            }
            case 0x9E: {  // Call
                // Call takes "target:frame", or a frame of the current timeline. A label is tried
                // first, then a 1-based number, so "3" calls frame index 2; a string that is not a
                // number calls nothing.
                Value v = pop();
                ClipObject* clip = timeline();
                std::string s = ToString(v);
                size_t colon = s.rfind(':');
                if (colon != std::string::npos) {
                    clip = ResolveTarget(f, s.substr(0, colon));
                    s = s.substr(colon + 1);
                }
                if (clip && clip->IsSprite()) {
                    int frame = clip->FrameForLabel(s);
                    if (frame < 0) {
                        double d = StringToNumber(s, f.version);
                        frame = std::isnan(d) ? -1 : static_cast<int>(ToUint32(d) & 0x7FFFFFFF) - 1;
                    }
                    if (frame >= 0) {
                        clip->CallFrame(frame);
                    }
                }
                break;
            }
            case 0x9F: {  // GotoFrame2
                // Flag 1 starts playback, and flag 2 adds a 16-bit bias from the payload. A string
                // may be "clip:frame"; other values become a frame through FrameOfValue.
                uint8_t flags = len >= 1 ? code[payload] : 0;
                int bias = ((flags & 2) && len >= 3) ? U16At(code + payload + 1) : 0;
                Value v = pop();
                ClipObject* clip = timeline();
                bool play = flags & 1;
                if (v.IsString()) {
                    std::string s = v.text;
                    size_t colon = s.rfind(':');
                    if (colon != std::string::npos) {
                        clip = ResolveTarget(f, s.substr(0, colon));
                        s = s.substr(colon + 1);
                    }
                    if (!clip || !clip->IsSprite()) {
                        break;
                    }
                    int frame = clip->FrameForLabel(s);
                    if (frame < 0) {
                        double d = StringToNumber(s, f.version);
                        if (std::isnan(d)) {
                            break;
                        }
                        // A frame given as a number is 1-based: "5" with bias 0 goes to frame
                        // index 4.
                        frame = avm1::ClampToInt(d) - 1;
                    }
                    clip->GotoFrame(frame + bias, play);
                } else if (clip) {
                    int32_t frame = -1;
                    if (FrameOfValue(clip, v, frame) && frame >= 0) {
                        clip->GotoFrame(frame + bias, play);
                    }
                }
                break;
            }
            default:
                break;  // unknown actions are skipped by their length
        }
    }
    return Flow::kNormal;
}

}  // namespace avm1
