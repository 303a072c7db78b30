// Objects of the ActionScript 1/2 machine: properties in insertion order, prototypes, functions, arrays, and the
// heap that owns them (mark and sweep, run between frames).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/avm1/Value.h"

namespace avm1 {

enum PropFlag : uint32_t {
    kDontEnum = 1,
    kDontDelete = 2,
    kReadOnly = 4,
    // Hidden from movies older than the version named.
    kVersion6 = 1u << 7,
    kVersion7 = 1u << 10,
    kVersion8 = 1u << 12,
    kVersion9 = 1u << 13,
    kVersion10 = 1u << 14,
};

class Object;

struct Property {
    std::string name;  // as first written
    std::string key;   // normalised
    Value value;
    Object* getter = nullptr;  // addProperty
    Object* setter = nullptr;
    uint32_t flags = 0;
    bool live = true;
};

// Properties by normalised key (the caller folds case for old movies), enumerated in insertion order.
class PropertyMap {
public:
    Property* Find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second];
    }
    const Property* Find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second];
    }
    Property& Add(const std::string& key, const std::string& name);
    bool Remove(const std::string& key);
    template <class F>
    void ForEach(F&& f) const {
        for (const Property& p : slots_) {
            if (p.live) {
                f(p);
            }
        }
    }
    template <class F>
    void ForEachMutable(F&& f) {
        for (Property& p : slots_) {
            if (p.live) {
                f(p);
            }
        }
    }
    size_t Size() const { return index_.size(); }

private:
    std::vector<Property> slots_;
    std::unordered_map<std::string, uint32_t> index_;
};

enum class Kind : uint8_t {
    kObject,
    kFunction,
    kArray,
    kBoolean,
    kNumber,
    kString,
    kDate,
    kClip,
    kSuper,
    kActivation,
    kXmlNode,
    kOther,
};

class Vm;
struct Scope;

// Native functions get the object they are called on (converted to an object; null for plain calls).
using NativeFn = Value (*)(Vm& vm, Object* self, std::vector<Value>& args);

// The code of a function defined by DefineFunction or DefineFunction2.
struct ScriptFunction {
    std::shared_ptr<const std::vector<uint8_t>> owner;  // keeps the code alive
    size_t start = 0, size = 0;
    std::string name;
    std::vector<std::string> params;
    std::vector<uint8_t> paramRegisters;  // DefineFunction2: register per parameter, 0 = none
    bool v2 = false;
    uint8_t registerCount = 0;
    uint16_t flags = 0;
    std::shared_ptr<const std::vector<std::string>> constants;
    std::shared_ptr<Scope> scope;
    Object* baseClip = nullptr;  // the timeline the function was defined on
    int version = 0;
};

// One link of a scope chain. The timeline link stands for whatever the running code targets (tellTarget).
struct Scope {
    Object* object = nullptr;
    std::shared_ptr<Scope> parent;
    bool timeline = false;
};

class Object {
public:
    explicit Object(Kind k = Kind::kObject) : kind(k) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects this one keeps alive.
    virtual void Trace(std::vector<Object*>& out);
    virtual bool IsClip() const { return false; }

    Kind kind;
    bool marked = false;
    Object* proto = nullptr;  // __proto__
    PropertyMap props;
    Value primitive;  // wrapped value of Boolean, Number, String; time of a Date

    // Functions.
    NativeFn native = nullptr;
    NativeFn nativeConstruct = nullptr;  // `new` of a built-in class, when it differs from a call
    std::shared_ptr<ScriptFunction> script;
    Value data;  // native functions: a value of their own

    // Arrays.
    uint32_t length = 0;

    // super: the object and the prototype level its lookups start from.
    Object* superThis = nullptr;
    Object* superHome = nullptr;

    // implements: the interfaces of a constructor.
    std::vector<Object*> interfaces;

    // watch(): per property key, the callback and its user data.
    std::unique_ptr<std::map<std::string, std::pair<Object*, Value>>> watchers;
};

// Owns every object. Collection runs only when no script is running, from the roots the player names.
class Heap {
public:
    ~Heap();
    template <class T, class... A>
    T* New(A&&... args) {
        T* o = new T(std::forward<A>(args)...);
        objects_.push_back(o);
        ++sinceCollect_;
        return o;
    }
    void Collect(const std::vector<Object*>& roots);
    size_t Count() const { return objects_.size(); }
    size_t SinceCollect() const { return sinceCollect_; }

private:
    std::vector<Object*> objects_;
    size_t sinceCollect_ = 0;
};

void TraceValue(const Value& v, std::vector<Object*>& out);

}  // namespace avm1
