// The movie command dispatcher: the prefix test, the prefixed-command table, the argument-only commands, and the
// named-command table with both name families.
#include "commands/CommandDispatcher.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>

#include "commands/CommandText.h"
#include "hooks/LocationPrefix.h"
#include "package/SettingsRecord.h"

namespace commands {

namespace fields = package::fields;

// The state of one prefixed command as it passes through the prefixed table. lowerText is the
// lower-case copy used for matching. Handlers that take an argument index into it by the length of
// their command name, for example 9 for "writereg:". FullScreenPrefix changes both copies at the
// same index so that they stay aligned for the "exec" split.
struct CommandDispatcher::Call {
    std::string argumentText;  // after the prefix; the plug-ins and "fullscreen," may rewrite it
    std::string lowerText;
    bool waitMarker = false;
};

namespace {

struct PrefixedCommand {
    std::string_view name;
    // Rows whose names end in a colon, and "fullscreen" and "setfocus", use a prefix match, so any
    // text that follows still matches the row.
    bool whole;  // the whole lower text, else its first name.size() characters
    CommandDispatcher::PrefixedAction action;
};

struct NamedCommand {
    // kArgumentOnly reads only names[0]. kNamed rows list up to three aliases that lead to the
    // same action.
    std::array<std::string_view, 3> names;  // unused names are empty
    CommandDispatcher::NamedAction action;
};

using D = CommandDispatcher;

}  // namespace

// The three tables, in order: the first matching row acts.
struct CommandTables {
    // "quit", "setup" and "minimize" appear in both kPrefixed and kNamed. HandleMovieCommand keeps
    // a prefixed one from acting a second time in the named stage.
    static const PrefixedCommand kPrefixed[];
    static const NamedCommand kArgumentOnly[];
    static const NamedCommand kNamed[];
};

// The order matters only where one name starts another row's text. The "fullscreen" row matches
// "fullscreen", "fullscreen:…" and "fullscreen,…" alike, and only the first matching row runs.
const PrefixedCommand CommandTables::kPrefixed[] = {
    {"quit", true, &D::Quit},
    {"setup", true, &D::Setup},
    {"minimize", true, &D::MinimizeCommand},
    {"fullscreen", false, &D::FullScreenPrefix},
    {"messagebeep:", false, &D::MessageBeepCommand},
    {"nofullscreen", true, &D::NoFullScreen},
    {"writereg:", false, &D::WriteReg},
    {"readreg:", false, &D::ReadReg},
    {"writevars:", false, &D::VariableFiles},
    {"readvars:", false, &D::VariableFiles},
    {"deletevirtualfile:", false, &D::DeleteVirtualFile},
    {"setcaption:", false, &D::SetCaption},
    {"disablepredefinedmovement", true, &D::DisableMovement},
    {"enablepredefinedmovement", true, &D::EnableMovement},
    {"getfocus:", false, &D::GetFocus},
    {"setfocus", false, &D::SetFocus},
    {"wocloseenabled:", false, &D::CloseEnabledCommand},
};

// These names are matched exactly against the event command, not the prefixed text, and their
// actions get the raw arguments.
const NamedCommand CommandTables::kArgumentOnly[] = {
    {{"setmovement"}, &D::SetMovement},       {{"getmovement"}, &D::GetMovement},
    {{"addmenuitems"}, &D::AddMenuItems},     {{"delmenuitems"}, &D::DeleteMenuItems},
    {{"checkmenuitems"}, &D::CheckMenuItems}, {{"uncheckmenuitems"}, &D::UncheckMenuItems},
    {{"renmenuitem"}, &D::RenameMenuItem},
};

// Names are matched exactly against an already lower-cased name. Empty padding names never match
// because RunNamed returns early on an empty name.
const NamedCommand CommandTables::kNamed[] = {
    {{"rur.win.clicktomove", "razariva.dragwindow", "dragwindow"}, &D::DragWindow},
    {{"rur.win.setrect", "razariva.setrect"}, &D::SetRect},
    {{"rur.win.setwh", "razariva.setsize"}, &D::SetSize},
    {{"rur.win.setxy", "razariva.setpos"}, &D::SetPosition},
    {{"rur.win.hide", "razariva.hide"}, &D::Hide},
    {{"rur.win.show", "razariva.show"}, &D::ShowCommand},
    {{"rur.win.ontop", "razariva.stayontop"}, &D::StayOnTop},
    {{"setplayerbehavior"}, &D::PlayerBehaviour},
    {{"rur.win.pos", "razariva.windowpos"}, &D::WindowPosition},
    {{"rur.win.getrect", "razariva.getrect"}, &D::GetRect},
    {{"rur.win.getxy", "razariva.getpos"}, &D::GetPosition},
    {{"razariva.getcursorpos"}, &D::GetCursorPosition},
    {{"razariva.getmousebuttons"}, &D::GetMouseButtons},
    {{"rur.win.getwh", "razariva.getsize"}, &D::GetSize},
    {{"rur.event.spritebound", "razariva.setboundsfunction"}, &D::BoundsFunction},
    {{"fullscreen"}, &D::FullScreenCommand},
    {{"allowscale"}, &D::AllowScale},
    {{"togglefullscreen"}, &D::ToggleFullScreen},
    {{"quit"}, &D::QuitNamed},
    {{"joystick1disabled"}, &D::Joystick1Disabled},
    {{"joystick2disabled"}, &D::Joystick2Disabled},
    {{"joystick1enabled"}, &D::Joystick1Enabled},
    {{"joystick2enabled"}, &D::Joystick2Enabled},
    {{"balloon"}, &D::Balloon},
    {{"getdesktoprectangle"}, &D::GetDesktopRectangle},
    {{"getworkarea"}, &D::GetWorkArea},
    {{"getplayerrectangle"}, &D::GetPlayerRectangle},
    {{"getnrwindows"}, &D::GetWindowCount},
    {{"getwindowrectangle"}, &D::GetWindowRectangle},
    {{"moveplayerto"}, &D::MovePlayerTo},
    {{"moveplayerby"}, &D::MovePlayerBy},
    {{"trace"}, &D::Trace},
    {{"setup"}, &D::SetupNamed},
    {{"minimize"}, &D::MinimizeNamed},
    {{"restore"}, &D::RestoreNamed},
    {{"setdragnotification"}, &D::SetDragNotification},
    {{"setdragnotificationkey"}, &D::SetDragNotificationKey},
    {{"setwidthnotification"}, &D::SetWidthNotification},
    {{"setheightnotification"}, &D::SetHeightNotification},
    {{"setresizenotificationkey"}, &D::SetResizeNotificationKey},
    {{"setdocknotification"}, &D::SetDockNotification},
    {{"setdocknotificationkey"}, &D::SetDockNotificationKey},
    {{"setmovenotificationhorizontal"}, &D::SetMoveNotificationHorizontal},
    {{"setmovenotificationvertical"}, &D::SetMoveNotificationVertical},
    {{"setmovenotificationkey"}, &D::SetMoveNotificationKey},
    {{"setmenunotification"}, &D::SetMenuNotification},
};

namespace {

// The movement behaviours by name, in the order of their numbers.
constexpr std::string_view kMovementNames[] = {
    "none", "random", "ontopofotherwindows", "bouncing", "followthemousecursor", "throwing"};

// The escape decoder's 16-bit text kept as UTF-8, the 8-bit text of the commands.
class Utf8Text : public hooks::LocationFolders {
public:
    // Every folder query answers with empty text, so only the text conversion below carries
    // anything.
    std::string ProgramFolder() const override { return {}; }
    std::string Documents() const override { return {}; }
    std::string ApplicationData() const override { return {}; }
    std::string TemporaryFolder() const override { return {}; }
    std::string CdromDrive() const override { return {}; }
    // Each 16-bit unit is encoded alone: below 0x80 as one byte, below 0x800 as two, and otherwise
    // as three. For example, 0xE9 becomes 0xC3 0xA9, from 0xC0|(0xE9>>6) and 0x80|(0xE9&0x3F). A
    // surrogate pair therefore becomes two three-byte sequences.
    std::string ToAnsi(const std::u16string& text) const override {
        std::string out;
        for (char16_t c : text) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
};

bool Matches(const PrefixedCommand& command, const std::string& lower) {
    if (command.whole) {
        return lower == command.name;
    }
    return lower.size() >= command.name.size() && lower.compare(0, command.name.size(), command.name) == 0;
}

// std::string::substr throws for an index past the end, so a text shorter than the command name
// gives empty text here instead.
std::string From(const std::string& text, size_t index) {
    return index < text.size() ? text.substr(index) : std::string();
}

int32_t ClampExtent(int64_t extent) {
    // A negative extent becomes 0, and anything above kMaxWindowExtent becomes kMaxWindowExtent.
    return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, kMaxWindowExtent));
}

// One direction: the start is moved until at least min(size, kMinVisible) pixels lie between low and high.
int32_t KeepVisible(int64_t start, int32_t size, int32_t low, int32_t high) {
    // For a window no larger than kMinVisible, visible equals size, so lowest is low and highest
    // is high - size, which keeps the whole window inside. For example, low 0, high 1920 and size
    // 100 allow a start of 0 to 1820, so 1900 becomes 1820. When the desktop is too narrow for the
    // visible part, highest < lowest and the start goes to low.
    const int32_t visible = std::min(size, kMinVisible);
    const int64_t lowest = static_cast<int64_t>(low) - size + visible;
    const int64_t highest = static_cast<int64_t>(high) - visible;
    if (highest < lowest) {
        return low;
    }
    return static_cast<int32_t>(std::clamp(start, lowest, highest));
}

}  // namespace

