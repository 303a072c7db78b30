// The stand-in movie control through COM, created by class identifier from the registry as the player does.
#include <gtest/gtest.h>

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "swf/SwfTextWriter.h"
#include "swf/SwfWriter.h"

namespace {

using testing_support::TestFolder;

// The class the control is created from and its event interface; EventSink answers QueryInterface
// for kEvents, so the connection point accepts it.
const CLSID kClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Owns one reference, released on destruction; it cannot be copied, and Out hands its slot to a
// call that returns an interface with a reference already added, so it must only be used while p
// is null.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    ~Ref() {
        if (p) {
            p->Release();
        }
    }
    T* operator->() const { return p; }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// Initializes COM as a single-threaded apartment for the fixture's lifetime; windows the control
// makes on this thread get their messages only through Pump.
struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// Dispatches this thread's messages until done returns true or timeoutMs passes, sleeping 5 ms
// between rounds; it returns nothing, so callers check their condition again afterwards. The
// unsigned subtraction of tick counts stays correct across a wrap of GetTickCount.
void Pump(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
    DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < timeoutMs) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

// Prefixes the movie with an 8-byte header, magic then length, each little-endian; a negative
// length means the movie's real size, and the load tests pass other values to make the header lie.
std::vector<uint8_t> WithLoadHeader(const std::vector<uint8_t>& swfBytes,
                                    uint32_t magic = 0x55665566,
                                    int64_t length = -1) {
    uint32_t n = length < 0 ? static_cast<uint32_t>(swfBytes.size()) : static_cast<uint32_t>(length);
    std::vector<uint8_t> out;
    for (uint32_t v : {magic, n}) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    out.insert(out.end(), swfBytes.begin(), swfBytes.end());
    return out;
}

// A COM stream over a movable global block, the way the player hands the movie over.
HRESULT LoadBytes(IDispatch* control, const std::vector<uint8_t>& bytes) {
    // One byte is allocated for empty input so the block has memory; SetSize(0) below makes the
    // stream empty anyway.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) {
        void* p = GlobalLock(block);
        memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    Ref<IStream> stream;
    // With FALSE the stream does not free the block; GlobalFree below does.
    CreateStreamOnHGlobal(block, FALSE, &stream.p);
    if (!bytes.empty()) {
        ULARGE_INTEGER size;
        size.QuadPart = bytes.size();
        // The stream's initial size comes from the block, which GlobalAlloc may round up; SetSize
        // trims it to the exact byte count so no trailing bytes reach the control.
        stream->SetSize(size);
    } else {
        ULARGE_INTEGER zero{};
        stream->SetSize(zero);
    }
    Ref<IPersistStreamInit> persist;
    HRESULT hr = control->QueryInterface(IID_IPersistStreamInit, persist.Out());
    if (SUCCEEDED(hr)) {
        hr = persist->Load(stream.p);
    }
    GlobalFree(block);
    return hr;
}

// A failed lookup records a test failure and returns DISPID_UNKNOWN.
DISPID IdOf(IDispatch* d, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "name lookup";
    return id;
}

// Calls a method by name; arguments given first to last.
HRESULT Call(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // DISPPARAMS lists arguments last to first, so the vector is reversed: SetZoomRect(600, 300,
    // 1000, 500) is passed with 500 at index 0.
    std::reverse(args.begin(), args.end());
    DISPPARAMS p{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    HRESULT hr = d->Invoke(IdOf(d, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, result, nullptr, nullptr);
    // The arguments are cleared after the call, freeing the strings made by Text.
    for (VARIANT& v : args) {
        VariantClear(&v);
    }
    return hr;
}

// The VARIANT owns a new string, freed later by Call or Put through VariantClear.
VARIANT Text(const wchar_t* s) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

VARIANT Int(LONG n) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// A property put needs the one named argument DISPID_PROPERTYPUT; value owns its string and is
// cleared afterwards.
HRESULT Put(IDispatch* d, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&value, &named, 1, 1};
    HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
    VariantClear(&value);
    return hr;
}

// The caller owns the result; a string result has to be cleared with VariantClear.
VARIANT Get(IDispatch* d, DISPID id) {
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS p{nullptr, nullptr, 0, 0};
    EXPECT_EQ(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &p, &r, nullptr, nullptr), S_OK);
    return r;
}

std::wstring GetVariable(IDispatch* d, const wchar_t* name) {
    VARIANT r;
    VariantInit(&r);
    if (FAILED(Call(d, L"GetVariable", {Text(name)}, &r)) || r.vt != VT_BSTR) {
        VariantClear(&r);
        return L"<none>";
    }
    std::wstring s(r.bstrVal, SysStringLen(r.bstrVal));
    VariantClear(&r);
    return s;
}

Ref<IDispatch>* NewControl(Ref<IDispatch>& control) {
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, control.Out()), S_OK);
    return &control;
}

// Records FSCommand events.
class EventSink : public IDispatch {
public:
    // Answers IUnknown, IDispatch and the event interface with the same pointer.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kEvents) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // No counting: the sink is a stack object, so the control's references never delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Identifiers are matched by number: 150 with two strings records "first|second" (rgvarg runs
    // last to first, so index 1 is the first argument), -609 with value 4 counts readyStates,
    // 0x7A6 with value 100 counts progress; anything else is accepted and ignored.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id == 150 && p->cArgs == 2 && p->rgvarg[0].vt == VT_BSTR && p->rgvarg[1].vt == VT_BSTR) {
            events.push_back(std::wstring(p->rgvarg[1].bstrVal) + L"|" + p->rgvarg[0].bstrVal);
        } else if (id == -609 && p->cArgs == 1 && p->rgvarg[0].lVal == 4) {
            readyStates++;
        } else if (id == 0x7A6 && p->cArgs == 1 && p->rgvarg[0].lVal == 100) {
            progress++;
        }
        return S_OK;
    }
    std::vector<std::wstring> events;
    int readyStates = 0;
    int progress = 0;
};

// Finds the connection point for kEvents and advises the sink; the cookie is returned but no test
// unadvises.
DWORD Connect(IDispatch* control, EventSink& sink) {
    Ref<IConnectionPointContainer> cpc;
    EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, cpc.Out()), S_OK);
    Ref<IConnectionPoint> cp;
    EXPECT_EQ(cpc->FindConnectionPoint(kEvents, &cp.p), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(cp->Advise(&sink, &cookie), S_OK);
    return cookie;
}

