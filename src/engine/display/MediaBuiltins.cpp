// Sound (volume, pan and the channel transform of a clip, durations of library sounds), ContextMenu with
// ContextMenuItem, and flash.net.FileReference / FileReferenceList as scripts see them. This player has no file
// dialog: a browse is answered as the user cancelling it.
#include <cmath>
#include <cstdint>

#include "engine/avm1/NativeStore.h"
#include "engine/display/Player.h"

namespace engine {

using avm1::Arg;
using avm1::Kind;
using avm1::NewStore;
using avm1::Object;
using avm1::StoreOf;
using avm1::Value;
using avm1::Vm;

namespace {

// Gives scripts the Sound, ContextMenu, ContextMenuItem and flash.net file reference classes,
// which Player::InstallMediaClasses installs according to the movie's scripting version. Each
// Sound constructor makes a native store named Sound that holds an optional target clip and the id
// of an attached library sound. Volume, pan and transform calls resolve that store to the target
// clip's sound settings or to the player's global ones, change them, and hand them to the mixer
// through SoundChanged. Context menus are plain script objects whose members the constructors fill
// in. File references answer browse and download with an onCancel broadcast, queued as a one-shot
// interval.
Value StoreGet(Object* store, const std::string& name) {
    avm1::Property* p = store->props.Find(name);
    return p ? p->value : Value{};
}

// Overwrites the property if the store already has it and otherwise adds it under the same name,
// so a second attachSound or target replaces the first.
void StorePut(Object* store, const std::string& name, const Value& v) {
    avm1::Property* p = store->props.Find(name);
    if (!p) {
        p = &store->props.Add(name, name);
    }
    p->value = v;
}

// A number as the player's sound settings store it: truncated to a 32-bit integer, with NaN and values out of
// range becoming the smallest integer (as the processor's conversion gives them).
int32_t SaturatingInt(double d) {
    // The negated test also catches NaN, because every comparison with NaN is false. For example,
    // 3.9 gives 3, -2.5 gives -2 (truncation toward zero), and both 3e9 and NaN give INT32_MIN.
    if (!(d >= -2147483648.0 && d < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(d);
}

int32_t Wrap32(int64_t v) {
    // Keeps the low 32 bits of a 64-bit result as a signed value, so sums done in 64 bits cannot
    // overflow and come back in range the way 32-bit wraparound would.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// ----- Sound

SoundSettings* SoundOf(Vm& vm, Object* self) {
    Object* store = StoreOf(self, "Sound");
    if (!store) {
        return nullptr;
    }
    Value target = StoreGet(store, "target");
    Player* player = static_cast<Player*>(vm.GetHost());
    // A clip target gives that clip's own settings, or none once the clip is removed, so setters
    // do nothing for a Sound whose clip is gone. Anything else falls back to the player's global
    // settings.
    if (target.IsObject() && target.object->IsClip()) {
        Clip* c = static_cast<Clip*>(target.object);
        return c->removed ? nullptr : &c->sound;
    }
    return player ? &player->globalSound : nullptr;
}

// The clip a Sound object acts on, or null for a global one.
Clip* SoundTarget(Object* store) {
    Value target = StoreGet(store, "target");
    return target.IsObject() && target.object->IsClip() ? static_cast<Clip*>(target.object) : nullptr;
}

// Hands changed settings on to the mixer.
void SoundChanged(Vm& vm, Object* self) {
    Object* store = StoreOf(self, "Sound");
    Player* player = static_cast<Player*>(vm.GetHost());
    if (store && player) {
        Clip* clip = SoundTarget(store);
        // When the target clip is removed, this pushes the global settings instead of the clip's.
        player->PushSoundTransform(clip && !clip->removed ? clip : nullptr);
    }
}

// start(secondOffset, loops): plays the attached library sound from an offset in seconds.
Value SoundStartMethod(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "Sound");
    Player* player = static_cast<Player*>(vm.GetHost());
    if (!store || !player) {
        return {};
    }
    Value id = StoreGet(store, "sound");
    // Nothing plays until attachSound has stored a sound id.
    if (!id.IsNumber()) {
        return {};
    }
    swf::SoundInfo info;
    const double offset = a.size() > 0 ? vm.ToNumber(a[0]) : 0;
    // Offsets that are not positive, are NaN, or are 86400 seconds or more leave the sound
    // starting from its beginning. Other offsets become a sample count at the mixer's rate.
    if (offset > 0 && offset < 86400) {
        info.hasInPoint = true;
        info.inPoint = static_cast<uint32_t>(offset * sound::Mixer::kRate);
    }
    const double loops = a.size() > 1 ? vm.ToNumber(a[1]) : 1;
    // Loop counts are truncated to 1..65535, and NaN or out-of-range values play once. For
    // example, 2.7 gives 2 and 0 gives 1.
    info.loops = loops >= 1 && loops <= 65535 ? static_cast<uint16_t>(loops) : 1;
    Clip* clip = SoundTarget(store);
    // The owner is the target clip's order number, which is what stop() on that clip's Sound
    // passes to StopOwner. A global Sound uses the mixer's global owner.
    player->StartSound(static_cast<uint16_t>(id.number), info, clip ? clip->order : sound::Mixer::kGlobalOwner);
    return {};
}

// stop(linkageName): stops that library sound everywhere; without a name, the target clip's sounds (all sounds
// for a global Sound object).
Value SoundStopMethod(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "Sound");
    Player* player = static_cast<Player*>(vm.GetHost());
    if (!store || !player) {
        return {};
    }
    // With a name, only export names are looked up. An unknown name stops nothing and never falls
    // through to stopping all sounds.
    if (!a.empty()) {
        const swf::Movie& movie = player->GetMovie();
        auto it = movie.exports.find(vm.ToString(a[0]));
        if (it != movie.exports.end()) {
            player->Sounds().Stop(it->second);
        }
        return {};
    }
    // Without a name, a clip Sound stops only the sounds its clip owns, while a global one stops
    // every sound.
    if (Clip* clip = SoundTarget(store)) {
        player->Sounds().StopOwner(clip->order);
    } else {
        player->Sounds().StopAll();
    }
    return {};
}

Value SoundConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    // The store is created even when the argument names nothing; such a Sound stays global.
    Object* store = NewStore(vm, self, "Sound");
    Value t = Arg(a, 0);
    if (t.IsObject() && t.object->IsClip()) {
        StorePut(store, "target", t);
    } else if (!t.IsNullish() && vm.rootClip) {
        avm1::ClipObject* c = vm.ResolveClipPath(vm.rootClip, vm.ToString(t));
        if (c) {
            StorePut(store, "target", Value::Obj(c));
        }
    }
    return {};
}

Value SoundGetVolume(Vm& vm, Object* self, std::vector<Value>& a) {
    SoundSettings* s = SoundOf(vm, self);
    return s ? Value::Number(s->volume) : Value{};
}

Value SoundSetVolume(Vm& vm, Object* self, std::vector<Value>& a) {
    if (SoundSettings* s = SoundOf(vm, self)) {
        // setVolume() with no argument sets 0. The value is not limited to 0..100; it is only
        // truncated as SaturatingInt does.
        s->volume = a.empty() ? 0 : SaturatingInt(vm.ToNumber(a[0]));
    }
    // SoundChanged runs even when there were no settings to change.
    SoundChanged(vm, self);
    return {};
}

// The pan the channel transform amounts to: a full left-to-left share gives the right channel's loss, anything
// else the left channel's.
int32_t PanOf(const SoundSettings& s) {
    // Worked through with SoundSetPan: setPan(40) stores ll 60 and rr 100, which reads back as 100
    // - 60 = 40. setPan(-30) stores ll 100 and rr 70, which reads back as 70 - 100 = -30. Pan 0
    // gives 100 - 100 = 0. The absolute value is taken in 64 bits so INT32_MIN cannot overflow.
    if (s.ll == 100) {
        return Wrap32(std::llabs(int64_t{s.rr}) - 100);
    }
    return Wrap32(100 - std::llabs(int64_t{s.ll}));
}

Value SoundGetPan(Vm& vm, Object* self, std::vector<Value>& a) {
    SoundSettings* s = SoundOf(vm, self);
    return s ? Value::Number(PanOf(*s)) : Value{};
}

Value SoundSetPan(Vm& vm, Object* self, std::vector<Value>& a) {
    if (SoundSettings* s = SoundOf(vm, self)) {
        int32_t pan = a.empty() ? 0 : SaturatingInt(vm.ToNumber(a[0]));
        // The cross-channel shares are cleared. Positive pans cut the left channel and negative
        // ones cut the right, while the other channel stays at its full share.
        s->lr = s->rl = 0;
        if (pan >= 0) {
            s->ll = Wrap32(int64_t{100} - pan);
            s->rr = 100;
        } else {
            s->ll = 100;
            s->rr = Wrap32(int64_t{100} + pan);
        }
    }
    SoundChanged(vm, self);
    return {};
}

Value SoundGetTransform(Vm& vm, Object* self, std::vector<Value>& a) {
    SoundSettings* s = SoundOf(vm, self);
    if (!s) {
        return {};
    }
    // Builds a fresh object on each call, so changing it has no effect on the sound until it is
    // passed to setTransform.
    Object* o = vm.NewObject();
    vm.SetMember(o, "ll", Value::Number(s->ll));
    vm.SetMember(o, "lr", Value::Number(s->lr));
    vm.SetMember(o, "rl", Value::Number(s->rl));
    vm.SetMember(o, "rr", Value::Number(s->rr));
    return Value::Obj(o);
}

Value SoundSetTransform(Vm& vm, Object* self, std::vector<Value>& a) {
    SoundSettings* s = SoundOf(vm, self);
    Value t = Arg(a, 0);
    if (!s || !t.IsObject()) {
        return {};
    }
    // Only the object's own settings count; each is read as a 32-bit integer.
    struct {
        const char* name;
        int32_t* field;
    } parts[] = {{"ll", &s->ll}, {"lr", &s->lr}, {"rl", &s->rl}, {"rr", &s->rr}};
    for (auto& p : parts) {
        if (vm.HasOwnProperty(t.object, p.name)) {
            *p.field = avm1::ToInt32(vm.ToNumber(vm.GetMember(t.object, p.name)));
        }
    }
    SoundChanged(vm, self);
    return {};
}

Value SoundAttach(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "Sound");
    Player* player = static_cast<Player*>(vm.GetHost());
    if (!store || !player || a.empty()) {
        return {};
    }
    std::string name = vm.ToString(a[0]);
    const swf::Movie& movie = player->GetMovie();
    auto it = movie.exports.find(name);
    // The export must name a sound; otherwise any earlier attachment stays in place.
    if (it != movie.exports.end() && movie.sounds.count(it->second)) {
        StorePut(store, "sound", Value::Number(it->second));
    }
    return {};
}

// Length of the attached library sound in milliseconds, undefined without one.
Value SoundDuration(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "Sound");
    Player* player = static_cast<Player*>(vm.GetHost());
    if (!store || !player) {
        return {};
    }
    Value id = StoreGet(store, "sound");
    if (!id.IsNumber()) {
        return {};
    }
    auto it = player->GetMovie().sounds.find(static_cast<uint16_t>(id.number));
    if (it == player->GetMovie().sounds.end()) {
        return {};
    }
    // The table is indexed by the low two bits of the sound's rate field, so any value picks an
    // entry. For example, 44100 samples at index 3 give 1000 ms, and 11025 samples at index 0 give
    // 2000 ms.
    static const double kRates[] = {5512.5, 11025, 22050, 44100};
    double rate = kRates[it->second.rateIndex & 3];
    return Value::Number(std::round(it->second.sampleCount * 1000.0 / rate));
}

