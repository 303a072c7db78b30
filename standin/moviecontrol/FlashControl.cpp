// The stand-in movie control's OLE object: lifetime, in-place activation, window messages, frame timer,
// events and the context menu.
#include "FlashControl.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "StandinGuids.h"
#include "StandinLog.h"

namespace standin {

namespace {

constexpr UINT kStartMessage = WM_APP + 1;
constexpr UINT_PTR kFrameTimerId = 1;

// Menu command identifiers; the player's menu patch blocks playback items by these numbers.
constexpr UINT kCmdZoomIn = 20042;
constexpr UINT kCmdZoomOut = 20030;
constexpr UINT kCmdShowAll = 20046;
constexpr UINT kCmdQualityLow = 20051;
constexpr UINT kCmdQualityMedium = 20052;
constexpr UINT kCmdQualityHigh = 20053;
constexpr UINT kCmdPlay = 20039;
constexpr UINT kCmdLoop = 20043;
constexpr UINT kCmdRewind = 20025;
constexpr UINT kCmdForward = 20040;
constexpr UINT kCmdBack = 20041;
constexpr UINT kCmdAbout = 20047;

LONG ReadVersionSetting() {
    char buf[64];
    DWORD n = GetEnvironmentVariableA("PROJECTOR_STANDIN_VERSION", buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) {
        return 0x000A0000;
    }
    std::string text(buf, n);
    char* end = nullptr;
    unsigned long major = std::strtoul(text.c_str(), &end, 0);
    if (end == text.c_str()) {
        return 0x000A0000;
    }
    if (*end == '.') {
        unsigned long minor = std::strtoul(end + 1, nullptr, 10);
        return static_cast<LONG>(((major & 0xFFFF) << 16) | ((minor & 0xFF) << 8));
    }
    // A small plain number is a major version; anything else is the whole version value.
    bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!hex && major < 0x100) {
        return static_cast<LONG>(major << 16);
    }
    return static_cast<LONG>(major);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Connection point

EventConnectionPoint::~EventConnectionPoint() {
    Clear();
}

void EventConnectionPoint::Clear() {
    for (auto& [cookie, sink] : sinks_) {
        sink->Release();
    }
    sinks_.clear();
}

STDMETHODIMP EventConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EventConnectionPoint::AddRef() {
    return owner_->AddRef();
}

STDMETHODIMP_(ULONG) EventConnectionPoint::Release() {
    return owner_->Release();
}

STDMETHODIMP EventConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) {
        return E_POINTER;
    }
    *iid = kDiidShockwaveFlashEvents;
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) {
        return E_POINTER;
    }
    *container = static_cast<IConnectionPointContainer*>(owner_);
    owner_->AddRef();
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    IDispatch* dispatch = nullptr;
    if (FAILED(sink->QueryInterface(kDiidShockwaveFlashEvents, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = nextCookie_++;
    sinks_.emplace_back(*cookie, dispatch);
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::Unadvise(DWORD cookie) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const auto& p) { return p.first == cookie; });
    if (it == sinks_.end()) {
        return CONNECT_E_NOCONNECTION;
    }
    IDispatch* sink = it->second;
    sinks_.erase(it);
    sink->Release();
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::EnumConnections(IEnumConnections** e) {
    if (e) {
        *e = nullptr;
    }
    return E_NOTIMPL;
}

std::vector<IDispatch*> EventConnectionPoint::Sinks() const {
    std::vector<IDispatch*> out;
    for (const auto& [cookie, sink] : sinks_) {
        sink->AddRef();
        out.push_back(sink);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Lifetime

HRESULT FlashControl::Create(REFIID riid, void** ppv) {
    auto* control = new (std::nothrow) FlashControl();
    if (!control) {
        return E_OUTOFMEMORY;
    }
    if (!control->auxWindow_) {
        control->Release();
        return E_FAIL;
    }
    HRESULT hr = control->QueryInterface(riid, ppv);
    control->Release();
    return hr;
}

FlashControl::FlashControl() {
    ModuleLock();
    RefreshLogSetting();
    version_ = ReadVersionSetting();
    // The hidden top-level window of the creating thread that carries the frame timer.
    auxWindow_ =
        CreateWindowExW(0, AuxWindowClass(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, ModuleInstance(), this);
    CreateOleAdviseHolder(&adviseHolder_);
    LogLine("create version " + std::to_string(version_));
}

FlashControl::~FlashControl() {
    if (auxWindow_) {
        SetWindowLongPtrW(auxWindow_, GWLP_USERDATA, 0);
        DestroyWindow(auxWindow_);
    }
    if (childWindow_) {
        DestroyWindow(childWindow_);
    }
    events_.Clear();
    for (IUnknown* p : std::initializer_list<IUnknown*>{windowlessSite_, inPlaceSite_, frame_, clientSite_,
                                                        adviseHolder_, viewSink_}) {
        if (p) {
            p->Release();
        }
    }
    LogLine("destroy");
    ModuleUnlock();
}

STDMETHODIMP FlashControl::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    void* p = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kIidShockwaveFlash) {
        p = static_cast<IDispatch*>(this);
    } else if (riid == IID_IOleObject) {
        p = static_cast<IOleObject*>(this);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless) {
        p = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (riid == IID_IOleInPlaceActiveObject) {
        p = static_cast<IOleInPlaceActiveObject*>(this);
    } else if (riid == IID_IViewObject || riid == IID_IViewObject2 || riid == IID_IViewObjectEx) {
        p = static_cast<IViewObjectEx*>(this);
    } else if (riid == IID_IOleControl) {
        p = static_cast<IOleControl*>(this);
    } else if (riid == IID_IPersist || riid == IID_IPersistStreamInit) {
        p = static_cast<IPersistStreamInit*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
        p = static_cast<IConnectionPointContainer*>(this);
    } else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) {
        p = static_cast<IProvideClassInfo2*>(this);
    }
    *ppv = p;
    if (!p) {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) FlashControl::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) FlashControl::Release() {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
        delete this;
    }
    return static_cast<ULONG>(n);
}

// ---------------------------------------------------------------------------------------------------------------
// IOleObject

STDMETHODIMP FlashControl::SetClientSite(IOleClientSite* site) {
    if (!site && inPlaceActive_) {
        InPlaceDeactivate();
    }
    if (site) {
        site->AddRef();
    }
    if (clientSite_) {
        clientSite_->Release();
    }
    clientSite_ = site;
    return S_OK;
}

STDMETHODIMP FlashControl::GetClientSite(IOleClientSite** site) {
    if (!site) {
        return E_POINTER;
    }
    *site = clientSite_;
    if (clientSite_) {
        clientSite_->AddRef();
    }
    return S_OK;
}

STDMETHODIMP FlashControl::SetHostNames(LPCOLESTR, LPCOLESTR) {
    return S_OK;
}

STDMETHODIMP FlashControl::Close(DWORD) {
    InPlaceDeactivate();
    if (adviseHolder_) {
        adviseHolder_->SendOnClose();
    }
    return S_OK;
}

STDMETHODIMP FlashControl::SetMoniker(DWORD, IMoniker*) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetMoniker(DWORD, DWORD, IMoniker** mk) {
    if (mk) {
        *mk = nullptr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::InitFromData(IDataObject*, WINBOOL, DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetClipboardData(DWORD, IDataObject** data) {
    if (data) {
        *data = nullptr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT posRect) {
    if (site && !clientSite_) {
        SetClientSite(site);
    }
    switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
            return ActivateInPlace(true, posRect);
        case OLEIVERB_INPLACEACTIVATE:
            return ActivateInPlace(false, posRect);
        case OLEIVERB_HIDE:
            UIDeactivate();
            if (childWindow_) {
                ShowWindow(childWindow_, SW_HIDE);
            }
            return S_OK;
        default:
            return OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT FlashControl::ActivateInPlace(bool uiActivate, const RECT* posRect) {
    if (!clientSite_) {
        return E_UNEXPECTED;
    }
    if (!inPlaceActive_) {
        IOleInPlaceSite* site = nullptr;
        if (FAILED(clientSite_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)))) {
            return E_NOINTERFACE;
        }
        if (site->CanInPlaceActivate() != S_OK) {
            site->Release();
            return E_FAIL;
        }
        IOleInPlaceSiteWindowless* windowless = nullptr;
        if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowless))) &&
            windowless->CanWindowlessActivate() != S_OK) {
            windowless->Release();
            windowless = nullptr;
        }
        HRESULT hr;
        if (windowless) {
            WINBOOL noRedraw = FALSE;
            hr = windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
        } else {
            hr = site->OnInPlaceActivate();
        }
        if (FAILED(hr)) {
            if (windowless) {
                windowless->Release();
            }
            site->Release();
            return hr;
        }
        inPlaceSite_ = site;
        windowlessSite_ = windowless;
        windowless_ = windowless != nullptr;
        inPlaceActive_ = true;

        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* doc = nullptr;
        RECT pos{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        if (SUCCEEDED(site->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
            posRect_ = pos;
            frame_ = frame;
            if (doc) {
                doc->Release();
            }
        }
        if (posRect) {
            posRect_ = *posRect;
        }
        if (!windowless_) {
            HWND parent = nullptr;
            site->GetWindow(&parent);
            childWindow_ = CreateWindowExW(0, ChildWindowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                           posRect_.left, posRect_.top, posRect_.right - posRect_.left,
                                           posRect_.bottom - posRect_.top, parent, nullptr, ModuleInstance(), this);
        }
        LogLine(std::string("activate ") + (windowless_ ? "windowless" : "windowed"));
    } else if (posRect) {
        SetObjectRects(posRect, posRect);
    }
    if (uiActivate && !uiActive_) {
        uiActive_ = true;
        inPlaceSite_->OnUIActivate();
        if (frame_) {
            frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"Shockwave Flash");
        }
    }
    Invalidate();
    return S_OK;
}

STDMETHODIMP FlashControl::EnumVerbs(IEnumOLEVERB** e) {
    return OleRegEnumVerbs(kClsidShockwaveFlash, e);
}

STDMETHODIMP FlashControl::Update() {
    return S_OK;
}

STDMETHODIMP FlashControl::IsUpToDate() {
    return S_OK;
}

STDMETHODIMP FlashControl::GetUserClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = kClsidShockwaveFlash;
    return S_OK;
}