// A windowless site over a plain window, counting invalidations.
class Site : public IOleClientSite, public IOleInPlaceSiteWindowless {
public:
    // windowless decides CanWindowlessActivate: true answers S_OK so the control activates
    // windowless, false answers S_FALSE so it makes a child window.
    explicit Site(HWND window, bool windowless = true) : window_(window), windowless_(windowless) {}
    // The two base interfaces each bring their own IUnknown; static_cast picks the matching vtable
    // for each interface asked for.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
            *ppv = static_cast<IOleClientSite*>(this);
        } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx ||
                   riid == IID_IOleInPlaceSiteWindowless) {
            *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(WINBOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    STDMETHODIMP GetWindow(HWND* h) override {
        *h = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    // activatedWindowed is set only here, activatedWindowless only when OnInPlaceActivateEx gets
    // ACTIVATE_WINDOWLESS, so the tests can tell the two activations apart.
    STDMETHODIMP OnInPlaceActivate() override {
        activatedWindowed = true;
        return S_OK;
    }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // Reports the position and clip as (0, 0)-(200, 100), with no frame or document window.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f,
                                  IOleInPlaceUIWindow** d,
                                  LPRECT pos,
                                  LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO) override {
        *f = nullptr;
        *d = nullptr;
        *pos = {0, 0, 200, 100};
        *clip = *pos;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(WINBOOL) override { return S_OK; }
    // Both deactivation calls set deactivated, so the flag does not depend on which one the
    // control uses.
    STDMETHODIMP OnInPlaceDeactivate() override {
        deactivated = true;
        return S_OK;
    }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
    STDMETHODIMP OnInPlaceActivateEx(WINBOOL* noRedraw, DWORD flags) override {
        activatedWindowless = flags == ACTIVATE_WINDOWLESS;
        if (noRedraw) {
            *noRedraw = FALSE;
        }
        return S_OK;
    }
    STDMETHODIMP OnInPlaceDeactivateEx(WINBOOL) override {
        deactivated = true;
        return S_OK;
    }
    STDMETHODIMP RequestUIActivate() override { return S_OK; }
    STDMETHODIMP CanWindowlessActivate() override { return windowless_ ? S_OK : S_FALSE; }
    STDMETHODIMP GetCapture() override { return S_FALSE; }
    STDMETHODIMP SetCapture(WINBOOL) override { return S_OK; }
    STDMETHODIMP GetFocus() override { return S_FALSE; }
    STDMETHODIMP SetFocus(WINBOOL) override { return S_OK; }
    STDMETHODIMP GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseDC(HDC) override { return E_NOTIMPL; }
    // Each invalidation request is counted; the timer test expects the count to grow as frames
    // advance.
    STDMETHODIMP InvalidateRect(LPCRECT, WINBOOL) override {
        ++invalidations;
        return S_OK;
    }
    STDMETHODIMP InvalidateRgn(HRGN, WINBOOL) override {
        ++invalidations;
        return S_OK;
    }
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
    STDMETHODIMP AdjustRect(LPRECT) override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }

    int invalidations = 0;
    bool activatedWindowless = false;
    bool activatedWindowed = false;
    bool deactivated = false;

private:
    HWND window_;
    bool windowless_;
};

// A 32-bit top-down DIB section selected into a memory DC, cleared to 0 (transparent black).
struct Dib {
    // Top-down by default (negative biHeight); bottomUp gives a positive height, where memory row
    // 0 is the bottom row, and At maps y back so both read in picture coordinates. Cleared to
    // zero, every untouched pixel reads 0, alpha included.
    Dib(int w, int h, bool bottomUp = false) : width(w), height(h), bottomUp(bottomUp) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = bottomUp ? h : -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        memset(bits, 0, static_cast<size_t>(w) * h * 4);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    uint32_t At(int x, int y) const { return bits[(bottomUp ? height - 1 - y : y) * width + x]; }
    int width, height;
    bool bottomUp;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t* bits = nullptr;
};

// Draws the content aspect through IViewObjectEx into dc at bounds, with lindex -1, no target
// device and no continuation callback.
HRESULT DrawInto(IDispatch* control, HDC dc, RECTL bounds) {
    Ref<IViewObjectEx> view;
    HRESULT hr = control->QueryInterface(IID_IViewObjectEx, view.Out());
    if (FAILED(hr)) {
        return hr;
    }
    return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
}

// 100 x 50 stage, background 0x123456, a red rectangle from (10.25, 10) to (60.5, 30) pixels.
std::vector<uint8_t> ShapeMovie(bool compressed) {
    // Shape coordinates are in twips, 20 per pixel: 205 / 20 = 10.25 px and 1210 / 20 = 60.5 px,
    // so the left edge falls a quarter into a stage pixel, which the coverage check needs.
    swf::MovieWriter w(100, 50, 12, 8);
    w.SetBackground({0x12, 0x34, 0x56, 255});
    swf::ShapeBuilder s;
    s.Rectangle(205, 200, 1210, 600, s.AddFill({255, 0, 0, 255}));
    w.Place(1, w.DefineShape(s));
    w.ShowFrame();
    return w.Build(compressed);
}

class MovieControl : public testing::Test {
protected:
    // Clears both environment settings the control reads, so one test's version or log path does
    // not reach the next.
    void SetUp() override {
        SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", nullptr);
        SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", nullptr);
    }
    ComApartment com;
};

TEST_F(MovieControl, IsRegisteredForTheApartmentAndAnswersByNameAndIdentifier) {
    // The in-process server has to be registered with ThreadingModel "Apartment" for this
    // single-threaded apartment.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char model[32] = {};
    DWORD size = sizeof model;
    EXPECT_EQ(RegQueryValueExA(key, "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(model), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_STREQ(model, "Apartment");

    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    // Each name must resolve to a fixed identifier, since Put, Get and the event sink use the
    // numbers directly.
    const std::pair<const wchar_t*, DISPID> ids[] = {{L"WMode", 133},        {L"backgroundcolor", 123},
                                                     {L"Menu", 135},         {L"Quality", 105},
                                                     {L"Quality2", 141},     {L"Loop", 106},
                                                     {L"FlashVersion", 132}, {L"SetVariable", 151},
                                                     {L"GetVariable", 152},  {L"TCallLabel", 156},
                                                     {L"Zoom", 118},         {L"SetZoomRect", 109},
                                                     {L"ScaleMode", 120},    {L"Scale", 137},
                                                     {L"ReadyState", -525},  {L"TotalFrames", 124}};
    for (const auto& [name, id] : ids) {
        EXPECT_EQ(IdOf(control.p, name), id) << std::string(name, name + wcslen(name));
    }
    // An unknown name fails with DISP_E_UNKNOWNNAME and writes DISPID_UNKNOWN to the output.
    DISPID unknown = 0;
    LPOLESTR bogus[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, bogus, 1, 0, &unknown), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(unknown, DISPID_UNKNOWN);

    // Properties round-trip by dispatch identifier.
    EXPECT_EQ(Put(control.p, 133, Text(L"Transparent")), S_OK);
    VARIANT wmode = Get(control.p, 133);
    ASSERT_EQ(wmode.vt, VT_BSTR);
    EXPECT_STREQ(wmode.bstrVal, L"Transparent");
    VariantClear(&wmode);
    EXPECT_EQ(Put(control.p, 141, Text(L"Medium")), S_OK);
    VARIANT q2 = Get(control.p, 141);
    EXPECT_STREQ(q2.bstrVal, L"Medium");
    VariantClear(&q2);
    EXPECT_EQ(Put(control.p, 105, Int(0)), S_OK);
    EXPECT_EQ(Get(control.p, 105).lVal, 0);
    // Setting Scale (137) to "noScale" is read back through ScaleMode (120) as 3, so the two
    // properties share one setting.
    EXPECT_EQ(Put(control.p, 137, Text(L"noScale")), S_OK);
    EXPECT_EQ(Get(control.p, 120).lVal, 3);
    EXPECT_EQ(Put(control.p, 124, Int(3)), DISP_E_MEMBERNOTFOUND);  // read-only
    VARIANT asMethod;
    VariantInit(&asMethod);
    EXPECT_EQ(Call(control.p, L"Quality2", {}, &asMethod), S_OK);  // a property read with DISPATCH_METHOD
    EXPECT_STREQ(asMethod.bstrVal, L"Low");                        // Quality 0 above
    VariantClear(&asMethod);
    // GotoFrame needs an argument; called with none it returns DISP_E_BADPARAMCOUNT rather than
    // using a default.
    EXPECT_EQ(Call(control.p, L"GotoFrame", {}), DISP_E_BADPARAMCOUNT);

    // Members without a type library still answer IDispatch and the class information's event interface.
    UINT count = 9;
    EXPECT_EQ(control->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    Ref<IProvideClassInfo2> info;
    ASSERT_EQ(control->QueryInterface(IID_IProvideClassInfo2, info.Out()), S_OK);
    GUID events{};
    // The default source interface has to be kEvents, the one Connect advises on.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_TRUE(IsEqualGUID(events, kEvents));
}

TEST_F(MovieControl, ReportsTheVersionFromTheEnvironment) {
    // The expected values put the major version in bits 16..23 and the minor in bits 8..15: "11.2"
    // gives 0x000B0200, "9" gives 0x00090000, a hex string is taken as the value, and no setting
    // gives 10.0.
    const std::pair<const char*, LONG> cases[] = {
        {nullptr, 0x000A0000}, {"9", 0x00090000}, {"0x080000", 0x00080000}, {"11.2", 0x000B0200}};
    for (const auto& [setting, expected] : cases) {
        // A new control is made after each setting, so each case reads its own value.
        SetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", setting);
        Ref<IDispatch> control;
        NewControl(control);
        ASSERT_TRUE(control.p);
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(Call(control.p, L"FlashVersion", {}, &v), S_OK);
        EXPECT_EQ(v.vt, VT_I4);
        EXPECT_EQ(v.lVal, expected) << (setting ? setting : "(unset)");
    }
}

TEST_F(MovieControl, LoadRejectsDamagedStreamsAndStillLoadsAGoodOne) {
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    auto good = ShapeMovie(true);
    auto fws = ShapeMovie(false);
    std::vector<uint8_t> cutSwf(fws.begin(), fws.end() - 5);
    std::vector<uint8_t> garbage(64, 0xAB);
    // Each damaged input must fail without leaving a movie: ReadyState (-525) stays 0 after all of
    // them, and a good load afterwards still succeeds on the same control.
    const std::vector<std::vector<uint8_t>> bad = {
        {},                                                                  // nothing at all
        {0x66, 0x55, 0x66},                                                  // header cut short
        WithLoadHeader(good, 0x12345678),                                    // wrong magic
        WithLoadHeader(good, 0x55665566, good.size() + 1),                   // length beyond the data
        WithLoadHeader(good, 0x55665566, 0x7FFFFFFF),                        // absurd length
        WithLoadHeader(cutSwf),                                              // SWF shorter than its own length field
        WithLoadHeader(std::vector<uint8_t>(good.begin(), good.end() - 8)),  // compressed data cut
        WithLoadHeader(garbage),                                             // not a movie
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_TRUE(FAILED(LoadBytes(control.p, bad[i]))) << "case " << i;
    }
    EXPECT_EQ(Get(control.p, -525).lVal, 0);
    EXPECT_EQ(LoadBytes(control.p, WithLoadHeader(good)), S_OK);
    EXPECT_EQ(Get(control.p, -525).lVal, 4);
    // TotalFrames (124) is 1 because ShapeMovie shows one frame.
    EXPECT_EQ(Get(control.p, 124).lVal, 1);
}

TEST_F(MovieControl, DrawsIntoA32BitDibWithCoverageAlphaAndTheBackgroundByWindowMode) {
    // The uncompressed and compressed forms have to draw alike.
    for (bool compressed : {false, true}) {
        Ref<IDispatch> control;
        NewControl(control);
        ASSERT_TRUE(control.p);
        ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(ShapeMovie(compressed))), S_OK);

        // Transparent: the stage is drawn at scale 2 into (0, 0)-(200, 100); untouched pixels keep alpha 0.
        ASSERT_EQ(Put(control.p, 133, Text(L"Transparent")), S_OK);
        Dib t(200, 100);
        ASSERT_EQ(DrawInto(control.p, t.dc, {0, 0, 200, 100}), S_OK);
        // 0xFFFF0000 is alpha 255 in the top byte and red 255; drawn point (60, 50) is stage (30,
        // 25), inside the shape.
        EXPECT_EQ(t.At(60, 50), 0xFFFF0000u);  // inside the shape
        EXPECT_EQ(t.At(5, 5), 0u);             // stage background is not painted
        EXPECT_EQ(t.At(150, 50), 0u);
        uint32_t edge = t.At(20, 50);  // x = 10.25 px on the stage, 20.5 drawn: half of pixel 20
        // Half coverage of pixel 20 gives an alpha near 128; the bounds 64..192 leave room for
        // rounding.
        uint32_t alpha = edge >> 24;
        EXPECT_GT(alpha, 64u);
        EXPECT_LT(alpha, 192u);
        EXPECT_EQ((edge >> 16) & 0xFF, alpha);  // premultiplied red
        EXPECT_EQ(edge & 0xFFFF, 0u);

        // Opaque: the stage's background colour everywhere the shape is not (into a bottom-up section, as the
        // player's off-screen bitmap is).
        ASSERT_EQ(Put(control.p, 133, Text(L"Opaque")), S_OK);
        Dib o(200, 100, true);
        ASSERT_EQ(DrawInto(control.p, o.dc, {0, 0, 200, 100}), S_OK);
        // In the bottom-up section At maps rows, so (5, 5) is near the top; 0xFF123456 is the
        // stage background, fully opaque.
        EXPECT_EQ(o.At(5, 5), 0xFF123456u);
        EXPECT_EQ(o.At(60, 50), 0xFFFF0000u);
        EXPECT_EQ(o.At(60, 30), 0xFFFF0000u);
        EXPECT_EQ(o.At(60, 70), 0xFF123456u);  // below the shape: rows are not upside down
        // The background colour property overrides the movie's (COLORREF: 0x00BBGGRR).
        ASSERT_EQ(Put(control.p, 123, Int(0x0000FF00)), S_OK);
        ASSERT_EQ(DrawInto(control.p, o.dc, {0, 0, 200, 100}), S_OK);
        // 0x0000FF00 as a COLORREF is green, read from the DIB as 0xFF00FF00.
        EXPECT_EQ(o.At(5, 5), 0xFF00FF00u);
    }
}

TEST_F(MovieControl, ScalingZoomAndDevicesOtherThanDibs) {
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(ShapeMovie(false))), S_OK);
    ASSERT_EQ(Put(control.p, 133, Text(L"Opaque")), S_OK);
    // Show-all into a square: the 2:1 stage is centred vertically, the rest is background.
    Dib d(100, 100);
    ASSERT_EQ(DrawInto(control.p, d.dc, {0, 0, 100, 100}), S_OK);
    // At scale 1 the shape's stage rows 10..29 move down by the vertical centring, so y 50 falls
    // inside it and y 62 below it.
    EXPECT_EQ(d.At(30, 50), 0xFFFF0000u);
    EXPECT_EQ(d.At(30, 62), 0xFF123456u);  // below the shape
    EXPECT_EQ(d.At(30, 27), 0xFF123456u);  // stage row 1, above the shape
    // Zoom to the left quarter of the stage: the shape fills the picture.
    ASSERT_EQ(Call(control.p, L"SetZoomRect", {Int(600), Int(300), Int(1000), Int(500)}), S_OK);
    ASSERT_EQ(DrawInto(control.p, d.dc, {0, 0, 100, 100}), S_OK);
    EXPECT_EQ(d.At(1, 30), 0xFFFF0000u);
    EXPECT_EQ(d.At(98, 70), 0xFFFF0000u);
    // Zoom(0) returns to the whole stage, so (30, 27) is background again.
    ASSERT_EQ(Call(control.p, L"Zoom", {Int(0)}), S_OK);
    ASSERT_EQ(DrawInto(control.p, d.dc, {0, 0, 100, 100}), S_OK);
    EXPECT_EQ(d.At(30, 27), 0xFF123456u);

    // A device-dependent bitmap gets the same picture through the control's own DIB section.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // A bitmap compatible with the screen is device-dependent, so its pixels are read with
    // GetPixel as COLORREF and compared through RGB.
    HBITMAP ddb = CreateCompatibleBitmap(screen, 100, 50);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, ddb);
    ASSERT_EQ(DrawInto(control.p, mem, {0, 0, 100, 50}), S_OK);
    // At 100 x 50 the stage draws at scale 1: (30, 25) lies in the shape and (90, 5) in the
    // background.
    EXPECT_EQ(GetPixel(mem, 30, 25), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 90, 5), RGB(0x12, 0x34, 0x56));
    SelectObject(mem, old);
    DeleteObject(ddb);
    DeleteDC(mem);
}

