// Entering and leaving full-screen, and the display-mode switch on the system's display.
#include "player/FullScreen.h"

#include <cmath>
#include <cwchar>
#include <optional>
#include <string>

#include "hooks/DrawingHooks.h"
#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/MovieCommands.h"
#include "player/MovieHost.h"
#include "player/Preferences.h"
#include "player/ShapePainter.h"
#include "player/WindowSurface.h"
#include "win/ScopeGuards.h"
#include "win/Variant.h"

namespace player {

namespace fields = package::fields;

namespace {

// The control's scale-mode property.
constexpr DISPID kScaleModeDispid = 120;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Returns an empty string for empty input without calling the system. Otherwise the first call
// only measures how many wide characters the text needs, and the second fills a buffer of exactly
// that size; a measurement of 0 (the conversion failed) also gives an empty string.
std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    }
    return out;
}

// A movie variable as a decimal number; none when it is missing or not wholly a number.
std::optional<float> NumberVariable(MovieHost& movie, const std::wstring& name) {
    // The whole text must parse as a number: "12.5" gives 12.5, while "12px" stops at 'p' and
    // gives none. Infinities and NaN are refused too, so a caller never scales by them.
    const std::wstring text = movie.GetVariable(name);
    if (text.empty()) {
        return std::nullopt;
    }
    wchar_t* end = nullptr;
    const float value = std::wcstof(text.c_str(), &end);
    if (end == text.c_str() || *end != L'\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Copies the dispatcher's requested mode field by field; an empty request gives a mode of 0 x 0.
DisplayMode ToMode(const commands::DisplayModeRequest& request) {
    return {request.width, request.height, request.bitsPerPixel};
}

// The display through the system's display settings: a switch asked for full-screen use is undone by the system
// when the program ends, and by Restore before.
class SystemDisplay : public DisplayModeDevice {
public:
    // Only checks that the current settings can be read. Nothing is held open, which is why Close
    // has nothing to do.
    bool Open() override {
        DEVMODEA current{};
        current.dmSize = sizeof current;
        return ::EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current) != FALSE;
    }
    // 0 when the screen's device context cannot be had; the switch then asks the driver for depth
    // 0.
    int32_t CurrentBitsPerPixel() override {
        win::WindowDc screen(nullptr);
        return screen.Get() ? ::GetDeviceCaps(screen.Get(), BITSPIXEL) : 0;
    }
    // Only width, height and depth are flagged as set, so the system picks the refresh rate.
    // CDS_FULLSCREEN keeps the change temporary rather than storing it.
    bool SetMode(int32_t width, int32_t height, int32_t bitsPerPixel) override {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        return ::ChangeDisplaySettingsExA(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr) == DISP_CHANGE_SUCCESSFUL;
    }
    // A null mode with no flags returns the display to its stored settings.
    void Restore() override { ::ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr); }
    void Close() override {}
};

}  // namespace

// state_ is the form's window state, shared with the rest of the player; the system display is
// used until SetDisplayDevice replaces it.
FullScreen::FullScreen(MainForm& form, MainWindow& window)
    : form_(form), window_(window), state_(form.State()), device_(std::make_unique<SystemDisplay>()) {}

// A display still switched when the object goes away is given back here; a Leave that already
// restored it leaves nothing to do.
FullScreen::~FullScreen() {
    RestoreDisplayMode();
}

void FullScreen::SetDisplayDevice(std::unique_ptr<DisplayModeDevice> device) {
    device_ = std::move(device);
}

// While the record's full-screen field is non-zero every request becomes "on", so full-screen
// cannot be left. Nothing happens when the state would not change or the window has no handle yet.
void FullScreen::Set(bool on) {
    if (form_.Record().Get(fields::FullScreen) != 0) {
        on = true;
    }
    if (on == state_.FullScreenActive || !form_.HandleAllocated()) {
        return;
    }
    // The flag is stored before Enter or Leave runs. The movie's UI is deactivated around the
    // change, then deactivated once more and activated so it picks up the new window.
    state_.FullScreenActive = on;
    window_.DeactivateMovieUi();
    if (on) {
        Enter();
    } else {
        Leave();
    }
    window_.DeactivateMovieUi();
    window_.ActivateMovieUi();
}