Value SoundPosition(Vm& vm, Object* self, std::vector<Value>& a) {
    Object* store = StoreOf(self, "Sound");
    if (!store) {
        return {};
    }
    // Playback position is not tracked: a Sound with an attached sound always reports 0.
    return StoreGet(store, "sound").IsNumber() ? Value::Number(0) : Value{};
}

Value SoundGetter(Vm& vm, Object* self, std::vector<Value>& a) {
    // One native serves both the duration and the position properties, told apart by the name it
    // was called under.
    std::string name = avm1::NativeCalleeName(vm);
    return name == "duration" ? SoundDuration(vm, self, a) : SoundPosition(vm, self, a);
}

// Stands in wherever a call or a property write should do nothing and return undefined.
Value Ignore(Vm& vm, Object* self, std::vector<Value>& a) {
    return {};
}

// ----- ContextMenu and ContextMenuItem

const char* const kBuiltInItems[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

Value ContextMenuConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    // onSelect is the first argument, or undefined if none is given.
    vm.SetMember(self, "onSelect", Arg(a, 0));
    Object* builtIns = vm.NewObject();
    for (const char* name : kBuiltInItems) {
        vm.SetMember(builtIns, name, Value::Bool(true));
    }
    vm.SetMember(self, "builtInItems", Value::Obj(builtIns));
    // customItems starts as an empty array for scripts to push items into.
    vm.SetMember(self, "customItems", Value::Obj(vm.NewArray()));
    return {};
}

