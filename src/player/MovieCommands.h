// The movie command interface on the main form: the FSCommand event reaches the dispatcher here, the dispatcher's
// services act on the main window, the movie and the desktop, the movement behaviour steps on the player timer, and
// the parts that own the moments of the drag, resize, dock and menu notifications call in here.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandDispatcher.h"
#include "commands/CommandServices.h"
#include "commands/Movement.h"

namespace player {

class MainForm;

class MovieCommands : public commands::CommandServices, private commands::MovementWorld {
public:
    explicit MovieCommands(MainForm& form);
    MovieCommands(const MovieCommands&) = delete;
    MovieCommands& operator=(const MovieCommands&) = delete;

    // The movie control's FSCommand event. Ignored once the window is closing or gone.
    void OnFSCommand(const std::wstring& command, const std::wstring& arguments);
    // One step of the movement behaviour (the player timer).
    void MovementStep();

    // The notification moments other parts own: a drag step past its threshold, the end of a drag (also on
    // WM_CANCELMODE and WM_ACTIVATEAPP), the movie area's new size around `resize`, a new dock state around `place`,
    // and a custom menu item chosen.
    void NotifyDragStep();
    void NotifyDragEnd();
    void NotifyResize(int32_t width, int32_t height, const std::function<void()>& resize);
    void NotifyDockChange(int32_t state, const std::function<void()>& place, bool destroying);
    void NotifyMenuChoice(const std::string& text);

    // The drag's hand-over to the throwing behaviour, and its threshold state that pauses the behaviours.
    void SetThrowVelocity(double x, double y);
    void SetDragStarted(bool started);

    commands::CommandDispatcher& Dispatcher() { return dispatcher_; }

    // commands::CommandServices
    bool SetVariable(const std::string& name, const std::string& value) override;
    void SendKey(bool down, int32_t key) override;
    std::optional<std::string> GetVariable(const std::string& name) override;
    void SetScale(const std::string& scale) override;
    bool Player6OrLater() override;
    void ReleaseSender() override;
    void RunCommandLine(const std::string& commandLine) override;
    package::SettingsRecord& Record() override;
    void Close() override;
    void Minimize() override;
    void Restore() override;
    void SetCaption(const std::string& text) override;
    bool IsForeground() override;
    void BringToForeground() override;
    void EnableCloseItem(bool enabled) override;
    commands::Rect Bounds() override;
    void SetBounds(const commands::Rect& bounds) override;
    void Show(bool visible) override;
    bool PlaceInZOrder(commands::ZOrder place) override;
    bool IsTopmost() override;
    void RequestMove(int32_t left, int32_t top) override;
    bool FullScreenActive() override;
    int32_t AlwaysOnTopPreference() override;
    void SetAlwaysOnTopPreference(int32_t value) override;
    commands::Rect MonitorRect() override;
    commands::Rect WorkRect() override;
    commands::Rect VirtualDesktop() override;
    commands::Point CursorPos() override;
    bool MouseButtonDown(bool left) override;
    std::optional<std::vector<commands::Rect>> TopLevelWindowRects() override;
    void MessageBeep(uint32_t type) override;
    void SetVirtualFile(const std::string& name, const std::string& content) override;
    void DeleteVirtualFile(const std::string& name) override;
    void SetFullScreen(bool on) override;
    void MakeOffscreenBitmaps() override;
    bool OfferToPlugins(std::string& text) override;
    void OpenSetup() override;
    void WriteRegistryValue(const std::string& specification, bool lazyWrite) override;
    std::optional<std::string> ReadRegistryValue(const std::string& specification) override;
    void SetJoystickStates(bool joystick1Off, bool joystick2Off) override;
    void ShowBalloon(const commands::BalloonRequest& balloon) override;

private:
    // commands::MovementWorld
    commands::Rect WorkArea() override;
    commands::Rect WindowBounds() override;
    commands::Point Cursor() override;
    std::optional<uint32_t> PerformanceCounter() override;
    void MoveWindow(int32_t x, int32_t y) override;
    commands::WindowId WindowFromPoint(commands::Point point) override;
    commands::WindowId TopLevelWindowAt(commands::WindowId start, commands::Point point) override;
    std::optional<commands::Rect> WindowRect(commands::WindowId window) override;

    bool Serving() const;
    HWND Handle() const;

    MainForm& form_;
    commands::CommandDispatcher dispatcher_;
    commands::MovementRandom random_;
};

}  // namespace player
