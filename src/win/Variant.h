// An owned VARIANT: initialised on construction, cleared on destruction. Its layout is a VARIANT's, so an array of
// them can be passed where an array of VARIANT is expected.
#pragma once

#include <oleauto.h>
#include <windows.h>

#include <cstdint>
#include <utility>

namespace win {

class Variant {
public:
    Variant() noexcept { ::VariantInit(&value_); }
    explicit Variant(int32_t value) noexcept {
        ::VariantInit(&value_);
        value_.vt = VT_I4;
        value_.lVal = value;
    }
    ~Variant() { ::VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : value_(other.value_) { ::VariantInit(&other.value_); }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            ::VariantClear(&value_);
            value_ = other.value_;
            ::VariantInit(&other.value_);
        }
        return *this;
    }

    // Clears the value and gives its address to a call that fills it.
    VARIANT* Put() noexcept {
        ::VariantClear(&value_);
        return &value_;
    }
    VARIANT* Get() noexcept { return &value_; }
    const VARIANT* Get() const noexcept { return &value_; }
    VARIANT* operator->() noexcept { return &value_; }
    const VARIANT* operator->() const noexcept { return &value_; }
    // Clears the value.
    void Reset() noexcept { ::VariantClear(&value_); }

    static const VARIANT* Raw(const Variant* array) noexcept { return reinterpret_cast<const VARIANT*>(array); }
    static VARIANT* Raw(Variant* array) noexcept { return reinterpret_cast<VARIANT*>(array); }

private:
    VARIANT value_;
};

static_assert(sizeof(Variant) == sizeof(VARIANT), "an array of Variant is an array of VARIANT");

}  // namespace win