const CommandTableNames& CommandNames() {
    // The lists are built once, on the first call, in table order. named lists every non-empty
    // alias, so one row can add up to three entries.
    static const CommandTableNames names = [] {
        CommandTableNames n;
        for (const PrefixedCommand& c : CommandTables::kPrefixed) {
            n.prefixed.push_back(c.name);
        }
        for (const NamedCommand& c : CommandTables::kArgumentOnly) {
            n.argumentOnly.push_back(c.names[0]);
        }
        for (const NamedCommand& c : CommandTables::kNamed) {
            for (std::string_view name : c.names) {
                if (!name.empty()) {
                    n.named.push_back(name);
                }
            }
        }
        return n;
    }();
    return names;
}

Rect KeepOnDesktop(int64_t left, int64_t top, int64_t width, int64_t height, const Rect& desktop) {
    const int32_t w = ClampExtent(width);
    const int32_t h = ClampExtent(height);
    // Each axis is kept on its own, after both extents have been clamped. Right and bottom are
    // start plus the clamped extent, so the size changes only through clamping.
    const int32_t x = KeepVisible(left, w, desktop.left, desktop.right);
    const int32_t y = KeepVisible(top, h, desktop.top, desktop.bottom);
    return {x, y, x + w, y + h};
}

Rect KeepOnDesktop(const Rect& requested, const Rect& desktop) {
    // The differences are taken in 64 bits, so a far negative left with a large right cannot
    // overflow.
    return KeepOnDesktop(requested.left, requested.top, static_cast<int64_t>(requested.right) - requested.left,
                         static_cast<int64_t>(requested.bottom) - requested.top, desktop);
}

