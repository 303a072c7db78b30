// Hosts the movie control without a window of its own.
#include "player/MovieHost.h"

#include <olectl.h>

#include <algorithm>
#include <vector>

#include "player/StartupTrace.h"
#include "win/Variant.h"

namespace player {

// The class CoCreateInstance asks for when Create is given no factory.
const CLSID kMovieControlClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kMovieControlInterfaceIid = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Used both to find the control's event connection point and as an identifier the event sink
// answers to.
const IID kMovieControlEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// User message the site sends to the host window when the control invalidates a rectangle.
constexpr UINT kControlInvalidatedMessage = WM_USER + 1;  // $0401

}  // namespace

// The control's events: FSCommand(command, arguments) at dispatch identifier 150.
class MovieEventSink final : public IDispatch {
public:
    // Keeps a pointer to the host's callbacks, not a copy; Detach clears it so that events
    // arriving after the host is gone are dropped.
    explicit MovieEventSink(MovieHost::Callbacks* callbacks) : callbacks_(callbacks) {}

    // Answers the events identifier with its IDispatch, so the connection point can take this sink
    // as the event interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kMovieControlEventsIid) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The count is read into left before the delete, so the return does not touch freed memory.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // No type information is offered; the control reaches Invoke with dispatch identifiers
    // directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Any other event, too few arguments or no callback is answered with S_OK and dropped, so
        // the control never sees a failure from the container.
        if (id != dispid::kFSCommandEvent || !params || params->cArgs < 2 || !callbacks_ || !callbacks_->fsCommand) {
            return S_OK;
        }
        // Dispatch arguments arrive last first.
        const std::wstring command = TextOf(params->rgvarg[params->cArgs - 1]);
        // For example, with cArgs 2 the command is rgvarg[1] and the arguments are rgvarg[0], the
        // first two in call order.
        const std::wstring arguments = TextOf(params->rgvarg[params->cArgs - 2]);
        callbacks_->fsCommand(command, arguments);
        return S_OK;
    }

    // Called from the host's destructor, so a sink the control still holds cannot reach the host's
    // freed callbacks.
    void Detach() { callbacks_ = nullptr; }

private:
    // Follows one by-reference variant, and takes a BSTR whole by its stored length, so embedded
    // nulls survive. Other types are converted by VariantChangeType (for example, VT_I4 42 gives
    // "42"). Any failure gives empty text.
    static std::wstring TextOf(const VARIANT& v) {
        const VARIANT* value = &v;
        if (V_VT(value) == (VT_BYREF | VT_VARIANT)) {
            value = V_VARIANTREF(value);
        }
        if (V_VT(value) == VT_BSTR && V_BSTR(value)) {
            return std::wstring(V_BSTR(value), SysStringLen(V_BSTR(value)));
        }
        if (V_VT(value) == (VT_BYREF | VT_BSTR) && V_BSTRREF(value) && *V_BSTRREF(value)) {
            return std::wstring(*V_BSTRREF(value), SysStringLen(*V_BSTRREF(value)));
        }
        win::Variant text;
        std::wstring result;
        if (SUCCEEDED(VariantChangeType(text.Get(), const_cast<VARIANT*>(value), 0, VT_BSTR)) && V_BSTR(text.Get())) {
            result.assign(V_BSTR(text.Get()), SysStringLen(V_BSTR(text.Get())));
        }
        return result;
    }

    ULONG refs_ = 1;
    MovieHost::Callbacks* callbacks_;
};

// One object for the container side: client site, windowless in-place site, ambient properties; the in-place
// frame is a separate inner object because it shares IOleWindow with the site.
class MovieSite final : public IOleClientSite, public IOleInPlaceSiteWindowless, public IDispatch {
public:
    // frame_ gets this site, so the frame's AddRef and Release go to the site's count.
    MovieSite(HWND host, MovieHost::Callbacks* callbacks) : host_(host), callbacks_(callbacks), frame_(this) {}

