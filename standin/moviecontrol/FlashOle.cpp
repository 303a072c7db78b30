// The stand-in movie control's OLE interfaces: the OLE object, in-place activation (with and without a window of
// its own), the view object, the control and connection point container interfaces.
#include <windowsx.h>

#include "FlashControl.h"
#include "StandinGuids.h"
#include "StandinLog.h"

namespace standin {

// IOleObject

STDMETHODIMP FlashControl::SetClientSite(IOleClientSite* site) {
    // Clearing the site while in-place active deactivates first, so the child window, frame and
    // in-place site are released and told while the old site is still held; a null site then just
    // empties clientSite_.
    if (!site && inPlaceActive_) {
        InPlaceDeactivate();
    }
    clientSite_ = win::ComPtr<IOleClientSite>::Share(site);
    return S_OK;
}

// S_OK is returned even when no site has been set.
STDMETHODIMP FlashControl::GetClientSite(IOleClientSite** site) {
    if (!site) {
        return E_POINTER;
    }
    *site = clientSite_.Copy().Detach();
    return S_OK;
}

STDMETHODIMP FlashControl::SetHostNames(LPCOLESTR, LPCOLESTR) {
    return S_OK;
}

// Deactivating before SendOnClose means the in-place site hears OnInPlaceDeactivate before the
// advise sinks hear OnClose; the save option is ignored.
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
    // The out pointer is cleared even though the call fails, so a caller never reads an
    // uninitialised interface pointer; the other unimplemented getters below do the same.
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
    // A site passed to DoVerb is adopted only when none is set yet, so a host that skipped
    // SetClientSite can still activate; an existing site is never replaced here.
    if (site && !clientSite_) {
        SetClientSite(site);
    }
    // Primary, show and UI-activate verbs make the control fully active, in-place activate stops
    // short of UI activation, hide drops UI activation and hides a child window but stays in-place
    // active, and any other verb gets OLEOBJ_S_INVALIDVERB.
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
    // Activation needs a client site, so DoVerb before any SetClientSite with a null site fails
    // here.
    if (!clientSite_) {
        return E_UNEXPECTED;
    }
    // Only the first activation negotiates with the site; while already active a call just moves
    // the control when a rectangle is given.
    if (!inPlaceActive_) {
        win::ComPtr<IOleInPlaceSite> site;
        if (FAILED(clientSite_.As(IID_IOleInPlaceSite, site.PutVoid()))) {
            return E_NOINTERFACE;
        }
        if (site->CanInPlaceActivate() != S_OK) {
            return E_FAIL;
        }
        win::ComPtr<IOleInPlaceSiteWindowless> windowless;
        // Windowless activation is used only when the site offers IOleInPlaceSiteWindowless and
        // CanWindowlessActivate returns S_OK; otherwise the pointer is reset and the windowed path
        // runs.
        if (SUCCEEDED(site.As(IID_IOleInPlaceSiteWindowless, windowless.PutVoid())) &&
            windowless->CanWindowlessActivate() != S_OK) {
            windowless.Reset();
        }
        HRESULT hr;
        if (windowless) {
            WINBOOL noRedraw = FALSE;
            hr = windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
        } else {
            hr = site->OnInPlaceActivate();
        }
        // Nothing has been stored yet on failure, so the control stays inactive and a later verb
        // can try again.
        if (FAILED(hr)) {
            return hr;
        }
        // State is committed only once the site has accepted activation; from here
        // InPlaceDeactivate is what undoes it.
        windowless_ = static_cast<bool>(windowless);
        inPlaceSite_ = std::move(site);
        windowlessSite_ = std::move(windowless);
        inPlaceActive_ = true;

        win::ComPtr<IOleInPlaceFrame> frame;
        win::ComPtr<IOleInPlaceUIWindow> doc;
        RECT pos{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        // If GetWindowContext fails, posRect_ keeps its earlier value and frame_ stays empty, so
        // UI activation later skips SetActiveObject.
        if (SUCCEEDED(inPlaceSite_->GetWindowContext(frame.Put(), doc.Put(), &pos, &clip, &info))) {
            posRect_ = pos;
            frame_ = std::move(frame);
        }
        // A rectangle passed by the caller overrides the position the site reported.
        if (posRect) {
            posRect_ = *posRect;
        }
        // Only windowed activation creates a child window, placed from posRect_: a rectangle
        // (10,20)-(110,70) gives a 100 by 50 window at (10,20); `this` is the create parameter
        // that ChildWindowProc stores to route the window's messages back here.
        if (!windowless_) {
            HWND parent = nullptr;
            inPlaceSite_->GetWindow(&parent);
            childWindow_ = CreateWindowExW(0, ChildWindowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                           posRect_.left, posRect_.top, posRect_.right - posRect_.left,
                                           posRect_.bottom - posRect_.top, parent, nullptr, ModuleInstance(), this);
        }
        LogLine(std::string("activate ") + (windowless_ ? "windowless" : "windowed"));
    } else if (posRect) {
        // When already active, a new rectangle goes through SetObjectRects, which moves any child
        // window and repaints.
        SetObjectRects(posRect, posRect);
    }
    // UI activation happens once; repeating a UI verb does nothing more, and an in-place-only verb
    // on a UI-active control leaves it UI active.
    if (uiActivate && !uiActive_) {
        uiActive_ = true;
        // The site hears OnUIActivate before the frame gets the active object, the mirror of
        // UIDeactivate, which clears the frame first and tells the site last.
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
    // sizeof kName counts bytes including the terminating null, so the CoTaskMemAlloc block holds
    // the whole string; the caller frees it with CoTaskMemFree.
    static const wchar_t kName[] = L"Shockwave Flash Object";
    *type = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kName));
    if (!*type) {
        return E_OUTOFMEMORY;
    }
    // std::copy moves wide characters, terminator included, from the static array into the
    // allocated block.
    std::copy(std::begin(kName), std::end(kName), *type);
    return S_OK;
}