BalloonRequest MakeBalloon(const std::string& text,
                           const std::string& title,
                           const std::string& icon,
                           const std::string& sound) {
    BalloonRequest balloon;
    // The text is cut to 255 characters and the title to 63.
    balloon.text = text.substr(0, 255);
    balloon.title = title.substr(0, 63);
    const std::string lowerIcon = Lower(icon);
    // "none" gives 0, "warning" 2 and "error" 3. Any other icon word, including an empty one,
    // gives 1. A sound field of "false" in any case adds 16 to whichever value was chosen.
    if (lowerIcon == "none") {
        balloon.infoFlags = 0;
    } else if (lowerIcon == "warning") {
        balloon.infoFlags = 2;
    } else if (lowerIcon == "error") {
        balloon.infoFlags = 3;
    } else {
        balloon.infoFlags = 1;
    }
    if (Lower(sound) == "false") {
        balloon.infoFlags |= 16;
    }
    return balloon;
}

CommandDispatcher::CommandDispatcher(CommandServices& services) : services_(services) {}

int32_t CommandDispatcher::ReadInt(std::string_view field) {
    return ReadIntOrVariable(field, [this](const std::string& name) { return services_.GetVariable(name); });
}

void CommandDispatcher::Reply(const std::string& name, int32_t value) {
    // The number goes out as decimal text, so -5 becomes "-5".
    services_.SetVariable(name, std::to_string(value));
}

void CommandDispatcher::HandleMovieCommand(const std::string& command, const std::string& arguments) {
    // Two stages follow. First, only for "exec" or "do", a command prefix in the arguments selects
    // a row of the prefixed table. Then the event command, or the name split out of the arguments,
    // selects an argument-only or named command. The two stages can both act on one call, apart
    // from the three names guarded below.
    const std::string eventCommand = Trim(Lower(command));
    Call call;
    call.argumentText = arguments;
    const bool exec = eventCommand == "exec";
    CommandPrefix prefix;
    if (exec || eventCommand == "do") {
        prefix = FindCommandPrefix(call.argumentText);
        // The escape decoding is tried only for "exec", only when no prefix was found in the raw
        // text, and only on newer players. Its result replaces the text for all later steps.
        if (exec && prefix.length == 0 && services_.Player6OrLater()) {
            call.argumentText = hooks::DecodeEscapedName(call.argumentText, 0, Utf8Text());
            prefix = FindCommandPrefix(call.argumentText);
        }
    }
    if (prefix.length == 0) {
        // "exec" without a prefix hands its whole text to the command line and ends there. "do" or
        // any other event without a prefix goes on to the named stage.
        if (exec) {
            services_.RunCommandLine(call.argumentText);
            return;
        }
    } else {
        call.waitMarker = prefix.wait;
        // Without the wait marker, the sender is released before any handler runs. With it, the
        // sender stays held through both stages.
        if (!call.waitMarker) {
            services_.ReleaseSender();
        }
        call.argumentText.erase(0, prefix.length);
        // A plug-in that takes the text ends the whole call, so neither table sees it.
        if (services_.OfferToPlugins(call.argumentText)) {
            return;
        }
        call.lowerText = Lower(call.argumentText);
        for (const PrefixedCommand& row : CommandTables::kPrefixed) {
            if (Matches(row, call.lowerText)) {
                (this->*row.action)(call);
                break;
            }
        }
    }

    std::string name = eventCommand;
    // An argument-only command runs with the original arguments. Clearing the name then keeps the
    // "zaziziva" and "exec" checks and RunNamed from matching anything.
    if (ArgumentOnlyCommand(name, arguments)) {
        name.clear();  // nothing of the named table matches it; only "exec" is split below
    }
    std::string args = arguments;
    // The first word names the command and the rest is its arguments. For example, "SetPos 10,20"
    // gives name "setpos" and args "10,20". With no blank the name is empty and nothing runs.
    if (name == "zaziziva") {
        const size_t blank = arguments.find(' ');
        name = blank == std::string::npos ? std::string() : Lower(arguments.substr(0, blank));
        args = blank == std::string::npos ? std::string() : arguments.substr(blank + 1);
    }
    if (name == "exec") {
        // The colon's index in the lower-case copy is also used on argumentText. For example,
        // "fullscreen:800,600" gives name "fullscreen" and args "800,600". With no colon, or a
        // colon first, the whole lower text is the name and args stay the original arguments.
        const size_t colon = call.lowerText.find(':');
        if (colon != std::string::npos && colon >= 1) {
            name = call.lowerText.substr(0, colon);
            args = call.argumentText.substr(colon + 1);
        } else {
            name = call.lowerText;
        }
    }
    // A prefixed "quit", "setup" or "minimize" has acted in the first stage already.
    if (prefix.length != 0 && (name == "quit" || name == "setup" || name == "minimize")) {
        return;
    }
    RunNamed(name, args);
}

