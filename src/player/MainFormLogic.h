// The main form's platform-free decisions at creation: window class and styles from the settings record, the
// settings stream's padding, the movie variables, the environment values and the before-show command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "package/SettingsRecord.h"

namespace player {

inline constexpr char kMainWindowClass[] = "W_Playcore main";

// Window style bits (the system's fixed values).
namespace style {
inline constexpr uint32_t kPopup = 0x80000000;
inline constexpr uint32_t kClipSiblings = 0x04000000;
inline constexpr uint32_t kCaption = 0x00C00000;
inline constexpr uint32_t kDlgFrame = 0x00400000;
inline constexpr uint32_t kSysMenu = 0x00080000;
inline constexpr uint32_t kThickFrame = 0x00040000;
inline constexpr uint32_t kMinimizeBox = 0x00020000;
inline constexpr uint32_t kMaximizeBox = 0x00010000;
inline constexpr uint32_t kExToolWindow = 0x00000080;
inline constexpr uint32_t kExLayered = 0x00080000;
}  // namespace style

// What a borderless form starts from.
inline constexpr uint32_t kBorderlessFormStyle = style::kPopup | style::kClipSiblings;

struct WindowStyleChoice {
    uint32_t style = kBorderlessFormStyle;
    uint32_t exStyle = 0;
    bool layeredWindowsInUse = false;
};

// Styles of the main window on top of the borderless form's, and whether the window is layered (the surface
// ChooseWindowSurface decides).
WindowStyleChoice ChooseWindowStyles(const package::SettingsRecord& record,
                                     bool layeredWindowsInUse,
                                     uint32_t baseStyle = kBorderlessFormStyle,
                                     uint32_t baseExStyle = 0);

// Layered windows need Windows 2000 or later and at least 15 bits per pixel.
bool LayeredWindowsSupported(uint32_t majorVersion, int bitsPerPixel);

// Pads the settings item with 8 zero bytes at a time until it holds a whole record.
void PadSettingsStream(std::vector<uint8_t>& bytes);

// "SpindaraPlaycorePresent" = "1", "Param1".."ParamN" = the arguments, "ParamCount" = N.
std::vector<std::pair<std::string, std::string>> MovieVariables(const std::vector<std::string>& arguments);

// The command of the before-show field: what follows "beforeshow=" (any case) up to the first line feed.
std::optional<std::string> BeforeShowCommandLine(const std::string& field);

// The quality setting for the movie: 1 low, 2 medium, 3 high, anything else leaves the control's default.
int32_t QualityFor(const package::SettingsRecord& record, bool layeredWindowsInUse);

// Any docking edge allowed.
bool AnyDockingEdge(const package::SettingsRecord& record);

// The executable's file name part.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);  // without a trailing backslash

}  // namespace player