    // Decides what CanWindowlessActivate answers; the two Activate methods set it before each
    // DoVerb.
    void AllowWindowless(bool allow) { windowlessAllowed_ = allow; }
    bool IsWindowless() const { return activeWindowless_; }
    void SetBounds(const RECT& bounds) { bounds_ = bounds; }
    void Detach() { callbacks_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // The four in-place identifiers map to the IOleInPlaceSiteWindowless base. That interface
        // derives from IOleInPlaceSiteEx, IOleInPlaceSite and IOleWindow, so one pointer serves
        // them all.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *out = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx ||
                   iid == IID_IOleInPlaceSiteWindowless) {
            *out = static_cast<IOleInPlaceSiteWindowless*>(this);
        } else if (iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // refs_ starts at 1 for the reference Create adopts.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // There is no container object, and E_NOINTERFACE tells the control so.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        *out = host_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    // The plain activation notice says nothing about windowless mode, so the flag is cleared;
    // windowless activation arrives only through OnInPlaceActivateEx.
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
        activeWindowless_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Hands out the inner frame with a reference of its own and no document window. The stored
    // bounds serve as both position and clip, and the frame info names the host window with no
    // accelerators.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document,
                                               RECT* position,
                                               RECT* clip,
                                               OLEINPLACEFRAMEINFO* info) override {
        *frame = &frame_;
        // The control's later Release of the frame comes back to the site's count.
        frame_.AddRef();
        *document = nullptr;
        *position = bounds_;
        *clip = bounds_;
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = host_;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
        activeWindowless_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    // The control's requested rectangle is kept as given, and the next GetWindowContext reports
    // it.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* rect) override {
        if (rect) {
            bounds_ = *rect;
        }
        return S_OK;
    }

    // IOleInPlaceSiteEx
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
        if (noRedraw) {
            *noRedraw = FALSE;
        }
        // The ACTIVATE_WINDOWLESS flag is the only signal that the control runs without a window;
        // ActivateWindowless reads it back through IsWindowless.
        activeWindowless_ = (flags & ACTIVATE_WINDOWLESS) != 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override {
        activeWindowless_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }

    // IOleInPlaceSiteWindowless
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return windowlessAllowed_ ? S_OK : S_FALSE; }
    // Reports capture only when the host window has it and the control asked for it, so capture
    // the host took on its own is not reported to the control.
    HRESULT STDMETHODCALLTYPE GetCapture() override { return ::GetCapture() == host_ && captured_ ? S_OK : S_FALSE; }
    // Capture goes to the host window. Releasing happens only while the host still holds it, so
    // capture another window has taken is left alone.
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL capture) override {
        captured_ = capture != FALSE;
        if (capture) {
            ::SetCapture(host_);
        } else if (::GetCapture() == host_) {
            ::ReleaseCapture();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return ::GetFocus() == host_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL focus) override {
        if (focus) {
            ::SetFocus(host_);
        }
        return S_OK;
    }
    // Gives the whole host window's DC and ignores the rectangle and flags; the control hands it
    // back through ReleaseDC.
    HRESULT STDMETHODCALLTYPE GetDC(const RECT*, DWORD, HDC* dc) override {
        *dc = ::GetDC(host_);
        return *dc ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override {
        ::ReleaseDC(host_, dc);
        return S_OK;
    }
    // The host repaints as a whole: the rectangle is not used, the erase flag is.
    HRESULT STDMETHODCALLTYPE InvalidateRect(const RECT*, BOOL erase) override {
        // callbacks_ may be null after Detach. The callback runs first, then the user message is
        // sent synchronously, then the whole window is invalidated.
        if (callbacks_ && callbacks_->invalidatedRect) {
            callbacks_->invalidatedRect();
        }
        ::SendMessageW(host_, kControlInvalidatedMessage, 0, 0);
        ::InvalidateRect(host_, nullptr, erase);
        return S_OK;
    }
    // The region is ignored, and unlike InvalidateRect this path runs neither the callback nor the
    // user message.
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL erase) override {
        ::InvalidateRect(host_, nullptr, erase);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, const RECT*, const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdjustRect(RECT*) override { return S_OK; }
    // Messages the windowless control passes on get the host window's default procedure, whose
    // result goes back to the control.
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        *result = ::DefWindowProcW(host_, message, wParam, lParam);
        return S_OK;
    }

    // IDispatch: ambient properties. The control runs in user mode, and the container draws no hatching or handles.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE
    Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        // Unknown ambient properties return DISP_E_MEMBERNOTFOUND.
        if (!result) {
            return E_POINTER;
        }
        VariantInit(result);
        switch (id) {
            case DISPID_AMBIENT_USERMODE:
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = VARIANT_TRUE;
                return S_OK;
            case DISPID_AMBIENT_SHOWHATCHING:
            case DISPID_AMBIENT_SHOWGRABHANDLES:
            case DISPID_AMBIENT_UIDEAD:
            // UIDEAD false lets the control take input; MESSAGEREFLECT false says the container
            // reflects no messages back to it.
            case DISPID_AMBIENT_MESSAGEREFLECT:
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = VARIANT_FALSE;
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // The in-place frame turns away border space, and accepts menu, status text, modeless and
    // active-object calls without acting on them.
    class Frame final : public IOleInPlaceFrame {
    public:
        explicit Frame(MovieSite* site) : site_(site) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
            if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
                iid == IID_IOleInPlaceFrame) {
                *out = static_cast<IOleInPlaceFrame*>(this);
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The frame lives inside the site and shares its count.
        ULONG STDMETHODCALLTYPE AddRef() override { return site_->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return site_->Release(); }
        HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override { return site_->GetWindow(out); }
        HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetBorder(RECT*) override { return INPLACE_E_NOTOOLSPACE; }
        HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT*) override { return INPLACE_E_NOTOOLSPACE; }
        HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT*) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
        // S_FALSE: the frame translates no keystrokes, so the message goes on.
        HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    private:
        // Raw back pointer: the frame is a member of the site, so it cannot outlive it.
        MovieSite* site_;
    };

    ULONG refs_ = 1;
    HWND host_;
    MovieHost::Callbacks* callbacks_;
    Frame frame_;
    RECT bounds_{};
    bool windowlessAllowed_ = false;
    bool activeWindowless_ = false;
    bool captured_ = false;
};

