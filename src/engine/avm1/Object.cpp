// Property storage, tracing and the mark-and-sweep heap.
#include "engine/avm1/Object.h"

namespace avm1 {

// Add returns the existing slot untouched when the key is present, so the first spelling kept in
// name survives later writes under another case. A new key goes on the end of slots_, which keeps
// enumeration in insertion order. Any Property reference or pointer taken before this call may
// dangle, because the push_back or the compaction can move the vector.
Property& PropertyMap::Add(const std::string& key, const std::string& name) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        return slots_[it->second];
    }
    // Drop removed slots now and then so a churned map stays small.
    if (slots_.size() > 32 && slots_.size() > 2 * index_.size()) {
        std::vector<Property> kept;
        kept.reserve(index_.size() + 1);
        for (Property& p : slots_) {
            if (p.live) {
                kept.push_back(std::move(p));
            }
        }
        slots_ = std::move(kept);
        index_.clear();
        // After compaction the index must be rebuilt from scratch, because each live key now sits
        // at a new position.
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            index_[slots_[i].key] = i;
        }
    }
    Property p;
    p.name = name;
    p.key = key;
    slots_.push_back(std::move(p));
    index_[key] = static_cast<uint32_t>(slots_.size() - 1);
    return slots_.back();
}

// The slot is only marked dead, not erased, so the positions stored in index_ for the other keys
// stay valid until the next compaction in Add. Clearing the value and accessors means a dead slot
// holds no object.
bool PropertyMap::Remove(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) {
        return false;
    }
    Property& p = slots_[it->second];
    p.live = false;
    p.value = Value{};
    p.getter = p.setter = nullptr;
    index_.erase(it);
    return true;
}

void TraceValue(const Value& v, std::vector<Object*>& out) {
    if (v.type == Type::kObject && v.object) {
        out.push_back(v.object);
    }
}

// Trace appends, rather than visits, each object this one references. Collect uses out as its work
// stack, so duplicates and nulls pushed here are harmless.
void Object::Trace(std::vector<Object*>& out) {
    if (proto) {
        out.push_back(proto);
    }
    props.ForEach([&out](const Property& p) {
        TraceValue(p.value, out);
        if (p.getter) {
            out.push_back(p.getter);
        }
        if (p.setter) {
            out.push_back(p.setter);
        }
    });
    TraceValue(primitive, out);
    TraceValue(data, out);
    if (script) {
        // A script function keeps alive the object of every link of the scope chain it closed
        // over, plus the timeline it was defined on.
        for (Scope* s = script->scope.get(); s; s = s->parent.get()) {
            if (s->object) {
                out.push_back(s->object);
            }
        }
        if (script->baseClip) {
            out.push_back(script->baseClip);
        }
    }
    if (superThis) {
        out.push_back(superThis);
    }
    if (superHome) {
        out.push_back(superHome);
    }
    for (Object* i : interfaces) {
        out.push_back(i);
    }
    if (watchers) {
        for (auto& [k, w] : *watchers) {
            out.push_back(w.first);
            TraceValue(w.second, out);
        }
    }
}

Heap::~Heap() {
    for (Object* o : objects_) {
        delete o;
    }
}

// The mark phase uses an explicit stack instead of recursion, so long chains of prototypes or
// scopes cannot overflow the call stack. The sweep then compacts objects_ in place, keeping the
// survivors in order. It also clears their marks so the next collection starts clean.
void Heap::Collect(const std::vector<Object*>& roots) {
    std::vector<Object*> work(roots.begin(), roots.end());
    while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        // The marked check stops cycles and repeated work. Null roots are skipped.
        if (!o || o->marked) {
            continue;
        }
        o->marked = true;
        o->Trace(work);
    }
    size_t kept = 0;
    for (Object* o : objects_) {
        if (o->marked) {
            o->marked = false;
            objects_[kept++] = o;
        } else {
            delete o;
        }
    }
    objects_.resize(kept);
    sinceCollect_ = 0;
}

}  // namespace avm1
