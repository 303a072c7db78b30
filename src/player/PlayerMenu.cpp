// The player's context menu on Win32.
#include "player/PlayerMenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/SetupForm.h"
#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/MainWindowMessages.h"
#include "player/MovieCommands.h"
#include "player/MovieControl.h"
#include "player/MovieHost.h"
#include "player/Preferences.h"
#include "player/UserPreferences.h"
#include "win/TextConvert.h"
#include "win/UniqueHandle.h"

namespace player {

namespace fields = package::fields;
using commands::MenuAction;
using commands::MenuEntry;

namespace {

// Two passes: the first call, with no buffer, returns the needed wide-character count, and the
// second fills a string of exactly that size. A conversion that fails returns 0, which yields an
// empty string rather than an error.
std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? size_t(size) : 0, L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    }
    return out;
}

// Uses the same two-pass sizing as FromUtf8, in the other direction. For example, a wide "é" needs
// 2 UTF-8 bytes, so the first pass returns 2 and the string gets 2 chars.
std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    }
    return out;
}

// The record's texts are in the system code page; the movie commands carry UTF-8.
// Captions use at most their first 127 characters.
std::string RecordText(const package::SettingsRecord& record,
                       package::Field<package::FieldType::Text> field,
                       size_t limit = std::string::npos) {
    // The limit cuts the code-page bytes before they are converted. The default, npos, keeps the
    // whole text because min then picks the text's size.
    const std::string text = record.Get(field);
    return ToUtf8(win::AnsiToWide(text.substr(0, std::min(limit, text.size()))));
}

// Returns empty unless the control answers with a non-null BSTR. The VARIANT is cleared on every
// path, so any string it holds is freed.
std::wstring QualityText(MovieHost& host) {
    VARIANT value;
    ::VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(host.GetProperty(dispid::kQuality2, &value)) && value.vt == VT_BSTR && value.bstrVal) {
        text.assign(value.bstrVal, ::SysStringLen(value.bstrVal));
    }
    ::VariantClear(&value);
    return text;
}

// Whatever type the control returns is coerced in place to VT_BOOL. A failed read or coercion
// counts as off, so Carry's Loop toggle would then switch looping on.
bool LoopOn(MovieHost& host) {
    VARIANT value;
    ::VariantInit(&value);
    bool on = false;
    if (SUCCEEDED(host.GetProperty(dispid::kLoop, &value)) &&
        SUCCEEDED(::VariantChangeType(&value, &value, 0, VT_BOOL))) {
        on = value.boolVal != VARIANT_FALSE;
    }
    ::VariantClear(&value);
    return on;
}

// A VT_I4 argument owns nothing, so it is not cleared after the call.
void CallWithInt(MovieHost& host, const wchar_t* method, int32_t argument) {
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = argument;
    host.Call(method, &arg, 1);
}

// Adds the entries to `menu` with ids from 1; `chosen` gets the entry of each id.
void AddEntries(HMENU menu, const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& byId) {
    // Ids follow the depth-first order in which leaf entries are reached: the first clickable
    // entry gets 1, so byId[id - 1] is its entry. byId holds pointers into `entries`, which must
    // outlive every use of the ids.
    for (const MenuEntry& entry : entries) {
        // Separators and submenu headings take no id.
        if (entry.separator) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = (entry.checked ? MF_CHECKED : MF_UNCHECKED) | (entry.enabled ? MF_ENABLED : MF_GRAYED);
        const std::wstring caption = FromUtf8(entry.caption);
        // A heading with children becomes a submenu filled by recursion. It shares byId, so ids
        // stay unique across levels; the submenu is attached to its parent and is freed when the
        // top menu is destroyed.
        if (!entry.children.empty()) {
            HMENU sub = ::CreatePopupMenu();
            AddEntries(sub, entry.children, byId);
            ::AppendMenuW(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
            continue;
        }
        // Pushing first makes byId.size() the new entry's 1-based id.
        byId.push_back(&entry);
        ::AppendMenuW(menu, MF_STRING | state, byId.size(), caption.c_str());
    }
}

}  // namespace