// Only stores the window and callbacks; Create does the COM work, so any failure there can end in
// null.
MovieHost::MovieHost(HWND hostWindow, Callbacks callbacks)
    : hostWindow_(hostWindow), callbacks_(std::move(callbacks)) {}

// Builds the site on the host's own callbacks member and sizes it to the client area. It makes the
// control from the factory when given, else from the registered class. It then gives the control
// the site and requires IDispatch.
std::unique_ptr<MovieHost> MovieHost::Create(HWND hostWindow,
                                             Callbacks callbacks,
                                             HRESULT* result,
                                             IClassFactory* factory) {
    HRESULT hr = S_OK;
    std::unique_ptr<MovieHost> host(new MovieHost(hostWindow, std::move(callbacks)));
    // The site points at host->callbacks_, a member of the host, so the pointer stays valid until
    // the destructor detaches the site.
    host->site_ = win::ComPtr<MovieSite>::Adopt(new MovieSite(hostWindow, &host->callbacks_));
    RECT client{};
    GetClientRect(hostWindow, &client);
    host->site_->SetBounds(client);

    StartupMark("movie control asked for");
    if (factory) {
        hr = factory->CreateInstance(nullptr, IID_IOleObject, host->object_.PutVoid());
    } else {
        hr = CoCreateInstance(kMovieControlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              host->object_.PutVoid());
    }
    if (SUCCEEDED(hr)) {
        hr = host->object_->SetClientSite(host->site_.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = host->object_.As(IID_IDispatch, host->dispatch_.PutVoid());
    }
    // Only the creation, SetClientSite or IDispatch failing ends Create; result then receives that
    // code.
    if (FAILED(hr)) {
        if (result) {
            *result = hr;
        }
        return nullptr;  // the destructor releases what exists
    }
    // These two results are not checked: a control without them leaves the pointers empty, and the
    // methods that need them return E_NOINTERFACE or S_FALSE.
    host->object_.As(IID_IOleInPlaceObjectWindowless, host->windowless_.PutVoid());
    host->object_.As(IID_IViewObject, host->view_.PutVoid());
    if (result) {
        *result = S_OK;
    }
    return host;
}

// Order matters. Deactivate, then stop events and cut the sink from the callbacks, then close the
// control and take its site away, then release the interfaces. The site is detached last, because
// the close may still call it.
MovieHost::~MovieHost() {
    if (windowless_) {
        windowless_->InPlaceDeactivate();
    }
    if (eventsPoint_) {
        eventsPoint_->Unadvise(eventsCookie_);
        eventsPoint_.Reset();
    }
    if (sink_) {
        sink_->Detach();
        sink_.Reset();
    }
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    view_.Reset();
    windowless_.Reset();
    dispatch_.Reset();
    object_.Reset();
    if (site_) {
        site_->Detach();
        site_.Reset();
    }
}

// The value is initialised before the call, so the caller can clear it even when Invoke fails.
HRESULT MovieHost::GetProperty(DISPID id, VARIANT* value) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(value);
    return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
}