bool CommandDispatcher::ArgumentOnlyCommand(const std::string& name, const std::string& args) {
    for (const NamedCommand& row : CommandTables::kArgumentOnly) {
        if (row.names[0] == name) {
            (this->*row.action)(args);
            return true;
        }
    }
    return false;
}

bool CommandDispatcher::RunNamed(const std::string& name, const std::string& args) {
    // An empty name never matches, and this also covers the empty padding in the rows.
    if (name.empty()) {
        return false;
    }
    for (const NamedCommand& row : CommandTables::kNamed) {
        if (std::find(row.names.begin(), row.names.end(), name) != row.names.end()) {
            (this->*row.action)(args);
            return true;
        }
    }
    return false;
}

// ----- Prefixed commands -----

void CommandDispatcher::Quit(Call&) {
    services_.Close();
}

void CommandDispatcher::Setup(Call&) {
    services_.OpenSetup();
}

void CommandDispatcher::MinimizeCommand(Call&) {
    services_.Minimize();
}

void CommandDispatcher::FullScreenPrefix(Call& call) {
    // "fullscreen,800,600" reaches the named "fullscreen" with its display mode through the "exec" split.
    if (call.lowerText.size() > 10 && call.lowerText[10] == ',') {
        call.lowerText[10] = ':';
        call.argumentText[10] = ':';
    }
}

void CommandDispatcher::MessageBeepCommand(Call& call) {
    // 12 is the length of "messagebeep:". Text that does not parse does nothing, and a negative
    // number wraps when it is cast to uint32_t.
    if (const std::optional<int32_t> type = ParseInt(From(call.lowerText, 12))) {
        services_.MessageBeep(static_cast<uint32_t>(*type));
    }
}

void CommandDispatcher::NoFullScreen(Call&) {
    services_.SetFullScreen(false);
}

void CommandDispatcher::WriteReg(Call& call) {
    // 9 is the length of "writereg:". The second argument is true when the call came without the
    // wait marker.
    services_.WriteRegistryValue(From(call.argumentText, 9), !call.waitMarker);
}

void CommandDispatcher::ReadReg(Call& call) {
    // 8 is the length of "readreg:". The virtual file is written only when the service returns a
    // value.
    if (std::optional<std::string> result = services_.ReadRegistryValue(From(call.argumentText, 8))) {
        services_.SetVirtualFile("ReadReg.txt", *result);
    }
}

void CommandDispatcher::VariableFiles(Call&) {}

void CommandDispatcher::DeleteVirtualFile(Call& call) {
    // 18 is the length of "deletevirtualfile:".
    services_.DeleteVirtualFile(From(call.argumentText, 18));
}

void CommandDispatcher::SetCaption(Call& call) {
    // 11 is the length of "setcaption:", and the caption keeps its letter case because it comes
    // from argumentText.
    services_.SetCaption(From(call.argumentText, 11));
}

void CommandDispatcher::DisableMovement(Call&) {
    movement_.disabled = true;
}

void CommandDispatcher::EnableMovement(Call&) {
    movement_.disabled = false;
}

void CommandDispatcher::GetFocus(Call& call) {
    // 9 is the length of "getfocus:". The first list field names the variable that receives "1" or
    // "0".
    services_.SetVariable(ListField(From(call.argumentText, 9), 1), services_.IsForeground() ? "1" : "0");
}

void CommandDispatcher::SetFocus(Call&) {
    // Any text after "setfocus" is ignored.
    services_.BringToForeground();
}

void CommandDispatcher::CloseEnabledCommand(Call& call) {
    // 15 is the length of "wocloseenabled:". Only the start of the word is compared, so "trueish"
    // counts as true. Any other word leaves both the flag and the close item unchanged.
    const std::string word = From(call.lowerText, 15);
    if (word.compare(0, 4, "true") == 0) {
        closeEnabled_ = true;
        services_.EnableCloseItem(true);
    } else if (word.compare(0, 5, "false") == 0) {
        closeEnabled_ = false;
        services_.EnableCloseItem(false);
    }
}

// ----- Argument-only commands -----