commands::PlayerMenuInput PlayerMenu::Input() const {
    const package::SettingsRecord& r = form_.Record();
    commands::PlayerMenuInput in;
    in.displayRight = PreferenceValue(preference::kDisplayRight) == 1;
    // The record's count is clamped to what the field holds, four bytes per id. A count of -3
    // reads no ids, and a count above size/4 reads only size/4.
    const int32_t blocked = std::clamp<int32_t>(r.Get(fields::BlockedIdCount), 0, int32_t(fields::BlockedIds.size / 4));
    for (int32_t i = 0; i < blocked; ++i) {
        in.blockedIds.push_back(r.Get(fields::BlockedIds, size_t(i)));
    }
    in.zoomLevel = zoomLevel_;
    in.actualSizeChecked = actualSizeChecked_;
    // Movie() and Host() are reached through const_cast because this method is const. With no
    // control, quality and loop keep their defaults.
    if (MovieHost* host = const_cast<MainForm&>(form_).Movie().Host()) {
        in.quality = ToUtf8(QualityText(*host));
        in.loop = LoopOn(*host);
    }
    if (MovieCommands* commands = form_.Commands()) {
        in.movieItems = commands->Dispatcher().CustomItems();
    }
    // The custom lines are passed in full, whereas the captions below are cut to kMaxCaption.
    in.recordLines = RecordText(r, fields::CustomMenuItems);
    commands::PlayerItems& p = in.player;
    // Each built-in item shows only when its record flag is exactly 1.
    p.showSetup = r.Get(fields::MenuShowSetup) == 1;
    p.showAlwaysOnTop = r.Get(fields::MenuShowAlwaysOnTop) == 1;
    p.showSound = r.Get(fields::MenuShowSound) == 1;
    p.showMidi = r.Get(fields::MenuShowMidi) == 1;
    p.showStartup = r.Get(fields::MenuShowStartup) == 1;
    p.showMinimize = r.Get(fields::MenuShowMinimize) == 1;
    p.showMaximize = r.Get(fields::MenuShowMaximize) == 1;
    p.showClose = r.Get(fields::MenuShowClose) == 1;
    p.setup = RecordText(r, fields::MenuTextSetup, commands::kMaxCaption);
    p.alwaysOnTop = RecordText(r, fields::MenuTextAlwaysOnTop, commands::kMaxCaption);
    p.sound = RecordText(r, fields::MenuTextSound, commands::kMaxCaption);
    p.midi = RecordText(r, fields::MenuTextMidi, commands::kMaxCaption);
    p.startup = RecordText(r, fields::MenuTextStartup, commands::kMaxCaption);
    p.minimize = RecordText(r, fields::MenuTextMinimize, commands::kMaxCaption);
    p.maximize = RecordText(r, fields::MenuTextMaximize, commands::kMaxCaption);
    p.restore = RecordText(r, fields::MenuTextRestore, commands::kMaxCaption);
    p.close = RecordText(r, fields::MenuTextClose, commands::kMaxCaption);
    const desktop::TSetupFrm* setup = const_cast<MainForm&>(form_).Preferences().SetupDialog();
    in.preferencesVisible = setup && setup->Visible();
    in.alwaysOnTop = PreferenceValue(preference::kAlwaysOnTop) == 1;
    in.muted = PreferenceValue(preference::kMute) == 1;
    in.midiMuted = PreferenceValue(preference::kAudioMute) == 1;
    in.windowsStartup = PreferenceValue(preference::kWindowsStartup) == 1;
    // Full screen counts even when the window is not maximized. With no window handle, only full
    // screen is checked.
    in.maximizedOrFullScreen =
        form_.State().FullScreenActive || (form_.HandleAllocated() && ::IsZoomed(form_.Handle()));
    return in;
}

void PlayerMenu::Popup(POINT screen) {
    MovieCommands* commands = form_.Commands();
    if (commands) {
        // A movie that asked for a menu key but names no variable takes the right click as that key.
        const commands::NotificationSettings& notify = commands->Dispatcher().Notifications();
        // A key press and release are sent to the movie in place of a menu.
        if (notify.menuKey != 0 && notify.menuVar.empty()) {
            commands->SendKey(true, notify.menuKey);
            commands->SendKey(false, notify.menuKey);
            return;
        }
    }
    const std::vector<MenuEntry> entries = commands::BuildPlayerMenu(Input());
    // An empty model, or a form without a window, shows nothing.
    if (entries.empty() || !form_.HandleAllocated()) {
        return;
    }
    win::UniqueHandle<win::MenuTraits> menu(::CreatePopupMenu());
    std::vector<const MenuEntry*> byId;
    AddEntries(menu.Get(), entries, byId);
    const HWND owner = form_.Handle();
    ::SetForegroundWindow(owner);
    // With TPM_RETURNCMD the call returns the chosen id instead of posting WM_COMMAND, and it
    // returns 0 when the menu is dismissed. TPM_NONOTIFY keeps the menu's notifications from
    // reaching the owner.
    const UINT chosen = UINT(::TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                              screen.y, 0, owner, nullptr));
    // So that a menu opened right after this one does not close at once.
    ::PostMessageA(owner, WM_NULL, 0, 0);
    // Zero and out-of-range ids are ignored; id 3, for example, carries byId[2]. This runs while
    // `menu` and `entries` are still in scope, so the pointer is still valid.
    if (chosen >= 1 && chosen <= byId.size()) {
        Carry(*byId[chosen - 1]);
    }
}

