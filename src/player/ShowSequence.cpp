// The main window's show and close handlers: the order in which the window gets its size, place and skin before it
// is shown.
#include <windows.h>

#include "package/SettingsRecord.h"
#include "player/CaptionButtons.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/MovieHost.h"
#include "player/Preferences.h"
#include "player/ShowGeometry.h"
#include "player/StartupTrace.h"

namespace player {

namespace fields = package::fields;

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

}  // namespace

void MainWindow::SetUpBorderScheme() {
    state_.SchemeLoaded = false;
    auto& stream = form_.Package().frameSchemeStream;
    if (form_.Record().Get(fields::UseBorderScheme) != 1 || !stream) {
        return;
    }
    const std::string& extension = form_.Package().frameSchemeExtension;
    try {
        state_.SchemeLoaded = LoadBorderScheme(*edge_, buttonSlots_, stream->Bytes(), extension);
    } catch (const std::exception&) {
        // A scheme that cannot be read leaves the window without a skin.
    }
    if (extension == ".bsc") {
        LoadButtonStreams(buttonSlots_, form_.Package().buttonImageStreams, form_.Package().buttonImageMarkers);
    }
}

void MainWindow::SetUpCaption() {
    if (!captionBar_) {
        CaptionBar::Actions actions;
        actions.minimize = [this] { ::PostMessageA(form_.Handle(), WM_COMMAND, command::kMinimize, 0); };
        actions.toggleMaximize = [this] { ToggleMaximize(); };
        actions.close = [this] { ::PostMessageA(form_.Handle(), WM_CLOSE, 0, 0); };
        actions.maximized = [this] { return CurrentlyMaximized(); };
        actions.processMessages = [this] { form_.App().ProcessMessages(); };
        captionBar_ = std::make_unique<CaptionBar>(form_.Handle(), state_, form_.Record(), *edge_, buttonSlots_,
                                                   std::move(actions));
        edge_->ControlAt = [this](POINT point, bool) -> const void* {
            return captionBar_ ? captionBar_->Pointer(captionBar_->At(point)) : nullptr;
        };
        edge_->OnDragQuery = [this](skin::TXovFormEdge&, const void* control, bool& allow) {
            if (captionBar_) {
                captionBar_->DragQuery(control, allow);
            }
        };
    }
    captionBar_->SetUp();
    ::SetTimer(form_.Handle(), timer::kPolling, timer::kPollingPeriodMs, nullptr);
}

void MainWindow::CaptionAroundFullScreen(bool entering) {
    if (!captionBar_) {
        return;
    }
    if (entering) {
        captionBar_->HideForFullScreen();
    } else {
        captionBar_->ShowAfterFullScreen(edge_->Active());
    }
    ::InvalidateRect(form_.Handle(), nullptr, FALSE);
}

bool MainWindow::ControlAt(POINT point, bool) const {
    return captionBar_ && captionBar_->At(point) != CaptionControl::None;
}