Value ContextMenuHideBuiltIns(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    Value builtIns = vm.GetMember(self, "builtInItems");
    // Only the names in kBuiltInItems are switched off. A builtInItems member that a script
    // replaced with a non-object is left alone.
    if (builtIns.IsObject()) {
        for (const char* name : kBuiltInItems) {
            vm.SetMember(builtIns.object, name, Value::Bool(false));
        }
    }
    return {};
}

// A copy that shares nothing with the original: the built-in switches and every custom item are copied too.
Value ContextMenuCopy(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    // The copy is built through whatever the global ContextMenu currently is, so it gets that
    // constructor's members before they are overwritten below.
    Value copy = vm.Construct(vm.GetMember(vm.global, "ContextMenu"), {vm.GetMember(self, "onSelect")});
    if (!copy.IsObject()) {
        return {};
    }
    Value from = vm.GetMember(self, "builtInItems");
    Value to = vm.GetMember(copy.object, "builtInItems");
    if (from.IsObject() && to.IsObject()) {
        for (const char* name : kBuiltInItems) {
            vm.SetMember(to.object, name, vm.GetMember(from.object, name));
        }
    }
    Value items = vm.GetMember(self, "customItems");
    Value copies = vm.GetMember(copy.object, "customItems");
    if (items.IsObject() && copies.IsObject()) {
        double n = vm.ToNumber(vm.GetMember(items.object, "length"));
        // The length is capped at 65535, NaN or negative values give 0, and fractions are
        // truncated.
        uint32_t count = std::isnan(n) || n < 0 ? 0 : static_cast<uint32_t>(std::min(n, 65535.0));
        for (uint32_t i = 0; i < count; ++i) {
            vm.Charge();
            Value item = vm.GetMember(items.object, std::to_string(i));
            // Items are copied by calling their own copy method. Non-objects, and objects whose
            // copy returns undefined, are pushed as they are.
            Value itemCopy = item.IsObject() ? vm.CallMethod(item.object, "copy", {}) : item;
            vm.ArrayPush(copies.object, itemCopy.IsUndefined() ? item : itemCopy);
        }
    }
    return copy;
}

