// The stand-in movie control: one COM object with the OLE control interfaces the player's host uses, a dual
// dispatch interface with the movie members, and the event connection point. Its code is spread by topic:
// FlashControl.cpp (lifetime, playback glue, events, context menu), FlashOle.cpp (the OLE interfaces),
// FlashWindows.cpp (the auxiliary and child windows), FlashDispatch.cpp (the dispatch members), FlashIo.cpp
// (loading), FlashDraw.cpp (painting), EventConnectionPoint.cpp (the event sinks).
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EventConnectionPoint.h"
#include "FlashSound.h"
#include "swf/SwfPlayer.h"
#include "swf/SwfRender.h"
#include "win/ComPtr.h"

namespace standin {

// The auxiliary window's timer that steps the frames.
inline constexpr UINT_PTR kFrameTimerId = 1;

class FlashControl;
class DispatchArgs;
class DispatchReply;

// One dispatch member (FlashDispatch.cpp holds the table): a property has a read and, unless it is read-only, a
// write; a method has its number of arguments and its call.
struct DispatchMember {
    const wchar_t* name;
    DISPID id;
    int args;
    void (*get)(FlashControl& control, DispatchReply& reply);
    HRESULT (*put)(FlashControl& control, const DispatchArgs& args);
    HRESULT (*call)(FlashControl& control, const DispatchArgs& args, DispatchReply& reply);
};

class FlashControl final : public IDispatch,
                           public IOleObject,
                           public IOleInPlaceObjectWindowless,
                           public IOleInPlaceActiveObject,
                           public IViewObjectEx,
                           public IOleControl,
                           public IPersistStreamInit,
                           public IConnectionPointContainer,
                           public IProvideClassInfo2,
                           private swf::PlayerHost {
public:
    static HRESULT Create(REFIID riid, void** ppv);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch (FlashDispatch.cpp)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id,
                        REFIID riid,
                        LCID lcid,
                        WORD flags,
                        DISPPARAMS* params,
                        VARIANT* result,
                        EXCEPINFO* excep,
                        UINT* argErr) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR obj) override;
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD which, IMoniker* mk) override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** mk) override;
    STDMETHODIMP InitFromData(IDataObject* data, WINBOOL creation, DWORD reserved) override;
    STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT posRect) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** e) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** e) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE* pal) override;

    // IOleWindow (both in-place interfaces)
    STDMETHODIMP GetWindow(HWND* hwnd) override;
    STDMETHODIMP ContextSensitiveHelp(WINBOOL enter) override;

    // IOleInPlaceObjectWindowless
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override;
    STDMETHODIMP OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    STDMETHODIMP GetDropTarget(IDropTarget** target) override;

    // IOleInPlaceActiveObject
    STDMETHODIMP TranslateAccelerator(LPMSG msg) override;
    STDMETHODIMP OnFrameWindowActivate(WINBOOL activate) override;
    STDMETHODIMP OnDocWindowActivate(WINBOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, WINBOOL frame) override;
    STDMETHODIMP EnableModeless(WINBOOL enable) override;

    // IViewObjectEx (FlashDraw.cpp for Draw)
    STDMETHODIMP Draw(DWORD aspect,
                      LONG index,
                      void* aspectInfo,
                      DVTARGETDEVICE* target,
                      HDC targetDc,
                      HDC dc,
                      LPCRECTL bounds,
                      LPCRECTL wbounds,
                      WINBOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                      ULONG_PTR contArg) override;
    STDMETHODIMP GetColorSet(DWORD aspect,
                             LONG index,
                             void* aspectInfo,
                             DVTARGETDEVICE* target,
                             HDC targetDc,
                             LOGPALETTE** colors) override;
    STDMETHODIMP Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
    STDMETHODIMP Unfreeze(DWORD freeze) override;
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) override;
    STDMETHODIMP GetRect(DWORD aspect, LPRECTL rect) override;
    STDMETHODIMP GetViewStatus(DWORD* status) override;
    STDMETHODIMP QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT loc, LONG closeHint, DWORD* hit) override;
    STDMETHODIMP QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT loc, LONG closeHint, DWORD* hit) override;
    STDMETHODIMP GetNaturalExtent(DWORD aspect,
                                  LONG index,
                                  DVTARGETDEVICE* target,
                                  HDC targetDc,
                                  DVEXTENTINFO* info,
                                  LPSIZEL size) override;

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
    STDMETHODIMP OnMnemonic(MSG* msg) override;
    STDMETHODIMP OnAmbientPropertyChange(DISPID id) override;
    STDMETHODIMP FreezeEvents(WINBOOL freeze) override;

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM stream) override;
    STDMETHODIMP Save(LPSTREAM stream, WINBOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
    STDMETHODIMP InitNew() override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** e) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override;

    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override;

    // Called by the auxiliary window.
    // One frame step; with startOnly only the first frame's actions when they have not run yet.
    void OnFrameTimer(bool startOnly = false);
    // The wave device is done with a buffer.
    void OnWaveDone();
    void OnMenuCommand(UINT id);
    // Paints the movie into any device context (FlashDraw.cpp).
    void RenderToDc(HDC dc, const RECT& bounds);
    // The child window's painting while the control is active with a window of its own.
    LRESULT ChildWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    FlashControl();
    ~FlashControl();

    // swf::PlayerHost
    void OnFsCommand(const std::string& command, const std::string& args) override;
    std::optional<std::string> LoadText(const std::string& url) override;
    void OnVariableChanged(const std::string& name, const std::string& value) override;

    // A reference of its own for the length of a call whose callbacks may release the control.
    win::ComPtr<IUnknown> Hold() { return win::ComPtr<IUnknown>::Share(static_cast<IDispatch*>(this)); }
    HRESULT ActivateInPlace(bool uiActivate, const RECT* posRect);
    void Invalidate();
    void FireEvent(DISPID id, const std::wstring* args, int count, const char* logName);
    void FireNumberEvent(DISPID id, LONG value);
    void ShowContextMenu(POINT screen);
    // Movie loading (FlashIo.cpp).
    HRESULT LoadStream(IStream* stream);
    HRESULT LoadMovieBytes(std::vector<uint8_t> swfBytes, const char* origin);
    std::optional<std::vector<uint8_t>> ReadLocation(const std::string& url, const char* kind);
    std::string ResolvePath(const std::string& location);
    // Dispatch members (FlashDispatch.cpp).
    static std::span<const DispatchMember> DispatchMembers();
    static const DispatchMember* FindDispatchMember(DISPID id);
    HRESULT InvokeMember(const DispatchMember& member,
                         WORD flags,
                         DISPPARAMS* params,
                         VARIANT* result,
                         std::string& log);
    // Loads the movie file or URL at `location` (Movie, LoadMovie).
    HRESULT LoadMovieFrom(const std::wstring& location);
    std::string ToMovieText(const wchar_t* text) const;
    std::wstring FromMovieText(const std::string& text) const;
    bool TransparentMode() const;
    swf::Rgba BackgroundRgba() const;
    void SetScaleMode(int mode);
    void ResetView();
    // Stage twips to the pixels of `dest`, by the scale mode and the zoom rectangle (a movie is loaded).
    swf::Matrix StageView(const swf::IntRect& dest) const;
    // Stage twips to the container's pixels, the control standing at its position rectangle.
    swf::Matrix StageViewOnHost() const {
        return StageView({posRect_.left, posRect_.top, posRect_.right, posRect_.bottom});
    }
    // Whether a button of the main timeline lies under a point of the container (its hit area's bounds).
    bool OverButton(POINT point) const;
    // The cursor for a point, set with SetCursor; logs when what it asked for or what happened changes.
    void UpdateCursor(POINT point);
    // The engine's input: the pointer (container client coordinates) carried into the stage's twips, keys as they
    // come; the control is redrawn when a script ran or a button changed.
    void PointerInput(UINT msg, POINT point);
    void KeyInput(UINT msg, WPARAM key);
    // Asks GetKeyState for every key at each frame step; logs when the set of held keys changes.
    void PollKeys();

    LONG refs_ = 1;
    HWND auxWindow_ = nullptr;
    HWND childWindow_ = nullptr;
    win::ComPtr<IOleClientSite> clientSite_;
    win::ComPtr<IOleInPlaceSite> inPlaceSite_;
    win::ComPtr<IOleInPlaceSiteWindowless> windowlessSite_;
    win::ComPtr<IOleInPlaceFrame> frame_;
    win::ComPtr<IOleAdviseHolder> adviseHolder_;
    win::ComPtr<IAdviseSink> viewSink_;
    DWORD viewSinkAspects_ = 0, viewSinkFlags_ = 0;
    EventConnectionPoint events_{this};
    bool inPlaceActive_ = false;
    int drawings_ = 0;
    bool uiActive_ = false;
    bool windowless_ = false;
    int freezeCount_ = 0;
    RECT posRect_{};
    SIZEL extent_{14552, 10583};  // 550 x 400 pixels in HIMETRIC

    swf::MoviePlayer player_{this};
    std::shared_ptr<swf::Movie> movie_;
    uint64_t drawnRevision_ = 0;
    LONG version_ = 0;
    // Properties.
    std::wstring wmode_ = L"Window";
    LONG backgroundColor_ = -1;  // COLORREF; -1: the movie's own
    bool menu_ = true;
    std::wstring quality2_ = L"High";
    int scaleMode_ = 0;
    int alignMode_ = 0;
    std::wstring salign_, base_, movieUrl_, swRemote_, flashVars_, allowScriptAccess_ = L"sameDomain", movieData_;
    bool deviceFont_ = false, embedMovie_ = false;
    swf::Rect view_{};  // visible part of the stage, twips
    bool viewSet_ = false;
    WaveOutput wave_;
    std::string lastCursorLine_;
    std::string lastKeysLine_ = "keys down";
};

// Module lifetime (ControlModule.cpp).
void ModuleLock();
void ModuleUnlock();
HINSTANCE ModuleInstance();
// Registers the window classes once per process; returns the class atoms' names.
const wchar_t* AuxWindowClass();
const wchar_t* ChildWindowClass();
// Posted to the auxiliary window after a load: runs the first frame's actions soon.
UINT StartMessage();
LRESULT CALLBACK AuxWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChildWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace standin