void CommandDispatcher::SetMovement(const std::string& args) {
    // The behaviour's place in kMovementNames becomes the stored mode, and unknown names change
    // nothing. Only three modes read a speed from field 2, which defaults to 5 when it is missing
    // or does not parse. For example, "random" stores mode 1 and returns before any speed is read.
    const std::string behaviour = Lower(NormalizeKeyword(ListField(args, 1)));
    const auto found = std::find(std::begin(kMovementNames), std::end(kMovementNames), behaviour);
    if (found == std::end(kMovementNames)) {
        return;
    }
    const int32_t mode = static_cast<int32_t>(found - std::begin(kMovementNames));
    package::SettingsRecord& record = services_.Record();
    record.Set(fields::MovementMode, mode);
    if (mode != kMovementOnTopOfWindows && mode != kMovementBouncing && mode != kMovementFollowMouse) {
        return;
    }
    const int32_t parameter = ParseInt(ListField(args, 2)).value_or(5);
    switch (mode) {
        case kMovementOnTopOfWindows:
            record.Set(fields::OnTopOfWindowsSpeed, parameter);
            break;
        case kMovementBouncing:
            record.Set(fields::BouncingSpeed, parameter);
            // For bouncing, the speed is also the step on both axes.
            movement_.stepX = parameter;
            movement_.stepY = parameter;
            break;
        default:
            record.Set(fields::FollowMouseSpeed, parameter);
            break;
    }
}

void CommandDispatcher::GetMovement(const std::string& args) {
    const package::SettingsRecord& record = services_.Record();
    const int32_t mode = record.Get(fields::MovementMode);
    // A stored mode outside the six names leaves both variables unset. Modes without a speed reply
    // 0 in field 2.
    if (mode < 0 || mode > 5) {
        return;
    }
    int32_t parameter = 0;
    if (mode == kMovementOnTopOfWindows) {
        parameter = record.Get(fields::OnTopOfWindowsSpeed);
    } else if (mode == kMovementBouncing) {
        parameter = record.Get(fields::BouncingSpeed);
    } else if (mode == kMovementFollowMouse) {
        parameter = record.Get(fields::FollowMouseSpeed);
    }
    services_.SetVariable(ListField(args, 1), std::string(kMovementNames[mode]));
    Reply(ListField(args, 2), parameter);
}

