// The ActionScript 1/2 virtual machine: conversions, property access, calls and the action interpreter.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/avm1/Object.h"
#include "engine/avm1/Value.h"

namespace avm1 {

// A script-level throw; try/catch in the script catches it.
struct ScriptThrow {
    Value value;
};

// A limit was reached (time, recursion, memory): the running script ends, the player goes on.
class ScriptAbort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A display object as the machine sees it: the player's movie clips implement this.
class ClipObject : public Object {
public:
    ClipObject() : Object(Kind::kClip) {}
    bool IsClip() const override { return true; }

    // Display properties (_x, _name, ...): true when `name` is one.
    virtual bool GetDisplayProperty(const std::string& name, Value& out) = 0;
    virtual bool SetDisplayProperty(const std::string& name, const Value& value) = 0;
    // Properties by the numbers of GetProperty/SetProperty (0 = _x ... 21 = _ymouse).
    virtual Value GetPropertyByIndex(int index) = 0;
    virtual void SetPropertyByIndex(int index, const Value& value) = 0;
    virtual ClipObject* ChildByName(const std::string& name) = 0;
    virtual void ChildNames(std::vector<std::string>& out) = 0;
    virtual ClipObject* ParentClip() = 0;
    virtual ClipObject* RootClip() = 0;
    virtual std::string TargetPath() = 0;  // "_level0.a.b"
    // The path by the names the clip and its parents were given before scripts renamed them: where references
    // to it look once it is removed.
    virtual std::string FirstTargetPath() { return TargetPath(); }
    virtual std::string SlashPath() = 0;  // "/a/b"
    virtual bool Removed() = 0;
    virtual bool IsSprite() = 0;  // movie clips; buttons, texts and shapes are not
    // Timeline actions.
    virtual void GotoFrame(int frame0, bool play) = 0;
    virtual bool GotoLabel(const std::string& label, bool play) = 0;
    virtual int FrameForLabel(const std::string& label) = 0;  // -1 when not found
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void NextFrame() = 0;
    virtual void PrevFrame() = 0;
    virtual int CurrentFrame() = 0;  // 1-based
    virtual int TotalFrames() = 0;
    virtual int LoadedFrames() = 0;
    virtual void CallFrame(int frame0) = 0;
    virtual void Duplicate(const std::string& name, int depth) = 0;
    virtual void RemoveClip() = 0;
};

// What the machine asks of the player around it.
class Host {
public:
    virtual ~Host() = default;
    virtual void Trace(const std::string& text) = 0;
    virtual void GetUrl(const std::string& url, const std::string& target, int method) {}
    virtual double TimeMs() { return 0; }
    // An object for "_levelN", or null.
    virtual ClipObject* Level(int n) { return nullptr; }
    // The stop-sounds action.
    virtual void StopSounds() {}
};

struct Limits {
    int maxCallDepth = 256;
    uint64_t maxActions = 20000000;  // per entry from the player: a runaway script ends here
    size_t maxStringBytes = 64u * 1024 * 1024;
    uint32_t maxArrayWork = 4000000;  // elements a built-in may walk in one call
    size_t maxStack = 1u << 20;
    int maxProtoChain = 256;
    // Native stack the machine may use below its entry: calls nested deeper end the script.
#ifdef _WIN32
    size_t maxNativeStack = 512u * 1024;
#else
    size_t maxNativeStack = 4u * 1024 * 1024;
#endif
};

class Vm {
public:
    Vm(int swfVersion, Host* host);
    ~Vm();

    int Version() const { return version_; }
    Host* GetHost() { return host_; }
    Heap& GetHeap() { return heap_; }
    Limits limits;

    // Folds the case of a property name for movies older than version 7.
    std::string Key(const std::string& name) const;
    // "__proto__", without regard to case before version 7.
    bool IsProtoName(const std::string& name) const;

    // Conversions that may run script (toString, valueOf).
    std::string ToString(const Value& v);
    double ToNumber(const Value& v);
    bool ToBool(const Value& v) { return ToBoolean(v, version_); }
    Value ToPrimitive(const Value& v, bool preferString = false);
    Object* ToObject(const Value& v);  // wraps primitives; null for undefined and null
    std::string TypeOf(const Value& v);

    // Properties, through prototypes, getters, setters and display properties.
    Value GetMember(Object* o, const std::string& name, Object** holder = nullptr);
    Value GetMemberOf(const Value& base, const std::string& name, Object** holder = nullptr);
    void SetMember(Object* o, const std::string& name, const Value& value);
    bool HasProperty(Object* o, const std::string& name);
    bool HasOwnProperty(Object* o, const std::string& name);
    bool DeleteMember(Object* o, const std::string& name);
    // Stores a property directly, with flags, bypassing setters.
    void Define(Object* o, const std::string& name, const Value& value, uint32_t flags = 0);
    std::vector<std::string> EnumerateKeys(Object* o);
    bool IsVisible(const Property& p) const;

    // Objects.
    Object* NewObject();
    Object* NewArray(const std::vector<Value>& items = {});
    Object* NewFunction(NativeFn fn, Object* prototypeObject = nullptr, uint32_t length = 0);
    Object* NewNative(const std::string& name, NativeFn fn, Object* into, uint32_t flags = kDontEnum);
    Value ArrayGet(Object* array, uint32_t index);
    void ArraySet(Object* array, uint32_t index, const Value& v);
    void ArrayPush(Object* array, const Value& v);
    bool InstanceOf(Object* o, Object* constructor);

    // Calls. `home` is the prototype level a method was found on (for super).
    Value Call(const Value& fn, Object* self, std::vector<Value> args, Object* home = nullptr);
    Value CallMethod(Object* o, const std::string& name, std::vector<Value> args);
    Value Construct(const Value& constructor, std::vector<Value> args);