STDMETHODIMP FlashControl::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size) {
        return E_POINTER;
    }
    // Only the content aspect is kept; the size is stored as given and read back by both GetExtent
    // overloads.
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
    // Advise calls are forwarded to adviseHolder_; without a holder they fail with E_FAIL.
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
    // A windowless or inactive control has no child window, so the out value is null and E_FAIL is
    // returned.
    return childWindow_ ? S_OK : E_FAIL;
}

STDMETHODIMP FlashControl::ContextSensitiveHelp(WINBOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::InPlaceDeactivate() {
    // Calling it again once inactive does nothing.
    if (!inPlaceActive_) {
        return S_OK;
    }
    // UI deactivation comes first, while frame_ and inPlaceSite_ are still held for
    // SetActiveObject(nullptr) and OnUIDeactivate.
    UIDeactivate();
    inPlaceActive_ = false;
    if (childWindow_) {
        DestroyWindow(childWindow_);
        childWindow_ = nullptr;
    }
    // Exactly one deactivation notice goes out: OnInPlaceDeactivateEx with no-redraw TRUE to a
    // windowless site, else OnInPlaceDeactivate.
    if (windowlessSite_) {
        windowlessSite_->OnInPlaceDeactivateEx(TRUE);
        windowlessSite_.Reset();
    } else if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
    }
    // Every site pointer is dropped, so the next ActivateInPlace negotiates windowed or windowless
    // afresh.
    inPlaceSite_.Reset();
    frame_.Reset();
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
    // The clip rectangle is ignored; the position is stored even while inactive, and a child
    // window gets its size from it, e.g. (0,0)-(320,240) gives 320 by 240.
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
    // A null result pointer is allowed; writes then go to a local.
    LRESULT dummy = 0;
    if (!result) {
        result = &dummy;
    }
    *result = 0;
    // S_OK means handled and S_FALSE hands the message back to the container; ChildWindowMessage
    // calls DefWindowProcW unless it gets S_OK.
    switch (msg) {
        case WM_RBUTTONDOWN:
            // The button-down is swallowed so the context menu appears on button-up only.
            return S_OK;
        case WM_RBUTTONUP: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HWND container = nullptr;
            // The point is in container client coordinates and is converted with the windowless
            // site's window; if there is no such window it goes to ShowContextMenu unconverted.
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
            UpdateCursor(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return S_OK;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            LogLine(std::string("mouse ") + (msg == WM_LBUTTONDOWN ? "down " : "up ") +
                    std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
            PointerInput(msg, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return S_OK;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // The key state comes from GetKeyState, as the player's patch expects of the control.
            bool shift = GetKeyState(VK_SHIFT) < 0;
            bool control = GetKeyState(VK_CONTROL) < 0;
            LogLine(std::string("key ") + (msg == WM_KEYDOWN ? "down " : "up ") + std::to_string(wParam) +
                    (shift ? " shift" : "") + (control ? " ctrl" : ""));
            KeyInput(msg, wParam);
            // A movie reacts to a key through the frame labelled "key" and the key code, as TCallLabel calls it.
            if (msg == WM_KEYDOWN) {
                // The revision is compared so only a label call that changed the player repaints;
                // key code 65, for instance, calls the label "key65".
                const uint64_t before = player_.Revision();
                player_.CallLabel("key" + std::to_string(wParam));
                if (player_.Revision() != before) {
                    Invalidate();
                }
            }
            return S_OK;
        }
        case WM_CHAR:
            // Characters are consumed with no effect.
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
    // S_FALSE means the message was not translated and goes on normally.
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
    // One sink is held; a later call replaces it and a null sink clears it, while aspects and
    // flags are kept only for GetAdvise.
    viewSink_ = win::ComPtr<IAdviseSink>::Share(sink);
    viewSinkAspects_ = aspects;
    viewSinkFlags_ = flags;
    return S_OK;
}

STDMETHODIMP FlashControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    // Each out parameter is optional.
    if (aspects) {
        *aspects = viewSinkAspects_;
    }
    if (flags) {
        *flags = viewSinkFlags_;
    }
    if (sink) {
        *sink = viewSink_.Copy().Detach();
    }
    return S_OK;
}

STDMETHODIMP FlashControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    // The index and target device are ignored; the answer is the same as IOleObject::GetExtent.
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
    // No accelerator table and no flags are reported, so the container routes no mnemonics here.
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
    // Freezes nest as a count, and an unfreeze at zero is clamped: TRUE, FALSE, FALSE leaves 0.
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
    // Only the events dispinterface has a connection point; events_ lives inside the control, and
    // the AddRef gives the caller its own reference.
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
    // Only the default source dispinterface kind is answered; any other kind clears the GUID and
    // returns E_INVALIDARG.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = kDiidShockwaveFlashEvents;
    return S_OK;
}

}  // namespace standin