CustomMenuItem* CommandDispatcher::FindItem(const std::string& text) {
    // Compared in place: a movie may keep thousands of items, and each command searches them all.
    const auto same = [&text](const std::string& other) {
        // Lengths are compared first, then the bytes without regard to case. The first match is
        // returned as a pointer into customItems_, which stays valid only until the vector
        // changes.
        return other.size() == text.size() && std::equal(other.begin(), other.end(), text.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (CustomMenuItem& item : customItems_) {
        if (same(item.text)) {
            return &item;
        }
    }
    return nullptr;
}

void CommandDispatcher::AddMenuItems(const std::string& args) {
    for (const std::string& field : ListFields(args)) {
        std::string text = Trim(field);
        // Texts are trimmed before the check, so the list holds each text once, ignoring case. New
        // items start unchecked.
        if (!FindItem(text)) {
            customItems_.push_back({std::move(text), false});
        }
    }
}

void CommandDispatcher::DeleteMenuItems(const std::string& args) {
    for (const std::string& field : ListFields(args)) {
        if (CustomMenuItem* item = FindItem(Trim(field))) {
            // The pointer is turned into an index for erase. Each field searches again, so the
            // pointers invalidated by an erase are never reused.
            customItems_.erase(customItems_.begin() + (item - customItems_.data()));
        }
    }
}

void CommandDispatcher::CheckMenuItems(const std::string& args) {
    for (const std::string& field : ListFields(args)) {
        if (CustomMenuItem* item = FindItem(Trim(field))) {
            item->checked = true;
        }
    }
}

void CommandDispatcher::UncheckMenuItems(const std::string& args) {
    for (const std::string& field : ListFields(args)) {
        if (CustomMenuItem* item = FindItem(Trim(field))) {
            item->checked = false;
        }
    }
}

void CommandDispatcher::RenameMenuItem(const std::string& args) {
    const std::string oldText = Trim(ListField(args, 1));
    std::string newText = Trim(ListField(args, 2));
    // Both texts must stay non-empty after trimming, or nothing is renamed.
    if (oldText.empty() || newText.empty()) {
        return;
    }
    if (CustomMenuItem* item = FindItem(oldText)) {
        item->text = std::move(newText);
    }
}

// ----- Named commands: the window -----

void CommandDispatcher::SetBoundsSafely(const Rect& bounds) {
    services_.SetBounds(KeepOnDesktop(bounds, services_.VirtualDesktop()));
}

void CommandDispatcher::DragWindow(const std::string& args) {
    const std::string value = Trim(Lower(args));
    // Only exact "true" or "false", after trimming, changes the flag.
    if (value == "true" || value == "false") {
        services_.Record().Set(fields::DragWithMovie, static_cast<uint8_t>(value == "true" ? 1 : 0));
    }
}

void CommandDispatcher::SetRect(const std::string& args) {
    const int32_t left = ReadInt(ListField(args, 1));
    const int32_t top = ReadInt(ListField(args, 2));
    // Two steps past the first comma leave fields 3 and 4, which are right and bottom, not a size.
    // For example, "10,20,310,220" asks for a 300 by 200 window at 10,20.
    const std::string_view rest = AfterFirstComma(AfterFirstComma(args));
    const int32_t right = ReadInt(ListField(rest, 1));
    const int32_t bottom = ReadInt(ListField(rest, 2));
    SetBoundsSafely({left, top, right, bottom});
}

void CommandDispatcher::SetSize(const std::string& args) {
    const Rect bounds = services_.Bounds();
    const int32_t width = ReadInt(ListField(args, 1));
    const int32_t height = ReadInt(ListField(args, 2));
    // The current top-left is kept unless it must move to keep the new size visible.
    services_.SetBounds(KeepOnDesktop(bounds.left, bounds.top, width, height, services_.VirtualDesktop()));
    services_.MakeOffscreenBitmaps();
}

void CommandDispatcher::SetPosition(const std::string& args) {
    const Rect bounds = services_.Bounds();
    const int32_t x = ReadInt(ListField(args, 1));
    const int32_t y = ReadInt(ListField(args, 2));
    services_.SetBounds(KeepOnDesktop(x, y, bounds.Width(), bounds.Height(), services_.VirtualDesktop()));
    services_.MakeOffscreenBitmaps();
}

void CommandDispatcher::Hide(const std::string&) {
    services_.Show(false);
}

void CommandDispatcher::ShowCommand(const std::string&) {
    services_.Show(true);
}

void CommandDispatcher::SetStayOnTop(bool on) {
    // The first call asks the window for its topmost state. The flag changes only after a
    // successful placement, so a failed one is tried again on the next request.
    if (!stayOnTop_) {
        stayOnTop_ = services_.IsTopmost();
    }
    if (on == *stayOnTop_) {
        return;
    }
    if (services_.PlaceInZOrder(on ? ZOrder::Topmost : ZOrder::NotTopmost)) {
        stayOnTop_ = on;
    }
}

void CommandDispatcher::StayOnTop(const std::string& args) {
    const std::string value = Trim(Lower(args));
    if (value == "true" || value == "false") {
        SetStayOnTop(value == "true");
    }
}

void CommandDispatcher::SaveBehaviour() {
    // Only the first change since the last standard behaviour saves anything. This lets
    // "standardbehavior" go back to the state before any of these changes, however many came in
    // between.
    if (!savedBehaviour_.held) {
        savedBehaviour_ = {true, services_.AlwaysOnTopPreference(), services_.Record().Get(fields::KeepAtBottom)};
    }
}

void CommandDispatcher::PlayerBehaviour(const std::string& args) {
    const std::string behaviour = Lower(NormalizeKeyword(ListField(args, 1)));
    package::SettingsRecord& record = services_.Record();
    // The digits "1", "2" and "3" stand in for the three names.
    if (behaviour == "alwaysontop" || behaviour == "1") {
        SaveBehaviour();
        services_.SetAlwaysOnTopPreference(1);
        record.Set(fields::KeepAtBottom, 0);
        services_.PlaceInZOrder(ZOrder::Topmost);
    } else if (behaviour == "alwaysatbottom" || behaviour == "2") {
        SaveBehaviour();
        services_.SetAlwaysOnTopPreference(0);
        services_.PlaceInZOrder(ZOrder::Bottom);
        record.Set(fields::KeepAtBottom, 1);
        services_.PlaceInZOrder(ZOrder::Bottom);
    } else if (behaviour == "standardbehavior" || behaviour == "3") {
        // With nothing saved, only the z order is applied again from the current preference.
        if (savedBehaviour_.held) {
            services_.SetAlwaysOnTopPreference(savedBehaviour_.alwaysOnTop);
            record.Set(fields::KeepAtBottom, savedBehaviour_.keepAtBottom);
            savedBehaviour_.held = false;
        }
        services_.PlaceInZOrder(services_.AlwaysOnTopPreference() == 1 ? ZOrder::Topmost : ZOrder::NotTopmost);
    }
}

void CommandDispatcher::WindowPosition(const std::string& args) {
    const std::string value = Trim(Lower(args));
    const std::string horizontal = ListField(value, 1);
    const std::string vertical = ListField(value, 2);
    const Rect bounds = services_.Bounds();
    const Rect monitor = services_.MonitorRect();
    const int64_t width = bounds.Width();
    const int64_t height = bounds.Height();
    int64_t x = bounds.left;
    int64_t y = bounds.top;
    if (horizontal == "left") {
        x = monitor.left;
    } else if (horizontal == "middle") {
        // For example, a monitor from 0 to 1920 and a width of 800 give (1920 + 0 - 800) / 2 =
        // 560. An unknown word keeps the current coordinate on that axis.
        x = (static_cast<int64_t>(monitor.right) + monitor.left - width) / 2;
    } else if (horizontal == "right") {
        x = monitor.right - width;
    }
    if (vertical == "top") {
        y = monitor.top;
    } else if (vertical == "middle") {
        y = (static_cast<int64_t>(monitor.bottom) + monitor.top - height) / 2;
    } else if (vertical == "bottom") {
        y = monitor.bottom - height;
    }
    // The position comes from the monitor, but it is kept on the whole virtual desktop.
    services_.SetBounds(KeepOnDesktop(x, y, width, height, services_.VirtualDesktop()));
    services_.MakeOffscreenBitmaps();
}

void CommandDispatcher::GetRect(const std::string& args) {
    const Rect bounds = services_.Bounds();
    // Fields 1 to 4 receive left, top, right and bottom. The replies are sent in another order,
    // but each still goes to its own field.
    Reply(ListField(args, 1), bounds.left);
    Reply(ListField(args, 3), bounds.right);
    Reply(ListField(args, 2), bounds.top);
    Reply(ListField(args, 4), bounds.bottom);
}

void CommandDispatcher::GetPosition(const std::string& args) {
    const Rect bounds = services_.Bounds();
    Reply(ListField(args, 1), bounds.left);
    Reply(ListField(args, 2), bounds.top);
}

void CommandDispatcher::GetCursorPosition(const std::string& args) {
    const Point cursor = services_.CursorPos();
    Reply(ListField(args, 1), cursor.x);
    Reply(ListField(args, 2), cursor.y);
}

void CommandDispatcher::GetMouseButtons(const std::string& args) {
    services_.SetVariable(ListField(args, 1), services_.MouseButtonDown(true) ? "down" : "up");
    services_.SetVariable(ListField(args, 2), services_.MouseButtonDown(false) ? "down" : "up");
}

void CommandDispatcher::GetSize(const std::string& args) {
    const Rect bounds = services_.Bounds();
    Reply(ListField(args, 1), bounds.Width());
    Reply(ListField(args, 2), bounds.Height());
}

void CommandDispatcher::BoundsFunction(const std::string& args) {
    // The earlier target and label are always cleared. Field 1 is split at its last dot, so
    // "a.b.onBounds" gives target "a.b" and label "onBounds". With no dot only the label is set.
    boundsTarget_.clear();
    boundsLabel_.clear();
    const std::string path = ListField(args, 1);
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        boundsLabel_ = path;
    } else {
        boundsTarget_ = path.substr(0, dot);
        boundsLabel_ = path.substr(dot + 1);
    }
    boundsObject_ = ListField(args, 2);
}

// ----- Named commands: full-screen, scale, quitting, joystick, balloon -----

void CommandDispatcher::FullScreenCommand(const std::string& args) {
    const std::string value = Trim(Lower(args));
    // "true" looks at the stored FullScreen field, while an empty text looks at whether full
    // screen is active.
    if (value == "false") {
        services_.SetFullScreen(false);
        return;
    }
    if (value == "true") {
        if (services_.Record().Get(fields::FullScreen) == 0) {
            services_.SetFullScreen(true);
        }
        return;
    }
    if (value.empty()) {
        if (!services_.FullScreenActive()) {
            services_.SetFullScreen(true);
        }
        return;
    }
    // Any other text is a display mode "width,height[,bits]".
    const int32_t width = ReadInt(ListField(args, 1));
    const int32_t height = ReadInt(ListField(args, 2));
    // rest is the text after the second comma.
    const std::string_view rest = AfterFirstComma(AfterFirstComma(args));
    // Only a third field gives the bits per pixel; with two fields nothing is left after removing them.
    const bool third = ListFieldCount(args) >= 3;
    const int32_t bits = third ? ReadInt(ListField(rest, 1)) : 0;
    const DisplayModeRequest& current = requestedDisplayMode_;
    const bool differs =
        width != current.width || height != current.height || (bits != 0 && bits != current.bitsPerPixel);
    // A new mode clears the stored display mode to -1 and leaves full screen, if it is on, before
    // storing the request, so that full screen is entered again below with the new mode. A width
    // or height of 0 skips this, but full screen is still switched on.
    if (width != 0 && height != 0 && differs) {
        services_.Record().Set(fields::FullScreenDisplayMode, -1);
        if (services_.FullScreenActive()) {
            services_.SetFullScreen(false);
        }
        requestedDisplayMode_ = {width, height, bits};
    }
    if (!services_.FullScreenActive()) {
        services_.SetFullScreen(true);
    }
}

void CommandDispatcher::AllowScale(const std::string& args) {
    const std::string value = Trim(Lower(args));
    if (value == "true") {
        services_.SetScale("showAll");
    } else if (value == "false") {
        services_.SetScale("noScale");
    }
}

void CommandDispatcher::ToggleFullScreen(const std::string&) {
    services_.SetFullScreen(!services_.FullScreenActive());
}

void CommandDispatcher::QuitNamed(const std::string&) {
    services_.Close();
}

void CommandDispatcher::Joystick1Disabled(const std::string&) {
    // Both joystick states are sent each time, so the service always sees the pair.
    joystick1Off_ = true;
    services_.SetJoystickStates(joystick1Off_, joystick2Off_);
}

void CommandDispatcher::Joystick2Disabled(const std::string&) {
    joystick2Off_ = true;
    services_.SetJoystickStates(joystick1Off_, joystick2Off_);
}

void CommandDispatcher::Joystick1Enabled(const std::string&) {
    joystick1Off_ = false;
    services_.SetJoystickStates(joystick1Off_, joystick2Off_);
}

void CommandDispatcher::Joystick2Enabled(const std::string&) {
    joystick2Off_ = false;
    services_.SetJoystickStates(joystick1Off_, joystick2Off_);
}

void CommandDispatcher::Balloon(const std::string& args) {
    services_.ShowBalloon(MakeBalloon(ListField(args, 1), ListField(args, 2), ListField(args, 3), ListField(args, 4)));
}

// ----- Named commands: geometry queries and moves -----

void CommandDispatcher::ReplyRect(const std::string& args, const Rect& rect) {
    // Fields 2 to 5 receive left, top, right and bottom. The success flag in field 1 is set last.
    Reply(ListField(args, 2), rect.left);
    Reply(ListField(args, 3), rect.top);
    Reply(ListField(args, 4), rect.right);
    Reply(ListField(args, 5), rect.bottom);
    services_.SetVariable(ListField(args, 1), "1");
}

void CommandDispatcher::GetDesktopRectangle(const std::string& args) {
    ReplyRect(args, services_.MonitorRect());
}

void CommandDispatcher::GetWorkArea(const std::string& args) {
    ReplyRect(args, services_.WorkRect());
}

void CommandDispatcher::GetPlayerRectangle(const std::string& args) {
    ReplyRect(args, services_.Bounds());
}

void CommandDispatcher::GetWindowCount(const std::string& args) {
    // The cache is emptied first, so after a failed query GetWindowRectangle answers "0" for every
    // index.
    windowRects_.clear();
    std::optional<std::vector<Rect>> rects = services_.TopLevelWindowRects();
    if (!rects) {
        services_.SetVariable(ListField(args, 1), "0");
        return;
    }
    windowRects_ = std::move(*rects);
    // Field 2 gets the count and field 1 the flag "1".
    Reply(ListField(args, 2), static_cast<int32_t>(windowRects_.size()));
    services_.SetVariable(ListField(args, 1), "1");
}

void CommandDispatcher::GetWindowRectangle(const std::string& args) {
    const int32_t index = ReadInt(ListField(args, 2));
    // The index is 1-based, so 1 reads windowRects_[0]. An index that is out of range or does not
    // parse sets only field 1, to "0".
    if (index < 1 || static_cast<size_t>(index) > windowRects_.size()) {
        services_.SetVariable(ListField(args, 1), "0");
        return;
    }
    const Rect& rect = windowRects_[static_cast<size_t>(index) - 1];
    Reply(ListField(args, 3), rect.left);
    Reply(ListField(args, 4), rect.top);
    Reply(ListField(args, 5), rect.right);
    Reply(ListField(args, 6), rect.bottom);
    services_.SetVariable(ListField(args, 1), "1");
}

void CommandDispatcher::MovePlayerTo(const std::string& args) {
    const Rect bounds = services_.Bounds();
    const int32_t x = ReadInt(ListField(args, 1));
    const int32_t y = ReadInt(ListField(args, 2));
    // Only the kept top-left is requested, through RequestMove rather than SetBounds.
    const Rect kept = KeepOnDesktop(x, y, bounds.Width(), bounds.Height(), services_.VirtualDesktop());
    services_.RequestMove(kept.left, kept.top);
}

void CommandDispatcher::MovePlayerBy(const std::string& args) {
    const Rect bounds = services_.Bounds();
    // The sum is taken in 64 bits, so a large offset cannot overflow before it is kept on the
    // desktop. For example, left 100 and "-50" give 50.
    const int64_t x = static_cast<int64_t>(bounds.left) + ReadInt(ListField(args, 1));
    const int64_t y = static_cast<int64_t>(bounds.top) + ReadInt(ListField(args, 2));
    const Rect kept = KeepOnDesktop(x, y, bounds.Width(), bounds.Height(), services_.VirtualDesktop());
    services_.RequestMove(kept.left, kept.top);
}

void CommandDispatcher::Trace(const std::string&) {}

void CommandDispatcher::SetupNamed(const std::string&) {
    services_.OpenSetup();
}

void CommandDispatcher::MinimizeNamed(const std::string&) {
    services_.Minimize();
}

void CommandDispatcher::RestoreNamed(const std::string&) {
    services_.Restore();
}

// ----- Named commands: notification settings -----

void CommandDispatcher::SetDragNotification(const std::string& args) {
    // The whole argument text is stored as the variable name, without splitting it into fields.
    notifications_.dragVar = args;
}

void CommandDispatcher::SetWidthNotification(const std::string& args) {
    notifications_.widthVar = args;
}

void CommandDispatcher::SetHeightNotification(const std::string& args) {
    notifications_.heightVar = args;
}

void CommandDispatcher::SetDockNotification(const std::string& args) {
    notifications_.dockVar = args;
}

void CommandDispatcher::SetMoveNotificationHorizontal(const std::string& args) {
    notifications_.moveHorzVar = args;
}

void CommandDispatcher::SetMoveNotificationVertical(const std::string& args) {
    notifications_.moveVertVar = args;
}

void CommandDispatcher::SetDragNotificationKey(const std::string& args) {
    // An argument that ReadKeyCode cannot read keeps the earlier key.
    notifications_.dragKey = ReadKeyCode(args).value_or(notifications_.dragKey);
}

void CommandDispatcher::SetResizeNotificationKey(const std::string& args) {
    notifications_.resizeKey = ReadKeyCode(args).value_or(notifications_.resizeKey);
}

void CommandDispatcher::SetDockNotificationKey(const std::string& args) {
    notifications_.dockKey = ReadKeyCode(args).value_or(notifications_.dockKey);
}

void CommandDispatcher::SetMoveNotificationKey(const std::string& args) {
    notifications_.moveKey = ReadKeyCode(args).value_or(notifications_.moveKey);
}

void CommandDispatcher::SetMenuNotification(const std::string& args) {
    // Field 1 is read as a number for the key and field 2 names the variable.
    notifications_.menuKey = ReadInt(ListField(args, 1));
    notifications_.menuVar = ListField(args, 2);
}

}  // namespace commands