TEST_F(MovieControl, HairlinesAreDrawnWithTheSystemLineFunction) {
    swf::MovieWriter w(100, 50, 12, 8);
    swf::ShapeBuilder s;
    // Line widths and positions are in twips: width 20 is one pixel and 100 is five, and y 500 and
    // 800 are stage rows 25 and 40.
    s.SetLine(s.AddLine(20, {0, 0, 255, 255})).MoveTo(200, 500).LineTo(1800, 500);
    s.SetLine(s.AddLine(100, {0, 255, 0, 255})).MoveTo(200, 800).LineTo(1800, 800);
    w.Place(1, w.DefineShape(s));
    w.ShowFrame();
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
    ASSERT_EQ(Put(control.p, 133, Text(L"Transparent")), S_OK);
    // Both orientations are checked so the line drawn by GDI and the rasterized one land on the
    // same rows either way.
    for (bool bottomUp : {false, true}) {
        Dib d(100, 50, bottomUp);
        ASSERT_EQ(DrawInto(control.p, d.dc, {0, 0, 100, 50}), S_OK);
        // The one-pixel line comes from LineTo: its colour is there, with whatever alpha GDI writes.
        EXPECT_EQ(d.At(50, 25) & 0x00FFFFFF, 0x000000FFu);
        // The row above the one-pixel line stays untouched, 0 with alpha 0.
        EXPECT_EQ(d.At(50, 24), 0u);
        // The five-pixel line is rasterized: opaque, with alpha, on the same rows in both orientations.
        EXPECT_EQ(d.At(50, 40), 0xFF00FF00u);
        EXPECT_EQ(d.At(50, 9), 0u);
    }
}

