// The global functions and the core classes: Object, Function, Array, String, Number, Boolean, Math, Error,
// AsBroadcaster, ASSetPropFlags and the timers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/avm1/CaseTables.h"
#include "engine/avm1/Vm.h"

namespace avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The number of argument i, as converted by the VM.
double NumArg(Vm& vm, std::vector<Value>& a, size_t i) {
    return vm.ToNumber(Arg(a, i));
}

// String positions are read as 32-bit integers: 4294967297 is 1, NaN is 0.
double IndexArg(Vm& vm, std::vector<Value>& a, size_t i) {
    return static_cast<double>(ToInt32(vm.ToNumber(Arg(a, i))));
}

// ----- Object

Value ObjectCall(Vm& vm, Object* self, std::vector<Value>& a) {
    Value v = Arg(a, 0);
    if (v.IsNullish()) {
        return Value::Obj(vm.NewObject());
    }
    return Value::Obj(vm.ToObject(v));
}

// new Object(v) returns an object argument itself and boxes other non-nullish values. With no
// argument, or a nullish one, it returns the object made for the construction.
Value ObjectConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    Value v = Arg(a, 0);
    if (v.IsObject()) {
        return v;
    }
    if (!v.IsNullish()) {
        return Value::Obj(vm.ToObject(v));
    }
    return Value::Obj(self);
}

// Function objects report "[type Function]", everything else "[object Object]"; an array reaches
// its own toString first.
Value ObjectToString(Vm& vm, Object* self, std::vector<Value>&) {
    if (self && self->kind == Kind::kFunction) {
        return Value::String("[type Function]");
    }
    return Value::String("[object Object]");
}

// Boxed booleans, numbers, strings and dates give their primitive; any other object gives itself,
// and a missing this gives the default Value.
Value ObjectValueOf(Vm& vm, Object* self, std::vector<Value>&) {
    if (!self) {
        return {};
    }
    if (self->kind == Kind::kBoolean || self->kind == Kind::kNumber || self->kind == Kind::kString ||
        self->kind == Kind::kDate) {
        return self->primitive;
    }
    return Value::Obj(self);
}

// Only the object's own property counts, not one found through the prototype chain; the name is
// converted to a string first.
Value ObjectHasOwnProperty(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::Bool(self && vm.HasOwnProperty(self, vm.ToString(Arg(a, 0))));
}

// False for a missing property, for one that vm.IsVisible rejects, and for one flagged kDontEnum.
Value ObjectIsPropertyEnumerable(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return Value::Bool(false);
    }
    const Property* p = self->props.Find(vm.Key(vm.ToString(Arg(a, 0))));
    return Value::Bool(p && vm.IsVisible(*p) && !(p->flags & kDontEnum));
}

// The chain is walked from v's prototype, so an object is not a prototype of itself. The walk
// stops after 256 steps, which also ends a cyclic chain.
Value ObjectIsPrototypeOf(Vm& vm, Object* self, std::vector<Value>& a) {
    Value v = Arg(a, 0);
    if (!self || !v.IsObject()) {
        return Value::Bool(false);
    }
    int n = 0;
    for (Object* p = v.object->proto; p && n < 256; p = p->proto, ++n) {
        if (p == self) {
            return Value::Bool(true);
        }
    }
    return Value::Bool(false);
}

// The getter must be a function. The setter must be null or a function, so an undefined setter is
// refused. An existing property keeps its flags. The new property's getter and setter replace any
// earlier ones.
Value ObjectAddProperty(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string name = vm.ToString(Arg(a, 0));
    Value getter = Arg(a, 1), setter = Arg(a, 2);
    if (!self || name.empty() || !getter.IsObject() || getter.object->kind != Kind::kFunction) {
        return Value::Bool(false);
    }
    if (!setter.IsNull() && !(setter.IsObject() && setter.object->kind == Kind::kFunction)) {
        return Value::Bool(false);
    }
    Property* existing = self->props.Find(vm.Key(name));
    uint32_t flags = existing ? existing->flags : 0;
    // An array keeps its element under the property: pop and the other array methods still see it.
    Value element = existing && self->kind == Kind::kArray ? existing->value : Value{};
    Property& p = self->props.Add(vm.Key(name), name);
    p.value = element;
    p.flags = flags;
    p.getter = getter.object;
    p.setter = setter.IsObject() ? setter.object : nullptr;
    return Value::Bool(true);
}

// Each name has at most one watcher: a second watch on the same name replaces the callback and the
// extra value passed as the third argument.
Value ObjectWatch(Vm& vm, Object* self, std::vector<Value>& a) {
    Value cb = Arg(a, 1);
    if (!self || !cb.IsObject() || cb.object->kind != Kind::kFunction) {
        return Value::Bool(false);
    }
    if (!self->watchers) {
        self->watchers = std::make_unique<std::map<std::string, std::pair<Object*, Value>>>();
    }
    (*self->watchers)[vm.Key(vm.ToString(Arg(a, 0)))] = {cb.object, Arg(a, 2)};
    return Value::Bool(true);
}

// True only when a watcher for that name was there to remove.
Value ObjectUnwatch(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self || !self->watchers) {
        return Value::Bool(false);
    }
    return Value::Bool(self->watchers->erase(vm.Key(vm.ToString(Arg(a, 0)))) > 0);
}

// Registrations live on the hidden __registry object of the Object constructor. Passing anything
// other than a function as the constructor removes the name.
Value ObjectRegisterClass(Vm& vm, Object* self, std::vector<Value>& a) {
    Value registry = vm.GetMember(vm.objectCtor, "__registry");
    if (!registry.IsObject()) {
        return Value::Bool(false);
    }
    std::string name = vm.ToString(Arg(a, 0));
    Value ctor = Arg(a, 1);
    if (ctor.IsObject() && ctor.object->kind == Kind::kFunction) {
        vm.SetMember(registry.object, name, ctor);
    } else {
        vm.DeleteMember(registry.object, name);
    }
    return Value::Bool(true);
}

// ----- Function

Value FunctionCallM(Vm& vm, Object* self, std::vector<Value>& a) {
    Value thisArg = Arg(a, 0);
    std::vector<Value> rest;
    if (a.size() > 1) {
        rest.assign(a.begin() + 1, a.end());
    }
    Object* t = thisArg.IsNullish() ? vm.global : vm.ToObject(thisArg);
    return vm.Call(Value::Obj(self), t, std::move(rest));
}

