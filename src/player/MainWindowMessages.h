// The main window's private protocol in one place: its own window messages (between the player's parts and with
// other programs), its timers, the WM_COMMAND ids of the tray and context menus, the movie shortcuts' command ids
// and the WM_COPYDATA kind. Every reader and sender of these numbers uses the names here.
#pragma once

#include <windows.h>

#include <cstdint>

namespace player {

// Window messages the main window answers (WM_USER and up).
namespace msg {
// Sent by the movie control's site whenever the control invalidates its area; the first one finds the control's
// auxiliary window.
inline constexpr UINT kFindFrameWindow = 0x0401;
inline constexpr UINT kCloseRequest = 0x040C;         // from another program: close unless closing already
inline constexpr UINT kTrayNotification = 0x041E;     // the tray icon's notifications
inline constexpr UINT kMainWindowQuery = 0x0423;      // answers the main window's handle
inline constexpr UINT kToolbarNotification = 0x0464;  // the shell's toolbar notifications, for docking
inline constexpr UINT kMaximizeImageReset = 0x0465;   // posted after the maximize command
inline constexpr UINT kRefocusMovie = 0x0476;
inline constexpr UINT kAnswerOne = 0x0477;
inline constexpr UINT kFullScreen = 0x0478;  // wParam 1: on, else off
inline constexpr UINT kAudioEnded = 0x0479;
inline constexpr UINT kEmptyClipboard = 0x047A;
inline constexpr UINT kRestoreToFront = 0x047B;
inline constexpr UINT kApplyPendingMove = 0x047C;
inline constexpr UINT kFirstPaint = 0x047D;
inline constexpr UINT kMaximized = 0x047E;
inline constexpr UINT kKeyToMovie = 0x047F;  // the key in wParam/lParam, down and up
// The framework's dialog-key query, which the main window answers with 0.
inline constexpr UINT kDialogKey = 0xB005;
}  // namespace msg

// Timers.
namespace timer {
// The player timer on the main window: mouse tracking in full-screen, window drag and movement behaviours.
inline constexpr UINT_PTR kPlayer = 1231;
inline constexpr UINT kPlayerPeriodMs = 40;
// The frame timer on the movie control's auxiliary window, at the movie's frame period.
inline constexpr UINT_PTR kMovieFrame = 1;
// The polling timer on the main window, running while the skin's caption elements exist: it gives a hovered
// caption button its normal picture back once the cursor has left it.
inline constexpr UINT_PTR kPolling = 1233;
inline constexpr UINT kPollingPeriodMs = 20;
// The one-second paint-rate sample on the main window.
inline constexpr UINT_PTR kPaintRate = 1232;
inline constexpr UINT kPaintRatePeriodMs = 1000;
}  // namespace timer

// WM_COMMAND ids (lParam 0) of the tray and context menus.
namespace command {
inline constexpr WORD kToggleAlwaysOnTop = 135;
inline constexpr WORD kToggleSound = 136;
inline constexpr WORD kToggleRunAtStartup = 137;
inline constexpr WORD kToggleMidi = 138;
inline constexpr WORD kRestore = 140;
inline constexpr WORD kClose = 141;
inline constexpr WORD kMinimize = 142;
inline constexpr WORD kPreferences = 143;
inline constexpr WORD kMaximize = 144;  // maximize or restore
}  // namespace command

// The command ids the author lists in the record's key commands, each enabling one movie shortcut (Ctrl+key).
namespace shortcut {
inline constexpr int32_t kQuit = 20007;
inline constexpr int32_t kRewind = 20025;
inline constexpr int32_t kShowAll = 20034;
inline constexpr int32_t kHighQuality = 20037;
inline constexpr int32_t kPlayStop = 20039;
inline constexpr int32_t kForward = 20040;
inline constexpr int32_t kBack = 20041;
inline constexpr int32_t kFullScreen = 20048;
}  // namespace shortcut

// WM_COPYDATA kind of a file another program hands to the movie.
inline constexpr ULONG_PTR kCopiedFileKind = 111;

// Hot key ids that stand for the Print Screen key: -1 and -2 registered by the player, 2 by the input hook library.
inline constexpr int kPrintScreenHotKey = -1;
inline constexpr int kAltPrintScreenHotKey = -2;
inline constexpr int kHookPrintScreenHotKey = 2;

}  // namespace player
