// The main window on screen: the show and close handlers with the saved placement, the two replacement window
// procedures, the form's message handlers, the player timer, movie input and opaque painting.
#pragma once

#include <windows.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/Window.h"
#include "skin/XovFormEdge.h"

namespace player {

class TfrmMain;
class PlayerFormParts;

// The process-wide user preferences ("MouseInteraction", "KeyboardInteraction", ...). Until the preferences
// are loaded from the registry they hold the record's defaults; a missing name reads 0.
int PreferenceValue(const std::string& name);
void SetPreferenceValue(const std::string& name, int value);

// Steps of parts that own them and are not built yet. The show sequence and the window procedure call them; each
// does nothing here.
class ShowHooks {
public:
    virtual ~ShowHooks() = default;
    virtual void LoadCursorFile(TfrmMain&) {}
    virtual void SetVirtualFile(const std::string&, const std::vector<uint8_t>&) {}
    virtual void OpenPreferencesLater(TfrmMain&) {}
    virtual void RestartBackgroundAudio(TfrmMain&) {}
    virtual void MoveToTray(TfrmMain&) {}
    virtual void UpdateDesktopShortcut(TfrmMain&, bool) {}
    virtual void LoadButtonPictures(TfrmMain&) {}
    virtual void SetUpCaptionElements(TfrmMain&) {}
    virtual void UpdateMaximizeImage(TfrmMain&) {}
    virtual void ResetMaximizeImage(TfrmMain&) {}
    virtual void RestoreHotCaptionButton(TfrmMain&) {}
    virtual void DockTo(TfrmMain&, int) {}
    virtual void PrepareDocking(TfrmMain&) {}
    virtual void SetUpJoystick(TfrmMain&) {}
    virtual void ResetMenuFilter(TfrmMain&) {}
    virtual void LeaveFullScreen(TfrmMain&) {}
    virtual void SetFullScreen(TfrmMain&, bool) {}
    virtual void ShowCredits(TfrmMain&) {}
    virtual void TrayCommand(TfrmMain&, int) {}
    virtual void TrayNotification(TfrmMain&, WPARAM, LPARAM) {}
    virtual void SizingRules(TfrmMain&, WPARAM, LPARAM) {}
    virtual void ToolbarNotification(TfrmMain&, WPARAM, LPARAM) {}
    virtual void DockingProposal(TfrmMain&) {}
    virtual void DockMoving(TfrmMain&, LPARAM) {}
    virtual void EnterSizeMove(TfrmMain&) {}
    virtual void ExitSizeMove(TfrmMain&) {}
    virtual void BeginWindowDrag(TfrmMain&) {}
    virtual void EndWindowDrag(TfrmMain&) {}
    virtual void EndDockMove(TfrmMain&) {}
    virtual void DragStep(TfrmMain&) {}
    virtual void MovementStep(TfrmMain&) {}
    virtual void ShowContextMenu(TfrmMain&, POINT) {}
    virtual void CallPluginsAfterShow(TfrmMain&) {}
    virtual void BackgroundAudioEnded(TfrmMain&) {}
    // Whether a non-windowed child control (caption button, label) lies at a client point.
    virtual bool ControlAt(TfrmMain&, POINT, bool /*enabledOnly*/) { return false; }
};

class MainWindow {
public:
    MainWindow(TfrmMain& form, PlayerFormParts& parts, ShowHooks& hooks);
    ~MainWindow();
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
    const TfrmMain& Form() const { return form_; }
    // Whether this object still serves `form`: the same form whose window has not been destroyed.
    bool Serves(const TfrmMain& form) const { return &form == &form_ && !formGone_; }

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
    LRESULT ReplacementProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT MovieInputFilter(UINT message, WPARAM wParam, LPARAM lParam);
    void AfterMessage(UINT message, bool dragWasActive);
    LRESULT MessageHandlers(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT MovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK StaticMovieWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PlayerTimer(UINT_PTR id);
    void Paint();
    void MirrorToClones(HDC source, int width, int height);
    void FindFrameWindow();
    void FilterApplicationMessage(MSG& message, bool& handled);
    bool KeyShortcut(WPARAM key);
    bool Opaque() const;
    bool CommandListed(int32_t command) const;
    bool CurrentlyMaximized() const;
    void StartWindowDrag();
    void SetUpBorderScheme();

    TfrmMain& form_;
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
