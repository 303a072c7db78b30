// A move-only owner of one COM interface reference.
#pragma once

#include <unknwn.h>

#include <utility>

namespace win {

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    ~ComPtr() { Reset(); }

    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Takes the other's pointer without touching the reference count, so the moved-from ComPtr is
    // left null and will not release it.
    ComPtr(ComPtr&& other) noexcept : p_(other.Detach()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            // The self-move check matters here: without it, Detach would empty this object and
            // Attach would then store null, losing the reference.
            Attach(other.Detach());
        }
        return *this;
    }

    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* p) noexcept {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr Share(T* p) noexcept {
        // A null pointer is shared as an empty ComPtr, with no AddRef to call.
        if (p) {
            p->AddRef();
        }
        return Adopt(p);
    }
    ComPtr Copy() const noexcept { return Share(p_); }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    void Reset() noexcept {
        // The field is cleared before Release runs, so code that Release calls back into already
        // sees an empty pointer.
        if (T* old = std::exchange(p_, nullptr)) {
            old->Release();
        }
    }
    void Attach(T* p) noexcept {
        T* old = std::exchange(p_, p);
        if (old) {
            old->Release();
        }
    }
    T* Detach() noexcept { return std::exchange(p_, nullptr); }

    // Out pointer for creation and query functions; releases what was held first.
    T** Put() noexcept {
        // The old interface is released first; otherwise a creation call that writes through the
        // returned address would overwrite it and leak that reference.
        Reset();
        return &p_;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    template <typename U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        if (!p_) {
            out.Reset();
            return E_POINTER;
        }
        // PutVoid releases whatever out held, and QueryInterface then stores the new reference (or
        // null on failure) straight into it.
        return p_->QueryInterface(__uuidof(U), out.PutVoid());
    }
    HRESULT As(REFIID iid, void** out) const noexcept {
        if (!p_) {
            *out = nullptr;
            return E_POINTER;
        }
        return p_->QueryInterface(iid, out);
    }

private:
    T* p_ = nullptr;
};

}  // namespace win
