// What the command dispatcher asks of the player: the movie's variables and keys, the main window, the desktop, and
// the services of parts that are built elsewhere. The player implements it; tests give their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/Geometry.h"
#include "commands/Notifications.h"

namespace package {
class SettingsRecord;
}

namespace commands {

// Where "setplayerbehavior" puts the window in the z-order.
enum class ZOrder { Topmost, NotTopmost, Bottom };

// A balloon tip of the tray icon, ready for the shell.
struct BalloonRequest {
    std::string text;   // at most 255 characters
    std::string title;  // at most 63 characters
    uint32_t infoFlags = 1;
    uint32_t timeoutMs = 10000;
};

class CommandServices : public MovieSink {
public:
    // The movie.
    virtual std::optional<std::string> GetVariable(const std::string& name) = 0;
    virtual void SetScale(const std::string& scale) = 0;  // "showAll" or "noScale"
    virtual bool Player6OrLater() = 0;

    // The caller of the event: released so that the movie does not wait for the command.
    virtual void ReleaseSender() = 0;
    // Runs a command line (shown normally); failures are ignored.
    virtual void RunCommandLine(const std::string& commandLine) = 0;
    // The settings record of this run (changes live in memory only).
    virtual package::SettingsRecord& Record() = 0;

    // The main window.
    virtual void Close() = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual void SetCaption(const std::string& text) = 0;  // window, application title and caption label
    virtual bool IsForeground() = 0;
    virtual void BringToForeground() = 0;
    virtual void EnableCloseItem(bool enabled) = 0;  // the system menu's Close item
    virtual Rect Bounds() = 0;
    virtual void SetBounds(const Rect& bounds) = 0;
    virtual void Show(bool visible) = 0;
    // True when the window took the new place in the z-order.
    virtual bool PlaceInZOrder(ZOrder place) = 0;
    virtual bool IsTopmost() = 0;
    // A move applied by the window's next paint.
    virtual void RequestMove(int32_t left, int32_t top) = 0;
    virtual bool FullScreenActive() = 0;
    virtual int32_t AlwaysOnTopPreference() = 0;
    virtual void SetAlwaysOnTopPreference(int32_t value) = 0;

    // The desktop.
    virtual Rect MonitorRect() = 0;
    virtual Rect WorkRect() = 0;
    virtual Rect VirtualDesktop() = 0;
    virtual Point CursorPos() = 0;
    virtual bool MouseButtonDown(bool left) = 0;
    // The rectangles of the visible top-level windows; nothing when the enumeration failed.
    virtual std::optional<std::vector<Rect>> TopLevelWindowRects() = 0;
    virtual void MessageBeep(uint32_t type) = 0;

    // In-memory files.
    virtual void SetVirtualFile(const std::string& name, const std::string& content) = 0;
    virtual void DeleteVirtualFile(const std::string& name) = 0;

    // Services of other parts: full-screen and display modes, off-screen bitmaps, plug-ins, preferences dialog,
    // registry, joystick, tray balloon.
    virtual void SetFullScreen(bool on) = 0;
    virtual void MakeOffscreenBitmaps() = 0;
    // The plug-ins see a prefixed command first; one may rewrite it. True when one handled it.
    virtual bool OfferToPlugins(std::string& text) = 0;
    virtual void OpenSetup() = 0;
    virtual void WriteRegistryValue(const std::string& specification, bool lazyWrite) = 0;
    // The result text of a registry read; nothing until the registry commands exist.
    virtual std::optional<std::string> ReadRegistryValue(const std::string& specification) = 0;
    virtual void SetJoystickStates(bool joystick1Off, bool joystick2Off) = 0;
    virtual void ShowBalloon(const BalloonRequest& balloon) = 0;
};

}  // namespace commands