// The engine's whole tree is drawn, not only the root's own shapes: a clip made by script inside another, with a
// square drawn by script and moved by its parent, and a text field in a device font, whose text the system draws.
TEST_F(MovieControl, DrawsClipsInClipsWhatScriptsDrewAndTextFields) {
    swf::MovieWriter w(100, 50, 12, 8);
    w.SetBackground({255, 255, 255, 255});
    swf::EditTextDefinition field;
    field.bounds = {0, 900, 0, 1000};  // x 0..45, y 0..50 pixels
    field.flags = 0x0800;              // read-only; no font given: a device font
    field.color = {0, 0, 255, 255};
    field.text = "WWW";
    w.Place(1, swf::DefineEditText(w, field));
    // Pushes the arguments last to first, then their count, the target and the method name, the
    // same sequence as the createEmptyMovieClip lines below.
    auto call = [](swf::ActionBuilder& a, const std::string& target, const std::string& method,
                   std::initializer_list<double> args) {
        for (auto it = std::rbegin(args); it != std::rend(args); ++it) {
            a.PushNumber(*it);
        }
        a.PushInt(int32_t(args.size())).Push(target).GetVariable().Push(method).Op(0x52).Op(0x17);
    };
    swf::ActionBuilder a;
    // _root.createEmptyMovieClip("outer", 5); outer.createEmptyMovieClip("inner", 1)
    a.PushInt(5).Push("outer").PushInt(2).Push("_root").GetVariable().Push("createEmptyMovieClip").Op(0x52).Op(0x17);
    a.PushInt(1).Push("inner").PushInt(2).Push("outer").GetVariable().Push("createEmptyMovieClip").Op(0x52).Op(0x17);
    call(a, "outer.inner", "beginFill", {0x00FF00});
    call(a, "outer.inner", "moveTo", {0, 0});
    call(a, "outer.inner", "lineTo", {20, 0});
    call(a, "outer.inner", "lineTo", {20, 20});
    call(a, "outer.inner", "lineTo", {0, 20});
    call(a, "outer.inner", "endFill", {});
    a.Push("outer").GetVariable().Push("_x").PushInt(60).Op(0x4F);  // outer._x = 60
    w.Actions(a.Stop());
    w.ShowFrame();
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
    ASSERT_EQ(Put(control.p, 133, Text(L"Opaque")), S_OK);
    Dib d(100, 50);
    // Draws on each pump round until the moved square shows at (70, 10) or the 3-second default
    // passes; Pump returns either way, so the checks after it repeat the condition.
    auto drawn = [&] { return DrawInto(control.p, d.dc, {0, 0, 100, 50}) == S_OK && d.At(70, 10) == 0xFF00FF00u; };
    Pump(drawn);
    EXPECT_EQ(d.At(70, 10), 0xFF00FF00u);  // the square, moved to x 60..80
    EXPECT_EQ(d.At(50, 10), 0xFFFFFFFFu);  // where it was drawn, before its parent moved
    EXPECT_EQ(d.At(85, 25), 0xFFFFFFFFu);
    // Counts exact blue pixels in the field's 50 x 50 area; smoothed edges of the glyphs do not
    // count, so only more than 10 is required.
    size_t blue = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            blue += (d.At(x, y) & 0xFFFFFF) == 0x0000FF;
        }
    }
    EXPECT_GT(blue, 10u);  // the field's text, in its colour
}