// The argument list is read from any object by its length. NaN and negative lengths give no
// arguments, and at most 65535 are taken. Elements are fetched as "0", "1", … through GetMember,
// so getters and prototypes are consulted.
Value FunctionApply(Vm& vm, Object* self, std::vector<Value>& a) {
    Value thisArg = Arg(a, 0);
    std::vector<Value> rest;
    Value list = Arg(a, 1);
    if (list.IsObject()) {
        Value lenV = vm.GetMember(list.object, "length");
        double n = vm.ToNumber(lenV);
        uint32_t len = (std::isnan(n) || n < 0) ? 0 : static_cast<uint32_t>(std::min(n, 65535.0));
        for (uint32_t i = 0; i < len; ++i) {
            rest.push_back(vm.GetMember(list.object, std::to_string(i)));
        }
    }
    Object* t = thisArg.IsNullish() ? vm.global : vm.ToObject(thisArg);
    return vm.Call(Value::Obj(self), t, std::move(rest));
}

// ----- Array

uint32_t LengthOf(Vm& vm, Object* o) {
    if (!o) {
        return 0;
    }
    if (o->kind == Kind::kArray) {
        return o->length;
    }
    double n = vm.ToNumber(vm.GetMember(o, "length"));
    return (std::isnan(n) || n < 0) ? 0 : static_cast<uint32_t>(std::min(n, 4294967295.0));
}

// The size check comes before charging, so a too-large operation aborts the script before doing
// any work.
void ChargeWork(Vm& vm, uint64_t n) {
    if (n > vm.limits.maxArrayWork) {
        throw ScriptAbort("array too large for this operation");
    }
    vm.Charge(n);
}

// Every index from 0 to length - 1 is read through GetMember, so holes come back as whatever
// GetMember returns. The whole length is charged up front.
std::vector<Value> Elements(Vm& vm, Object* o) {
    uint32_t n = LengthOf(vm, o);
    ChargeWork(vm, n);
    std::vector<Value> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        out.push_back(vm.GetMember(o, std::to_string(i)));
    }
    return out;
}

// For example, with old length 5 and 3 items, indices 0 to 2 are written, 3 and 4 are deleted, and
// the length becomes 3. Array objects get their stored length set; other objects get a "length"
// property.
void SetElements(Vm& vm, Object* o, const std::vector<Value>& items) {
    uint32_t old = LengthOf(vm, o);
    for (uint32_t i = 0; i < items.size(); ++i) {
        vm.SetMember(o, std::to_string(i), items[i]);
    }
    for (uint32_t i = static_cast<uint32_t>(items.size()); i < old; ++i) {
        vm.DeleteMember(o, std::to_string(i));
    }
    if (o->kind == Kind::kArray) {
        o->length = static_cast<uint32_t>(items.size());
    } else {
        vm.SetMember(o, "length", Value::Number(static_cast<double>(items.size())));
    }
}

// Under new, self is the fresh plain object and is turned into the array; called as a function, a
// new array is made. A single numeric argument only sets the length: new Array(3) has length 3 and
// no elements, while new Array("3") holds one element. Negative or NaN lengths give 0.
Value ArrayConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* arr = self && self->kind == Kind::kObject ? self : vm.NewArray();
    arr->kind = Kind::kArray;
    if (a.size() == 1 && a[0].IsNumber()) {
        double n = a[0].number;
        arr->length = (std::isnan(n) || n < 0) ? 0 : static_cast<uint32_t>(std::min(n, 4294967295.0));
        return Value::Obj(arr);
    }
    for (uint32_t i = 0; i < a.size(); ++i) {
        vm.Define(arr, std::to_string(i), a[i]);
    }
    arr->length = static_cast<uint32_t>(a.size());
    return Value::Obj(arr);
}

Value ArrayCall(Vm& vm, Object* self, std::vector<Value>& a) {
    return ArrayConstruct(vm, nullptr, a);
}

// Null is written as "null". Undefined is written as "undefined" only from version 7 and as
// nothing before. The string size is checked after each element, so an oversized join stops early.
std::string JoinArray(Vm& vm, Object* self, const std::string& sep) {
    std::vector<Value> items = Elements(vm, self);
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) {
            out += sep;
        }
        if (!items[i].IsNullish()) {
            out += vm.ToString(items[i]);
        } else if (items[i].IsNull()) {
            out += "null";
        } else if (vm.Version() >= 7) {
            out += "undefined";
        }
        vm.CheckString(out.size());
    }
    return out;
}

Value ArrayJoin(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string sep = Arg(a, 0).IsUndefined() ? "," : vm.ToString(Arg(a, 0));
    return Value::String(JoinArray(vm, self, sep));
}

Value ArrayToString(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::String(JoinArray(vm, self, ","));
}

// Elements go at the old length onward; the return value is the new length. A "length" property is
// written here only for objects that are not real arrays.
Value ArrayPushM(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    uint32_t n = LengthOf(vm, self);
    for (const Value& v : a) {
        vm.SetMember(self, std::to_string(n++), v);
    }
    if (self->kind != Kind::kArray) {
        vm.SetMember(self, "length", Value::Number(n));
    }
    return Value::Number(n);
}

// A last element with a getter or setter gives its stored value without calling the getter. An
// empty array, or a missing this (length 0), gives the default Value and changes nothing.
Value ArrayPop(Vm& vm, Object* self, std::vector<Value>& a) {
    uint32_t n = LengthOf(vm, self);
    if (n == 0) {
        return {};
    }
    Value v;
    const Property* raw = self->kind == Kind::kArray ? self->props.Find(std::to_string(n - 1)) : nullptr;
    if (raw && (raw->getter || raw->setter)) {
        v = raw->value;
    } else {
        v = vm.GetMember(self, std::to_string(n - 1));
    }
    vm.DeleteMember(self, std::to_string(n - 1));
    if (self->kind == Kind::kArray) {
        self->length = n - 1;
    } else {
        vm.SetMember(self, "length", Value::Number(n - 1));
    }
    return v;
}

// shift, unshift, reverse and the sorts rewrite every element through SetElements, so their cost
// grows with the length.
Value ArrayShift(Vm& vm, Object* self, std::vector<Value>& a) {
    std::vector<Value> items = Elements(vm, self);
    if (items.empty()) {
        return {};
    }
    Value first = items.front();
    items.erase(items.begin());
    SetElements(vm, self, items);
    return first;
}

Value ArrayUnshift(Vm& vm, Object* self, std::vector<Value>& a) {
    std::vector<Value> items = Elements(vm, self);
    items.insert(items.begin(), a.begin(), a.end());
    SetElements(vm, self, items);
    return Value::Number(static_cast<double>(items.size()));
}

Value ArrayReverse(Vm& vm, Object* self, std::vector<Value>& a) {
    std::vector<Value> items = Elements(vm, self);
    std::reverse(items.begin(), items.end());
    SetElements(vm, self, items);
    return Value::Obj(self);
}

