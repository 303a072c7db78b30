// The movie shortcuts' table.
#include "player/KeyShortcuts.h"

#include "player/MainWindowMessages.h"
#include "player/MovieHeader.h"
#include "player/MovieHost.h"
#include "win/Variant.h"

namespace player {

namespace {

void PlayOrStop(const ShortcutTarget& target) {
    win::Variant playing;
    // A failed read or a value that is not a boolean counts as not playing, so the shortcut then
    // calls Play.
    const bool isPlaying = SUCCEEDED(target.movie->GetProperty(dispid::kPlaying, playing.Put())) &&
                           playing->vt == VT_BOOL && playing->boolVal != VARIANT_FALSE;
    target.movie->Call(isPlaying ? L"Stop" : L"Play", nullptr, 0);
}

void Back(const ShortcutTarget& target) {
    target.movie->Call(L"Back", nullptr, 0);
}

void Forward(const ShortcutTarget& target) {
    target.movie->Call(L"Forward", nullptr, 0);
}

// The whole stage: the zoom rectangle is the header's stage rectangle.
void ShowAll(const ShortcutTarget& target) {
    const MovieHeader& h = *target.header;
    // The arguments go in the order xMin, yMin, xMax, yMax.
    win::Variant args[4] = {win::Variant(h.StageXMin), win::Variant(h.StageYMin), win::Variant(h.StageXMax),
                            win::Variant(h.StageYMax)};
    target.movie->Call(L"SetZoomRect", win::Variant::Raw(args), 4);
}

void FullScreen(const ShortcutTarget& target) {
    target.toggleFullScreen();
}

void HighQuality(const ShortcutTarget& target) {
    // This always sets 1, so pressing the shortcut again changes nothing.
    target.movie->PutInt(dispid::kQuality, 1);
}

void Quit(const ShortcutTarget& target) {
    target.close();
}

void Rewind(const ShortcutTarget& target) {
    target.movie->Call(L"Rewind", nullptr, 0);
}

// The rows with needsMovie set are the ones whose actions use target.movie; F and Q act only
// through the target's callbacks. Letter keys are written as uppercase characters, which match
// their virtual key codes.
constexpr KeyShortcut kShortcuts[] = {
    {VK_RETURN, shortcut::kPlayStop, true, PlayOrStop},
    {VK_LEFT, shortcut::kBack, true, Back},
    {VK_RIGHT, shortcut::kForward, true, Forward},
    {'A', shortcut::kShowAll, true, ShowAll},
    {'F', shortcut::kFullScreen, false, FullScreen},
    {'H', shortcut::kHighQuality, true, HighQuality},
    {'Q', shortcut::kQuit, false, Quit},
    {'R', shortcut::kRewind, true, Rewind},
};

}  // namespace

std::span<const KeyShortcut> KeyShortcuts() {
    return kShortcuts;
}

const KeyShortcut* FindKeyShortcut(WPARAM key) {
    // Linear search over the eight rows; since every key appears once, the first match is the only
    // one.
    for (const KeyShortcut& row : kShortcuts) {
        if (row.key == key) {
            return &row;
        }
    }
    // Any key without a row gives null, which callers must check before using the result.
    return nullptr;
}

}  // namespace player
