// The single entry point of the movie's commands: the FSCommand event handler. A call goes through two stages: the
// prefixed commands ("exec" or "do" with "wcommand:", "w:", "wcommandw:" or "ww:" before the text), offered to the
// plug-ins first, then the named commands ("rur.win.setxy", "razariva.setpos", "getworkarea", ...). Answers go back
// as movie variables. The dispatcher decides everything here and acts through CommandServices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandServices.h"
#include "commands/Movement.h"
#include "commands/Notifications.h"

namespace commands {

// A custom item of the context menu, added by the movie.
struct CustomMenuItem {
    std::string text;
    bool checked = false;
};

struct DisplayModeRequest {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// The names of the dispatcher's tables, as the movie writes them (prefixed commands with their ":" where they take
// an argument).
struct CommandTableNames {
    std::vector<std::string_view> prefixed;
    std::vector<std::string_view> argumentOnly;
    std::vector<std::string_view> named;
};
const CommandTableNames& CommandNames();

// Keeps a window rectangle the movie asks for on the desktop: its size between 0 and kMaxWindowExtent, and at least
// kMinVisible pixels of it (all of it when smaller) inside the desktop in each direction.
inline constexpr int32_t kMaxWindowExtent = 32767;
inline constexpr int32_t kMinVisible = 32;
Rect KeepOnDesktop(const Rect& requested, const Rect& desktop);
Rect KeepOnDesktop(int64_t left, int64_t top, int64_t width, int64_t height, const Rect& desktop);

// The tray balloon's record from the command's fields.
BalloonRequest MakeBalloon(const std::string& text,
                           const std::string& title,
                           const std::string& icon,
                           const std::string& sound);

class CommandDispatcher {
public:
    explicit CommandDispatcher(CommandServices& services);

    // The FSCommand event: command and arguments as the movie sent them (8-bit text).
    void HandleMovieCommand(const std::string& command, const std::string& arguments);

    // State other parts read.
    const NotificationSettings& Notifications() const { return notifications_; }
    MovementState& Movement() { return movement_; }
    bool CloseEnabled() const { return closeEnabled_; }
    const std::vector<CustomMenuItem>& CustomItems() const { return customItems_; }
    const std::vector<Rect>& WindowRects() const { return windowRects_; }
    const DisplayModeRequest& RequestedDisplayMode() const { return requestedDisplayMode_; }
    // A display-mode switch stores the mode it actually set (a fallback resolution or depth included).
    void SetRequestedDisplayMode(const DisplayModeRequest& mode) { requestedDisplayMode_ = mode; }
    const std::string& BoundsTarget() const { return boundsTarget_; }
    const std::string& BoundsLabel() const { return boundsLabel_; }
    const std::string& BoundsObject() const { return boundsObject_; }
    bool Joystick1Off() const { return joystick1Off_; }
    bool Joystick2Off() const { return joystick2Off_; }

    struct Call;
    using PrefixedAction = void (CommandDispatcher::*)(Call&);
    using NamedAction = void (CommandDispatcher::*)(const std::string& args);

private:
    friend struct CommandTables;

    int32_t ReadInt(std::string_view field);
    void Reply(const std::string& name, int32_t value);
    void ReplyRect(const std::string& args, const Rect& rect);
    void SetBoundsSafely(const Rect& bounds);
    bool ArgumentOnlyCommand(const std::string& name, const std::string& args);
    bool RunNamed(const std::string& name, const std::string& args);

    // Prefixed commands.
    void Quit(Call& call);
    void Setup(Call& call);
    void MinimizeCommand(Call& call);
    void FullScreenPrefix(Call& call);
    void MessageBeepCommand(Call& call);
    void NoFullScreen(Call& call);
    void WriteReg(Call& call);
    void ReadReg(Call& call);
    void VariableFiles(Call& call);
    void DeleteVirtualFile(Call& call);
    void SetCaption(Call& call);
    void DisableMovement(Call& call);
    void EnableMovement(Call& call);
    void GetFocus(Call& call);
    void SetFocus(Call& call);
    void CloseEnabledCommand(Call& call);

    // Argument-only commands.
    void SetMovement(const std::string& args);
    void GetMovement(const std::string& args);
    void AddMenuItems(const std::string& args);
    void DeleteMenuItems(const std::string& args);
    void CheckMenuItems(const std::string& args);
    void UncheckMenuItems(const std::string& args);
    void RenameMenuItem(const std::string& args);

    // Named commands.
    void DragWindow(const std::string& args);
    void SetRect(const std::string& args);
    void SetSize(const std::string& args);
    void SetPosition(const std::string& args);
    void Hide(const std::string& args);
    void ShowCommand(const std::string& args);
    void StayOnTop(const std::string& args);
    void PlayerBehaviour(const std::string& args);
    void WindowPosition(const std::string& args);
    void GetRect(const std::string& args);
    void GetPosition(const std::string& args);
    void GetCursorPosition(const std::string& args);
    void GetMouseButtons(const std::string& args);
    void GetSize(const std::string& args);
    void BoundsFunction(const std::string& args);
    void FullScreenCommand(const std::string& args);
    void AllowScale(const std::string& args);
    void ToggleFullScreen(const std::string& args);
    void QuitNamed(const std::string& args);
    void Joystick1Disabled(const std::string& args);
    void Joystick2Disabled(const std::string& args);
    void Joystick1Enabled(const std::string& args);
    void Joystick2Enabled(const std::string& args);
    void Balloon(const std::string& args);
    void GetDesktopRectangle(const std::string& args);
    void GetWorkArea(const std::string& args);
    void GetPlayerRectangle(const std::string& args);
    void GetWindowCount(const std::string& args);
    void GetWindowRectangle(const std::string& args);
    void MovePlayerTo(const std::string& args);
    void MovePlayerBy(const std::string& args);
    void Trace(const std::string& args);
    void SetupNamed(const std::string& args);
    void MinimizeNamed(const std::string& args);
    void RestoreNamed(const std::string& args);
    void SetDragNotification(const std::string& args);
    void SetDragNotificationKey(const std::string& args);
    void SetWidthNotification(const std::string& args);
    void SetHeightNotification(const std::string& args);
    void SetResizeNotificationKey(const std::string& args);
    void SetDockNotification(const std::string& args);
    void SetDockNotificationKey(const std::string& args);
    void SetMoveNotificationHorizontal(const std::string& args);
    void SetMoveNotificationVertical(const std::string& args);
    void SetMoveNotificationKey(const std::string& args);
    void SetMenuNotification(const std::string& args);

    void SetStayOnTop(bool on);
    void SaveBehaviour();
    CustomMenuItem* FindItem(const std::string& text);

    CommandServices& services_;
    NotificationSettings notifications_;
    MovementState movement_;
    bool closeEnabled_ = true;
    std::vector<Rect> windowRects_;
    struct SavedBehaviour {
        bool held = false;
        int32_t alwaysOnTop = 0;
        int32_t keepAtBottom = 0;
    } savedBehaviour_;
    std::optional<bool> stayOnTop_;  // the form's recorded style; read from the window the first time
    bool joystick1Off_ = false;
    bool joystick2Off_ = false;
    std::vector<CustomMenuItem> customItems_;
    std::string boundsTarget_;
    std::string boundsLabel_;
    std::string boundsObject_;
    DisplayModeRequest requestedDisplayMode_;
};

}  // namespace commands