// Only real arrays are flattened, and only one level deep; other objects and primitives are added
// as single elements. The running size is charged after each argument.
Value ArrayConcat(Vm& vm, Object* self, std::vector<Value>& a) {
    std::vector<Value> items = Elements(vm, self);
    for (const Value& v : a) {
        if (v.IsObject() && v.object->kind == Kind::kArray) {
            auto more = Elements(vm, v.object);
            items.insert(items.end(), more.begin(), more.end());
        } else {
            items.push_back(v);
        }
        ChargeWork(vm, items.size());
    }
    return Value::Obj(vm.NewArray(items));
}

// Negative positions count from the end: -2 with length 5 gives 3, and -9 gives 0. Positions past
// the end become the length, and fractions are truncated by ToInteger.
double RelativeIndex(double v, double len) {
    v = ToInteger(v);
    if (v < 0) {
        return std::max(0.0, len + v);
    }
    return std::min(v, len);
}

// A missing or undefined end means the length; when start is not below end the result is empty.
Value ArraySlice(Vm& vm, Object* self, std::vector<Value>& a) {
    std::vector<Value> items = Elements(vm, self);
    double len = static_cast<double>(items.size());
    double from = a.size() > 0 ? RelativeIndex(vm.ToNumber(a[0]), len) : 0;
    double to = (a.size() > 1 && !a[1].IsUndefined()) ? RelativeIndex(vm.ToNumber(a[1]), len) : len;
    std::vector<Value> out;
    for (double i = from; i < to; ++i) {
        out.push_back(items[static_cast<size_t>(i)]);
    }
    return Value::Obj(vm.NewArray(out));
}

// With no arguments nothing happens and the default Value is returned. The count is clamped to
// what remains after start: with length 5, splice(1, 10) removes 4. A missing count removes
// everything from start. Items from the third argument on are inserted at start.
Value ArraySplice(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return {};
    }
    std::vector<Value> items = Elements(vm, self);
    double len = static_cast<double>(items.size());
    double start = RelativeIndex(vm.ToNumber(a[0]), len);
    double count = a.size() > 1 ? std::max(0.0, std::min(ToInteger(vm.ToNumber(a[1])), len - start)) : len - start;
    auto first = items.begin() + static_cast<ptrdiff_t>(start);
    std::vector<Value> removed(first, first + static_cast<ptrdiff_t>(count));
    items.erase(first, first + static_cast<ptrdiff_t>(count));
    if (a.size() > 2) {
        items.insert(items.begin() + static_cast<ptrdiff_t>(start), a.begin() + 2, a.end());
    }
    SetElements(vm, self, items);
    return Value::Obj(vm.NewArray(removed));
}

// The bits equal the Array constants installed below, so scripts can combine them, for example 1 |
// 16.
enum SortFlags { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };

// The player's quicksort, whose order of comparisons scripts can observe: the first element of a range is the
// pivot and every comparison is (pivot, element). The left scan moves on while the pivot compares greater and
// stops before it meets the right scan; the right scan moves on while the pivot compares less or equal and may
// pass the left one down to the pivot. Each swap leaves both scans where they were, so the swapped elements are
// compared again. Ranges left of the pivot's place are sorted before those right of it. Comparison functions
// that are not consistent still end, since each scan is bounded by the range.
template <class Compare>
void QuickSort(std::vector<size_t>& idx, Compare cmp) {
    // An explicit stack of inclusive ranges replaces recursion. The left range is pushed last, so
    // it is popped and sorted first.
    std::vector<std::pair<size_t, size_t>> ranges;
    if (idx.size() > 1) {
        ranges.emplace_back(0, idx.size() - 1);
    }
    while (!ranges.empty()) {
        auto [lo, hi] = ranges.back();
        ranges.pop_back();
        size_t pivot = idx[lo];
        size_t i = lo + 1, j = hi;
        for (;;) {
            while (i < j && cmp(pivot, idx[i]) > 0) {
                ++i;
            }
            while (j > lo && cmp(pivot, idx[j]) <= 0) {
                --j;
            }
            if (i >= j) {
                break;
            }
            std::swap(idx[i], idx[j]);
        }
        // The pivot is swapped to j, where the right scan stopped; j is its final place, and only
        // the ranges on either side remain.
        std::swap(idx[lo], idx[j]);
        if (j + 1 < hi) {
            ranges.emplace_back(j + 1, hi);
        }
        if (j > lo + 1) {
            ranges.emplace_back(lo, j - 1);
        }
    }
}

