// The main form's platform-free decisions at creation: window class and styles from the settings record, the
// settings stream's padding, the movie variables, the environment values and the before-show command.
#include "player/MainFormLogic.h"

#include "player/WindowSurface.h"

namespace player {

using namespace package;

// Starts from the given base styles and only adds bits, except in one case. With NoFrame 0 and
// NoTitleBar 1, the base is replaced by a bare kPopup. With NoFrame 1, nothing is added to the
// base style, and only the docking check below can change the extended style.
WindowStyleChoice ChooseWindowStyles(const SettingsRecord& record,
                                     bool layeredWindowsInUse,
                                     uint32_t baseStyle,
                                     uint32_t baseExStyle) {
    WindowStyleChoice choice;
    choice.style = baseStyle;
    choice.exStyle = baseExStyle;
    choice.layeredWindowsInUse = ChooseWindowSurface(record, layeredWindowsInUse) == WindowSurface::Layered;
    if (choice.layeredWindowsInUse) {
        choice.exStyle |= style::kExLayered;
    }
    const int32_t noFrame = record.Get(fields::NoFrame);
    const int32_t noTitleBar = record.Get(fields::NoTitleBar);
    // Replacing the base here drops kClipSiblings from the default base. For example, NoFrame 0,
    // NoTitleBar 1 and Resizable 1 give kPopup | kThickFrame | kSysMenu = 0x800C0000.
    if (noFrame == 0 && noTitleBar == 1) {
        choice.style = style::kPopup;
    }
    // Any NoFrame value other than 1 gets a frame and a system menu. The caption and its boxes
    // come only when NoTitleBar is not 1, and kCaption already contains the kDlgFrame bit.
    if (noFrame != 1) {
        choice.style |= record.Get(fields::Resizable) == 1 ? style::kThickFrame : style::kDlgFrame;
        if (noTitleBar != 1) {
            choice.style |= style::kCaption;
            if (record.Get(fields::TitleBarMinimizeBox)) {
                choice.style |= style::kMinimizeBox;
            }
            if (record.Get(fields::TitleBarMaximizeBox)) {
                choice.style |= style::kMaximizeBox;
            }
        }
        choice.style |= style::kSysMenu;
    }
    // Each edge counts here only when its value is exactly 1, whereas AnyDockingEdge below counts
    // any non-zero value.
    if (record.Get(fields::DockTop) == 1 || record.Get(fields::DockLeft) == 1 || record.Get(fields::DockBottom) == 1 ||
        record.Get(fields::DockRight) == 1) {
        choice.exStyle |= style::kExToolWindow;
    }
    return choice;
}

// For example, major version 5 at 16 bits per pixel gives true, while version 4 at 32 bits or
// version 6 at 8 bits gives false.
bool LayeredWindowsSupported(uint32_t majorVersion, int bitsPerPixel) {
    return majorVersion >= 5 && bitsPerPixel >= 15;
}

// Grows in 8-byte steps, so a stream short by an amount that is not a multiple of 8 ends up to 7
// bytes past kSettingsRecordSize. A stream already that long is left as it is, and an empty one
// becomes all zeros.
void PadSettingsStream(std::vector<uint8_t>& bytes) {
    while (bytes.size() < kSettingsRecordSize) {
        bytes.insert(bytes.end(), 8, 0);
    }
}

// For example, arguments {"a", "b"} give the presence flag, then Param1=a, Param2=b and
// ParamCount=2. No arguments give the flag and ParamCount=0.
std::vector<std::pair<std::string, std::string>> MovieVariables(const std::vector<std::string>& arguments) {
    std::vector<std::pair<std::string, std::string>> variables;
    variables.emplace_back("SpindaraPlaycorePresent", "1");
    for (size_t i = 0; i < arguments.size(); ++i) {
        variables.emplace_back("Param" + std::to_string(i + 1), arguments[i]);
    }
    variables.emplace_back("ParamCount", std::to_string(arguments.size()));
    return variables;
}

// Only ASCII capitals are folded, so "BeforeShow=run x\nrest" yields "run x". Without a line feed,
// the rest of the field is returned; a bare "beforeshow=" yields an empty string rather than
// nullopt; a carriage return before the line feed stays in the result.
std::optional<std::string> BeforeShowCommandLine(const std::string& field) {
    static constexpr char kPrefix[] = "beforeshow=";
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    if (field.size() < kPrefixLength) {
        return std::nullopt;
    }
    for (size_t i = 0; i < kPrefixLength; ++i) {
        char c = field[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kPrefix[i]) {
            return std::nullopt;
        }
    }
    const size_t end = field.find('\n', kPrefixLength);
    return field.substr(kPrefixLength, end == std::string::npos ? std::string::npos : end - kPrefixLength);
}

// QualityByMode holds one slot per surface: index 0 is used for opaque windows and index 1 for
// layered ones.
int32_t QualityFor(const SettingsRecord& record, bool layeredWindowsInUse) {
    return record.Get(fields::QualityByMode, layeredWindowsInUse ? 1 : 0);
}

bool AnyDockingEdge(const SettingsRecord& record) {
    return record.Get(fields::DockTop) != 0 || record.Get(fields::DockLeft) != 0 ||
           record.Get(fields::DockBottom) != 0 || record.Get(fields::DockRight) != 0;
}

// Splits at the last backslash or colon, so both "C:\dir\app.exe" and "C:app.exe" give "app.exe".
std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of("\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits at backslashes only: "C:\app.exe" gives "C:", while "C:app.exe" gives an empty string.
std::string FolderPart(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace player