// A property put needs its single argument named DISPID_PROPERTYPUT. arg is a bitwise copy, so the
// caller's variant keeps ownership of anything it holds, and nothing here clears it.
HRESULT MovieHost::PutProperty(DISPID id, const VARIANT& value) {
    VARIANT arg = value;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                             nullptr);
}

HRESULT MovieHost::PutString(DISPID id, const std::wstring& value) {
    const win::Variant text(value);
    return PutProperty(id, *text.Get());
}

HRESULT MovieHost::PutInt(DISPID id, int32_t value) {
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return PutProperty(id, v);
}

HRESULT MovieHost::PutBool(DISPID id, bool value) {
    VARIANT v;
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return PutProperty(id, v);
}

// Converts whatever type the property returns to VT_I4, for example the string "7" to 7. value is
// untouched on failure.
bool MovieHost::GetInt(DISPID id, int32_t* value) {
    win::Variant v;
    if (FAILED(GetProperty(id, v.Put()))) {
        return false;
    }
    win::Variant asInt;
    const bool ok = SUCCEEDED(VariantChangeType(asInt.Get(), v.Get(), 0, VT_I4));
    if (ok) {
        *value = V_I4(asInt.Get());
    }
    return ok;
}

// Looks up the method's dispatch id by name on every call. The arguments, given in call order, are
// reversed because DISPPARAMS takes them last first, so SetVariable(name, value) goes as [value,
// name].
HRESULT MovieHost::Call(const wchar_t* name, const VARIANT* args, unsigned count, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        return hr;
    }
    std::vector<VARIANT> reversed(args, args + count);
    std::reverse(reversed.begin(), reversed.end());
    // The reversed copies are bitwise, so the caller's variants keep ownership. Without a result
    // pointer, a local variant takes the return value and frees it.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, count, 0};
    win::Variant ignored;
    return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                             result ? result : ignored.Get(), nullptr, nullptr);
}

// Returns 0 when the call or the conversion fails. MovieControl reads the player's major version
// from the high 16 bits, so 0x60000 and above counts as 6 or later.
int32_t MovieHost::FlashVersion() {
    win::Variant result;
    int32_t version = 0;
    if (SUCCEEDED(Call(L"FlashVersion", nullptr, 0, result.Get()))) {
        win::Variant asInt;
        if (SUCCEEDED(VariantChangeType(asInt.Get(), result.Get(), 0, VT_I4))) {
            version = V_I4(asInt.Get());
        }
    }
    return version;
}

HRESULT MovieHost::SetVariable(const std::wstring& name, const std::wstring& value) {
    const win::Variant args[2] = {win::Variant(name), win::Variant(value)};
    return Call(L"SetVariable", win::Variant::Raw(args), 2);
}

// Gives empty text when the call fails, the result is not a string or the BSTR is null; this looks
// the same as an empty variable.
std::wstring MovieHost::GetVariable(const std::wstring& name) {
    const win::Variant arg(name);
    win::Variant result;
    std::wstring value;
    if (SUCCEEDED(Call(L"GetVariable", arg.Get(), 1, result.Get())) && V_VT(result.Get()) == VT_BSTR &&
        V_BSTR(result.Get())) {
        value.assign(V_BSTR(result.Get()), SysStringLen(V_BSTR(result.Get())));
    }
    return value;
}

