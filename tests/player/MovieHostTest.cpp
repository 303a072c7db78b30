// The movie host with the stand-in control: creation through the registry, events, variables, loading from
// memory, windowless activation, invalidation and drawing.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "hooks/DrawingRules.h"
#include "hooks/PatchMemory.h"
#include "player/MovieHost.h"
#include "swf/SwfWriter.h"

namespace {

// Puts the thread in a single-threaded COM apartment for the test's scope. It is declared first in
// each test, so it is destroyed last, after the host.
struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// Counts the WM_USER + 1 (0x0401) messages the window receives. Each HostWindow resets it to zero.
int hostInvalidations = 0;

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Takes the counted message and returns 0; every other message goes to DefWindowProcW.
    if (m == WM_USER + 1) {
        ++hostInvalidations;
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// A plain top-level window that counts the control's invalidation messages.
struct HostWindow {
    HWND hwnd = nullptr;
    HostWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MovieHostTestWindow";
        // Registering the same class name again fails, but the class from the first registration
        // has the same procedure, so later tests still create their windows.
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, wc.hInstance,
                               nullptr);
        hostInvalidations = 0;
    }
    ~HostWindow() { DestroyWindow(hwnd); }
};

// Dispatches all queued messages of this thread until ms milliseconds have passed, sleeping 5 ms
// between polls. The unsigned DWORD subtraction stays correct even if GetTickCount wraps.
void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

// Copies the movie into a movable global block behind an 8-byte prefix: a fixed 32-bit marker,
// then the movie's byte count, both in native byte order. The caller owns the block and frees it.
HGLOBAL MovieBlock(const std::vector<uint8_t>& swf) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, swf.size() + 8);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    const uint32_t header[2] = {0x55665566, static_cast<uint32_t>(swf.size())};
    memcpy(p, header, 8);
    memcpy(p + 8, swf.data(), swf.size());
    GlobalUnlock(block);
    return block;
}

// A 200 x 100 red rectangle on the left half; frame 1 reports "ParamCount" and "Param1" through FSCommand.
std::vector<uint8_t> TestMovie() {
    swf::MovieWriter movie(200, 100, 20.0, 8);
    movie.SetBackground({0, 0, 255, 255});
    swf::ShapeBuilder shape;
    const int red = shape.AddFill({255, 0, 0, 255});
    // Coordinates are in twentieths of a pixel, so 100 * 20 = 2000 gives a rectangle 100 pixels
    // square covering x 0 to 99 of the 200-pixel stage.
    shape.Rectangle(0, 0, 100 * 20, 100 * 20, red);
    const uint16_t id = movie.DefineShape(shape);
    movie.Place(1, id);
    swf::ActionBuilder actions;
    // Each of these lines pushes an "FSCommand:" target and a variable's value, then calls
    // GetUrl2. The test expects these to arrive as the commands "count" and "first", carrying the
    // values set before loading.
    actions.Push("FSCommand:count").Push("ParamCount").GetVariable().GetUrl2(0);
    actions.Push("FSCommand:first").Push("Param1").GetVariable().GetUrl2(0);
    actions.FsCommand("hello", "world").Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(true);
}

