// Telling the movie of window events.
#include "commands/Notifications.h"

namespace commands {

namespace {

// The movie's answer from SetVariable is dropped here. An empty name is how the settings say that
// no variable was asked for, so nothing is sent at all.
void SetIfNamed(MovieSink& movie, const std::string& name, const std::string& value) {
    if (!name.empty()) {
        movie.SetVariable(name, value);
    }
}

// Key code 0 means no key in the settings, so neither the down nor the up message goes out for it.
void KeyIfSet(MovieSink& movie, bool down, int32_t key) {
    if (key != 0) {
        movie.SendKey(down, key);
    }
}

}  // namespace

void NotifyDragStep(MovieSink& movie, const NotificationSettings& settings) {
    // The variable is set before the key goes down. Because SendKey is synchronous, the movie's
    // key handler already reads "1".
    SetIfNamed(movie, settings.dragVar, "1");
    KeyIfSet(movie, true, settings.dragKey);
}

// This mirrors the drag step with "0" and a key-up. It sends no key-down of its own, so a drag
// that never passed its threshold gets only the release.
void NotifyDragEnd(MovieSink& movie, const NotificationSettings& settings) {
    SetIfNamed(movie, settings.dragVar, "0");
    KeyIfSet(movie, false, settings.dragKey);
}

void NotifyResize(MovieSink& movie,
                  const NotificationSettings& settings,
                  int32_t width,
                  int32_t height,
                  const std::function<void()>& resize) {
    // Pixels times 20 give twips, so a width of 800 becomes "16000". The product is taken in 64
    // bits so a width near the int32 limit does not overflow.
    SetIfNamed(movie, settings.widthVar, std::to_string(static_cast<int64_t>(width) * 20));
    SetIfNamed(movie, settings.heightVar, std::to_string(static_cast<int64_t>(height) * 20));
    KeyIfSet(movie, true, settings.resizeKey);
    // The resize runs while the key is held. An empty function is skipped, but the key is still
    // released.
    if (resize) {
        resize();
    }
    KeyIfSet(movie, false, settings.resizeKey);
}

void NotifyDock(MovieSink& movie,
                const NotificationSettings& settings,
                int32_t state,
                const std::function<void()>& place,
                const std::function<bool()>& destroying) {
    // Unlike the other notifications, the key goes down before the variable is set.
    KeyIfSet(movie, true, settings.dockKey);
    SetIfNamed(movie, settings.dockVar, std::to_string(state));
    if (place) {
        place();
    }
    // Without a destroying test the release is always sent. A true result from that test leaves
    // the key pressed.
    if (!destroying || !destroying()) {
        KeyIfSet(movie, false, settings.dockKey);
    }
}

void NotifyMenuChoice(MovieSink& movie, const NotificationSettings& settings, const std::string& text) {
    // A menu key of 0 also suppresses the variable, not only the key messages.
    if (settings.menuKey == 0) {
        return;
    }
    SetIfNamed(movie, settings.menuVar, text);  // a failure is of no consequence
    movie.SendKey(true, settings.menuKey);
    movie.SendKey(false, settings.menuKey);
}

void ReportMove(MovieSink& movie,
                const NotificationSettings& settings,
                int32_t dx,
                int32_t dy,
                const std::function<void()>& move) {
    // The offsets are sent as plain decimal pixels, not in twips like the resize sizes.
    SetIfNamed(movie, settings.moveHorzVar, std::to_string(dx));
    SetIfNamed(movie, settings.moveVertVar, std::to_string(dy));
    KeyIfSet(movie, true, settings.moveKey);
    if (move) {
        move();
    }
    KeyIfSet(movie, false, settings.moveKey);
}

}  // namespace commands
