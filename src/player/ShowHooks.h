// Steps of the main window that belong to parts of the player not built yet (tray, docking, caption buttons,
// full-screen, plug-ins, ...). The show sequence and the window's handlers call them; each does nothing here. A part,
// once built, becomes an object of its own that the window calls instead, and its steps leave this list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace player {

class MainForm;

class ShowHooks {
public:
    virtual ~ShowHooks() = default;
    virtual void LoadCursorFile(MainForm&) {}
    virtual void OpenPreferencesLater(MainForm&) {}
    virtual void RestartBackgroundAudio(MainForm&) {}
    virtual void MoveToTray(MainForm&) {}
    virtual void UpdateDesktopShortcut(MainForm&, bool) {}
    virtual void LoadButtonPictures(MainForm&) {}
    virtual void SetUpCaptionElements(MainForm&) {}
    virtual void UpdateMaximizeImage(MainForm&) {}
    virtual void ResetMaximizeImage(MainForm&) {}
    virtual void RestoreHotCaptionButton(MainForm&) {}
    virtual void DockTo(MainForm&, int) {}
    virtual void PrepareDocking(MainForm&) {}
    virtual void SetUpJoystick(MainForm&) {}
    virtual void ResetMenuFilter(MainForm&) {}
    virtual void LeaveFullScreen(MainForm&) {}
    virtual void SetFullScreen(MainForm&, bool) {}
    virtual void ShowCredits(MainForm&) {}
    virtual void TrayCommand(MainForm&, int) {}
    virtual void TrayNotification(MainForm&, WPARAM, LPARAM) {}
    virtual void SizingRules(MainForm&, WPARAM, LPARAM) {}
    virtual void ToolbarNotification(MainForm&, WPARAM, LPARAM) {}
    virtual void DockingProposal(MainForm&) {}
    virtual void DockMoving(MainForm&, RECT& /*bounds*/) {}
    virtual void EnterSizeMove(MainForm&) {}
    virtual void ExitSizeMove(MainForm&) {}
    virtual void BeginWindowDrag(MainForm&) {}
    virtual void EndWindowDrag(MainForm&) {}
    virtual void EndDockMove(MainForm&) {}
    virtual void DragStep(MainForm&) {}
    virtual void MovementStep(MainForm&) {}
    virtual void ShowContextMenu(MainForm&, POINT) {}
    virtual void CallPluginsAfterShow(MainForm&) {}
    virtual void BackgroundAudioEnded(MainForm&) {}
    // Whether a non-windowed child control (caption button, label) lies at a client point.
    virtual bool ControlAt(MainForm&, POINT, bool /*enabledOnly*/) { return false; }
};

}  // namespace player