void MainWindow::FormShow() {
    if (form_.StartupFailed() || form_.StartupAborted()) {
        return;
    }
    const package::SettingsRecord& record = form_.Record();
    HWND hwnd = form_.Handle();
    // Taskbar button, preferences and the package's cursor. The application window carries the program's one
    // taskbar button (the main window is owned by it and gets none).
    form_.App().SetTaskbarButton(record.Get(fields::HideTaskbarButton) != 1);
    StartupMark("show sequence");
    form_.Preferences().Load();
    const std::string& cursorPath = form_.Package().cursorFilePath;
    if (!cursorPath.empty() && ::GetFileAttributesA(cursorPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (HCURSOR cursor = ::LoadCursorFromFileA(cursorPath.c_str())) {
            ::SetCursor(cursor);
            ::SetClassLongPtrA(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
        }
        ::DeleteFileA(cursorPath.c_str());
    }
    // The in-memory files go to the movie before it asks for them.
    for (auto& file : form_.Package().inMemoryFiles) {
        if (file.stream) {
            form_.ImportHooks().SetFile(file.name, file.stream->Bytes());
            file.stream.reset();
        }
    }
    form_.Package().inMemoryFiles.clear();
    const std::string engineVars = "EnginePresent=1";
    form_.ImportHooks().SetFile("EngineVars.txt", std::vector<uint8_t>(engineVars.begin(), engineVars.end()));
    // In command mode the window never shows: only the preferences dialog opens.
    if (form_.CommandMode()) {
        form_.Preferences().OpenSetupLater();
        return;
    }
    // What the desktop preferences switch on.
    if (PreferenceValue(preference::kSystemTrayIcon) == 1) {
        form_.Preferences().MoveToTray();
    }
    form_.Preferences().ApplyDesktopIcon();
    // The movie's size from its header; the skin stays off until the bounds are known.
    const MovieHeader& header = state_.Header;
    state_.MovieWidth = (header.StageXMax - header.StageXMin) / 20;
    state_.MovieHeight = (header.StageYMax - header.StageYMin) / 20;
    edge_->SetActive(false);
    // Full-screen covers the monitor; otherwise the skin's scheme and the custom size decide the bounds.
    const bool fullScreen = record.Get(fields::FullScreen) != 0;
    const bool customSize = record.Get(fields::CustomSize) != 0;
    if (fullScreen) {
        state_.FullScreenPending = true;
        const RECT& m = state_.MonitorRect;
        form_.SetBounds(m.left, m.top, Width(m), Height(m));
    } else {
        edge_->SetDrawBackground(false);
        if (record.Get(fields::Resizable)) {
            edge_->SetSizingWidth(record.Get(fields::SizingBorderWidth));
        }
        SetUpBorderScheme();
        if (customSize) {
            const RECT& m = state_.MonitorRect;
            const WindowSize size = CustomWindowSize(record.Get(fields::WindowWidth), record.Get(fields::WindowHeight),
                                                     record.Get(fields::SizeInPercent) != 0, Width(m), Height(m));
            const RECT bounds = form_.BoundsRect();
            form_.SetBounds(bounds.left, bounds.top, size.width, size.height);
        }
    }
    // The skin's caption elements need the scheme loaded above.
    if (!fullScreen && record.Get(fields::UseBorderScheme) == 1 && state_.SchemeLoaded) {
        SetUpCaption();
        edge_->SetActive(true);
    }
    // Frame sizes: what the skin or the system frame adds around the movie.
    RECT bounds = form_.BoundsRect();
    int neededWidth = 0;
    int neededHeight = 0;
    if (edge_->Active() && edge_->Hooked()) {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        const RECT inner = InnerRect();
        neededWidth = Width(client) + state_.MovieWidth - Width(inner);
        neededHeight = Height(client) + state_.MovieHeight - Height(inner);
    } else {
        RECT needed{0, 0, state_.MovieWidth, state_.MovieHeight};
        ::AdjustWindowRectEx(&needed, static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
        neededWidth = Width(needed);
        neededHeight = Height(needed);
    }
    state_.FrameExtraWidth = neededWidth - state_.MovieWidth;
    state_.FrameExtraHeight = neededHeight - state_.MovieHeight;
    // The window's size: fitted to the movie, or the movie's size plus the frame.
    if (customSize) {
        const WindowSize fitted = FitToMovie({Width(bounds), Height(bounds)}, state_.MovieWidth, state_.MovieHeight,
                                             state_.FrameExtraWidth, state_.FrameExtraHeight);
        form_.SetBounds(bounds.left, bounds.top, fitted.width, fitted.height);
    } else {
        form_.SetBounds(bounds.left, bounds.top, neededWidth, neededHeight);
    }
    // The saved placement overrides the record's position.
    state_.FloatingRect = form_.BoundsRect();
    state_.StartMaximized = record.Get(fields::StartMaximized) != 0;
    const bool remember = record.Get(fields::RememberPlacement) != 0;
    if (remember && !LoadPlacement()) {
        bounds = form_.BoundsRect();
        form_.SetBounds(record.Get(fields::WindowLeft), record.Get(fields::WindowTop), Width(bounds), Height(bounds));
    }
    // Maximized at start: the monitor's rectangle.
    if (state_.StartMaximized) {
        const RECT& m = state_.MonitorRect;
        form_.SetBounds(m.left, m.top, Width(m), Height(m));
    }
    // The area the placement is measured in: the whole screen for a window on top, else the work area.
    RECT area{};
    if (PreferenceValue(preference::kAlwaysOnTop) == 1 && record.Get(fields::PlaceInWorkAreaOnTop) == 0) {
        area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    } else if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        area = state_.WorkRect;
    }
    // Placement by the record: docked to an edge, or placed by the horizontal and vertical rules.
    form_.Docking().Prepare();
    int32_t dockAt = kDockNone;
    if (!fullScreen && !state_.StartMaximized && !remember) {
        const int32_t vertical = record.Get(fields::VerticalPlacement);
        const int32_t horizontal = record.Get(fields::HorizontalPlacement);
        bounds = form_.BoundsRect();
        if ((vertical == 1 && record.Get(fields::DockTop)) || (vertical == 3 && record.Get(fields::DockBottom))) {
            form_.SetBounds(bounds.left, bounds.top, Width(area), record.Get(fields::DockSize));
            dockAt = vertical == 1 ? kDockTop : kDockBottom;
        } else if ((horizontal == 1 && record.Get(fields::DockLeft)) ||
                   (horizontal == 3 && record.Get(fields::DockRight))) {
            form_.SetBounds(bounds.left, bounds.top, record.Get(fields::DockSize), Height(area));
            dockAt = horizontal == 1 ? kDockLeft : kDockRight;
        } else {
            const RECT& m = state_.MonitorRect;
            const int left =
                PlacedCoordinate(horizontal, record.Get(fields::WindowLeft), Width(bounds), m.left, m.right);
            const int top = PlacedCoordinate(vertical, record.Get(fields::WindowTop), Height(bounds), m.top, m.bottom);
            form_.SetBounds(left, top, Width(bounds), Height(bounds));
        }
    }
    if (dockAt != kDockNone) {
        form_.Docking().SetDockEdge(dockAt);
    }
    // Docking is possible once the window has its place.
    if (AnyDockingEdge(record)) {
        state_.DockingEnabled = true;
    }
    // The movie takes the inner rectangle, then the window shows.
    state_.ReferenceBounds = form_.BoundsRect();
    LayoutMovie();
    StartupMark("placed");
    if (!form_.App().IsMinimized()) {
        ::ShowWindow(hwnd, state_.StartMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
        ::SetForegroundWindow(hwnd);
        ::SetActiveWindow(hwnd);
        ::SetFocus(hwnd);
    }
    // A window shown maximized has the restore picture on its maximize button.
    if (captionBar_ && state_.StartMaximized) {
        captionBar_->ResetMaximizeButton();
    }
    StartupMark("shown");
    state_.DragTimerId = ::SetTimer(hwnd, timer::kPlayer, timer::kPlayerPeriodMs, nullptr);
    ::SetTimer(hwnd, timer::kPaintRate, timer::kPaintRatePeriodMs, nullptr);
    // A layered window shows nothing and a region window only its empty region until the first transparent paint.
    if (IsTransparent(form_.Surface())) {
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT);
    }
    // The form's colour is the key colour, resolved to a plain colour.
    edge_->FormColor = state_.KeyColor & 0xFFFFFF;
    // Full-screen is switched on by a posted message, after the window has shown.
    if (state_.FullScreenPending && !form_.App().IsMinimized()) {
        state_.FullScreenPending = false;
        ::PostMessageA(hwnd, msg::kFullScreen, 1, 0);
    }
}

void MainWindow::FormClose() {
    state_.Closing = true;
    // The placement saved is the window's own, not the full-screen one.
    fullScreen_->Set(false);
    // In command mode the window was never placed: its off-screen bounds are not a placement.
    if (!form_.CommandMode()) {
        SavePlacement();
    }
    if (movie_.Windowless()) {
        movie_.Windowless()->UIDeactivate();
    }
}

}  // namespace player
