// The settings catalog: groups and meanings of the fields, near names, and the fields' values in manifest form.
#include "SettingsCatalog.h"

#include <algorithm>
#include <cstdio>

namespace packager {

using nlohmann::json;
using package::FieldInfo;
using package::FieldType;

namespace {

// Each row gives a name, a group and a meaning. This order is the order SettingsCatalog returns,
// and CloseNames keeps it for suggestions that score equally. The only link to the record's fields
// is the name string, matched exactly and with case, by FindHelp. If a name appeared twice,
// FindHelp would return the first row.
const FieldHelp kCatalog[] = {
    {"CustomSize", Group::Window,
     "1 = initial window size from WindowWidth/WindowHeight, fitted to the movie aspect ratio; 0 = the movie frame "
     "size"},
    {"UseLayeredWindow", Group::Transparency,
     "1 = a transparent (layered) window is wanted; used only when the system supports it and Opaque is 0"},
    {"PlayOnStart", Group::StartUp, "1 = start playing the movie right after creation"},
    {"LoopMovie", Group::StartUp, "1 = movie loops"},
    {"WindowWidth", Group::Window,
     "Initial outer width of the window (frame included) in pixels, or percent of the monitor width when "
     "SizeInPercent; used with CustomSize 1, and fitted to the movie aspect ratio"},
    {"WindowHeight", Group::Window,
     "Initial outer height of the window (frame included) in pixels, or percent of the monitor height when "
     "SizeInPercent; used with CustomSize 1, and fitted to the movie aspect ratio"},
    {"DragWithMovie", Group::Window,
     "1 = pressing the left button on the movie drags the window (changed at run time by the movie)"},
    {"StayOnTop", Group::Window, "1 = window is created as a stay-on-top form"},
    {"FullScreen", Group::Window, "1 = start full-screen on the chosen monitor"},
    {"Opaque", Group::Transparency,
     "1 = opaque mode: the movie runs in its \"Opaque\" window mode inside an ordinary rectangular window, no layered "
     "window, no region, no colour key; 0 = transparent mode: \"Transparent\" window mode in a layered or "
     "region-shaped window. In both modes the movie control has no window of its own and the main window draws it"},
    {"MovementMode", Group::Window,
     "Initial movement behaviour: 0 none, 1 random, 2 on top of other windows, 3 bouncing, 4 follow the mouse cursor, "
     "5 throwing (changed at run time)"},
    {"Title", Group::Window, "Window caption, application title, progress window caption, caption label text"},
    {"SetupCaption", Group::Preferences, "Caption of the preferences dialog"},
    {"SetupMainText", Group::Preferences, "Main text of the preferences dialog"},
    {"SetupLabelMouseInteraction", Group::Preferences, "Label text in the preferences dialog"},
    {"SetupLabelDisplayRight", Group::Preferences, "Label text"},
    {"SetupLabelMidiMute", Group::Preferences, "Label text"},
    {"SetupLabelSystemTrayIcon", Group::Preferences, "Label text"},
    {"SetupLabelKeyboardInteraction", Group::Preferences, "Label text"},
    {"SetupLabelMute", Group::Preferences, "Label text"},
    {"SetupLabelDesktopIcon", Group::Preferences, "Label text"},
    {"SetupLabelAlwaysOnTop", Group::Preferences, "Label text"},
    {"SetupLabelWindowsStartup", Group::Preferences, "Label text"},
    {"CustomMenuItems", Group::Menu, "Custom context-menu items, one per line; an empty line is a separator"},
    {"BackgroundColor", Group::Transparency,
     "Window background colour; 0x1FFFFFFF = take the movie's background colour"},
    {"QualityByMode", Group::Transparency,
     "Movie quality: entry 0 when layered windows are not in use, entry 1 when they are; 1 low, 2 medium, 3 high, "
     "other = control default"},
    {"OfferPlayerInstall", Group::StartUp,
     "1 = offer to run the embedded Flash player installer when the control is missing or too old"},
    {"OfferPlayerDownload", Group::StartUp, "1 = offer the download page instead"},
    {"DragDespiteCapture", Group::Window,
     "1 = a window drag starts whatever the cursor shape and even while another window holds the mouse capture"},
    {"FollowMouseSpeed", Group::Window, "Parameter of movement 4 (default 5 when the movie gives none)"},
    {"OnTopOfWindowsSpeed", Group::Window, "Parameter of movement 2 (default 5)"},
    {"BouncingSpeed", Group::Window, "Parameter of movement 3 (default 5)"},
    {"DesktopIconMode", Group::Preferences,
     "0 or 1 = preference \"Desktop_Icon\" fixed to that value; 2 = user may choose"},
    {"TrayIconMode", Group::Preferences, "Same for \"SystemTray_Icon\""},
    {"StartInTray", Group::StartUp, "1 = start hidden in the tray when \"SystemTray_Icon\" is on"},
    {"SoundMode", Group::Sound, "0 or 1 = \"Mute\" fixed to 1 minus this value; 2 = user may choose"},
    {"MidiMode", Group::Sound, "0 or 1 = \"AudioMute\" fixed to 1 minus this value; 2 = user may choose"},
    {"LoopAudio", Group::Sound, "1 = background audio restarts when it ends (unless muted)"},
    {"AudioRepeatCount", Group::Sound, "Number of audio plays; 0 = unlimited"},
    {"MouseInteractionMode", Group::Input, "0 or 1 = \"MouseInteraction\" fixed; 2 = user may choose"},
    {"StartupEntryAllowed", Group::Preferences, "0 = \"WindowsStartup\" forced off"},
    {"KeyboardInteractionMode", Group::Input, "0 or 1 = \"KeyboardInteraction\" fixed; 2 = user may choose"},
    {"DisplayRightMode", Group::Input,
     "0 or 1 = \"DisplayRight\" fixed; 2 = user may choose; non-zero also keeps the movie control's own context-menu "
     "items (except BlockedIds), 0 removes them all"},
    {"BlockSystemKeys", Group::Input,
     "1 = the task-list system command is refused; keyboard hooks and accessibility hot keys of the hook library"},
    {"BlockAltF4", Group::Input, "1 = Alt+F4 ignored"},
    {"KeepAtBottom", Group::Window,
     "1 = the window z-order never changes unless the preference \"AlwaysOnTop\" is 1 (set with the window sent to the "
     "bottom by a movie command)"},
    {"BlockPrintScreen", Group::Input, "1 = Print Screen and Alt+Print Screen trapped"},
    {"BlockTaskSwitch", Group::Input,
     "Non-zero: Alt+Tab trapped, keyboard hooks; on Windows 9x also the system-key flag and re-activation after losing "
     "the focus"},
    {"MenuShowClose", Group::Menu, "Show a Close item in the context menu"},
    {"MenuShowMinimize", Group::Menu, "Show a Minimize item"},
    {"MenuShowMaximize", Group::Menu, "Show a Maximize/Restore item (context and tray menu)"},
    {"WorkingFolderMode", Group::StartUp,
     "0 = program folder when the package has no files, else the temporary folder; 1 = temporary folder; 2 = current "
     "folder"},
    {"MenuShowSetup", Group::Menu, "Show a Setup item (context and tray menu)"},
    {"FilterMessages", Group::Input,
     "1 = the screen-saver system command is refused; message hook of the hook library installed"},
    {"EscapeCloses", Group::Input, "1 = Escape closes the main window"},
    {"SingleInstance", Group::StartUp, "1 = only one instance per ApplicationId"},
    {"ApplicationId", Group::StartUp, "Instance mutex name, identity window text, marker value of the preferences"},
    {"HideCursor", Group::Input, "1 = mouse cursor hidden over the player"},
    {"HideTaskbarButton", Group::Window, "1 = no taskbar button"},
    {"StartMaximized", Group::Window, "Maximized state; replaced at show time by the saved \"FormMaximized\""},
    {"KeepAspectRatio", Group::Window, "1 = resizing keeps the movie aspect ratio"},
    {"Resizable", Group::Window, "1 = sizing frame (thick frame, sizing border, size command enabled)"},
    {"AlwaysOnTopMode", Group::Preferences, "0 or 1 = \"AlwaysOnTop\" fixed; 2 = user may choose"},
    {"SizeInPercent", Group::Window, "1 = WindowWidth/WindowHeight are percentages of the monitor"},
    {"NoFrame", Group::Window, "1 = window without any frame"},
    {"UseBorderScheme", Group::Skin, "1 = apply the embedded border scheme and the caption buttons"},
    {"ShowMinButton", Group::Skin, "Caption button image visible"},
    {"ShowMaxButton", Group::Skin, "Caption button image visible"},
    {"ShowCloseButton", Group::Skin, "Caption button image visible"},
    {"ShowCaptionLabel", Group::Skin, "Caption label visible"},
    {"MaxButtonAnchors", Group::Skin, "Anchor set of the maximize image (bit 0 left, 1 top, 2 right, 3 bottom)"},
    {"MinButtonAnchors", Group::Skin, "Anchor set of the minimize image"},
    {"CloseButtonAnchors", Group::Skin, "Anchor set of the close image"},
    {"MaxButtonLeft", Group::Skin, "Left of the maximize image"},
    {"MaxButtonTop", Group::Skin, "Top of the maximize image"},
    {"MinButtonLeft", Group::Skin, "Left of the minimize image"},
    {"MinButtonTop", Group::Skin, "Top of the minimize image"},
    {"CloseButtonLeft", Group::Skin, "Left of the close image"},
    {"CloseButtonTop", Group::Skin, "Top of the close image"},
    {"IconSize", Group::Skin, "Program icon on the window, size in units of 16 pixels; 0 = none"},
    {"IconLeft", Group::Skin, "Left of the program icon image"},
    {"IconTop", Group::Skin, "Top of the program icon image"},
    {"SizingBorderWidth", Group::Skin, "Width of the sizing border of the skinned edge"},
    {"DesignWidth", Group::Skin, "Reference client width for anchored elements"},
    {"DesignHeight", Group::Skin, "Reference client height for anchored elements"},
    {"CaptionLeft", Group::Skin, "Left of the caption label"},
    {"CaptionTop", Group::Skin, "Top of the caption label"},
    {"CaptionAnchors", Group::Skin, "Anchor set of the caption label"},
    {"CaptionFontColor", Group::Skin, "Colour"},
    {"CaptionFontHeight", Group::Skin, "Font height"},
    {"CaptionFontName", Group::Skin, "Font name"},
    {"CaptionFontStyle", Group::Skin, "Font style set (bit 0 bold, 1 italic, 2 underline, 3 strike-out)"},
    {"CaptionFontCharset", Group::Skin, "Font character set"},
    {"NoTitleBar", Group::Window, "1 = frame without title bar"},
    {"WindowLeft", Group::Window, "Window left (absolute, or relative to the work area with placement 0)"},
    {"WindowTop", Group::Window, "Window top"},
    {"MonitorMode", Group::Window,
     "1 = all monitors as one area; 2 = chosen monitor with clone windows on the others; other = one monitor; 0 also "
     "makes maximizing use the monitor that holds the window"},
    {"FullScreenPending", Group::Window,
     "Set at show time when FullScreen; cleared when the request to enter full-screen is posted (show sequence, or "
     "restore from the tray when the application was minimized at show time)"},
    {"MonitorNumber", Group::Window, "Monitor to use (1-based; 0 = all monitors)"},
    {"VerticalPlacement", Group::Window,
     "0 = WindowTop relative to the work area, 1 top, 2 centre, 3 bottom, other = WindowTop absolute"},
    {"HorizontalPlacement", Group::Window,
     "0 = WindowLeft relative to the work area, 1 left, 2 centre, 3 right, other = WindowLeft absolute"},
    {"PasswordHash", Group::StartUp, "Expected hash of the start-up password"},
    {"DialogCaption", Group::StartUp, "Caption of the password dialog"},
    {"ShowProgress", Group::StartUp, "1 = progress window during extraction"},
    {"ProgressText", Group::StartUp, "Progress window message"},
    {"PasswordRequired", Group::StartUp, "1 = ask for the password at start"},
    {"PasswordPrompt", Group::StartUp, "Prompt text of the password dialog"},
    {"WrongPasswordText", Group::StartUp, "Message after a wrong password"},
    {"SplashSeconds", Group::StartUp, "Splash screen time in seconds"},
    {"SplashImage", Group::StartUp, "Splash bitmap file name, as a command line (first word skipped, quotes removed)"},
    {"BeforeShowCommand", Group::StartUp, "\"beforeshow=\" followed by a command line ended by a line feed"},
    {"PluginList", Group::StartUp, "Plug-in library list (entries of name, file and parameter)"},
    {"BlockedIdCount", Group::Menu, "Number of entries in BlockedIds"},
    {"BlockedIds", Group::Menu, "Command identifiers removed from the movie menus and keys suppressed"},
    {"KeyCommandCount", Group::Input, "Number of entries in KeyCommands"},
    {"KeyCommands", Group::Input, "Key codes of enabled keyboard commands"},
    {"FullScreenDisplayMode", Group::Window, "Display mode used for full-screen; -1 after a change by the movie"},
    {"MenuTextClose", Group::Menu, "Text of the Close item"},
    {"MenuTextSetup", Group::Menu, "Text of the Setup item"},
    {"MenuTextMinimize", Group::Menu, "Text of the Minimize item"},
    {"MenuTextRestore", Group::Menu, "Text of the Restore item"},
    {"MenuTextMaximize", Group::Menu, "Text of the Maximize item"},
    {"TrayMenuOnLeftClick", Group::Menu, "1 = tray menu opens on left button release, else on right"},
    {"MenuTextAlwaysOnTop", Group::Menu, "Text of the Always on top item"},
    {"MenuTextSound", Group::Menu, "Text of the Sound item"},
    {"MenuTextMidi", Group::Menu, "Text of the MIDI item"},
    {"MenuShowAlwaysOnTop", Group::Menu, "Show the Always on top item"},
    {"MenuShowSound", Group::Menu, "Show the Sound item"},
    {"MenuShowMidi", Group::Menu, "Show the MIDI item"},
    {"MenuTextStartup", Group::Menu, "Text of the Run at startup item"},
    {"MenuShowStartup", Group::Menu, "Show the Run at startup item"},
    {"DefaultMouseInteraction", Group::Preferences, "Default of preference \"MouseInteraction\""},
    {"DefaultKeyboardInteraction", Group::Preferences, "Default of \"KeyboardInteraction\""},
    {"DefaultDisplayRight", Group::Preferences, "Default of \"DisplayRight\""},
    {"DefaultMute", Group::Sound, "Default of \"Mute\""},
    {"DefaultAudioMute", Group::Sound, "Default of \"AudioMute\""},
    {"DefaultDesktopIcon", Group::Preferences, "Default of \"Desktop_Icon\""},
    {"DefaultSystemTrayIcon", Group::Preferences, "Default of \"SystemTray_Icon\""},
    {"DefaultAlwaysOnTop", Group::Preferences, "Default of \"AlwaysOnTop\""},
    {"DefaultWindowsStartup", Group::Preferences, "Default of \"WindowsStartup\""},
    {"StoreDefaultPreferences", Group::Preferences, "1 = write the defaults once per ApplicationId"},
    {"RememberPlacement", Group::Window, "1 = restore the saved window placement"},
    {"JoystickMode", Group::Input, "0 off; 1 to 4 joystick behaviours"},
    {"DockTop", Group::Window, "1 = window may dock to the top screen edge"},
    {"DockLeft", Group::Window, "Left edge"},
    {"DockBottom", Group::Window, "Bottom edge"},
    {"DockRight", Group::Window, "Right edge"},
    {"DockSize", Group::Window, "Thickness of the docked window"},
    {"PlaceInWorkAreaOnTop", Group::Window,
     "1 = also with the preference \"AlwaysOnTop\" docking reserves desktop space through the shell and placement uses "
     "the work area; 0 = with \"AlwaysOnTop\" 1 the whole screen is used without shell calls"},
    {"DragWhenMaximized", Group::Window, "1 = drag with the movie also when maximized or full-screen"},
    {"CreditsSeconds", Group::StartUp, "Credits screen time in seconds"},
    {"CreditsImage", Group::StartUp, "Credits bitmap file name, as a command line"},
    {"SetupLabelFonts", Group::Preferences, "Ten font blocks of 1044 bytes for the preferences dialog labels"},
    {"SetupSeparatorColor", Group::Preferences, "Colour of the separator line"},
    {"SetupColor", Group::Preferences, "Dialog colour"},
    {"SetupWidth", Group::Preferences, "Dialog width"},
    {"SetupHeight", Group::Preferences, "Dialog height"},
    {"InstallPrompt", Group::StartUp, "Format text (with %d for the required player version) of the installer offer"},
    {"DownloadPrompt", Group::StartUp, "Format text of the download offer"},
    {"JoystickKeysA", Group::Input, "Joystick key assignments (first group)"},
    {"VersionText", Group::Preferences, "Version shown in the preferences dialog"},
    {"JoystickKeysB", Group::Input, "Joystick key assignments (second group)"},
    {"Joystick1Disabled", Group::Input, "1 = joystick 1 disabled at start"},
    {"Joystick2Disabled", Group::Input, "1 = joystick 2 disabled at start"},
    {"CloseOnDeactivate", Group::Window, "1 = close when another application is activated"},
    {"MinButtonTransparent", Group::Skin, "Minimize image drawn transparent"},
    {"MaxButtonTransparent", Group::Skin, "Maximize image drawn transparent"},
    {"CloseButtonTransparent", Group::Skin, "Close image drawn transparent"},
    {"MinButtonTransparentColor", Group::Skin,
     "Colour shown transparent in the minimize image when MinButtonTransparent is set"},
    {"MaxButtonTransparentColor", Group::Skin, "The same for the maximize image"},
    {"CloseButtonTransparentColor", Group::Skin, "The same for the close image"},
    {"SwallowTab", Group::Input, "1 = Tab key consumed by the window"},
    {"PrimaryMonitor", Group::Window, "1 = use the primary monitor instead of MonitorNumber"},
    {"JoystickKeysC", Group::Input, "Joystick key assignments (third group)"},
    {"JoystickKeysD", Group::Input, "Joystick key assignments (fourth group)"},
    {"JoystickKeysE", Group::Input, "Joystick key assignments (fifth group)"},
    {"TitleBarMinimizeBox", Group::Window, "Minimize box in the title bar"},
    {"TitleBarMaximizeBox", Group::Window, "Maximize box in the title bar"},
    {"JoystickKeysF", Group::Input, "Joystick key assignments (sixth group)"},
    {"RedrawMode", Group::Transparency,
     "Exact transparency (two renderings of the movie per paint) with player version 8: 1 = only while the movie "
     "paints fewer than 5 times per second, 2 = always; other values never"},
    {"RightButtonAsLeft", Group::Input, "1 = right mouse button acts as the left button"},
};

// Only ASCII 'A' to 'Z' are changed. Every other byte, including Latin-1 or UTF-8 bytes, is copied
// as is, so CloseNames ignores case only for ASCII letters.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return out;
}

// Levenshtein distance, where an insertion, deletion or substitution each costs 1. Only one row of
// b.size()+1 entries is kept instead of the whole table. For example, "loopmovi" to "loopmovie" is
// 1, and "kitten" to "sitting" is 3.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Before row[j] is computed, row[j−1] has already been overwritten with the current row.
        // So diagonal carries the previous row's value at j−1, the up-left cell, and above saves
        // row[j] before its overwrite to become the next diagonal.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // An empty a leaves the first row, so the result is b.size(). An empty b leaves row[0] at
    // a.size().
    return row[b.size()];
}

