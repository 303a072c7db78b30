// The main window on screen. Its window procedure is a chain of three layers, each passing on what it leaves:
//   1. the input layer (MainWindowInput.cpp): the query of other programs, menu commands, painting, and the
//      movie's input rules; what the movie does not take goes to
//   2. the typed message handlers (MainWindow.cpp, one OnXxx each, the private messages of MainWindowMessages.h);
//   3. the form's own handlers and the default window procedure.
// The movie control's own window, while it has one, is subclassed (MovieWindowSubclass.cpp). Showing and closing
// are in ShowSequence.cpp, the saved placement in WindowPlacement.cpp, painting in MainWindowPaint.cpp.
#pragma once

#include <windows.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/MessageHandlers.h"
#include "forms/Window.h"
#include "player/ShowHooks.h"
#include "skin/XovFormEdge.h"

namespace player {

class MainForm;
class PlayerFormParts;

class MainWindow : private forms::MessageHandlers {
public:
    MainWindow(MainForm& form, PlayerFormParts& parts, ShowHooks& hooks);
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
    void LayoutMovie();
    skin::TXovFormEdge& Edge() { return *edge_; }
    const MainForm& Form() const { return form_; }
    // Whether this object still serves `form`: the same form whose window has not been destroyed.
    bool Serves(const MainForm& form) const { return &form == &form_ && !formGone_; }

    // State shared with other parts of the main window.
    bool HasPainted = false;
    bool InMenu = false;
    bool Closing = false;
    std::bitset<256> KeyDownMap;
    int32_t LastMouseX = 0;
    int32_t LastMouseY = 0;
    UINT_PTR DragTimerId = 0;
    bool PendingMove = false;
    int32_t PendingLeft = 0;
    int32_t PendingTop = 0;
    bool FullScreenActive = false;
    bool FullScreenPending = false;
    bool StartMaximized = false;
    bool Dragging = false;
    int32_t MovieWidth = 0;
    int32_t MovieHeight = 0;
    int32_t FrameExtraWidth = 0;
    int32_t FrameExtraHeight = 0;
    RECT FloatingRect{};
    RECT ReferenceBounds{};
    RECT PaintedRect{};
    int32_t DockEdge = 5;
    int32_t DockEdgeProposal = 4;
    bool DockingEnabled = false;
    bool Undocking = false;
    bool SchemeLoaded = false;

private:
    // The input layer.
    LRESULT ReplacementProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT AnswerRunnerQuery(WPARAM wParam, LPARAM lParam);
    bool MenuCommand(WORD id);
    void GuardTaskSwitch();
    LRESULT MovieInputFilter(UINT message, WPARAM wParam, LPARAM lParam);
    void AfterMessage(UINT message, bool dragWasActive);
    void FilterApplicationMessage(MSG& message, bool& handled);
    bool KeyShortcut(WPARAM key);

    // The typed message handlers.
    LRESULT NextProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    forms::Handled OnMove(POINT clientOrigin) override;
    forms::Handled OnSize(UINT type, int width, int height) override;
    forms::Handled OnGetMinMaxInfo(MINMAXINFO& info) override;
    forms::Handled OnWindowPosChanging(WINDOWPOS& position) override;
    forms::Handled OnWindowPosChanged(const WINDOWPOS& position) override;
    forms::Handled OnCopyData(HWND sender, const COPYDATASTRUCT& data) override;
    forms::Handled OnTimer(UINT_PTR id) override;
    forms::Handled OnSysCommand(UINT command, POINT cursor) override;
    forms::Handled OnEnterMenuLoop() override;
    forms::Handled OnExitMenuLoop() override;
    forms::Handled OnMoving(RECT& bounds) override;
    forms::Handled OnEnterSizeMove() override;
    forms::Handled OnExitSizeMove() override;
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
    bool CommandListed(int32_t command) const;
    bool CurrentlyMaximized() const;
    void StartWindowDrag();
    void SetUpBorderScheme();

    MainForm& form_;
    PlayerFormParts& parts_;
    ShowHooks& hooks_;
    std::unique_ptr<skin::TXovFormEdge> edge_;
    forms::WindowProcedure previousWindowProc_;
    forms::WindowProcedure previousHandlers_;
    std::function<void()> previousDeactivate_;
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
