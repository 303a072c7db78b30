// Docking the main window to a screen edge as an application desktop toolbar of the shell: registration, the
// docked rectangle asked of the shell, the edge proposed while the window moves and applied when the move ends,
// the shell's notifications, and unregistering when the window goes. The arithmetic is in DockGeometry. Owned by the
// main form (MainForm::Docking()).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "player/DockGeometry.h"

namespace player {

class MainForm;

// The shell's toolbar messages; tests put a recorder in.
class ToolbarShell {
public:
    virtual ~ToolbarShell() = default;
    virtual UINT_PTR Message(DWORD message, APPBARDATA& data);
};

class WindowDocking {
public:
    explicit WindowDocking(MainForm& form);
    ~WindowDocking();
    WindowDocking(const WindowDocking&) = delete;
    WindowDocking& operator=(const WindowDocking&) = delete;

    // Registers the window as a toolbar once, when the record allows any edge.
    void Prepare();
    bool Prepared() const { return prepared_; }
    // Applies a docking state: 0 to 3 docked, 5 floating, 4 unregistered. A nested call does nothing.
    void SetDockEdge(int32_t edge);
    // Applies the edge proposed during a move (the button released after a drag, the end of a system move).
    void EndDockMove();

    // Messages routed here by the main window.
    void OnWindowPosChanged();
    void OnMoving(RECT& proposed);
    void OnEnterSizeMove();
    void OnToolbarNotification(WPARAM notification);
    void OnDisplayChange();
    void OnDestroy();

    // The area bars dock in: the work area, or the whole screen for a window on top that uses no shell calls.
    RECT DockingArea() const;
    int32_t EdgesAllowed() const { return allowed_; }

    void SetShell(ToolbarShell* shell) { shell_ = shell ? shell : &systemShell_; }

private:
    bool UsesShell() const;
    UINT_PTR Shell(DWORD message, int32_t edge, RECT& rect, LPARAM lParam = 0);
    RECT DockedRectangle(int32_t edge);
    int32_t CurrentEdge() const;

    MainForm& form_;
    ToolbarShell systemShell_;
    ToolbarShell* shell_ = &systemShell_;
    uint8_t allowed_ = 0x10;
    bool prepared_ = false;
    bool busy_ = false;
    bool destroying_ = false;
};

}  // namespace player
