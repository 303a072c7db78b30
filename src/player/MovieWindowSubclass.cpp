// The movie control's own window, while it has one: subclassed so that its painting, right button, keys and drag
// start follow the main window's rules.
#include "package/SettingsRecord.h"
#include "player/InputRules.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/PlayerParts.h"
#include "player/Preferences.h"

namespace player {

namespace fields = package::fields;

namespace {

// The window whose control window is subclassed: the system's procedure has no room for an object pointer.
MainWindow* activeMainWindow = nullptr;

bool IsKeyMessage(UINT message) {
    return message >= WM_KEYFIRST && message <= 0x0108;
}

}  // namespace

void MainWindow::SubclassMovieWindow() {
    activeMainWindow = this;
    MovieHost* movie = parts_.Movie();
    if (!movie || !movie->Object()) {
        return;
    }
    win::ComPtr<IOleInPlaceObject> inPlace;
    if (FAILED(movie->Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.Put()))) ||
        !inPlace) {
        return;
    }
    HWND window = nullptr;
    if (SUCCEEDED(inPlace->GetWindow(&window)) && window && window != form_.Handle()) {
        movieWindow_ = window;
        previousMovieWindowProc_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::StaticMovieWindowProc)));
    }
}

void MainWindow::RestoreMovieWindow() {
    if (activeMainWindow == this) {
        activeMainWindow = nullptr;
    }
    if (movieWindow_ && previousMovieWindowProc_ && ::IsWindow(movieWindow_)) {
        ::SetWindowLongPtrA(movieWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousMovieWindowProc_));
    }
}

LRESULT CALLBACK MainWindow::StaticMovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self = activeMainWindow;
    if (!self || hwnd != self->movieWindow_) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return self->MovieWindowProc(hwnd, message, wParam, lParam);
}

LRESULT MainWindow::MovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = previousMovieWindowProc_;
    if (message == WM_NCDESTROY) {
        movieWindow_ = nullptr;
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        return ::CallWindowProcA(previous, hwnd, message, wParam, lParam);
    }
    if (message == WM_PAINT) {
        if (Opaque()) {
            return ::CallWindowProcA(previous, hwnd, message, wParam, lParam);
        }
        ::ValidateRect(hwnd, nullptr);  // nothing is drawn here, and the paint request must not repeat
        return 0;
    }
    LRESULT result = 0;
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) {
        // The control's own menu stays away; an opaque window still gets the default handling.
        if (Opaque()) {
            result = ::DefWindowProcA(hwnd, message, wParam, lParam);
        }
    } else if (IsKeyMessage(message) && PreferenceValue(preference::kKeyboardInteraction) == 0) {
        return 1;
    } else {
        result = ::CallWindowProcA(previous, hwnd, message, wParam, lParam);
    }
    const package::SettingsRecord& record = form_.Record;
    if (message == WM_LBUTTONDOWN) {
        DragStartInput drag;
        drag.dragWithMovie = record.Get(fields::DragWithMovie) != 0;
        drag.fullScreen = FullScreenActive;
        drag.maximized = CurrentlyMaximized();
        drag.dragDespiteCapture = record.Get(fields::DragDespiteCapture) != 0;
        drag.captureHeld = ::GetCapture() != nullptr;
        if (WindowDragStarts(drag)) {
            StartWindowDrag();
        }
    } else if (message == WM_LBUTTONUP) {
        ::ReleaseCapture();
    }
    return result;
}

}  // namespace player