// NUMERIC compares as numbers only when both values are numbers; mixed pairs fall back to text.
// Undefined is compared as the text "undefined". Case-insensitive compare lowers each byte with
// std::tolower. Text compares byte by byte, so "B" sorts before "a" without that flag.
int CompareValues(Vm& vm, const Value& x, const Value& y, int flags) {
    if (flags & kNumeric) {
        double a = vm.ToNumber(x), b = vm.ToNumber(y);
        if (x.IsNumber() && y.IsNumber()) {
            return a < b ? -1 : (a > b ? 1 : 0);
        }
    }
    std::string a = vm.ToString(x), b = vm.ToString(y);
    if (x.IsUndefined()) {
        a = "undefined";
    }
    if (y.IsUndefined()) {
        b = "undefined";
    }
    if (flags & kCaseInsensitive) {
        for (char& c : a) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (char& c : b) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Positions are sorted rather than values, so RETURNINDEXEDARRAY can report them. Fields take
// precedence over a compare function, which takes precedence over the flags' own comparison.
// DESCENDING negates every result. With UNIQUESORT, any compared pair of distinct positions that
// compares equal makes the result 0 and leaves the array untouched. An indexed result also leaves
// the array as it was.
Value SortWith(Vm& vm,
               Object* self,
               std::vector<Value> items,
               Value compare,
               int flags,
               const std::vector<std::string>& fields) {
    std::vector<size_t> idx(items.size());
    for (size_t i = 0; i < idx.size(); ++i) {
        idx[i] = i;
    }
    bool duplicate = false;
    auto cmp = [&](size_t i, size_t j) -> int {
        // Each comparison is charged, so a long sort or a slow comparison counts against the
        // script's budget.
        vm.Charge();
        int r = 0;
        if (!fields.empty()) {
            for (const std::string& field : fields) {
                Value a = items[i].IsObject() ? vm.GetMember(items[i].object, field) : Value{};
                Value b = items[j].IsObject() ? vm.GetMember(items[j].object, field) : Value{};
                r = CompareValues(vm, a, b, flags);
                if (r) {
                    break;
                }
            }
        } else if (compare.IsObject()) {
            // The compare function gets a null this. Its result is read only by sign, and NaN
            // counts as equal.
            double d = vm.ToNumber(vm.Call(compare, nullptr, {items[i], items[j]}));
            r = d < 0 ? -1 : (d > 0 ? 1 : 0);
        } else {
            r = CompareValues(vm, items[i], items[j], flags);
        }
        if (r == 0 && i != j) {
            duplicate = true;
        }
        return (flags & kDescending) ? -r : r;
    };
    QuickSort(idx, cmp);
    if ((flags & kUniqueSort) && duplicate) {
        return Value::Number(0);
    }
    if (flags & kReturnIndexedArray) {
        std::vector<Value> out;
        for (size_t i : idx) {
            out.push_back(Value::Number(static_cast<double>(i)));
        }
        return Value::Obj(vm.NewArray(out));
    }
    std::vector<Value> sorted;
    for (size_t i : idx) {
        sorted.push_back(items[i]);
    }
    SetElements(vm, self, sorted);
    return Value::Obj(self);
}

// A function in the first argument is the comparison; the next argument, if any, holds the flags.
// So sort(16) is numeric and sort(f, 2) is descending with f.
Value ArraySort(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    std::vector<Value> items = Elements(vm, self);
    Value compare;
    int flags = 0;
    size_t at = 0;
    if (!a.empty() && a[0].IsObject() && a[0].object->kind == Kind::kFunction) {
        compare = a[0];
        at = 1;
    }
    if (a.size() > at) {
        flags = ToInt32(vm.ToNumber(a[at]));
    }
    return SortWith(vm, self, std::move(items), compare, flags, {});
}

// A single field name or an array of them. Fields are compared in order, and the first non-equal
// one decides.
Value ArraySortOn(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    std::vector<std::string> fields;
    Value f = Arg(a, 0);
    if (f.IsObject() && f.object->kind == Kind::kArray) {
        for (const Value& v : Elements(vm, f.object)) {
            fields.push_back(vm.ToString(v));
        }
    } else {
        fields.push_back(vm.ToString(f));
    }
    int flags = a.size() > 1 ? ToInt32(vm.ToNumber(a[1])) : 0;
    return SortWith(vm, self, Elements(vm, self), Value{}, flags, fields);
}

// ----- String

std::string ThisString(Vm& vm, Object* self) {
    if (!self) {
        return "";
    }
    if (self->kind == Kind::kString) {
        return self->primitive.text;
    }
    return vm.ToString(Value::Obj(self));
}

// String(v) returns a primitive, while new String(v) turns the new object into a boxed string.
Value StringCall(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::String(a.empty() ? "" : vm.ToString(a[0]));
}

Value StringConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    self->kind = Kind::kString;
    self->primitive = Value::String(a.empty() ? "" : vm.ToString(a[0]));
    return Value::Obj(self);
}

Value StringToStringM(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self && self->kind == Kind::kString) {
        return self->primitive;
    }
    return Value::String(ThisString(vm, self));
}

// Positions count UTF-16 units, not UTF-8 bytes; an out-of-range position gives "".
Value StringCharAt(Vm& vm, Object* self, std::vector<Value>& a) {
    std::u16string s = ToUtf16(ThisString(vm, self));
    double i = IndexArg(vm, a, 0);
    if (i < 0 || i >= static_cast<double>(s.size())) {
        return Value::String("");
    }
    return Value::String(FromUtf16(s.substr(static_cast<size_t>(i), 1)));
}

// An out-of-range position gives NaN; an in-range one gives the UTF-16 unit.
Value StringCharCodeAt(Vm& vm, Object* self, std::vector<Value>& a) {
    std::u16string s = ToUtf16(ThisString(vm, self));
    double i = IndexArg(vm, a, 0);
    if (i < 0 || i >= static_cast<double>(s.size())) {
        return Value::Number(kNaN);
    }
    return Value::Number(s[static_cast<size_t>(i)]);
}

Value StringConcat(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string s = ThisString(vm, self);
    for (const Value& v : a) {
        s += vm.ToString(v);
        vm.CheckString(s.size());
    }
    return Value::String(s);
}

// With no argument the result is the default Value, not -1. A negative start counts as 0, and a
// start past the end gives -1. An empty needle is found at the start position.
Value StringIndexOf(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return Value{};
    }
    std::u16string s = ToUtf16(ThisString(vm, self));
    std::u16string needle = ToUtf16(vm.ToString(Arg(a, 0)));
    double from = a.size() > 1 ? IndexArg(vm, a, 1) : 0;
    from = std::max(0.0, from);
    if (from > static_cast<double>(s.size())) {
        return Value::Number(-1);
    }
    size_t r = s.find(needle, static_cast<size_t>(from));
    return Value::Number(r == std::u16string::npos ? -1 : static_cast<double>(r));
}

// The start is the last position a match may begin at; without one the whole string is searched,
// and a negative start gives -1.
Value StringLastIndexOf(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return Value{};
    }
    std::u16string s = ToUtf16(ThisString(vm, self));
    std::u16string needle = ToUtf16(vm.ToString(Arg(a, 0)));
    size_t from = std::u16string::npos;
    if (a.size() > 1 && !a[1].IsUndefined()) {
        double d = IndexArg(vm, a, 1);
        if (d < 0) {
            return Value::Number(-1);
        }
        from = static_cast<size_t>(std::min(d, 4294967295.0));
    }
    size_t r = s.rfind(needle, from);
    return Value::Number(r == std::u16string::npos ? -1 : static_cast<double>(r));
}

// Both ends may be negative and count from the end: "abcdef".slice(-3, -1) gives "de".
Value StringSlice(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return Value{};
    }
    std::u16string s = ToUtf16(ThisString(vm, self));
    double len = static_cast<double>(s.size());
    double from = RelativeIndex(IndexArg(vm, a, 0), len);
    double to = (a.size() > 1 && !a[1].IsUndefined()) ? RelativeIndex(IndexArg(vm, a, 1), len) : len;
    if (to <= from) {
        return Value::String("");
    }
    return Value::String(FromUtf16(s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
}

// Both ends are clamped to 0 to length and swapped when reversed, so substring(4, 1) equals
// substring(1, 4).
Value StringSubstring(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return Value{};
    }
    std::u16string s = ToUtf16(ThisString(vm, self));
    double len = static_cast<double>(s.size());
    double from = std::min(std::max(IndexArg(vm, a, 0), 0.0), len);
    double to = (a.size() > 1 && !a[1].IsUndefined()) ? std::min(std::max(IndexArg(vm, a, 1), 0.0), len) : len;
    if (from > to) {
        std::swap(from, to);
    }
    return Value::String(FromUtf16(s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))));
}