Value MenuItemConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    vm.SetMember(self, "caption", Arg(a, 0));
    vm.SetMember(self, "onSelect", Arg(a, 1));
    // separatorBefore defaults to false, and enabled and visible default to true. Any value that
    // is given passes through ToBool.
    vm.SetMember(self, "separatorBefore", Value::Bool(a.size() > 2 && vm.ToBool(a[2])));
    vm.SetMember(self, "enabled", Value::Bool(a.size() <= 3 || vm.ToBool(a[3])));
    vm.SetMember(self, "visible", Value::Bool(a.size() <= 4 || vm.ToBool(a[4])));
    return {};
}

Value MenuItemCopy(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return {};
    }
    // The item's current members become constructor arguments, so a copy takes any values scripts
    // have changed, converted the way the constructor converts them.
    return vm.Construct(
        vm.GetMember(vm.global, "ContextMenuItem"),
        {vm.GetMember(self, "caption"), vm.GetMember(self, "onSelect"), vm.GetMember(self, "separatorBefore"),
         vm.GetMember(self, "enabled"), vm.GetMember(self, "visible")});
}

// ----- flash.net.FileReference and FileReferenceList

// Makes `self` a broadcaster of its own events with itself as its first listener (as the player does for file
// references, whose handlers may be set on the object itself).
Value FileReferenceConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    if (self) {
        // The _listeners array starts empty and is not enumerable; it is meant for the broadcaster
        // members that are put on the prototype.
        vm.Define(self, "_listeners", Value::Obj(vm.NewArray()), avm1::kDontEnum);
    }
    return {};
}

// Tells the listeners on the next frame (after the running script) that the user closed the dialog.
void QueueCancel(Vm& vm, Object* self) {
    Vm::Interval iv;
    // Each queued cancel takes a new interval id.
    iv.id = vm.nextIntervalId++;
    iv.target = self;
    iv.method = "broadcastMessage";
    iv.args = {Value::String("onCancel"), Value::Obj(self)};
    // A one-shot interval whose due time is the current time fires on the next RunIntervals pass.
    // Without a host the due time is 0.
    iv.once = true;
    iv.nextMs = vm.GetHost() ? vm.GetHost()->TimeMs() : 0;
    vm.intervals.push_back(iv);
}

// No file dialog can open here: the browse starts (true) and ends as cancelled.
Value FileBrowse(Vm& vm, Object* self, std::vector<Value>& a) {
    if (!self) {
        return Value::Bool(false);
    }
    QueueCancel(vm, self);
    return Value::Bool(true);
}