HRESULT MovieHost::Play() {
    return Call(L"Play", nullptr, 0);
}

// The stream is made with fDeleteOnRelease FALSE, so the block stays the caller's to free after
// the load through IPersistStreamInit.
HRESULT MovieHost::LoadFromGlobal(HGLOBAL block) {
    win::ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(block, FALSE, stream.Put());
    if (FAILED(hr)) {
        return hr;
    }
    win::ComPtr<IPersistStreamInit> persist;
    hr = object_.As(IID_IPersistStreamInit, persist.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    return persist->Load(stream.Get());
}

// A second call returns S_OK at once. The sink is made once and reused if an earlier Advise
// failed, and the point is kept only after a successful Advise, so the destructor unadvises only a
// live connection.
HRESULT MovieHost::ConnectEvents() {
    if (eventsPoint_) {
        return S_OK;
    }
    win::ComPtr<IConnectionPointContainer> container;
    HRESULT hr = object_.As(IID_IConnectionPointContainer, container.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    win::ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(kMovieControlEventsIid, point.Put());
    if (FAILED(hr)) {
        return hr;
    }
    if (!sink_) {
        sink_ = win::ComPtr<MovieEventSink>::Adopt(new MovieEventSink(&callbacks_));
    }
    hr = point->Advise(sink_.Get(), &eventsCookie_);
    if (SUCCEEDED(hr)) {
        eventsPoint_ = std::move(point);
    }
    return hr;
}

// Draws through OleDraw, whereas Draw calls the view object directly with lindex -1 and no target
// device; both draw the content aspect.
HRESULT MovieHost::DrawContent(HDC dc, const RECT& bounds) {
    return OleDraw(object_.Get(), DVASPECT_CONTENT, dc, &bounds);
}

HRESULT MovieHost::Draw(HDC dc, const RECT& bounds) {
    if (!view_) {
        return E_NOINTERFACE;
    }
    RECTL area{bounds.left, bounds.top, bounds.right, bounds.bottom};
    return view_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &area, nullptr, nullptr, 0);
}

// Forbidding windowless makes CanWindowlessActivate answer S_FALSE, so the control activates with
// a window of its own on the host.
HRESULT MovieHost::ActivateWindowed(const RECT& bounds) {
    site_->SetBounds(bounds);
    site_->AllowWindowless(false);
    RECT position = bounds;
    return object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.Get(), 0, hostWindow_, &position);
}

HRESULT MovieHost::ActivateWindowless(const RECT& bounds) {
    site_->SetBounds(bounds);
    // Already windowless: only the stored bounds change.
    if (windowless_ && site_->IsWindowless()) {
        return S_OK;
    }
    if (windowless_) {
        windowless_->InPlaceDeactivate();  // a control activated with a window loses it here
    }
    site_->AllowWindowless(true);
    RECT position = bounds;
    const HRESULT hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.Get(), 0, hostWindow_, &position);
    if (FAILED(hr)) {
        return hr;
    }
    // S_FALSE tells the caller the control is active but did not take windowless mode.
    return site_->IsWindowless() ? S_OK : S_FALSE;
}

// The rectangle is stored for GetWindowContext even without the windowless interface; the control
// gets it as both object and clip rectangle.
HRESULT MovieHost::SetBounds(const RECT& bounds) {
    site_->SetBounds(bounds);
    if (!windowless_) {
        return E_NOINTERFACE;
    }
    return windowless_->SetObjectRects(&bounds, &bounds);
}

bool MovieHost::IsWindowless() const {
    return site_ && site_->IsWindowless();
}

// The result is zeroed first, so a caller sees 0 with S_FALSE when there is no windowless
// interface.
HRESULT MovieHost::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    if (!windowless_) {
        return S_FALSE;
    }
    return windowless_->OnWindowMessage(message, wParam, lParam, result);
}

}  // namespace player