TEST_F(MovieControl, FsCommandEventsArriveInFrameOrderWithExactText) {
    swf::MovieWriter w(100, 100, 60, 8);
    w.Actions(swf::ActionBuilder().FsCommand("first", "a, b ,c"));
    w.ShowFrame();
    // The argument holds UTF-8 bytes, which have to arrive in the event as the wide characters in
    // the expected list.
    w.Actions(swf::ActionBuilder().FsCommand("exec",
                                             "wcommand:setcaption:Gr\xC3\xBC\xC3\x9F"
                                             "e"));
    w.ShowFrame();
    // A GetURL2 to "FSCommand:third" also arrives as an event, with "third" as the command and the
    // empty target as its argument; Stop keeps the last frame from looping.
    w.Actions(swf::ActionBuilder().Push("FSCommand:third").Push("").GetUrl2(0).Stop());
    w.ShowFrame();
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    EventSink sink;
    Connect(control.p, sink);
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(true))), S_OK);
    // Load raises the ready-state and progress events once each before returning, since no
    // messages have been pumped yet.
    EXPECT_EQ(sink.readyStates, 1);
    EXPECT_EQ(sink.progress, 1);
    Pump([&] { return sink.events.size() >= 3; });
    Pump([] { return false; }, 150);  // nothing more: the last frame stops
    EXPECT_EQ(sink.events,
              (std::vector<std::wstring>{L"first|a, b ,c", L"exec|wcommand:setcaption:Gr\u00FC\u00DFe", L"third|"}));
    // Identifier 125 reads false once stopped, and 107 reads 2, the zero-based index of the last
    // frame.
    VARIANT playing = Get(control.p, 125);
    EXPECT_EQ(playing.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Get(control.p, 107).lVal, 2);

    // Calling a labelled frame from the host runs its actions without moving the timeline.
    sink.events.clear();
    swf::MovieWriter l(100, 100, 12, 8);
    l.Actions(swf::ActionBuilder().Stop());
    l.ShowFrame();
    l.Label("menu");
    l.Actions(swf::ActionBuilder().Push("FSCommand:from").Push("label").GetUrl2(0));
    l.ShowFrame();
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(l.Build(false))), S_OK);
    // Waits for the first frame's Stop, so the timeline sits at frame 0 before the calls.
    Pump([&] { return Get(control.p, 125).boolVal == VARIANT_FALSE; });
    // TCallLabel and TCallFrame each run the labelled frame's actions and produce one "from|label"
    // event, while 107 still reads 0 afterwards.
    EXPECT_EQ(Call(control.p, L"TCallLabel", {Text(L"/"), Text(L"menu")}), S_OK);
    EXPECT_EQ(Call(control.p, L"TCallFrame", {Text(L"_root"), Int(1)}), S_OK);
    // A target path that names no clip fails with E_INVALIDARG and runs nothing.
    EXPECT_EQ(Call(control.p, L"TCallLabel", {Text(L"/clip"), Text(L"menu")}), E_INVALIDARG);
    EXPECT_EQ(sink.events, (std::vector<std::wstring>{L"from|label", L"from|label"}));
    EXPECT_EQ(Get(control.p, 107).lVal, 0);
}