// Colour fields are known by name alone: any name ending in "Color", such as BackgroundColor or
// SetupColor. FieldValue gives such Byte and Int32 fields the "#RRGGBB" form. TypeText does so
// only for Int32 fields.
bool IsColour(const FieldInfo& field) {
    return field.name.ends_with("Color");
}

json ColourValue(int64_t value) {
    // Negative values, and values with any bit set above the low 24, stay plain numbers, so the
    // manifest keeps them exactly.
    if (value < 0 || value > 0xFFFFFF) {
        return value;
    }
    // Eight bytes hold '#', six hex digits and the terminating zero. The range check above keeps
    // each part to two digits.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", unsigned(value & 0xFF), unsigned(value >> 8 & 0xFF),
                  unsigned(value >> 16 & 0xFF));
    return text;
}

}  // namespace

// A function-local static is initialised only once, even when the first calls run at the same
// time. So the vector is built from kCatalog on the first call, and the same object is returned
// afterwards. Pointers from FindHelp therefore stay valid for the rest of the program.
const std::vector<FieldHelp>& SettingsCatalog() {
    static const std::vector<FieldHelp> rows(std::begin(kCatalog), std::end(kCatalog));
    return rows;
}

// A linear, exact, case-sensitive search. An unknown name gives nullptr.
const FieldHelp* FindHelp(std::string_view name) {
    for (const FieldHelp& row : SettingsCatalog()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

// Short lowercase keys, one per group, such as "start-up" for StartUp.
std::string_view GroupName(Group group) {
    switch (group) {
        case Group::Window:
            return "window";
        case Group::Transparency:
            return "transparency";
        case Group::Menu:
            return "menu";
        case Group::Sound:
            return "sound";
        case Group::StartUp:
            return "start-up";
        case Group::Input:
            return "input";
        case Group::Skin:
            return "skin";
        case Group::Preferences:
            return "preferences";
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return "";
}

// Longer headings for the same groups as GroupName, with the same empty fallback.
std::string_view GroupTitle(Group group) {
    switch (group) {
        case Group::Window:
            return "Window: size, place, frame, movement";
        case Group::Transparency:
            return "Transparency and drawing";
        case Group::Menu:
            return "Menus: context and tray menu items";
        case Group::Sound:
            return "Sound";
        case Group::StartUp:
            return "Start-up: playing, instances, password, splash, progress, plug-ins";
        case Group::Input:
            return "Input: mouse, keyboard, joystick";
        case Group::Skin:
            return "Skin: border scheme, caption buttons and label";
        case Group::Preferences:
            return "Preferences dialog and the user's choices";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// A readable type for help output, with the counts taken from the field itself.
std::string TypeText(const FieldInfo& field) {
    switch (field.type) {
        case FieldType::Byte:
            return "byte (0..255)";
        case FieldType::Int32:
            return IsColour(field) ? "colour (\"#RRGGBB\" or int32)" : "int32";
        case FieldType::Text:
            // The text limit comes from SettingsRecord, not from field.size directly.
            return "text (at most " + std::to_string(package::SettingsRecord::MaxTextLength(field)) + " characters)";
        case FieldType::Int32Array:
            // The size is in bytes and each entry takes 4, so a 40-byte field shows as 10 entries.
            // ByteArray and Stream show the size itself.
            return "int32 array (" + std::to_string(field.size / 4) + " entries)";
        case FieldType::ByteArray:
            return "byte array (" + std::to_string(field.size) + " entries)";
        case FieldType::Stream:
            return "bytes (at most " + std::to_string(field.size) + ")";
        case FieldType::FontBlocks:
            return "font blocks (10)";
        // A type without a case here gets an empty description.
        default:
            return "";
    }
}

// Up to three catalog names close to a misspelt one, closest first. Both sides are lowered first,
// so "loopmovie" matches LoopMovie with distance 0.
std::vector<std::string> CloseNames(std::string_view name) {
    const std::string wanted = Lower(name);
    std::vector<std::pair<size_t, std::string>> scored;
    for (const FieldHelp& row : SettingsCatalog()) {
        const std::string candidate = Lower(row.name);
        size_t distance = EditDistance(wanted, candidate);
        // The tolerance grows with the typed name. Up to 8 characters allow 2 edits, 9 to 11 allow
        // 3, and 12 allow 4.
        const size_t allowed = std::max<size_t>(2, wanted.size() / 3);
        // A typed name of at least 4 characters found inside a catalog name counts as close
        // however many letters are missing. For example, "menu" lies inside "menushowclose", whose
        // distance is 9; that is capped to 2, so it passes. Shorter typed names get no such cap.
        if (wanted.size() >= 4 && candidate.find(wanted) != std::string::npos) {
            distance = std::min(distance, allowed);
        }
        if (distance <= allowed) {
            scored.emplace_back(distance, std::string(row.name));
        }
    }
    // The sort uses the distance only and is stable, so names at the same distance keep their
    // catalog order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    // Any further matches beyond the first three are dropped.
    for (size_t i = 0; i < scored.size() && i < 3; ++i) {
        names.push_back(scored[i].second);
    }
    return names;
}

// Text to append to an error message. It is "" when nothing is close; otherwise, for example, ";
// did you mean LoopMovie?", "; did you mean A or B?" or "; did you mean A, B or C?".
std::string DidYouMean(std::string_view name) {
    const std::vector<std::string> names = CloseNames(name);
    if (names.empty()) {
        return "";
    }
    std::string text = "; did you mean ";
    for (size_t i = 0; i < names.size(); ++i) {
        // No separator goes before the first name, " or " goes before the last, and ", " goes
        // before any other.
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text + "?";
}

// Each byte is read as a Latin-1 character, whose code point is the byte value, and written as
// UTF-8. Bytes below 0x80 are copied unchanged and the rest become two bytes. For example, 0xE9
// becomes 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // For bytes 0x80 to 0xFF, c >> 6 is 2 or 3, so the lead byte is 0xC2 or 0xC3. The next
            // line keeps the low six bits.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The manifest form of one field. Byte and Int32 fields give numbers, with colour fields as
// "#RRGGBB" where possible. Text and Stream give UTF-8 strings, the array types give arrays of
// numbers, and FontBlocks gives an object of the non-empty blocks. Any other type gives null.
// DifferingSettings compares these forms, not the raw bytes.
json FieldValue(const package::SettingsRecord& record, const FieldInfo& f) {
    switch (f.type) {
        case FieldType::Byte:
        case FieldType::Int32: {
            // Byte and Int32 fields are both read through GetNumber as int64_t, so a colour keeps
            // its full 32 bits for ColourValue's range check.
            const int64_t v = record.GetNumber(f.name);
            return IsColour(f) ? ColourValue(v) : json(v);
        }
        case FieldType::Text:
            // Stored text is taken as Latin-1 and converted to UTF-8.
            return Latin1ToUtf8(record.Get<std::string>(f.name));
        case FieldType::Int32Array:
        case FieldType::ByteArray: {
            json values = json::array();
            // One number per element, with the count from ElementCount, for Int32Array and
            // ByteArray alike.
            for (size_t i = 0; i < package::SettingsRecord::ElementCount(f); ++i) {
                values.push_back(record.GetNumber(f.name, i));
            }
            return values;
        }
        case FieldType::Stream: {
            const auto bytes = record.GetBytes(f.name);
            size_t used = bytes.size();
            // Only trailing zero bytes are cut; zeros inside the data are kept. A stream padded
            // with zeros and the same stream without padding therefore give the same string, and
            // an all-zero stream gives "".
            while (used > 0 && bytes[used - 1] == 0) {
                --used;
            }
            return Latin1ToUtf8(std::string(bytes.begin(), bytes.begin() + long(used)));
        }
        // Each of the kFontBlockCount blocks is read through a FontBlocks field made from this
        // field's offset and size.
        case FieldType::FontBlocks: {
            json fonts = json::object();
            for (size_t i = 0; i < package::kFontBlockCount; ++i) {
                const package::FontBlock font = record.Get(package::Field<FieldType::FontBlocks>{f.offset, f.size}, i);
                json o = json::object();
                // Only non-zero numbers and non-empty names are written. The colour goes through
                // ColourValue like other colour fields.
                if (font.color) {
                    o["Color"] = ColourValue(font.color);
                }
                if (font.height) {
                    o["Height"] = font.height;
                }
                if (!font.name.empty()) {
                    o["Name"] = Latin1ToUtf8(font.name);
                }
                if (font.pitch) {
                    o["Pitch"] = font.pitch;
                }
                if (font.size) {
                    o["Size"] = font.size;
                }
                if (font.style) {
                    o["Style"] = font.style;
                }
                // A block with nothing set is left out, so a record with all fonts zero gives {}.
                // Keys come from kFontBlockLabels by block index.
                if (!o.empty()) {
                    fonts[std::string(package::kFontBlockLabels[i])] = o;
                }
            }
            return fonts;
        }
        default:
            return nullptr;
    }
}

// The fields whose manifest form in record differs from that in base, keyed by field name. If
// every form matches, the result is {}. Both records' forms are computed for every named field.
json DifferingSettings(const package::SettingsRecord& record, const package::SettingsRecord& base) {
    json out = json::object();
    for (const FieldInfo& f : package::kSettingsFields) {
        // Entries of kSettingsFields without a name have no manifest key and are passed over.
        if (f.name.empty()) {
            continue;
        }
        json value = FieldValue(record, f);
        // The values are compared as JSON. A field that differs only in bytes its form drops, such
        // as trailing zeros of a stream, is not reported.
        if (value != FieldValue(base, f)) {
            out[std::string(f.name)] = std::move(value);
        }
    }
    return out;
}

// The number of byte positions, over all kSettingsRecordSize bytes, at which the two records
// differ. A result of 0 means the bytes are identical.
size_t UnrepresentedBytes(const package::SettingsRecord& record, const package::SettingsRecord& rebuilt) {
    size_t count = 0;
    for (size_t i = 0; i < package::kSettingsRecordSize; ++i) {
        // The comparison yields a bool, which adds as 0 or 1.
        count += record.Bytes()[i] != rebuilt.Bytes()[i];
    }
    return count;
}

}  // namespace packager