// For example, "abcdef".substr(1, -2) makes the count 6 - 2 = 4. Since 1 + 4 < 6 it is kept,
// giving "bcde".
Value StringSubstr(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return Value{};
    }
    std::u16string s = ToUtf16(ThisString(vm, self));
    double len = static_cast<double>(s.size());
    double from = RelativeIndex(IndexArg(vm, a, 0), len);
    double count = (a.size() > 1 && !a[1].IsUndefined()) ? IndexArg(vm, a, 1) : len - from;
    if (count < 0) {
        // A negative length counts from the end of the whole string; reaching the end gives nothing.
        count = len + count;
        if (from + count >= len) {
            return Value::String("");
        }
    }
    count = std::min(count, len - from);
    if (count <= 0) {
        return Value::String("");
    }
    return Value::String(FromUtf16(s.substr(static_cast<size_t>(from), static_cast<size_t>(count))));
}

// An undefined separator gives the whole string as one element, and an empty one gives each UTF-16
// unit. The limit caps the element count. A NaN limit becomes 0 through the max/min pair and gives
// an empty array. A trailing separator leaves a trailing "": "a,b,".split(",") gives three
// elements.
Value StringSplit(Vm& vm, Object* self, std::vector<Value>& a) {
    std::string s = ThisString(vm, self);
    Object* out = vm.NewArray();
    Value sepV = Arg(a, 0);
    double limitD = a.size() > 1 && !a[1].IsUndefined() ? vm.ToNumber(a[1]) : 4294967295.0;
    uint32_t limit = static_cast<uint32_t>(std::max(0.0, std::min(limitD, 4294967295.0)));
    if (sepV.IsUndefined()) {
        vm.ArrayPush(out, Value::String(s));
        return Value::Obj(out);
    }
    std::u16string u = ToUtf16(s);
    std::u16string sep = ToUtf16(vm.ToString(sepV));
    ChargeWork(vm, u.size());
    if (sep.empty()) {
        for (size_t i = 0; i < u.size() && out->length < limit; ++i) {
            vm.ArrayPush(out, Value::String(FromUtf16(u.substr(i, 1))));
        }
        return Value::Obj(out);
    }
    size_t pos = 0;
    while (out->length < limit) {
        size_t next = u.find(sep, pos);
        if (next == std::u16string::npos) {
            vm.ArrayPush(out, Value::String(FromUtf16(u.substr(pos))));
            break;
        }
        vm.ArrayPush(out, Value::String(FromUtf16(u.substr(pos, next - pos))));
        pos = next + sep.size();
    }
    return Value::Obj(out);
}

// Case is changed one UTF-16 unit at a time, so a change that needs more than one unit is not
// made.
Value StringToLower(Vm& vm, Object* self, std::vector<Value>& a) {
    std::u16string u = ToUtf16(ThisString(vm, self));
    for (char16_t& c : u) {
        c = ToLowerUnit(c);
    }
    return Value::String(FromUtf16(u));
}

Value StringToUpper(Vm& vm, Object* self, std::vector<Value>& a) {
    std::u16string u = ToUtf16(ThisString(vm, self));
    for (char16_t& c : u) {
        c = ToUpperUnit(c);
    }
    return Value::String(FromUtf16(u));
}

// Each code is taken modulo 65536, and a 0 ends the string: fromCharCode(65, 0, 66) gives "A", and
// 65601 also gives "A".
Value StringFromCharCode(Vm& vm, Object* self, std::vector<Value>& a) {
    std::u16string u;
    for (const Value& v : a) {
        uint32_t c = ToUint32(vm.ToNumber(v)) & 0xFFFF;
        if (c == 0) {
            break;
        }
        u.push_back(static_cast<char16_t>(c));
    }
    return Value::String(FromUtf16(u));
}

// ----- Number, Boolean

Value NumberCall(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::Number(a.empty() ? 0 : vm.ToNumber(a[0]));
}

Value NumberConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    self->kind = Kind::kNumber;
    self->primitive = Value::Number(a.empty() ? 0 : vm.ToNumber(a[0]));
    return Value::Obj(self);
}

// Only boxed numbers have this method's result; the radix defaults to 10 when missing or
// undefined.
Value NumberToStringM(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self || self->kind != Kind::kNumber) {
        return {};
    }
    int radix = a.empty() || a[0].IsUndefined() ? 10 : ToInt32(vm.ToNumber(a[0]));
    return Value::String(NumberToStringRadix(self->primitive.number, radix));
}

// Boolean() with no argument gives the default Value, not false.
Value BooleanCall(Vm& vm, Object* self, std::vector<Value>& a) {
    if (a.empty()) {
        return {};
    }
    return Value::Bool(vm.ToBool(a[0]));
}

Value BooleanConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    self->kind = Kind::kBoolean;
    self->primitive = Value::Bool(!a.empty() && vm.ToBool(a[0]));
    return Value::Obj(self);
}

Value BooleanToString(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self || self->kind != Kind::kBoolean) {
        return {};
    }
    return Value::String(self->primitive.boolean ? "true" : "false");
}

// ----- Math

#define MATH1(NAME, EXPR)                                \
    Value NAME(Vm& vm, Object*, std::vector<Value>& a) { \
        double x = a.empty() ? kNaN : vm.ToNumber(a[0]); \
        return Value::Number(EXPR);                      \
    }
// A missing argument is NaN. round is floor(x + 0.5), so 2.5 gives 3 and -2.5 gives -2.
MATH1(MathAbs, std::fabs(x))
MATH1(MathAcos, std::acos(x))
MATH1(MathAsin, std::asin(x))
MATH1(MathAtan, std::atan(x))
MATH1(MathCeil, std::ceil(x))
MATH1(MathCos, std::cos(x))
MATH1(MathExp, std::exp(x))
MATH1(MathFloor, std::floor(x))
MATH1(MathLog, std::log(x))
MATH1(MathRound, std::floor(x + 0.5))
MATH1(MathSin, std::sin(x))
MATH1(MathSqrt, std::sqrt(x))
MATH1(MathTan, std::tan(x))
#undef MATH1

Value MathAtan2(Vm& vm, Object*, std::vector<Value>& a) {
    return Value::Number(std::atan2(NumArg(vm, a, 0), NumArg(vm, a, 1)));
}

Value MathPow(Vm& vm, Object*, std::vector<Value>& a) {
    return Value::Number(std::pow(NumArg(vm, a, 0), NumArg(vm, a, 1)));
}