TEST_F(MovieControl, VariablesComeFromAFileAndFromTheHost) {
    TestFolder folder;
    // URL-encoded values: + decodes to a space and %3A%5C to ":\", as the checks below expect.
    folder.WriteFile("vars.txt", "name=Jane+Doe&count=3&path=C%3A%5Cx");
    folder.WriteFile("more vars.txt", "second=yes");
    // A file: URL with forward slashes and the space in the name left as it is.
    std::string url = "file:///" + folder.Path() + "/more vars.txt";
    for (char& c : url) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A relative name is relative to the folder of the host program.
    const std::string relative = "standin_relative_" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string besideProgram = testing_support::BinFolder() + "\\" + relative;
    {
        HANDLE f = CreateFileA(besideProgram.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, "third=relative", 14, &written, nullptr);
        CloseHandle(f);
    }
    swf::MovieWriter w(100, 100, 30, 8);
    // The files are read in this order; missing.txt has to fail without stopping the other loads
    // or the actions after it, and echo copies the variable the host set.
    w.Actions(swf::ActionBuilder()
                  .LoadVariables(relative)
                  .LoadVariables(folder / "vars.txt")
                  .LoadVariables(url)
                  .LoadVariables(folder / "missing.txt")
                  .Push("echo")
                  .Push("Param1")
                  .GetVariable()
                  .SetVariable()
                  .Stop());
    w.ShowFrame();
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    // Set before the movie is loaded, so the variable has to survive Load and be there for the
    // first frame's actions.
    ASSERT_EQ(Call(control.p, L"SetVariable", {Text(L"Param1"), Text(L"from host")}), S_OK);
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
    // Waits for the URL file's variable; the other variables are checked afterwards.
    Pump([&] { return GetVariable(control.p, L"second") == L"yes"; });
    EXPECT_EQ(GetVariable(control.p, L"name"), L"Jane Doe");
    EXPECT_EQ(GetVariable(control.p, L"count"), L"3");
    EXPECT_EQ(GetVariable(control.p, L"path"), L"C:\\x");
    EXPECT_EQ(GetVariable(control.p, L"second"), L"yes");
    EXPECT_EQ(GetVariable(control.p, L"third"), L"relative");
    EXPECT_EQ(GetVariable(control.p, L"echo"), L"from host");
    DeleteFileA(besideProgram.c_str());
    EXPECT_EQ(GetVariable(control.p, L"nothing"), L"<none>");
}

LRESULT CALLBACK PlainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// RegisterClassW fails on later calls once the class exists, and CreateWindowExW then uses the
// existing class; the window is a visible 200 x 100 popup.
HWND ContainerWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StandinTestContainer";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"container", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// Stops the enumeration at the first window whose class name begins with "ATL:", storing its
// handle through found.
BOOL CALLBACK FindAtlWindow(HWND hwnd, LPARAM found) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (strncmp(name, "ATL:", 4) == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Kills its own timer first, so it fires only once, then ends the menu.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
}

// Any read failure gives an empty string, so the log checks fail with the log printed instead of
// throwing.
std::string ReadAll(const std::string& path) {
    try {
        return testing_support::ReadFileBytes(path);
    } catch (...) {
        return "";
    }
}

// Puts the control in place through `site`, at (0, 0)-(200, 100) of `window`.
void ActivateWindowless(IDispatch* control, Site& site, HWND window, Ref<IOleObject>& ole) {
    // ASSERT in a void helper returns only from the helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(control->QueryInterface(IID_IOleObject, ole.Out()), S_OK);
    ASSERT_EQ(ole->SetClientSite(&site), S_OK);
    RECT pos{0, 0, 200, 100};
    // Activation in place through the site and container window; a site that allows windowless
    // activation gets a windowless control.
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, window, &pos), S_OK);
}

TEST_F(MovieControl, WindowlessSiteTimerWindowContextMenuAndLog) {
    TestFolder folder;
    std::string logPath = folder / "standin.log";
    // Set before the control is created, so creation itself is logged.
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", logPath.c_str());
    HWND window = ContainerWindow();
    ASSERT_TRUE(window);
    Site site(window);
    {
        Ref<IDispatch> control;
        NewControl(control);
        ASSERT_TRUE(control.p);
        EventSink sink;
        Connect(control.p, sink);
        Ref<IOleObject> ole;
        ASSERT_NO_FATAL_FAILURE(ActivateWindowless(control.p, site, window, ole));
        EXPECT_TRUE(site.activatedWindowless);

        // The frame timer window: hidden, top-level, of this thread, class name starting with "ATL:".
        HWND timerWindow = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindAtlWindow, reinterpret_cast<LPARAM>(&timerWindow));
        ASSERT_TRUE(timerWindow);
        EXPECT_FALSE(IsWindowVisible(timerWindow));
        EXPECT_EQ(GetParent(timerWindow), nullptr);

        // Each of the four frames shows the shape 200 twips further right and sends a "tick" event
        // numbered by frame, so events and repaints both show the timeline advancing.
        swf::MovieWriter w(100, 50, 50, 8);
        swf::ShapeBuilder s;
        s.Rectangle(0, 0, 400, 400, s.AddFill({0, 255, 0, 255}));
        uint16_t id = w.DefineShape(s);
        for (int i = 0; i < 4; ++i) {
            w.Place(1, id, swf::Matrix::Translate(i * 200, 0));
            w.Actions(swf::ActionBuilder().FsCommand("tick", std::to_string(i)));
            w.ShowFrame();
            w.Remove(1);
        }
        // Set before Load; the log has to record both the call and the variable line.
        ASSERT_EQ(Call(control.p, L"SetVariable", {Text(L"ParamCount"), Text(L"0")}), S_OK);
        ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
        int before = site.invalidations;
        Pump([&] { return sink.events.size() >= 3; });
        EXPECT_GE(sink.events.size(), 3u);
        EXPECT_GT(site.invalidations, before);  // each new frame asks the site to repaint

        // Stopped before the input messages, so frames no longer advance meanwhile.
        ASSERT_EQ(Call(control.p, L"Stop", {}), S_OK);
        Ref<IOleInPlaceObjectWindowless> windowless;
        ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceObjectWindowless, windowless.Out()), S_OK);
        LRESULT result = 0;
        // S_OK means the control handled the message; WM_NCHITTEST answers S_FALSE and is left to
        // the container.
        EXPECT_EQ(windowless->OnWindowMessage(WM_SETCURSOR, 0, HTCLIENT, &result), S_OK);
        EXPECT_EQ(windowless->OnWindowMessage(WM_KEYDOWN, 'A', 0, &result), S_OK);
        EXPECT_EQ(windowless->OnWindowMessage(WM_NCHITTEST, 0, 0, &result), S_FALSE);
        EXPECT_EQ(windowless->OnWindowMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20), &result), S_OK);
        // The right-button release opens a modal context menu; this thread timer ends it after 300
        // ms so OnWindowMessage can return.
        SetTimer(nullptr, 0, 300, CloseMenu);
        EXPECT_EQ(windowless->OnWindowMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20), &result), S_OK);

        // Close deactivates through the site, which sets deactivated; clearing the client site
        // afterwards drops the control's pointer to the site before the site goes.
        ASSERT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
        EXPECT_TRUE(site.deactivated);
        ASSERT_EQ(ole->SetClientSite(nullptr), S_OK);
    }
    DestroyWindow(window);
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", nullptr);

    // Read after the control was released at the end of the block, so the "destroy" line is
    // already in the file.
    std::string log = ReadAll(logPath);
    // Each line is searched anywhere in the log, so order and extra lines do not matter; 655360 is
    // 0x000A0000, the version with no setting, and 65 is the code of 'A'.
    for (const char* expected :
         {"create version 655360\r\n", "activate windowless\r\n", "call SetVariable(\"ParamCount\", \"0\") -> ok\r\n",
          "var \"ParamCount\" = \"0\"\r\n", "event FSCommand(\"tick\", \"0\")\r\n",
          "event FSCommand(\"tick\", \"2\")\r\n", "key down 65\r\n", "menu open 14 items\r\n", "menu closed\r\n",
          "call Stop() -> ok\r\n", "deactivate\r\n", "destroy\r\n"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << "missing log line: " << expected << "\nlog:\n" << log;
    }
    EXPECT_NE(log.find("load stream "), std::string::npos);
}

