// The handle owners, the COM pointer, the scope guards and the text conversions.
#include <gtest/gtest.h>

#include <windows.h>

#include "win/ComPtr.h"
#include "win/ScopeGuards.h"
#include "win/TextConvert.h"
#include "win/UniqueHandle.h"

namespace {

// GetHandleInformation fails on a handle value that is no longer open; that is how the tests see
// that an owner closed it.
bool HandleIsOpen(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

// Ownership moves from a to b to c, and each move leaves its source empty. Only c closes the
// event, at the end of the scope, and the handle stays open until then.
TEST(UniqueHandle, ClosesOnceAndMovesOwnership) {
    HANDLE raw = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        win::UniqueKernelHandle a(raw);
        win::UniqueKernelHandle b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(b.Get(), raw);
        win::UniqueKernelHandle c;
        c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_TRUE(HandleIsOpen(raw));
    }
    EXPECT_FALSE(HandleIsOpen(raw));
}

// Release hands the handle out without closing it. Reset with a handle adopts it, and Reset with
// none closes it.
TEST(UniqueHandle, ReleaseKeepsTheHandleOpenAndResetClosesIt) {
    win::UniqueKernelHandle owner(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE raw = owner.Release();
    EXPECT_FALSE(owner);
    EXPECT_TRUE(HandleIsOpen(raw));
    owner.Reset(raw);
    owner.Reset();
    EXPECT_FALSE(HandleIsOpen(raw));
}

// A failed CreateFileA returns INVALID_HANDLE_VALUE, which UniqueFile treats as holding nothing,
// so the owner tests false.
TEST(UniqueHandle, FileUsesInvalidHandleValueAsNone) {
    win::UniqueFile none;
    EXPECT_EQ(none.Get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none);
    win::UniqueFile missing(CreateFileA("Z:\\no\\such\\file.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
}

// Put hands out the address that RegOpenKeyExA writes into. GetObjectType returns 0 for a handle
// that no longer names a GDI object.
TEST(UniqueHandle, RegistryKeyAndGdiObject) {
    win::UniqueRegKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Put()), ERROR_SUCCESS);
    EXPECT_TRUE(key);
    win::UniqueBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
    HGDIOBJ raw = brush.Get();
    brush.Reset();
    EXPECT_EQ(GetObjectType(raw), 0u) << "the brush was deleted";
}

// Release never deletes, since the object lives on the test's stack; the count just falls so the
// test can read it. It starts at 1 for the reference that Adopt takes over.
class CountingUnknown : public IUnknown {
public:
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// Trace: Adopt takes over the initial reference without AddRef (1). Copy adds one (2), and the
// move keeps 2. As queries through AddRef (3). Moving c into d releases d's own reference (2). a
// and d release at the end of the scope (0), while b is already empty.
TEST(ComPtr, CountsReferencesThroughMovesCopiesAndQueries) {
    CountingUnknown object;
    {
        auto a = win::ComPtr<IUnknown>::Adopt(&object);
        EXPECT_EQ(object.refs, 1u);
        auto b = a.Copy();
        EXPECT_EQ(object.refs, 2u);
        win::ComPtr<IUnknown> c(std::move(b));
        EXPECT_FALSE(b);
        EXPECT_EQ(object.refs, 2u);
        win::ComPtr<IUnknown> d;
        EXPECT_EQ(a.As(d), S_OK);
        EXPECT_EQ(object.refs, 3u);
        d = std::move(c);  // releases d's own reference
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 0u);
}

// The guard selects the brush in and puts the previous brush back when it is destroyed.
TEST(ScopeGuards, SelectObjectIsUndoneAtScopeEnd) {
    win::UniqueDc dc(CreateCompatibleDC(nullptr));
    win::UniqueBrush brush(CreateSolidBrush(RGB(10, 20, 30)));
    HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_BRUSH);
    {
        win::SelectObjectGuard guard(dc.Get(), brush.Get());
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), brush.Get());
        EXPECT_EQ(guard.Previous(), before);
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), before);
}

// Guard b is dismissed, so only a's +1 runs; a result of 11 would mean b ran too.
TEST(ScopeGuards, ScopeExitRunsUnlessDismissed) {
    int runs = 0;
    {
        win::ScopeExit a([&] { ++runs; });
        win::ScopeExit b([&] { runs += 10; });
        b.Dismiss();
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeGuards, WindowDcOfTheScreen) {
    win::WindowDc screen(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_GT(GetDeviceCaps(screen.Get(), BITSPIXEL), 0);
}

// The explicit length keeps the embedded zero in the string. Each byte maps to one wide character,
// so the sizes match; index 5 holds 0x80 and index 8 holds the zero.
TEST(TextConvert, RoundTripsAnsiIncludingHighCharactersAndZeros) {
    const std::string text("Caf\xE9 \x80 a\0b", 10);
    const std::wstring wide = win::AnsiToWide(text);
    ASSERT_EQ(wide.size(), text.size());
    EXPECT_EQ(wide[5], static_cast<wchar_t>(0x20AC)) << "0x80 is the euro sign in the ANSI code page";
    EXPECT_EQ(wide[8], L'\0');
    EXPECT_EQ(win::WideToAnsi(wide), text);
    EXPECT_EQ(win::AnsiToWide(""), L"");
    EXPECT_EQ(win::WideToAnsi(L""), "");
}

// FormatMessageA's system texts end with a line break, which SystemErrorText is expected to
// remove.
TEST(TextConvert, SystemErrorTextHasNoTrailingLineBreak) {
    const std::string text = win::SystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
}

}  // namespace