STDMETHODIMP FlashControl::GetUserType(DWORD, LPOLESTR* type) {
    if (!type) {
        return E_POINTER;
    }
    static const wchar_t kName[] = L"Shockwave Flash Object";
    *type = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kName));
    if (!*type) {
        return E_OUTOFMEMORY;
    }
    std::copy(std::begin(kName), std::end(kName), *type);
    return S_OK;
}

STDMETHODIMP FlashControl::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size) {
        return E_POINTER;
    }
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    extent_ = *size;
    return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD aspect, SIZEL* size) {
    if (!size) {
        return E_POINTER;
    }
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    *size = extent_;
    return S_OK;
}

STDMETHODIMP FlashControl::Advise(IAdviseSink* sink, DWORD* cookie) {
    return adviseHolder_ ? adviseHolder_->Advise(sink, cookie) : E_FAIL;
}

STDMETHODIMP FlashControl::Unadvise(DWORD cookie) {
    return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : E_FAIL;
}

STDMETHODIMP FlashControl::EnumAdvise(IEnumSTATDATA** e) {
    return adviseHolder_ ? adviseHolder_->EnumAdvise(e) : E_FAIL;
}

STDMETHODIMP FlashControl::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) {
        return E_POINTER;
    }
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
              OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

STDMETHODIMP FlashControl::SetColorScheme(LOGPALETTE*) {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------------------------
// In-place object

STDMETHODIMP FlashControl::GetWindow(HWND* hwnd) {
    if (!hwnd) {
        return E_POINTER;
    }
    *hwnd = childWindow_;
    return childWindow_ ? S_OK : E_FAIL;
}

STDMETHODIMP FlashControl::ContextSensitiveHelp(WINBOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::InPlaceDeactivate() {
    if (!inPlaceActive_) {
        return S_OK;
    }
    UIDeactivate();
    inPlaceActive_ = false;
    if (childWindow_) {
        DestroyWindow(childWindow_);
        childWindow_ = nullptr;
    }
    if (windowlessSite_) {
        windowlessSite_->OnInPlaceDeactivateEx(TRUE);
        windowlessSite_->Release();
        windowlessSite_ = nullptr;
    } else if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
    }
    if (inPlaceSite_) {
        inPlaceSite_->Release();
        inPlaceSite_ = nullptr;
    }
    if (frame_) {
        frame_->Release();
        frame_ = nullptr;
    }
    windowless_ = false;
    LogLine("deactivate");
    return S_OK;
}

STDMETHODIMP FlashControl::UIDeactivate() {
    if (!uiActive_) {
        return S_OK;
    }
    uiActive_ = false;
    if (frame_) {
        frame_->SetActiveObject(nullptr, nullptr);
    }
    if (inPlaceSite_) {
        inPlaceSite_->OnUIDeactivate(FALSE);
    }
    return S_OK;
}

STDMETHODIMP FlashControl::SetObjectRects(LPCRECT pos, LPCRECT) {
    if (!pos) {
        return E_POINTER;
    }
    posRect_ = *pos;
    if (childWindow_) {
        SetWindowPos(childWindow_, nullptr, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
    return S_OK;
}

STDMETHODIMP FlashControl::ReactivateAndUndo() {
    return INPLACE_E_NOTUNDOABLE;
}

STDMETHODIMP FlashControl::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT dummy = 0;
    if (!result) {
        result = &dummy;
    }
    *result = 0;
    switch (msg) {
        case WM_RBUTTONDOWN:
            return S_OK;
        case WM_RBUTTONUP: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HWND container = nullptr;
            if (windowlessSite_) {
                windowlessSite_->GetWindow(&container);
            }
            if (container) {
                ClientToScreen(container, &pt);
            }
            ShowContextMenu(pt);
            return S_OK;
        }
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
            *result = TRUE;
            return S_OK;
        case WM_MOUSEMOVE:
            return S_OK;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            LogLine(std::string("mouse ") + (msg == WM_LBUTTONDOWN ? "down " : "up ") +
                    std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
            return S_OK;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // The key state comes from GetKeyState, as the player's patch expects of the control.
            bool shift = GetKeyState(VK_SHIFT) < 0;
            bool control = GetKeyState(VK_CONTROL) < 0;
            LogLine(std::string("key ") + (msg == WM_KEYDOWN ? "down " : "up ") + std::to_string(wParam) +
                    (shift ? " shift" : "") + (control ? " ctrl" : ""));
            return S_OK;
        }
        case WM_CHAR:
            return S_OK;
        default:
            return S_FALSE;
    }
}

STDMETHODIMP FlashControl::GetDropTarget(IDropTarget** target) {
    if (target) {
        *target = nullptr;
    }
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------------------------
// IOleInPlaceActiveObject

STDMETHODIMP FlashControl::TranslateAccelerator(LPMSG) {
    return S_FALSE;
}

STDMETHODIMP FlashControl::OnFrameWindowActivate(WINBOOL) {
    return S_OK;
}

STDMETHODIMP FlashControl::OnDocWindowActivate(WINBOOL) {
    return S_OK;
}

STDMETHODIMP FlashControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) {
    return S_OK;
}

STDMETHODIMP FlashControl::EnableModeless(WINBOOL) {
    return S_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// IViewObjectEx (Draw is in FlashDraw.cpp)

STDMETHODIMP FlashControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
    if (colors) {
        *colors = nullptr;
    }
    return S_FALSE;
}

STDMETHODIMP FlashControl::Freeze(DWORD, LONG, void*, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::Unfreeze(DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    if (sink) {
        sink->AddRef();
    }
    if (viewSink_) {
        viewSink_->Release();
    }
    viewSink_ = sink;
    viewSinkAspects_ = aspects;
    viewSinkFlags_ = flags;
    return S_OK;
}

STDMETHODIMP FlashControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) {
        *aspects = viewSinkAspects_;
    }
    if (flags) {
        *flags = viewSinkFlags_;
    }
    if (sink) {
        *sink = viewSink_;
        if (viewSink_) {
            viewSink_->AddRef();
        }
    }
    return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    return GetExtent(aspect, size);
}