// The pointer and keys the host hands on reach the movie: a button's release and key-press actions run, the
// pointer carried from the host's coordinates (the stage drawn at scale 2) into the stage's.
TEST_F(MovieControl, ClicksAndKeysTheHostHandsOnReachTheMovie) {
    HWND window = ContainerWindow();
    ASSERT_TRUE(window);
    Site site(window);
    {
        Ref<IDispatch> control;
        NewControl(control);
        ASSERT_TRUE(control.p);
        EventSink sink;
        Connect(control.p, sink);
        Ref<IOleObject> ole;
        ASSERT_NO_FATAL_FAILURE(ActivateWindowless(control.p, site, window, ole));

        // A button over stage pixels 10..40: DefineButton2, one record for all four states, actions on release
        // (over-down to over-up) and on the key "a".
        swf::MovieWriter w(100, 50, 30, 8);
        swf::ShapeBuilder shape;
        shape.Rectangle(200, 200, 800, 800, shape.AddFill({0, 0, 255, 255}));
        const uint16_t square = w.DefineShape(shape);
        const uint16_t button = w.NewId();
        std::vector<uint8_t> body = {uint8_t(button), uint8_t(button >> 8), 0, 0, 0};
        body.insert(body.end(), {0x0F, uint8_t(square), uint8_t(square >> 8), 1, 0, 0, 0, 0});
        const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> actions = {
            {0x0008, swf::ActionBuilder().FsCommand("clicked", "").Bytes()},
            {uint16_t('a' << 9), swf::ActionBuilder().FsCommand("typed", "a").Bytes()}};
        // The offset is stored in bytes 3..4 and counts from byte 3 itself: with 13 body bytes so
        // far it is 10.
        body[3] = uint8_t(body.size() - 3);  // the offset to the first condition, from its own field
        for (size_t i = 0; i < actions.size(); ++i) {
            // Each condition block starts with the distance to the next one, its action bytes plus
            // these 4 header bytes, or 0 on the last, followed by the 16-bit condition.
            const uint16_t next = i + 1 < actions.size() ? uint16_t(actions[i].second.size() + 4) : 0;
            body.insert(body.end(),
                        {uint8_t(next), uint8_t(next >> 8), uint8_t(actions[i].first), uint8_t(actions[i].first >> 8)});
            body.insert(body.end(), actions[i].second.begin(), actions[i].second.end());
        }
        w.Tag(34, body);
        w.Place(1, button);
        w.Actions(swf::ActionBuilder().Stop());
        w.ShowFrame();
        ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
        Pump([&] { return false; }, 200);  // the first frame's step

        Ref<IOleInPlaceObjectWindowless> windowless;
        ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceObjectWindowless, windowless.Out()), S_OK);
        LRESULT result = 0;
        // Sends one windowless message with host coordinates packed into lParam.
        auto send = [&](UINT msg, WPARAM wParam, int x, int y) {
            EXPECT_EQ(windowless->OnWindowMessage(msg, wParam, MAKELPARAM(x, y), &result), S_OK);
        };
        // Outside the button (host x 150 is stage x 75): nothing.
        for (UINT msg : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)}) {
            send(msg, 0, 150, 50);
        }
        // On it (host 50, 50 is stage 25, 25).
        for (UINT msg : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)}) {
            send(msg, 0, 50, 50);
        }
        Pump([&] { return !sink.events.empty(); });
        EXPECT_EQ(sink.events, (std::vector<std::wstring>{L"clicked|"}));
        // WM_KEYDOWN carries the virtual key 'A', and the button's condition is for 'a', so the
        // key reaches the movie as the lower-case character.
        EXPECT_EQ(windowless->OnWindowMessage(WM_KEYDOWN, 'A', 0, &result), S_OK);
        EXPECT_EQ(windowless->OnWindowMessage(WM_KEYUP, 'A', 0, &result), S_OK);
        Pump([&] { return sink.events.size() >= 2; });
        EXPECT_EQ(sink.events, (std::vector<std::wstring>{L"clicked|", L"typed|a"}));

        ASSERT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
        ASSERT_EQ(ole->SetClientSite(nullptr), S_OK);
    }
    DestroyWindow(window);
}