// Bounds, style, maximized state and the edge's state are saved before anything changes; Leave
// puts each of them back.
void FullScreen::Enter() {
    HWND hwnd = form_.Handle();
    savedBounds_ = form_.BoundsRect();
    savedStyle_ = ::GetWindowLongPtrA(hwnd, GWL_STYLE);
    savedMaximized_ = ::IsZoomed(hwnd) != FALSE;
    savedEdgeActive_ = window_.Edge().Active();
    EnsurePlayerTimer();
    window_.Edge().SetActive(false);
    window_.CaptionAroundFullScreen(true);
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, (savedStyle_ & ~LONG_PTR(WS_CAPTION | WS_THICKFRAME)) | WS_VISIBLE);
    SwitchDisplayMode();
    // The monitor's rectangles follow a new resolution.
    form_.Monitor().Reselect(form_);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    // After a switch the window covers the new mode from the origin. SwitchDisplayMode has already
    // recorded the desktop bounds, so the unswitched path's steps are skipped.
    if (displayModeChanged_) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, switchedMode_.width, switchedMode_.height, flags);
        MakeOffscreenBitmaps();
        return;
    }
    RecordDesktopBounds();
    const RECT& m = state_.MonitorRect;
    ::SetWindowPos(hwnd, nullptr, m.left, m.top, Width(m), Height(m), flags);
    window_.LayoutMovie(Width(m), Height(m), false);
    MakeOffscreenBitmaps();
    ::SetWindowPos(hwnd, nullptr, m.left, m.top, Width(m), Height(m), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The display mode is restored first, so the saved bounds are applied on the desktop they were
// taken from.
void FullScreen::Leave() {
    HWND hwnd = form_.Handle();
    EnsurePlayerTimer();
    if (displayModeChanged_) {
        RestoreDisplayMode();
        RecordDesktopBounds();
    }
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, savedStyle_);
    ::SetWindowPos(hwnd, nullptr, savedBounds_.left, savedBounds_.top, Width(savedBounds_), Height(savedBounds_),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    window_.Edge().SetActive(savedEdgeActive_);
    window_.CaptionAroundFullScreen(false);
    const bool maximized = ::IsZoomed(hwnd) != FALSE;
    // The maximized state is only changed when it differs from the saved one, so a window that was
    // restored is not restored again.
    if (savedMaximized_ != maximized) {
        ::ShowWindow(hwnd, savedMaximized_ ? SW_MAXIMIZE : SW_RESTORE);
    }
    // WM_SIZE is sent by hand with the current client size, so the window's size handling runs for
    // the restored frame even when no show call was made.
    RECT client{};
    ::GetClientRect(hwnd, &client);
    ::SendMessageA(hwnd, WM_SIZE, savedMaximized_ ? SIZE_MAXIMIZED : SIZE_RESTORED,
                   MAKELPARAM(client.right, client.bottom));
    const RECT inner = window_.InnerRect();
    window_.LayoutMovie(Width(inner), Height(inner), false);
    MakeOffscreenBitmaps();
    // Only a preference value of exactly 1 puts the window back on top; any other value, including
    // the 0 read before preferences load, makes it not topmost.
    const bool onTop = PreferenceValue(preference::kAlwaysOnTop) == 1;
    ::SetWindowPos(hwnd, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

// Without a command dispatcher the last requested mode is 0 x 0, so a "last requested" code ends
// as Refused. NotAsked returns without touching displayModeChanged_.
void FullScreen::SwitchDisplayMode() {
    const int32_t code = form_.Record().Get(fields::FullScreenDisplayMode);
    MovieCommands* commands = form_.Commands();
    const DisplayMode last = commands ? ToMode(commands->Dispatcher().RequestedDisplayMode()) : DisplayMode{};
    const SwitchOutcome outcome = player::SwitchDisplayMode(code, last, *device_);
    switch (outcome.result) {
        case SwitchResult::NotAsked:
            return;
        case SwitchResult::InitFailed:
            // Nothing was switched: the window covers the monitor at its resolution.
            ::MessageBoxA(form_.Handle(), kDisplayModeInitFailed, form_.App().Title().c_str(), MB_OK);
            displayModeChanged_ = false;
            return;
        case SwitchResult::Refused:
            displayModeChanged_ = false;
            return;
        case SwitchResult::Switched:
            break;
    }
    // The mode that succeeded is handed back to the dispatcher, so a later "last requested" code
    // asks for it again.
    displayModeChanged_ = true;
    switchedMode_ = outcome.mode;
    RecordDesktopBounds();
    if (commands) {
        const DisplayMode& m = outcome.mode;
        commands->Dispatcher().SetRequestedDisplayMode({m.width, m.height, m.bitsPerPixel});
    }
    // The movie's drawing asks for the depth of the mode it now runs in.
    hooks::Drawing().fullScreenDisplayMode = code;
    hooks::Drawing().setModeBitsPerPixel = outcome.mode.bitsPerPixel;
}

// The no-area marker is set first, so every early return below leaves "no area". The movie host,
// the command dispatcher and both the label and object names are required.
void FullScreen::ComputeArea() {
    state_.PaintedRect.bottom = kNoAreaMarker;
    MovieCommands* commands = form_.Commands();
    MovieHost* movie = form_.Movie().Host();
    if (!commands || !movie) {
        return;
    }
    const commands::CommandDispatcher& dispatcher = commands->Dispatcher();
    if (dispatcher.BoundsLabel().empty() || dispatcher.BoundsObject().empty()) {
        return;
    }
    // The movie updates the clip's bounds in the frame it named.
    win::Variant call[2] = {win::Variant(FromUtf8(dispatcher.BoundsTarget())),
                            win::Variant(FromUtf8(dispatcher.BoundsLabel()))};
    // The named frame label is called on the target so the movie refreshes the clip's bounds
    // before the four variables are read.
    movie->Call(L"TCallLabel", win::Variant::Raw(call), 2);
    const std::wstring object = FromUtf8(dispatcher.BoundsObject());
    const std::optional<float> xMin = NumberVariable(*movie, object + L".xMin");
    const std::optional<float> xMax = NumberVariable(*movie, object + L".xMax");
    const std::optional<float> yMin = NumberVariable(*movie, object + L".yMin");
    const std::optional<float> yMax = NumberVariable(*movie, object + L".yMax");
    int32_t scaleMode = 0;
    // All four bounds must be numbers and the scale mode property must be readable; otherwise the
    // marker stays.
    if (!xMin || !xMax || !yMin || !yMax || !movie->GetInt(kScaleModeDispid, &scaleMode)) {
        return;
    }
    const RECT control = window_.MovieRect();
    const MovieHeader& header = state_.Header;
    // The stage size passed on is in twips, taken from the movie header's stage limits.
    const std::optional<Rect> area = FullScreenArea(
        static_cast<ScaleMode>(scaleMode), {*xMin, *xMax, *yMin, *yMax},
        {state_.MonitorRect.left, state_.MonitorRect.top, state_.MonitorRect.right, state_.MonitorRect.bottom},
        {Width(control), Height(control)}, header.StageXMax - header.StageXMin, header.StageYMax - header.StageYMin);
    if (area) {
        state_.PaintedRect = {area->left, area->top, area->right, area->bottom};
    }
}

// The flag is cleared before the device calls, so a second call (from Leave and then the
// destructor) does nothing.
void FullScreen::RestoreDisplayMode() {
    if (!displayModeChanged_) {
        return;
    }
    displayModeChanged_ = false;
    device_->Restore();
    device_->Close();
}

// SetTimer on the same window with the same ID replaces an existing timer, so calling this on both
// entering and leaving keeps a single player timer. The returned ID, or 0 on failure, is stored in
// DragTimerId.
void FullScreen::EnsurePlayerTimer() {
    state_.DragTimerId = ::SetTimer(form_.Handle(), timer::kPlayer, timer::kPlayerPeriodMs, nullptr);
}

// The bounds are those of the virtual screen spanning every monitor: with a 1920-wide monitor left
// of the primary one, left is -1920 and right is 1920 for two 1920-wide screens.
void FullScreen::RecordDesktopBounds() {
    RECT& d = state_.DesktopBounds;
    d.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    d.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    d.right = d.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    d.bottom = d.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

// Only a transparent surface needs the painter's off-screen bitmaps, which must follow the
// window's new size.
void FullScreen::MakeOffscreenBitmaps() {
    if (IsTransparent(form_.Surface())) {
        window_.Painter().MakeOffscreenBitmaps();
    }
}

}  // namespace player
