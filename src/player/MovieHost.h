// Hosts the movie control without a window of its own: one site object for the OLE container interfaces, an
// event sink for the control's events, and typed calls through the control's dispatch interface.
// Player logic sees only this class and its callbacks, never OLE.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "win/ComPtr.h"

namespace player {

extern const CLSID kMovieControlClsid;       // {D27CDB6E-AE6D-11CF-96B8-444553540000}
extern const IID kMovieControlInterfaceIid;  // {D27CDB6C-AE6D-11CF-96B8-444553540000}
extern const IID kMovieControlEventsIid;     // {D27CDB6D-AE6D-11CF-96B8-444553540000}

// Dispatch identifiers of the control's properties.
namespace dispid {
constexpr DISPID kQuality = 105;
constexpr DISPID kLoop = 106;
constexpr DISPID kBackgroundColor = 123;
constexpr DISPID kPlaying = 125;
constexpr DISPID kWMode = 133;
constexpr DISPID kMenu = 135;
constexpr DISPID kScale = 137;
constexpr DISPID kQuality2 = 141;
constexpr DISPID kFSCommandEvent = 150;
}  // namespace dispid

class MovieSite;
class MovieEventSink;

class MovieHost {
public:
    struct Callbacks {
        // The control raised FSCommand(command, arguments).
        std::function<void(const std::wstring&, const std::wstring&)> fsCommand;
        // The control invalidated a rectangle (before the host window is invalidated as a whole).
        std::function<void()> invalidatedRect;
    };

    // Creates the control by its class identifier through the registry, or from `factory` (the class object of a
    // control module loaded without registration) when one is given, and gives it a site on `hostWindow`.
    // Returns null (and the failure in *result) when the control cannot be created or refuses its site.
    static std::unique_ptr<MovieHost> Create(HWND hostWindow,
                                             Callbacks callbacks,
                                             HRESULT* result = nullptr,
                                             IClassFactory* factory = nullptr);
    ~MovieHost();  // deactivates, unadvises, closes, drops the site, releases, in that order

    MovieHost(const MovieHost&) = delete;
    MovieHost& operator=(const MovieHost&) = delete;

    // Properties by dispatch identifier.
    HRESULT GetProperty(DISPID id, VARIANT* value);
    HRESULT PutProperty(DISPID id, const VARIANT& value);
    HRESULT PutString(DISPID id, const std::wstring& value);
    HRESULT PutInt(DISPID id, int32_t value);
    HRESULT PutBool(DISPID id, bool value);
    bool GetInt(DISPID id, int32_t* value);
    // Methods by name; arguments in natural order.
    HRESULT Call(const wchar_t* name, const VARIANT* args, unsigned count, VARIANT* result = nullptr);

    int32_t FlashVersion();  // 0 when the control cannot say
    HRESULT SetVariable(const std::wstring& name, const std::wstring& value);
    std::wstring GetVariable(const std::wstring& name);
    HRESULT Play();

    // Hands the movie to the control through a stream over `block` that does not free it.
    HRESULT LoadFromGlobal(HGLOBAL block);
    // Connects the control's events (FSCommand) to the callbacks.
    HRESULT ConnectEvents();
    // Draws the control's content (OleDraw) into dc over bounds.
    HRESULT DrawContent(HDC dc, const RECT& bounds);
    // Draws through IViewObject, as the window's painting does.
    HRESULT Draw(HDC dc, const RECT& bounds);
    // Activates the control in place with a child window of its own on the host window.
    HRESULT ActivateWindowed(const RECT& bounds);
    // Activates the control in place without a window of its own, covering `bounds` of the host window.
    HRESULT ActivateWindowless(const RECT& bounds);
    HRESULT SetBounds(const RECT& bounds);
    bool IsWindowless() const;

    // Gives a window message of the host to the control; S_FALSE when the control did not handle it.
    HRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    IOleInPlaceObjectWindowless* Windowless() const { return windowless_.Get(); }
    IDispatch* Dispatch() const { return dispatch_.Get(); }
    IOleObject* Object() const { return object_.Get(); }
    HWND HostWindow() const { return hostWindow_; }

private:
    MovieHost(HWND hostWindow, Callbacks callbacks);

    HWND hostWindow_;
    Callbacks callbacks_;
    win::ComPtr<MovieSite> site_;
    win::ComPtr<IOleObject> object_;
    win::ComPtr<IDispatch> dispatch_;
    win::ComPtr<IOleInPlaceObjectWindowless> windowless_;
    win::ComPtr<IViewObject> view_;
    win::ComPtr<IConnectionPoint> eventsPoint_;
    DWORD eventsCookie_ = 0;
    win::ComPtr<MovieEventSink> sink_;
};

}  // namespace player