// With no arguments the result is -Infinity. The first NaN ends the loop, so later arguments are
// not converted.
Value MathMax(Vm& vm, Object*, std::vector<Value>& a) {
    if (a.empty()) {
        return Value::Number(-std::numeric_limits<double>::infinity());
    }
    double r = -std::numeric_limits<double>::infinity();
    for (const Value& v : a) {
        double d = vm.ToNumber(v);
        if (std::isnan(d)) {
            return Value::Number(kNaN);
        }
        r = std::max(r, d);
    }
    return Value::Number(r);
}

// With no arguments the result is Infinity; any NaN argument makes the result NaN.
Value MathMin(Vm& vm, Object*, std::vector<Value>& a) {
    if (a.empty()) {
        return Value::Number(std::numeric_limits<double>::infinity());
    }
    double r = std::numeric_limits<double>::infinity();
    for (const Value& v : a) {
        double d = vm.ToNumber(v);
        if (std::isnan(d)) {
            return Value::Number(kNaN);
        }
        r = std::min(r, d);
    }
    return Value::Number(r);
}

// Draws from the C library's std::rand; the result lies in [0, 1).
Value MathRandom(Vm& vm, Object*, std::vector<Value>& a) {
    return Value::Number(std::rand() / (RAND_MAX + 1.0));
}

// ----- Globals

// With no argument there is no number: isNaN() is true and isFinite() false in every version.
Value GlobalIsNaN(Vm& vm, Object*, std::vector<Value>& a) {
    return Value::Bool(a.empty() || std::isnan(NumArg(vm, a, 0)));
}

// Infinities and NaN are not finite, and neither is a missing argument.
Value GlobalIsFinite(Vm& vm, Object*, std::vector<Value>& a) {
    if (a.empty()) {
        return Value::Bool(false);
    }
    double d = NumArg(vm, a, 0);
    return Value::Bool(!std::isnan(d) && !std::isinf(d));
}

// Leading spaces, tabs and line breaks are skipped. There must be at least one digit before or
// after the point, so ".5" gives 0.5 and "." gives NaN. An exponent is kept only when digits
// follow it: "3e2x" gives 300, and "1.5e" gives 1.5. Only the scanned prefix reaches strtod.
Value GlobalParseFloat(Vm& vm, Object*, std::vector<Value>& a) {
    std::string s = vm.ToString(Arg(a, 0));
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) {
        ++i;
    }
    size_t k = i;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
        ++k;
    }
    size_t digits = 0;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
        ++k;
        ++digits;
    }
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
            ++k;
            ++digits;
        }
    }
    if (digits == 0) {
        return Value::Number(kNaN);
    }
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        size_t e = k + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) {
            ++e;
        }
        size_t es = e;
        while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
            ++e;
        }
        if (e > es) {
            k = e;
        }
    }
    return Value::Number(std::strtod(s.substr(i, k - i).c_str(), nullptr));
}

// With no radix, a "0x" prefix means 16 and anything else 10, so a leading 0 is still decimal. The
// sign comes before the prefix: "-0x1F" gives -31. Reading stops at the first character that is
// not a digit in the radix: "12px" gives 12. A radix outside 2 to 36, or no digits, gives NaN.
Value GlobalParseInt(Vm& vm, Object*, std::vector<Value>& a) {
    std::string s = vm.ToString(Arg(a, 0));
    int radix = a.size() > 1 && !a[1].IsUndefined() ? ToInt32(vm.ToNumber(a[1])) : 0;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (radix == 0) {
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            radix = 16;
            i += 2;
        } else {
            radix = 10;
        }
    } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
    }
    if (radix < 2 || radix > 36) {
        return Value::Number(kNaN);
    }
    double v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : 99;
        if (d >= radix) {
            break;
        }
        v = v * radix + d;
        ++digits;
    }
    if (digits == 0) {
        return Value::Number(kNaN);
    }
    return Value::Number(negative ? -v : v);
}

// Every byte that is not a letter or digit becomes % and two upper-case hex digits: a space gives
// "%20", and a multi-byte character gives one escape per byte.
Value GlobalEscape(Vm& vm, Object*, std::vector<Value>& a) {
    std::string s = vm.ToString(Arg(a, 0));
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return Value::String(out);
}

// "%" is decoded only when two hex digits follow it; otherwise it is kept as text, so "%4" and
// "%zz" pass through unchanged.
Value GlobalUnescape(Vm& vm, Object*, std::vector<Value>& a) {
    std::string s = vm.ToString(Arg(a, 0));
    std::string out;
    auto hexv = [](char c) {
        return (c >= '0' && c <= '9')   ? c - '0'
               : (c >= 'a' && c <= 'f') ? c - 'a' + 10
               : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                        : -1;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexv(s[i + 1]) >= 0 && hexv(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexv(s[i + 1]) * 16 + hexv(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return Value::String(out);
}

// The forms are (function, period, args…) and (object, method name, period, args…). A first
// argument that is not an object sets no timer. A NaN period becomes 0. The first firing is at
// least 1 ms away, and without a host the time counts from 0. The returned id is what
// clearInterval takes.
Value SetTimer(Vm& vm, std::vector<Value>& a, bool once) {
    Vm::Interval iv;
    size_t at = 0;
    Value first = Arg(a, 0);
    if (!first.IsObject()) {
        return {};
    }
    if (first.object->kind == Kind::kFunction) {
        iv.target = first.object;
        at = 1;
    } else {
        iv.target = first.object;
        iv.method = vm.ToString(Arg(a, 1));
        at = 2;
    }
    iv.periodMs = vm.ToNumber(Arg(a, at));
    if (std::isnan(iv.periodMs)) {
        iv.periodMs = 0;
    }
    for (size_t i = at + 1; i < a.size(); ++i) {
        iv.args.push_back(a[i]);
    }
    iv.id = vm.nextIntervalId++;
    iv.once = once;
    double now = vm.GetHost() ? vm.GetHost()->TimeMs() : 0;
    iv.nextMs = now + std::max(1.0, iv.periodMs);
    vm.intervals.push_back(iv);
    return Value::Number(iv.id);
}

Value GlobalSetInterval(Vm& vm, Object*, std::vector<Value>& a) {
    return SetTimer(vm, a, false);
}

Value GlobalSetTimeout(Vm& vm, Object*, std::vector<Value>& a) {
    return SetTimer(vm, a, true);
}

// Every timer with that id is removed, whether interval or timeout; clearTimeout is bound to this
// same function.
Value GlobalClearInterval(Vm& vm, Object*, std::vector<Value>& a) {
    int id = ToInt32(NumArg(vm, a, 0));
    auto& v = vm.intervals;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const Vm::Interval& i) { return i.id == id; }), v.end());
    return {};
}