// Movie actions go straight to the control when one exists. Window actions are posted as
// WM_COMMAND, so they run from the message loop after the menu has closed, and they are dropped
// when there is no window.
void PlayerMenu::Carry(const MenuEntry& entry) {
    MovieHost* host = form_.Movie().Host();
    const HWND window = form_.HandleAllocated() ? form_.Handle() : nullptr;
    const auto post = [window](WORD command) {
        if (window) {
            ::PostMessageA(window, WM_COMMAND, command, 0);
        }
    };
    switch (entry.action) {
        // The counters change even without a control, so the menu's state follows the choices. For
        // example, two ZoomIn choices and then one ZoomOut leave zoomLevel_ at 1.
        case MenuAction::ZoomIn:
            if (host) {
                CallWithInt(*host, L"Zoom", 50);
            }
            ++zoomLevel_;
            actualSizeChecked_ = false;
            break;
        case MenuAction::ZoomOut:
            if (host) {
                CallWithInt(*host, L"Zoom", 200);
            }
            --zoomLevel_;
            actualSizeChecked_ = false;
            break;
        case MenuAction::ActualSize:
            if (host) {
                CallWithInt(*host, L"Zoom", 0);
            }
            actualSizeChecked_ = true;
            zoomLevel_ = 0;
            break;
        case MenuAction::QualityLow:
        case MenuAction::QualityMedium:
        case MenuAction::QualityHigh:
            if (host) {
                // The entry's caption is written as the quality text, so the model's quality
                // captions are the names the control receives.
                host->PutString(dispid::kQuality2, FromUtf8(entry.caption));
            }
            break;
        case MenuAction::Play:
            if (host) {
                host->Play();
            }
            break;
        case MenuAction::Loop:
            // Looping is flipped from the control's current state, which is read back each time.
            if (host) {
                host->PutBool(dispid::kLoop, !LoopOn(*host));
            }
            break;
        case MenuAction::Rewind:
        case MenuAction::Forward:
        case MenuAction::Back:
            if (host) {
                host->Call(entry.action == MenuAction::Rewind    ? L"Rewind"
                           : entry.action == MenuAction::Forward ? L"Forward"
                                                                 : L"Back",
                           nullptr, 0);
            }
            break;
        case MenuAction::Custom:
            if (MovieCommands* commands = form_.Commands()) {
                // The movie is told the caption, which is already UTF-8.
                commands->NotifyMenuChoice(entry.caption);
            }
            break;
        case MenuAction::Setup:
            post(command::kPreferences);
            break;
        case MenuAction::AlwaysOnTop:
            post(command::kToggleAlwaysOnTop);
            break;
        case MenuAction::Sound:
            post(command::kToggleSound);
            break;
        case MenuAction::Midi:
            post(command::kToggleMidi);
            break;
        case MenuAction::Startup:
            post(command::kToggleRunAtStartup);
            break;
        case MenuAction::Minimize:
            post(command::kMinimize);
            break;
        case MenuAction::MaximizeOrRestore:
            post(command::kMaximize);
            break;
        case MenuAction::Close:
            post(command::kClose);
            break;
        case MenuAction::None:
            break;
    }
}

// AppendMenuA is used because the lines' texts stay in the system code page.
size_t PlayerMenu::AppendCustomLines(HMENU menu) const {
    const std::vector<commands::CustomLine> lines =
        commands::ControlMenuLines(form_.Record().Get(fields::CustomMenuItems));
    for (const commands::CustomLine& line : lines) {
        ::AppendMenuA(menu, MF_STRING, line.id, line.text.c_str());
    }
    return lines.size();
}

// The lines are parsed again from the record, so the ids match those AppendCustomLines used. The
// first line with the id wins, and an unknown id does nothing.
void PlayerMenu::ChooseCustomLine(uint32_t id) {
    for (const commands::CustomLine& line : commands::ControlMenuLines(form_.Record().Get(fields::CustomMenuItems))) {
        if (line.id == id) {
            if (MovieCommands* commands = form_.Commands()) {
                // The text is converted from the code page to UTF-8, as RecordText does for the
                // player menu.
                commands->NotifyMenuChoice(ToUtf8(win::AnsiToWide(line.text)));
            }
            return;
        }
    }
}

}  // namespace player
