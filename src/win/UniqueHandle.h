// Move-only owners for Win32 handles: one traits type per kind of handle says what "none" is and how it is closed.
#pragma once

#include <windows.h>

#include <utility>

namespace win {

// Owns at most one handle and closes it with Traits::Close when replaced or destroyed; the traits
// also say which value means none.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    // Takes ownership of a handle the caller already holds; it is closed when this object is reset
    // or destroyed.
    explicit UniqueHandle(Type value) noexcept : value_(value) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    // The moved-from owner is left holding the traits' none value, so only one of the two owners
    // ever closes the handle.
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            // The self-move check prevents Release from emptying this object, which would make
            // Reset store none and drop the handle unclosed.
            Reset(other.Release());
        }
        return *this;
    }

    Type Get() const noexcept { return value_; }
    // Validity compares against the traits' none value, so a file owner holding null counts as
    // valid while a kernel-handle owner holding null does not.
    bool IsValid() const noexcept { return value_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without closing.
    Type Release() noexcept { return std::exchange(value_, Traits::Invalid()); }

    void Reset(Type value = Traits::Invalid()) noexcept {
        // The field takes the new value before the old handle is closed, so it never holds a
        // handle that has already been closed.
        Type old = std::exchange(value_, value);
        if (old != Traits::Invalid()) {
            // A none value is never passed to Close, so resetting an empty owner does nothing.
            Traits::Close(old);
        }
    }

    // For functions that return a handle through an out pointer; closes what was held first.
    Type* Put() noexcept {
        // The old handle is closed first, so a function that writes through the pointer cannot
        // overwrite an open handle and leak it.
        Reset();
        return &value_;
    }

private:
    // A default-made owner starts empty, with the traits' none value.
    Type value_ = Traits::Invalid();
};

// Kernel objects whose "none" is null: mutexes, events, processes, threads, file mappings.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

// Files, whose "none" is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Type = HANDLE;
    // CreateFile reports failure with INVALID_HANDLE_VALUE rather than null, so an owner with
    // these traits treats that value as empty.
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    // Find handles from FindFirstFile must be closed with FindClose, not CloseHandle, even though
    // both use INVALID_HANDLE_VALUE for none.
    static void Close(Type h) noexcept { ::FindClose(h); }
};

struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

// Templated on the handle type so that each GDI alias keeps its own handle type, while all of them
// are closed with DeleteObject.
template <typename T>
struct GdiObjectTraits {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteObject(h); }
};

// A device context made by CreateDC or CreateCompatibleDC (not one from GetDC: see WindowDc).
struct DcTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteDC(h); }
};

struct MenuTraits {
    using Type = HMENU;
    static Type Invalid() noexcept { return nullptr; }
    // DestroyMenu also destroys any submenus attached to the menu.
    static void Close(Type h) noexcept { ::DestroyMenu(h); }
};

struct IconTraits {
    using Type = HICON;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyIcon(h); }
};

struct MappingViewTraits {
    using Type = void*;
    static Type Invalid() noexcept { return nullptr; }
    // The value owned here is the view's base address, as MapViewOfFile returned it.
    static void Close(Type p) noexcept { ::UnmapViewOfFile(p); }
};

struct ModuleTraits {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::FreeLibrary(h); }
};

struct GlobalMemoryTraits {
    using Type = HGLOBAL;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::GlobalFree(h); }
};

struct WindowTraits {
    using Type = HWND;
    static Type Invalid() noexcept { return nullptr; }
    // DestroyWindow only works on the thread that created the window, so an owner with these
    // traits must be reset or destroyed on that thread.
    static void Close(Type h) noexcept { ::DestroyWindow(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueMutex = UniqueKernelHandle;
using UniqueMapping = UniqueKernelHandle;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueRegion = UniqueHandle<GdiObjectTraits<HRGN>>;
using UniqueDc = UniqueHandle<DcTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueMappingView = UniqueHandle<MappingViewTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueGlobal = UniqueHandle<GlobalMemoryTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;

}  // namespace win