TEST(MovieHost, HostsTheStandInControlEndToEnd) {
    ComApartment com;
    HostWindow window;
    std::vector<std::pair<std::wstring, std::wstring>> commands;
    int rectInvalidations = 0;
    player::MovieHost::Callbacks callbacks;
    // Records every FSCommand in the order it arrives; invalidatedRect counts each reported redraw
    // rectangle.
    callbacks.fsCommand = [&](const std::wstring& c, const std::wstring& a) { commands.emplace_back(c, a); };
    callbacks.invalidatedRect = [&] { ++rectInvalidations; };

    HRESULT hr = E_FAIL;
    // Create writes its failure code into hr, which is printed in hex when no host is returned.
    auto host = player::MovieHost::Create(window.hwnd, callbacks, &hr);
    ASSERT_TRUE(host) << std::hex << hr;
    EXPECT_NE(host->Windowless(), nullptr);
    // The major version sits in the top 16 bits (see the override test's >> 16), so 0x60000 means
    // at least version 6.
    EXPECT_GE(host->FlashVersion(), 0x60000);

    // Events are connected before the movie is loaded and played, so the commands in its first
    // frame reach the callbacks.
    ASSERT_EQ(host->ConnectEvents(), S_OK);
    EXPECT_EQ(host->PutString(player::dispid::kWMode, L"Transparent"), S_OK);
    const RECT bounds{0, 0, 200, 100};
    EXPECT_EQ(host->ActivateWindowed(bounds), S_OK);
    EXPECT_FALSE(host->IsWindowless());

    // Both variables are set before the movie is loaded, because frame 1 reads them back.
    EXPECT_EQ(host->SetVariable(L"Param1", L"first argument"), S_OK);
    EXPECT_EQ(host->SetVariable(L"ParamCount", L"1"), S_OK);
    HGLOBAL block = MovieBlock(TestMovie());
    EXPECT_EQ(host->LoadFromGlobal(block), S_OK);
    EXPECT_NE(GlobalSize(block), 0u) << "the stream does not free the movie's block";
    GlobalFree(block);

    // The host switches to windowless activation after the movie is loaded; IsWindowless reflects
    // the switch.
    EXPECT_EQ(host->ActivateWindowless(bounds), S_OK);
    EXPECT_TRUE(host->IsWindowless());
    EXPECT_EQ(host->PutBool(player::dispid::kMenu, true), S_OK);
    EXPECT_EQ(host->Play(), S_OK);
    // Runs the message loop for 600 ms so the first frame plays and its commands and invalidations
    // are delivered.
    Pump(600);

    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::pair<std::wstring, std::wstring>{L"count", L"1"}));
    EXPECT_EQ(commands[1], (std::pair<std::wstring, std::wstring>{L"first", L"first argument"}));
    EXPECT_EQ(commands[2], (std::pair<std::wstring, std::wstring>{L"hello", L"world"}));
    EXPECT_GT(rectInvalidations, 0);
    EXPECT_EQ(hostInvalidations, rectInvalidations) << "each invalidated rectangle sends $0401";

    // The content drawn into a 32-bit bitmap: red on the left, the stage colour on the right in opaque mode.
    EXPECT_EQ(host->PutString(player::dispid::kWMode, L"Opaque"), S_OK);
    BITMAPINFO info{};
    // The negative height makes the DIB top-down, so pixels[y * 200 + x] is point (x, y). Pixels
    // are stored B, G, R, A, so red reads as 0xFF0000 once the alpha byte is masked off.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -100, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(host->Draw(dc, bounds), S_OK);
    // Makes sure GDI has finished drawing before the bits are read directly.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Point (50, 50) lies inside the red square; (150, 50) shows the blue stage colour.
    EXPECT_EQ(pixels[50 * 200 + 50] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[50 * 200 + 150] & 0xFFFFFF, 0x0000FFu);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    host.reset();  // ordered teardown must not crash or call back
    // Dispatches anything the teardown posted, so a late callback would show up within the test.
    Pump(100);
}

// The player redirects a control's drawing by patching the addresses of the system's drawing functions it finds
// in the first 2,000,004 bytes of the control's module. The stand-in keeps every one it calls inside that span,
// however large its code grows.
TEST(MovieHost, TheControlsDrawingFunctionsLieWhereThePlayerLooksForThem) {
    ComApartment com;
    HostWindow window;
    HRESULT hr = E_FAIL;
    auto host = player::MovieHost::Create(window.hwnd, {}, &hr);
    ASSERT_TRUE(host) << std::hex << hr;
    // Create must have loaded the control module under this name.
    HMODULE module = GetModuleHandleW(L"Flash.ocx");
    ASSERT_NE(module, nullptr);
    HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
    std::vector<uintptr_t> targets;
    for (const char* name :
         {"GetDeviceCaps", "SetBkMode", "SetTextColor", "ExtTextOutW", "LineTo", "CreateDIBSection"}) {
        targets.push_back(reinterpret_cast<uintptr_t>(GetProcAddress(gdi, name)));
        ASSERT_NE(targets.back(), 0u) << name;
    }
    hooks::ScanRequest request;
    request.begin = reinterpret_cast<uintptr_t>(module);
    // The scan covers the span the comment above gives: 2,000,004 bytes from the module's base
    // address.
    request.end = request.begin + 2000004;
    request.targets = targets;
    request.limit = 1000;
    // The scan compares aligned words of pointer size against the six function addresses.
    request.width = sizeof(void*);
    std::set<size_t> found;
    // Only readable pages are scanned. The callback receives the index of each target found, and
    // the set keeps each index once.
    hooks::ScanAlignedWords(request, hooks::ReadableRanges(request.begin, request.end),
                            [&](uintptr_t, size_t target) { found.insert(target); });
    // Every one of the six functions must be found at least once.
    EXPECT_EQ(found.size(), targets.size());
}

TEST(MovieHost, VersionOverrideIsReported) {
    ComApartment com;
    HostWindow window;
    // The variable is set only around Create and removed with nullptr afterwards, so other tests
    // see the default version.
    SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", "0x080000");
    auto host = player::MovieHost::Create(window.hwnd, {});
    SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", nullptr);
    ASSERT_TRUE(host);
    // 0x080000 >> 16 = 8.
    EXPECT_EQ(host->FlashVersion() >> 16, 8);
}

}  // namespace