TEST_F(MovieControl, WithoutAWindowlessSiteTheControlHasAChildWindow) {
    HWND window = ContainerWindow();
    ASSERT_TRUE(window);
    // false makes CanWindowlessActivate answer S_FALSE, so the control has to make its own window.
    Site site(window, false);
    {
        Ref<IDispatch> control;
        NewControl(control);
        ASSERT_TRUE(control.p);
        Ref<IOleObject> ole;
        ASSERT_EQ(control->QueryInterface(IID_IOleObject, ole.Out()), S_OK);
        ASSERT_EQ(ole->SetClientSite(&site), S_OK);
        // The position (10, 5)-(110, 55) becomes the child's rectangle in the container: left 10,
        // width 100.
        RECT pos{10, 5, 110, 55};
        ASSERT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, window, &pos), S_OK);
        EXPECT_TRUE(site.activatedWindowed);
        EXPECT_FALSE(site.activatedWindowless);
        Ref<IOleInPlaceObject> inPlace;
        ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceObject, inPlace.Out()), S_OK);
        HWND child = nullptr;
        ASSERT_EQ(inPlace->GetWindow(&child), S_OK);
        ASSERT_TRUE(IsWindow(child));
        EXPECT_EQ(GetParent(child), window);
        RECT r{};
        GetWindowRect(child, &r);
        // MapWindowPoints turns the two corners of the screen rectangle into container client
        // coordinates.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.right - r.left, 100);
        RECT moved{0, 0, 50, 20};
        // SetObjectRects resizes the child to 50 x 20.
        ASSERT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
        GetClientRect(child, &r);
        EXPECT_EQ(r.right, 50);
        // In-place deactivation destroys the child window, and GetWindow then fails with E_FAIL.
        ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
        EXPECT_TRUE(site.deactivated);
        EXPECT_FALSE(IsWindow(child));
        EXPECT_EQ(inPlace->GetWindow(&child), E_FAIL);
        ole->SetClientSite(nullptr);
    }
    DestroyWindow(window);
}

TEST_F(MovieControl, TimelineMembers) {
    // Three frames: frame 0 stops, frame 1 carries the label "middle", frame 2 is last;
    // CurrentFrame and identifier 107 count from 0, while TotalFrames is 3.
    swf::MovieWriter w(100, 100, 12, 8);
    w.Actions(swf::ActionBuilder().Stop());
    w.ShowFrame();
    w.Label("middle");
    w.ShowFrame();
    w.ShowFrame();
    Ref<IDispatch> control;
    NewControl(control);
    ASSERT_TRUE(control.p);
    ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
    Pump([&] { return Get(control.p, 125).boolVal == VARIANT_FALSE; });
    auto current = [&] {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(Call(control.p, L"CurrentFrame", {}, &v), S_OK);
        return v.lVal;
    };
    EXPECT_EQ(Get(control.p, 124).lVal, 3);
    // GotoFrame(2), Back and Forward move as the checks show, and Rewind returns to 0.
    EXPECT_EQ(Call(control.p, L"GotoFrame", {Int(2)}), S_OK);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(Call(control.p, L"Back", {}), S_OK);
    EXPECT_EQ(current(), 1);
    VARIANT label;
    VariantInit(&label);
    EXPECT_EQ(Call(control.p, L"TCurrentLabel", {Text(L"/")}, &label), S_OK);
    EXPECT_STREQ(label.bstrVal, L"middle");
    VariantClear(&label);
    EXPECT_EQ(Call(control.p, L"Forward", {}), S_OK);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(Call(control.p, L"Rewind", {}), S_OK);
    EXPECT_EQ(current(), 0);
    // The label lookup ignores case: "MIDDLE" finds "middle" and sets frame 1.
    EXPECT_EQ(Call(control.p, L"TGotoLabel", {Text(L"_level0"), Text(L"MIDDLE")}), S_OK);
    EXPECT_EQ(Get(control.p, 107).lVal, 1);
    // With Loop off, Play runs to the last frame and stops there instead of wrapping, so the wait
    // ends at frame 2.
    EXPECT_EQ(Put(control.p, 106, Int(0)), S_OK);
    EXPECT_EQ(Get(control.p, 106).boolVal, VARIANT_FALSE);
    EXPECT_EQ(Call(control.p, L"Play", {}), S_OK);
    VARIANT playing;
    VariantInit(&playing);
    EXPECT_EQ(Call(control.p, L"IsPlaying", {}, &playing), S_OK);
    EXPECT_EQ(playing.boolVal, VARIANT_TRUE);
    // Without looping the movie stops on its last frame.
    Pump([&] { return Get(control.p, 125).boolVal == VARIANT_FALSE; });
    EXPECT_EQ(current(), 2);
    VARIANT loaded;
    VariantInit(&loaded);
    // PercentLoaded is 100 for a movie loaded whole from the stream.
    EXPECT_EQ(Call(control.p, L"PercentLoaded", {}, &loaded), S_OK);
    EXPECT_EQ(loaded.lVal, 100);
}

TEST_F(MovieControl, LogRecordsFilesAndFailedLoads) {
    TestFolder folder;
    std::string logPath = folder / "standin.log";
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", logPath.c_str());
    folder.WriteFile("v.txt", "a=1");
    {
        Ref<IDispatch> control;
        NewControl(control);
        ASSERT_TRUE(control.p);
        // A wrong magic makes the load fail, and the log records the error code and its reason.
        EXPECT_TRUE(FAILED(LoadBytes(control.p, WithLoadHeader({1, 2, 3}, 0x12345678))));
        swf::MovieWriter w(10, 10, 30, 8);
        // One file exists and holds 3 bytes, "a=1"; the other is missing and is logged as error 2.
        w.Actions(swf::ActionBuilder().LoadVariables(folder / "v.txt").LoadVariables(folder / "none.txt").Stop());
        w.ShowFrame();
        ASSERT_EQ(LoadBytes(control.p, WithLoadHeader(w.Build(false))), S_OK);
        Pump([&] { return GetVariable(control.p, L"a") == L"1"; });
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(Call(control.p, L"GetVariable", {Text(L"a")}, &v), S_OK);
        VariantClear(&v);
    }
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", nullptr);
    std::string log = ReadAll(logPath);
    for (std::string expected :
         {std::string("load -> error 0x80070057 (wrong load header)\r\n"),
          "file vars \"" + folder / "v.txt" + "\" -> 3 bytes\r\n",
          "file vars \"" + folder / "none.txt" + "\" -> error 2\r\n", std::string("var \"a\" = \"1\"\r\n"),
          std::string("call GetVariable(\"a\") -> \"1\"\r\n")}) {
        // The log writes paths inside quotes with each backslash doubled, so each backslash in the
        // expected text is doubled before searching.
        std::string quoted;
        for (char c : expected) {
            quoted += c;
            if (c == '\\') {
                quoted += '\\';
            }
        }
        EXPECT_NE(log.find(quoted), std::string::npos) << "missing log line: " << quoted << "\nlog:\n" << log;
    }
}

}  // namespace