// New flags are (old & ~clear) | set: old 5 with clear 1 and set 2 gives 6. A null list changes
// every own property. Otherwise names come from an array or a comma-separated string, where "a,,b"
// also names "". Names the object lacks are passed over.
Value GlobalASSetPropFlags(Vm& vm, Object*, std::vector<Value>& a) {
    Value o = Arg(a, 0);
    if (!o.IsObject()) {
        return {};
    }
    Object* obj = o.object;
    uint32_t set = ToUint32(NumArg(vm, a, 2));
    uint32_t clear = a.size() > 3 ? ToUint32(NumArg(vm, a, 3)) : 0;
    Value list = Arg(a, 1);
    auto apply = [&](Property& p) { p.flags = (p.flags & ~clear) | set; };
    if (list.IsNull()) {
        obj->props.ForEachMutable(apply);
        return {};
    }
    std::vector<std::string> names;
    if (list.IsObject() && list.object->kind == Kind::kArray) {
        for (const Value& v : Elements(vm, list.object)) {
            names.push_back(vm.ToString(v));
        }
    } else {
        std::string s = vm.ToString(list);
        size_t pos = 0;
        while (pos <= s.size()) {
            size_t c = s.find(',', pos);
            names.push_back(s.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
            if (c == std::string::npos) {
                break;
            }
            pos = c + 1;
        }
    }
    for (const std::string& n : names) {
        if (Property* p = obj->props.Find(vm.Key(n))) {
            apply(*p);
        }
    }
    return {};
}

// ----- Error

Value ErrorConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self && !a.empty() && !a[0].IsUndefined()) {
        vm.SetMember(self, "message", a[0]);
    }
    return Value::Obj(self);
}

// The result is the message alone, not the name.
Value ErrorToString(Vm& vm, Object* self, std::vector<Value>& a) {
    return Value::String(vm.ToString(vm.GetMember(self, "message")));
}

// ----- AsBroadcaster

Value BroadcasterAddListener(Vm& vm, Object* self, std::vector<Value>& a) {
    Value list = vm.GetMember(self, "_listeners");
    if (!list.IsObject()) {
        return Value::Bool(false);
    }
    for (const Value& v : Elements(vm, list.object)) {
        if (v.IsObject() && Arg(a, 0).IsObject() && v.object == a[0].object) {
            return Value::Bool(true);
        }
    }
    vm.ArrayPush(list.object, Arg(a, 0));
    return Value::Bool(true);
}

// Only the first matching listener is removed, and the list is then rewritten without it.
Value BroadcasterRemoveListener(Vm& vm, Object* self, std::vector<Value>& a) {
    Value list = vm.GetMember(self, "_listeners");
    if (!list.IsObject()) {
        return Value::Bool(false);
    }
    std::vector<Value> items = Elements(vm, list.object);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].IsObject() && Arg(a, 0).IsObject() && items[i].object == a[0].object) {
            items.erase(items.begin() + static_cast<ptrdiff_t>(i));
            SetElements(vm, list.object, items);
            return Value::Bool(true);
        }
    }
    return Value::Bool(false);
}

// The listeners are copied before any is called, so listeners added or removed during a broadcast
// take effect from the next one. The result is true when there was at least one listener, even a
// non-object.
Value BroadcasterBroadcast(Vm& vm, Object* self, std::vector<Value>& a) {
    Value list = vm.GetMember(self, "_listeners");
    if (!list.IsObject() || a.empty()) {
        return {};
    }
    std::string event = vm.ToString(a[0]);
    std::vector<Value> args(a.begin() + 1, a.end());
    std::vector<Value> items = Elements(vm, list.object);
    for (const Value& v : items) {
        if (v.IsObject()) {
            vm.CallMethod(v.object, event, args);
        }
    }
    return Value::Bool(!items.empty());
}

// Copies the three methods from the global AsBroadcaster as they are at call time, hidden, and
// gives the object a fresh hidden _listeners array.
Value BroadcasterInitialize(Vm& vm, Object* self, std::vector<Value>& a) {
    Value o = Arg(a, 0);
    if (!o.IsObject()) {
        return {};
    }
    Value bc = vm.GetMember(vm.global, "AsBroadcaster");
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"}) {
        vm.Define(o.object, name, bc.IsObject() ? vm.GetMember(bc.object, name) : Value{}, kDontEnum);
    }
    vm.Define(o.object, "_listeners", Value::Obj(vm.NewArray()), kDontEnum);
    return {};
}

}  // namespace

void InstallXml(Vm& vm);
void InstallClasses(Vm& vm);
void InstallDate(Vm& vm);

