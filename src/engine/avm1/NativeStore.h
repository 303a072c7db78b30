// The hidden record of a native instance (a Sound, a TextFormat, a ContextMenu...): a bare object in the
// instance's `data` whose `primitive` names the class, so that methods find their own record and refuse others.
#pragma once

#include "engine/avm1/Vm.h"

namespace avm1 {

inline Object* NewStore(Vm& vm, Object* self, const char* klass) {
    Object* store = vm.GetHeap().New<Object>(Kind::kOther);
    store->primitive = Value::String(klass);
    self->data = Value::Obj(store);
    return store;
}

inline Object* StoreOf(Object* self, const char* klass) {
    if (!self || !self->data.IsObject()) {
        return nullptr;
    }
    Object* store = self->data.object;
    return store->kind == Kind::kOther && store->primitive.IsString() && store->primitive.text == klass ? store
                                                                                                        : nullptr;
}

}  // namespace avm1