    // A reference to a clip names it by its path: once the clip is removed the reference finds the clip now at
    // that path, or nothing (null). Anything else is returned as it is.
    Object* LiveClip(Object* o);
    Value LiveValue(const Value& v);

    // A clip path ("/a/b", "_parent.c", "..") read from `base`, as tellTarget and frame strings name clips.
    ClipObject* ResolveClipPath(ClipObject* base, const std::string& path);
    // The 0-based frame of `clip` that a goto names by a value that is not a string: the frame labelled with the
    // value's text when there is one, else a whole number counted from 1 that wraps as a 32-bit integer (the result
    // may be negative). A number with a fraction names no frame: false.
    bool FrameOfValue(ClipObject* clip, const Value& v, int32_t& frame0);
    // Frames a timeline may hold; later frames are never loaded.
    static constexpr int32_t kMaxFrames = 16001;

    // Runs an action list of the timeline `clip`.
    void RunTimelineCode(std::shared_ptr<const std::vector<uint8_t>> code, ClipObject* clip, int version);
    // As above for a span inside `owner` (clip events, button actions).
    void RunCode(std::shared_ptr<const std::vector<uint8_t>> owner,
                 size_t start,
                 size_t size,
                 ClipObject* clip,
                 int version);

    // Builtin objects.
    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* dateProto = nullptr;
    Object* movieClipProto = nullptr;
    Object* buttonProto = nullptr;
    Object* textFieldProto = nullptr;
    Object* errorProto = nullptr;
    Object* xmlNodeProto = nullptr;
    Object* xmlProto = nullptr;
    Object* arrayCtor = nullptr;
    Object* objectCtor = nullptr;

    // Roots the player adds for collection (display tree, timers...).
    std::vector<Object*> Roots();
    std::vector<Object*> extraRoots;

    // Work accounting: every action and every element a built-in walks.
    void Charge(uint64_t n = 1) {
        actions_ += n;
        if (actions_ > limits.maxActions) {
            throw ScriptAbort("A script in this movie is causing the player to run slowly.");
        }
    }
    void ResetBudget() { actions_ = 0; }
    // Marks where the native stack was when the player entered the machine; CheckStack compares against it.
    void MarkStackBase() {
        char probe;
        stackBase_ = reinterpret_cast<uintptr_t>(&probe);
    }
    void CheckStack() const {
        char probe;
        uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
        if (stackBase_ && here < stackBase_ && stackBase_ - here > limits.maxNativeStack) {
            throw ScriptAbort("the script's calls nest too deep for the native stack");
        }
    }
    void CheckString(size_t bytes) const {
        if (bytes > limits.maxStringBytes) {
            throw ScriptAbort("string too long");
        }
    }

    // Timers (setInterval / setTimeout).
    struct Interval {
        int id = 0;
        Object* target = nullptr;  // function, or object with a method
        std::string method;
        std::vector<Value> args;
        double periodMs = 0;
        double nextMs = 0;
        bool once = false;
    };
    std::vector<Interval> intervals;
    int nextIntervalId = 1;
    // Fires the timers due by `nowMs`, each as often as its period fits since it last fired; `afterEach` runs
    // after every call (the player runs the actions that call queued).
    void RunIntervals(double nowMs, const std::function<void()>& afterEach = {});

    // Told of every property written through SetMember (the host watches its movie's variables).
    std::function<void(Object* o, const std::string& name, const Value& value)> onSet;
    int callDepth = 0;
    // The native function being entered: shared natives read their own `data` from it before anything else.
    Object* nativeCallee = nullptr;
    void ClearStack() { stack_.clear(); }
    ClipObject* currentTarget = nullptr;  // the timeline of the running code
    // Set by a built-in constructor that refuses its arguments: `new` then gives undefined.
    bool constructRefused = false;
    ClipObject* rootClip = nullptr;

private:
    struct Frame;
    enum class Flow { kNormal, kReturn, kJump };
    Flow Execute(Frame& f, size_t start, size_t end, size_t& jumpTo);
    Value RunFunction(Object* fn, Object* self, std::vector<Value>& args, Object* home);
    Value GetVariable(Frame& f, const std::string& name);
    void SetVariable(Frame& f, const std::string& name, const Value& value, bool ownOnly = false);
    Value ResolvePath(Frame& f, const std::string& path, bool& ok);
    ClipObject* ResolveTarget(Frame& f, const std::string& path);
    Object* ResolvePathObject(Frame& f, const std::string& path, bool objects);
    ClipObject* ResolveTargetValue(Frame& f, const Value& v);
    bool LookupInScope(Frame& f, const std::string& name, Value& out);
    Value ToPrimitiveObject(Object* o, bool preferString);
    Value CallGetter(Object* getter, Object* self);

    void InstallBuiltins();

    int version_;
    Host* host_;
    bool debug_ = std::getenv("AVM1_TRACE_ACTIONS") != nullptr;
    Heap heap_;
    uint64_t actions_ = 0;
    uintptr_t stackBase_ = 0;
    int codeDepth_ = 0;  // action lists running inside one another
    std::vector<Value> stack_;
    std::vector<Value>* globalRegisters_ = nullptr;
    int toStringDepth_ = 0;
    int getterDepth_ = 0;

    friend struct BuiltinsAccess;
};

// Helpers for the built-ins.
// A property with a native getter and setter; both functions carry the property's name, which they read with
// NativeCalleeName before they do anything else.
void DefineNativeProperty(Vm& vm, Object* into, const char* name, NativeFn get, NativeFn set, uint32_t flags);
std::string NativeCalleeName(Vm& vm);

inline Value Arg(const std::vector<Value>& args, size_t i) {
    return i < args.size() ? args[i] : Value{};
}

}  // namespace avm1