// A download asks where to save: with no dialog that ends as cancelled too. Without a URL nothing starts.
Value FileDownload(Vm& vm, Object* self, std::vector<Value>& a) {
    // A missing, null or undefined URL returns false and queues nothing.
    if (!self || a.empty() || a[0].IsNullish()) {
        return Value::Bool(false);
    }
    QueueCancel(vm, self);
    return Value::Bool(true);
}

// Nothing was selected, so there is nothing to upload.
Value FileUpload(Vm& vm, Object* self, std::vector<Value>& a) {
    // Always returns false and queues no event.
    return Value::Bool(false);
}

}  // namespace

void Player::InstallMediaClasses() {
    Vm& vm = *vm_;
    // Methods are neither enumerable nor deletable.
    auto method = [&vm](Object* into, const char* name, avm1::NativeFn fn) {
        vm.NewNative(name, fn, into, avm1::kDontEnum | avm1::kDontDelete);
    };
    // The same native is both the function body and the nativeConstruct of the constructor, and
    // the class is defined on into as non-enumerable.
    auto klass = [&vm](Object* into, const char* name, avm1::NativeFn construct, Object* proto) {
        Object* ctor = vm.NewFunction(construct, proto);
        ctor->nativeConstruct = construct;
        vm.Define(into, name, Value::Obj(ctor), avm1::kDontEnum);
        return ctor;
    };

    Object* soundProto = vm.NewObject();
    klass(vm.global, "Sound", SoundConstruct, soundProto);
    method(soundProto, "getVolume", SoundGetVolume);
    method(soundProto, "setVolume", SoundSetVolume);
    method(soundProto, "getPan", SoundGetPan);
    method(soundProto, "setPan", SoundSetPan);
    method(soundProto, "getTransform", SoundGetTransform);
    method(soundProto, "setTransform", SoundSetTransform);
    method(soundProto, "attachSound", SoundAttach);
    method(soundProto, "getDuration", SoundDuration);
    method(soundProto, "getPosition", SoundPosition);
    method(soundProto, "start", SoundStartMethod);
    method(soundProto, "stop", SoundStopMethod);
    method(soundProto, "loadSound", Ignore);
    // duration and position exist as properties only from version 6, and writes to them are
    // ignored.
    if (vm.Version() >= 6) {
        avm1::DefineNativeProperty(vm, soundProto, "duration", SoundGetter, Ignore, avm1::kDontEnum);
        avm1::DefineNativeProperty(vm, soundProto, "position", SoundGetter, Ignore, avm1::kDontEnum);
    }

    // The ContextMenu classes need version 7 and the flash.net file references need version 8;
    // earlier movies stop here.
    if (vm.Version() < 7) {
        return;
    }
    Object* menuProto = vm.NewObject();
    klass(vm.global, "ContextMenu", ContextMenuConstruct, menuProto);
    method(menuProto, "copy", ContextMenuCopy);
    method(menuProto, "hideBuiltInItems", ContextMenuHideBuiltIns);
    Object* itemProto = vm.NewObject();
    klass(vm.global, "ContextMenuItem", MenuItemConstruct, itemProto);
    method(itemProto, "copy", MenuItemCopy);

    if (vm.Version() < 8) {
        return;
    }
    // An existing flash object is reused, but net is always a new object.
    Value flash = vm.GetMember(vm.global, "flash");
    if (!flash.IsObject()) {
        flash = Value::Obj(vm.NewObject());
        vm.Define(vm.global, "flash", flash, avm1::kDontEnum);
    }
    Object* net = vm.NewObject();
    vm.Define(flash.object, "net", Value::Obj(net), 0);
    // AsBroadcaster is read once, here. If it is not an object at this point, the three
    // broadcaster members are undefined.
    Value bc = vm.GetMember(vm.global, "AsBroadcaster");
    for (const char* name : {"FileReference", "FileReferenceList"}) {
        Object* proto = vm.NewObject();
        klass(net, name, FileReferenceConstruct, proto);
        for (const char* m : {"addListener", "removeListener", "broadcastMessage"}) {
            vm.Define(proto, m, bc.IsObject() ? vm.GetMember(bc.object, m) : Value{},
                      avm1::kDontEnum | avm1::kDontDelete);
        }
        method(proto, "browse", FileBrowse);
        // FileReferenceList gets only browse and the broadcaster members.
        if (std::string(name) == "FileReference") {
            method(proto, "download", FileDownload);
            method(proto, "upload", FileUpload);
            method(proto, "cancel", Ignore);
        }
    }
}

}  // namespace engine