// objectProto, functionProto and global are made before any klass, method or constant call below.
void Vm::InstallBuiltins() {
    objectProto = heap_.New<Object>(Kind::kObject);
    functionProto = heap_.New<Object>(Kind::kObject);
    functionProto->proto = objectProto;
    global = heap_.New<Object>(Kind::kObject);  // bare: no prototype

    // Methods are hidden and undeletable; constants are also read-only. Constructors on the global
    // object are only hidden.
    auto method = [this](Object* into, const char* name, NativeFn fn) {
        NewNative(name, fn, into, kDontEnum | kDontDelete);
    };
    auto constant = [this](Object* into, const char* name, Value v) {
        Define(into, name, v, kDontEnum | kDontDelete | kReadOnly);
    };
    auto klass = [this](const char* name, NativeFn call, NativeFn construct, Object* proto) {
        Object* ctor = NewFunction(call, proto);
        ctor->nativeConstruct = construct;
        Define(global, name, Value::Obj(ctor), kDontEnum);
        return ctor;
    };

    // Object
    objectCtor = klass("Object", ObjectCall, ObjectConstruct, objectProto);
    method(objectProto, "toString", ObjectToString);
    method(objectProto, "valueOf", ObjectValueOf);
    method(objectProto, "hasOwnProperty", ObjectHasOwnProperty);
    method(objectProto, "isPropertyEnumerable", ObjectIsPropertyEnumerable);
    method(objectProto, "isPrototypeOf", ObjectIsPrototypeOf);
    method(objectProto, "addProperty", ObjectAddProperty);
    method(objectProto, "watch", ObjectWatch);
    method(objectProto, "unwatch", ObjectUnwatch);
    method(objectCtor, "registerClass", ObjectRegisterClass);
    Define(objectCtor, "__registry", Value::Obj(NewObject()), kDontEnum | kDontDelete);
    // Before version 6 these six methods also get the kVersion6 flag. Each was added just above,
    // so the lookups find them.
    if (version_ < 6) {
        for (const char* n :
             {"hasOwnProperty", "isPropertyEnumerable", "isPrototypeOf", "watch", "unwatch", "addProperty"}) {
            objectProto->props.Find(Key(n))->flags |= kVersion6;
        }
    }

    // Function
    Object* functionCtor = klass("Function", ObjectCall, nullptr, functionProto);
    (void)functionCtor;
    method(functionProto, "call", FunctionCallM);
    method(functionProto, "apply", FunctionApply);

    // Array
    arrayProto = NewObject();
    arrayCtor = klass("Array", ArrayCall, ArrayConstruct, arrayProto);
    method(arrayProto, "push", ArrayPushM);
    method(arrayProto, "pop", ArrayPop);
    method(arrayProto, "shift", ArrayShift);
    method(arrayProto, "unshift", ArrayUnshift);
    method(arrayProto, "join", ArrayJoin);
    method(arrayProto, "toString", ArrayToString);
    method(arrayProto, "reverse", ArrayReverse);
    method(arrayProto, "concat", ArrayConcat);
    method(arrayProto, "slice", ArraySlice);
    method(arrayProto, "splice", ArraySplice);
    method(arrayProto, "sort", ArraySort);
    method(arrayProto, "sortOn", ArraySortOn);
    // The values equal the SortFlags bits used by sort and sortOn.
    constant(arrayCtor, "CASEINSENSITIVE", Value::Number(1));
    constant(arrayCtor, "DESCENDING", Value::Number(2));
    constant(arrayCtor, "UNIQUESORT", Value::Number(4));
    constant(arrayCtor, "RETURNINDEXEDARRAY", Value::Number(8));
    constant(arrayCtor, "NUMERIC", Value::Number(16));

    // String
    stringProto = NewObject();
    Object* stringCtor = klass("String", StringCall, StringConstruct, stringProto);
    method(stringProto, "toString", StringToStringM);
    method(stringProto, "valueOf", StringToStringM);
    method(stringProto, "charAt", StringCharAt);
    method(stringProto, "charCodeAt", StringCharCodeAt);
    method(stringProto, "concat", StringConcat);
    method(stringProto, "indexOf", StringIndexOf);
    method(stringProto, "lastIndexOf", StringLastIndexOf);
    method(stringProto, "slice", StringSlice);
    method(stringProto, "substring", StringSubstring);
    method(stringProto, "substr", StringSubstr);
    method(stringProto, "split", StringSplit);
    method(stringProto, "toLowerCase", StringToLower);
    method(stringProto, "toUpperCase", StringToUpper);
    method(stringCtor, "fromCharCode", StringFromCharCode);

    // Number
    numberProto = NewObject();
    Object* numberCtor = klass("Number", NumberCall, NumberConstruct, numberProto);
    method(numberProto, "toString", NumberToStringM);
    // valueOf shares ObjectValueOf, which returns the boxed primitive.
    method(numberProto, "valueOf", ObjectValueOf);
    constant(numberCtor, "MAX_VALUE", Value::Number(std::numeric_limits<double>::max()));
    constant(numberCtor, "MIN_VALUE", Value::Number(std::numeric_limits<double>::denorm_min()));
    constant(numberCtor, "NaN", Value::Number(kNaN));
    constant(numberCtor, "NEGATIVE_INFINITY", Value::Number(-std::numeric_limits<double>::infinity()));
    constant(numberCtor, "POSITIVE_INFINITY", Value::Number(std::numeric_limits<double>::infinity()));

    // Boolean
    booleanProto = NewObject();
    klass("Boolean", BooleanCall, BooleanConstruct, booleanProto);
    method(booleanProto, "toString", BooleanToString);
    method(booleanProto, "valueOf", ObjectValueOf);

    // Math
    Object* math = NewObject();
    Define(global, "Math", Value::Obj(math), kDontEnum);
    struct {
        const char* name;
        NativeFn fn;
    } mathFns[] = {{"abs", MathAbs},     {"acos", MathAcos},     {"asin", MathAsin},   {"atan", MathAtan},
                   {"atan2", MathAtan2}, {"ceil", MathCeil},     {"cos", MathCos},     {"exp", MathExp},
                   {"floor", MathFloor}, {"log", MathLog},       {"max", MathMax},     {"min", MathMin},
                   {"pow", MathPow},     {"random", MathRandom}, {"round", MathRound}, {"sin", MathSin},
                   {"sqrt", MathSqrt},   {"tan", MathTan}};
    for (auto& m : mathFns) {
        method(math, m.name, m.fn);
    }
    constant(math, "E", Value::Number(2.718281828459045));
    constant(math, "LN10", Value::Number(2.302585092994046));
    constant(math, "LN2", Value::Number(0.6931471805599453));
    constant(math, "LOG10E", Value::Number(0.4342944819032518));
    constant(math, "LOG2E", Value::Number(1.4426950408889634));
    constant(math, "PI", Value::Number(3.141592653589793));
    constant(math, "SQRT1_2", Value::Number(0.7071067811865476));
    constant(math, "SQRT2", Value::Number(1.4142135623730951));

    // Error
    errorProto = NewObject();
    // One function serves both Error(…) and new Error(…).
    klass("Error", ErrorConstruct, ErrorConstruct, errorProto);
    Define(errorProto, "name", Value::String("Error"), kDontEnum);
    Define(errorProto, "message", Value::String("Error"), kDontEnum);
    method(errorProto, "toString", ErrorToString);

    // AsBroadcaster
    Object* broadcaster = NewFunction(ObjectCall);
    Define(global, "AsBroadcaster", Value::Obj(broadcaster), kDontEnum);
    method(broadcaster, "initialize", BroadcasterInitialize);
    method(broadcaster, "addListener", BroadcasterAddListener);
    method(broadcaster, "removeListener", BroadcasterRemoveListener);
    method(broadcaster, "broadcastMessage", BroadcasterBroadcast);

    // Global functions and values
    method(global, "isNaN", GlobalIsNaN);
    method(global, "isFinite", GlobalIsFinite);
    method(global, "parseInt", GlobalParseInt);
    method(global, "parseFloat", GlobalParseFloat);
    method(global, "escape", GlobalEscape);
    method(global, "unescape", GlobalUnescape);
    method(global, "setInterval", GlobalSetInterval);
    method(global, "setTimeout", GlobalSetTimeout);
    method(global, "clearInterval", GlobalClearInterval);
    // Timeouts and intervals share one id list, so both clear functions are the same.
    method(global, "clearTimeout", GlobalClearInterval);
    method(global, "ASSetPropFlags", GlobalASSetPropFlags);
    // These run after the core constructors and prototypes above exist.
    InstallXml(*this);
    InstallClasses(*this);
    InstallDate(*this);
    // NaN and Infinity are hidden, undeletable and read-only globals.
    constant(global, "NaN", Value::Number(kNaN));
    constant(global, "Infinity", Value::Number(std::numeric_limits<double>::infinity()));
}

}  // namespace avm1
