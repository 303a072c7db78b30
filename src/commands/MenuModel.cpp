// Building the player's context menu.
#include "commands/MenuModel.h"

#include <algorithm>

namespace commands {

namespace {

constexpr int32_t kZoomIn = 20042, kZoomOut = 20030, kActualSize = 20046, kQuality = -2, kPlay = 20039, kLoop = 20043,
                  kRewind = 20025, kForward = 20040, kBack = 20041;

// Cuts at 127 bytes; only the player items pass through here, while movie and record captions keep
// their length.
std::string Caption(const std::string& text) {
    return text.substr(0, std::min(text.size(), kMaxCaption));
}

// Appends entries to a vector owned by the caller, which must outlive the builder.
class MenuBuilder {
public:
    explicit MenuBuilder(std::vector<MenuEntry>& entries) : entries_(entries) {}
    // A caption of "-" makes a separator, as the menu shows it.
    void Item(const std::string& caption, MenuAction action, bool checked = false, bool enabled = true) {
        MenuEntry entry;
        entry.separator = caption == "-";
        entry.caption = caption;
        // A separator never carries an action, whatever the caller passed.
        entry.action = entry.separator ? MenuAction::None : action;
        entry.checked = checked;
        entry.enabled = enabled;
        entries_.push_back(std::move(entry));
    }
    // Only when the menu already holds an item.
    void Separator() {
        // This prevents a leading separator but not two in a row; the callers avoid those with
        // their own flags.
        if (!entries_.empty()) {
            Item("-", MenuAction::None);
        }
    }
    size_t Size() const { return entries_.size(); }
    MenuEntry& Last() { return entries_.back(); }

private:
    std::vector<MenuEntry>& entries_;
};

void PlaybackSection(const PlayerMenuInput& in, MenuBuilder& menu) {
    const auto blocked = [&in](int32_t id) {
        return std::find(in.blockedIds.begin(), in.blockedIds.end(), id) != in.blockedIds.end();
    };
    // The last group shown decides whether the next group gets a separator in front of it.
    enum class Group { None, Zoom, Quality, Play, Position } last = Group::None;
    bool zoomGroup = false;
    // Each id is searched linearly in the blocked list; blocking an id hides its item rather than
    // showing it disabled.
    if (!blocked(kZoomIn)) {
        menu.Item("Zoom In", MenuAction::ZoomIn);
        zoomGroup = true;
    }
    if (!blocked(kZoomOut)) {
        // Zoom Out is shown disabled while the zoom level is 0 or below.
        menu.Item("Zoom Out", MenuAction::ZoomOut, false, in.zoomLevel > 0);
        zoomGroup = true;
    }
    if (!blocked(kActualSize)) {
        menu.Item("100%", MenuAction::ActualSize, in.actualSizeChecked);
        zoomGroup = true;
    }
    if (zoomGroup) {
        last = Group::Zoom;
    }
    if (!blocked(kQuality)) {
        if (zoomGroup) {
            menu.Separator();
        }
        // The Quality item carries no action itself; its three sub-items sit in its children, and
        // the one equal to the control's text is checked, compared case-sensitively, so "low"
        // checks none.
        menu.Item("Quality", MenuAction::None);
        for (const auto& [text, action] :
             {std::pair{"Low", MenuAction::QualityLow}, std::pair{"Medium", MenuAction::QualityMedium},
              std::pair{"High", MenuAction::QualityHigh}}) {
            MenuEntry sub;
            sub.caption = text;
            sub.action = action;
            sub.checked = in.quality == text;
            menu.Last().children.push_back(std::move(sub));
        }
        last = Group::Quality;
    }
    bool first = true;
    for (const auto& [id, text, action, checked] :
         {std::tuple{kPlay, "Play", MenuAction::Play, false}, std::tuple{kLoop, "Loop", MenuAction::Loop, in.loop}}) {
        if (blocked(id)) {
            continue;
        }
        // Only the first shown item of the Play and Loop pair gets the separator, and only when
        // zoom or quality items came before it; Play is never checked.
        if (first && (last == Group::Zoom || last == Group::Quality)) {
            menu.Separator();
        }
        first = false;
        menu.Item(text, action, checked);
        last = Group::Play;
    }
    first = true;
    for (const auto& [id, text, action] :
         {std::tuple{kRewind, "Rewind", MenuAction::Rewind}, std::tuple{kForward, "Forward", MenuAction::Forward},
          std::tuple{kBack, "Back", MenuAction::Back}}) {
        if (blocked(id)) {
            continue;
        }
        // The position items get a separator after any earlier group; with every playback item
        // blocked the section adds nothing.
        if (first && last != Group::None) {
            menu.Separator();
        }
        first = false;
        menu.Item(text, action);
        last = Group::Position;
    }
}

}  // namespace

std::vector<std::string> SplitMenuLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one break, a lone CR or LF as one each: "a\r\n\nb" gives "a", "" and
        // "b", and a final break adds no empty line.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::vector<MenuEntry> BuildPlayerMenu(const PlayerMenuInput& in) {
    std::vector<MenuEntry> entries;
    MenuBuilder menu(entries);
    // Sections come in a fixed order: playback, movie items, record lines, then player items, each
    // after a separator when something precedes it.
    if (in.displayRight) {
        PlaybackSection(in, menu);
    }
    const size_t playback = menu.Size();
    if (!in.movieItems.empty()) {
        if (playback > 0) {
            menu.Separator();
        }
        for (const CustomMenuItem& item : in.movieItems) {
            menu.Item(item.text, MenuAction::Custom, item.checked);
        }
    }
    const std::vector<std::string> lines = SplitMenuLines(in.recordLines);
    if (!lines.empty()) {
        std::string previous;
        if (menu.Size() > 0) {
            menu.Separator();
            // previous starts as "-" after the section separator, so an empty first line does not
            // double it.
            previous = "-";
        }
        for (const std::string& line : lines) {
            // An empty line becomes a separator, and a line equal to the one just added is
            // skipped: "A", "A", "", "" gives A and one separator.
            const std::string caption = line.empty() ? "-" : line;
            if (caption == previous) {
                continue;
            }
            menu.Item(caption, MenuAction::Custom);
            previous = caption;
        }
    }
    const PlayerItems& p = in.player;
    bool first = true;
    // Each shown player item goes in with its caption cut; only the first one shown adds the
    // separator before the group.
    const auto add = [&](bool shown, const std::string& text, MenuAction action, bool checked, bool enabled) {
        if (!shown) {
            return;
        }
        if (first && menu.Size() > 0) {
            menu.Separator();
        }
        first = false;
        menu.Item(Caption(text), action, checked, enabled);
    };
    // Setup is disabled while the preferences dialog is open; Sound and MIDI are checked when they
    // are not muted.
    add(p.showSetup, p.setup, MenuAction::Setup, false, !in.preferencesVisible);
    add(p.showAlwaysOnTop, p.alwaysOnTop, MenuAction::AlwaysOnTop, in.alwaysOnTop, true);
    add(p.showSound, p.sound, MenuAction::Sound, !in.muted, true);
    add(p.showMidi, p.midi, MenuAction::Midi, !in.midiMuted, true);
    add(p.showStartup, p.startup, MenuAction::Startup, in.windowsStartup, true);
    add(p.showMinimize, p.minimize, MenuAction::Minimize, false, true);
    // One item either maximizes or restores, and its caption switches with the window's state.
    add(p.showMaximize, in.maximizedOrFullScreen ? p.restore : p.maximize, MenuAction::MaximizeOrRestore, false, true);
    add(p.showClose, p.close, MenuAction::Close, false, true);
    return entries;
}

std::vector<CustomLine> ControlMenuLines(const std::string& recordLines) {
    std::vector<CustomLine> shown;
    const std::vector<std::string> lines = SplitMenuLines(recordLines);
    std::string previous;
    bool any = false;
    // Indices run up to kLastCustomLineId - kFirstCustomLineId, which is 999, so at most 1000
    // lines are read and every id stays in the range.
    for (size_t i = 0; i < lines.size() && i <= kLastCustomLineId - kFirstCustomLineId; ++i) {
        const std::string text = lines[i].empty() ? "-" : lines[i];
        if (any && text == previous) {
            continue;
        }
        // The id follows the line's index even when earlier lines were skipped, so ids can have
        // gaps: "a", "a", "b" gives 41000 a and 41002 b.
        shown.push_back({uint32_t(kFirstCustomLineId + i), text});
        previous = text;
        any = true;
    }
    return shown;
}

}  // namespace commands
