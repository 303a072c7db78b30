// The main window on screen. Its window procedure is a chain of three layers, each passing on what it leaves:
//   1. the input layer (MainWindowInput.cpp): the query of other programs, menu commands, painting, and the
//      movie's input rules; what the movie does not take goes to
//   2. the typed message handlers (MainWindow.cpp, one OnXxx each, the private messages of MainWindowMessages.h);
//   3. the form's own handlers and the default window procedure.
// The movie control's own window, while it has one, is subclassed (MovieWindowSubclass.cpp). Showing and closing
// are in ShowSequence.cpp, the saved placement in WindowPlacement.cpp, painting in MainWindowPaint.cpp. The state
// the window shares with the other parts is the form's WindowState.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/MessageHandlers.h"
#include "forms/Window.h"
#include "player/CaptionBar.h"
#include "player/FullScreen.h"
#include "player/ShapePainter.h"
#include "player/WindowState.h"
#include "skin/ButtonSlots.h"
#include "skin/XovFormEdge.h"

namespace player {

class MainForm;
class MovieHost;

class MainWindow : private forms::MessageHandlers {
public:
    // The window of `form`, with the movie control's host `movie` on it. Its state is the form's State().
    MainWindow(MainForm& form, MovieHost& movie);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Replaces the form's procedure (and the control's, while it has a window) and the application's filter.
    void InstallWindowProcedures();

    void FormShow();
    void FormClose();
    void SavePlacement();
    bool LoadPlacement();
    std::string PlacementKeyPath() const;

    // A key message the player itself generates: reaches the movie even with keyboard interaction off.
    LRESULT SendToMovie(UINT message, WPARAM wParam, LPARAM lParam);
    void RequestMove(bool on);
    void DrawMovie(HDC dc, int left, int top, int width, int height, bool centre);
    void ToggleMaximize();
    RECT InnerRect() const;
    // The movie control's rectangle in the client area (fitted into the movie area by LayoutMovie).
    RECT MovieRect() const { return movieRect_; }
    // Fits the control to the inner rectangle.
    void LayoutMovie();
    // Sizes the control to width x height (the movie's proportion kept when the record asks), centred in the inner
    // rectangle; the movie hears of the new size when it changed, the request changed, or `force`.
    void LayoutMovie(int width, int height, bool force);
    // The movie control's in-place user interface, switched off and on around changes of the window.
    void DeactivateMovieUi();
    void ActivateMovieUi();
    // Full-screen mode and the display-mode switch.
    FullScreen& FullScreenMode() { return *fullScreen_; }
    skin::TXovFormEdge& Edge() { return *edge_; }
    // The transparent painters and their off-screen pictures.
    ShapePainter& Painter() { return *painter_; }
    // The caption buttons' pictures: supplied by the package's skin, else built in.
    const skin::ButtonSlots& ButtonSlots() const { return buttonSlots_; }
    // The skin's caption buttons, label and icon; null until a skinned window was shown.
    CaptionBar* Caption() { return captionBar_.get(); }
    // Full-screen calls this on its way in (after switching the skin off) and on its way out (after restoring the
    // skin's state): the caption label and buttons hide for it and show again as the record asks.
    void CaptionAroundFullScreen(bool entering);
    const MainForm& Form() const { return form_; }
    // Whether this object still serves `form`: the same form whose window has not been destroyed.
    bool Serves(const MainForm& form) const { return &form == &form_ && !formGone_; }

private:
    // The input layer.
    LRESULT ReplacementProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT AnswerRunnerQuery(WPARAM wParam, LPARAM lParam);
    bool MenuCommand(WORD id);
    void GuardTaskSwitch();
    // `dropped`: the message was withheld from everyone (no after-message step follows).
    LRESULT MovieInputFilter(UINT message, WPARAM wParam, LPARAM lParam, bool& dropped);
    void AfterMessage(UINT message, bool wasDragging);
    void FilterApplicationMessage(MSG& message, bool& handled);
    bool KeyShortcut(WPARAM key);

    // The typed message handlers.
    LRESULT NextProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    forms::Handled OnMove(POINT clientOrigin) override;
    forms::Handled OnSize(UINT type, int width, int height) override;
    forms::Handled OnGetMinMaxInfo(MINMAXINFO& info) override;
    forms::Handled OnWindowPosChanging(WINDOWPOS& position) override;
    forms::Handled OnWindowPosChanged(const WINDOWPOS& position) override;
    forms::Handled OnMoving(RECT& bounds) override;
    forms::Handled OnEnterSizeMove() override;
    forms::Handled OnExitSizeMove() override;
    forms::Handled OnCopyData(HWND sender, const COPYDATASTRUCT& data) override;
    forms::Handled OnContextMenu(HWND window, POINT screen) override;
    forms::Handled OnTimer(UINT_PTR id) override;
    forms::Handled OnSysCommand(UINT command, POINT cursor) override;
    forms::Handled OnEnterMenuLoop() override;
    forms::Handled OnExitMenuLoop() override;
    forms::Handled OnHotKey(int id) override;
    forms::Handled OnClose() override;
    forms::Handled OnNcDestroy() override;
    forms::Handled OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT RefocusMovie();
    LRESULT EmptyClipboard();
    LRESULT RestoreToFront();
    LRESULT ApplyPendingMove();
    LRESULT KeyToMovie(WPARAM key, LPARAM keyData);
    void PlayerTimer(UINT_PTR id);
    void FindFrameWindow();

    // The movie control's own window (MovieWindowSubclass.cpp).
    void SubclassMovieWindow();
    void RestoreMovieWindow();
    LRESULT MovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK StaticMovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void Paint();
    bool Opaque() const;
    // Whether a child control without a window of its own (a caption button, the label, the icon) lies at a client
    // point.
    bool ControlAt(POINT point, bool /*enabledOnly*/) const;
    void SetUpCaption();
    bool CommandListed(int32_t command) const;
    bool CurrentlyMaximized() const;
    void StartWindowDrag();
    void SetUpBorderScheme();

    MainForm& form_;
    WindowState& state_;
    MovieHost& movie_;
    std::unique_ptr<skin::TXovFormEdge> edge_;
    std::unique_ptr<ShapePainter> painter_;
    skin::ButtonSlots buttonSlots_;
    std::unique_ptr<CaptionBar> captionBar_;
    std::unique_ptr<FullScreen> fullScreen_;
    // The size the movie was last laid out for.
    int lastLayoutWidth_ = 0;
    int lastLayoutHeight_ = 0;
    forms::WindowProcedure previousWindowProc_;
    forms::WindowProcedure previousHandlers_;
    std::function<void()> previousDeactivate_;
    std::function<void()> previousRestore_;
    HWND movieWindow_ = nullptr;
    WNDPROC previousMovieWindowProc_ = nullptr;
    bool installed_ = false;
    bool frameWindowFound_ = false;
    bool maximizing_ = false;
    bool formGone_ = false;  // the form's window was destroyed: the form itself goes next
    RECT movieRect_{};
    POINT lastTimerCursor_{-1, -21};
};

}  // namespace player