STDMETHODIMP FlashControl::GetRect(DWORD, LPRECTL) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetViewStatus(DWORD* status) {
    if (!status) {
        return E_POINTER;
    }
    *status = TransparentMode() ? 0 : VIEWSTATUS_OPAQUE;
    return S_OK;
}

STDMETHODIMP FlashControl::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT loc, LONG, DWORD* hit) {
    if (!bounds || !hit) {
        return E_POINTER;
    }
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    *hit = PtInRect(bounds, loc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP FlashControl::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT loc, LONG, DWORD* hit) {
    if (!bounds || !loc || !hit) {
        return E_POINTER;
    }
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    RECT r;
    *hit = IntersectRect(&r, bounds, loc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP FlashControl::GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------------------------
// IOleControl

STDMETHODIMP FlashControl::GetControlInfo(CONTROLINFO* info) {
    if (!info) {
        return E_POINTER;
    }
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP FlashControl::OnMnemonic(MSG*) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::OnAmbientPropertyChange(DISPID) {
    return S_OK;
}

STDMETHODIMP FlashControl::FreezeEvents(WINBOOL freeze) {
    freezeCount_ += freeze ? 1 : -1;
    if (freezeCount_ < 0) {
        freezeCount_ = 0;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// IConnectionPointContainer, IProvideClassInfo2

STDMETHODIMP FlashControl::EnumConnectionPoints(IEnumConnectionPoints** e) {
    if (e) {
        *e = nullptr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::FindConnectionPoint(REFIID riid, IConnectionPoint** cp) {
    if (!cp) {
        return E_POINTER;
    }
    if (riid == kDiidShockwaveFlashEvents) {
        *cp = &events_;
        events_.AddRef();
        return S_OK;
    }
    *cp = nullptr;
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP FlashControl::GetClassInfo(ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) {
        return E_POINTER;
    }
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = kDiidShockwaveFlashEvents;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Playback glue

void FlashControl::Invalidate() {
    if (windowlessSite_ && inPlaceActive_) {
        windowlessSite_->InvalidateRect(&posRect_, FALSE);
    } else if (childWindow_) {
        ::InvalidateRect(childWindow_, nullptr, FALSE);
    }
    if (viewSink_) {
        viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
    }
}

void FlashControl::OnFrameTimer(bool startOnly) {
    if (!movie_ || (startOnly && player_.Started())) {
        return;
    }
    AddRef();  // an event handler may release the control
    uint64_t before = player_.Revision();
    try {
        player_.Tick();
    } catch (...) {
        LogLine("frame step failed: out of memory");  // no exception leaves the window procedure
    }
    if (player_.Revision() != before) {
        Invalidate();
    }
    Release();
}

void FlashControl::FireEvent(DISPID id, const std::wstring* args, int count, const char* logName) {
    if (logName) {
        std::string line = std::string("event ") + logName + "(";
        for (int i = 0; i < count; ++i) {
            line += (i ? ", " : "") + Quoted(ToMovieText(args[i].c_str()));
        }
        LogLine(line + ")" + (freezeCount_ > 0 ? " dropped: events frozen" : ""));
    }
    if (freezeCount_ > 0) {
        return;
    }
    std::vector<VARIANT> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Arguments go in reverse order.
        VariantInit(&v[static_cast<size_t>(count - 1 - i)]);
        v[static_cast<size_t>(count - 1 - i)].vt = VT_BSTR;
        v[static_cast<size_t>(count - 1 - i)].bstrVal = SysAllocString(args[i].c_str());
    }
    DISPPARAMS params{v.data(), nullptr, static_cast<UINT>(count), 0};
    AddRef();
    for (IDispatch* sink : events_.Sinks()) {
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        sink->Release();
    }
    for (VARIANT& var : v) {
        VariantClear(&var);
    }
    Release();
}

void FlashControl::FireNumberEvent(DISPID id, LONG value) {
    if (freezeCount_ > 0) {
        return;
    }
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    DISPPARAMS params{&v, nullptr, 1, 0};
    AddRef();
    for (IDispatch* sink : events_.Sinks()) {
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        sink->Release();
    }
    Release();
}

void FlashControl::OnFsCommand(const std::string& command, const std::string& args) {
    std::wstring a[2] = {FromMovieText(command), FromMovieText(args)};
    FireEvent(kDispidFsCommand, a, 2, "FSCommand");
}

void FlashControl::OnVariableChanged(const std::string& name, const std::string& value) {
    LogLine("var " + Quoted(name) + " = " + Quoted(value));
}

std::optional<std::string> FlashControl::LoadText(const std::string& url) {
    auto bytes = ReadLocation(url, "vars");
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// The menu as it stood when it showed: each item's id ("-2" for a submenu, "-" for a separator), "*" after a
// checked one. The host may have edited it before it showed.
static std::string MenuItemsText(HMENU menu) {
    std::string text;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) {
            break;
        }
        text += " ";
        if (info.fType & MFT_SEPARATOR) {
            text += "-";
            continue;
        }
        text += info.hSubMenu ? "-2" : std::to_string(info.wID);
        if (info.fState & MFS_CHECKED) {
            text += "*";
        }
    }
    return text;
}

void FlashControl::ShowContextMenu(POINT screen) {
    HMENU menu = CreatePopupMenu();
    if (!menu) {
        return;
    }
    if (menu_ && movie_) {
        bool zoomed = viewSet_;
        AppendMenuW(menu, MF_STRING, kCmdZoomIn, L"Zoom In");
        AppendMenuW(menu, MF_STRING | (zoomed ? 0 : MF_GRAYED), kCmdZoomOut, L"Zoom Out");
        AppendMenuW(menu, MF_STRING | (zoomed ? 0 : MF_CHECKED), kCmdShowAll, L"Show All");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        HMENU quality = CreatePopupMenu();
        AppendMenuW(quality, MF_STRING | (_wcsicmp(quality2_.c_str(), L"Low") == 0 ? MF_CHECKED : 0), kCmdQualityLow,
                    L"Low");
        AppendMenuW(quality, MF_STRING | (_wcsicmp(quality2_.c_str(), L"Medium") == 0 ? MF_CHECKED : 0),
                    kCmdQualityMedium, L"Medium");
        AppendMenuW(quality, MF_STRING | (_wcsicmp(quality2_.c_str(), L"High") == 0 ? MF_CHECKED : 0), kCmdQualityHigh,
                    L"High");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(quality), L"Quality");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | (player_.Playing() ? MF_CHECKED : 0), kCmdPlay, L"Play");
        AppendMenuW(menu, MF_STRING | (player_.Loop() ? MF_CHECKED : 0), kCmdLoop, L"Loop");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kCmdRewind, L"Rewind");
        AppendMenuW(menu, MF_STRING, kCmdForward, L"Forward");
        AppendMenuW(menu, MF_STRING, kCmdBack, L"Back");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, kCmdAbout, L"About the Stand-in Movie Control...");
    LogLine("menu open " + std::to_string(GetMenuItemCount(menu)) + " items");
    // The owner is the auxiliary window: choices come back to it as WM_COMMAND.
    AddRef();
    BOOL shown = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, auxWindow_,
                                nullptr);
    LogLine(std::string("menu closed") + (shown ? "" : " (not shown)"));
    LogLine("menu items" + MenuItemsText(menu));
    DestroyMenu(menu);
    Release();
}

void FlashControl::OnMenuCommand(UINT id) {
    switch (id) {
        case kCmdZoomIn:
        case kCmdZoomOut:
        case kCmdShowAll: {
            VARIANT arg;
            arg.vt = VT_I4;
            arg.lVal = id == kCmdZoomIn ? 50 : (id == kCmdZoomOut ? 200 : 0);
            DISPPARAMS p{&arg, nullptr, 1, 0};
            Invoke(118, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
            break;
        }
        case kCmdQualityLow:
        case kCmdQualityMedium:
        case kCmdQualityHigh:
            quality2_ = id == kCmdQualityLow ? L"Low" : (id == kCmdQualityMedium ? L"Medium" : L"High");
            Invalidate();
            break;
        case kCmdPlay:
            if (player_.Playing()) {
                player_.Stop();
            } else {
                player_.Play();
            }
            break;
        case kCmdLoop:
            player_.SetLoop(!player_.Loop());
            break;
        case kCmdRewind:
            player_.GotoFrame(0);
            Invalidate();
            break;
        case kCmdForward:
            player_.NextFrame();
            Invalidate();
            break;
        case kCmdBack:
            player_.PreviousFrame();
            Invalidate();
            break;
        default:
            break;
    }
    LogLine("menu command " + std::to_string(id));
}

LRESULT FlashControl::ChildWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            try {
                RenderToDc(dc, client);
            } catch (...) {
                // nothing is drawn when memory runs out
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_RBUTTONUP: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &pt);
            ShowContextMenu(pt);
            return 0;
        }
        default: {
            LRESULT result = 0;
            if (msg != WM_RBUTTONUP && OnWindowMessage(msg, wParam, lParam, &result) == S_OK) {
                return result;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Window procedures

LRESULT CALLBACK AuxWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* control = reinterpret_cast<FlashControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (control) {
        switch (msg) {
            case WM_TIMER:
                if (wParam == kFrameTimerId) {
                    control->OnFrameTimer();
                    return 0;
                }
                break;
            case kStartMessage:
                control->OnFrameTimer(true);
                return 0;
            case WM_COMMAND:
                try {
                    control->OnMenuCommand(LOWORD(wParam));
                } catch (...) {
                    // a menu command that runs out of memory does nothing
                }
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ChildWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* control = reinterpret_cast<FlashControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (control && msg != WM_NCCREATE && msg != WM_NCDESTROY) {
        return control->ChildWindowMessage(hwnd, msg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

UINT StartMessage() {
    return kStartMessage;
}

}  // namespace standin
