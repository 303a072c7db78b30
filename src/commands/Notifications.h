// What the movie asked to be told of, and how it is told: a movie variable set and, when the movie gave a key code,
// that key pressed on the movie (through the player's key path that ignores the keyboard preference). Drag, resize,
// dock, movement-behaviour moves and custom menu choices each have their own moment and order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace commands {

// The movie's side: variables and key presses sent to it.
class MovieSink {
public:
    virtual ~MovieSink() = default;
    // True when the movie took the value.
    virtual bool SetVariable(const std::string& name, const std::string& value) = 0;
    // A key-down (down) or key-up message with this virtual-key code, sent synchronously.
    virtual void SendKey(bool down, int32_t key) = 0;
};

// Empty names set no variable; key code 0 sends no key.
struct NotificationSettings {
    std::string dragVar;
    int32_t dragKey = 0;
    std::string widthVar;
    std::string heightVar;
    int32_t resizeKey = 0;
    std::string dockVar;
    int32_t dockKey = 0;
    std::string moveHorzVar;
    std::string moveVertVar;
    int32_t moveKey = 0;
    int32_t menuKey = 0;  // 0: no menu notification at all
    std::string menuVar;
};

// Every timer step of a drag that has passed its threshold, after the window moved (or did not).
void NotifyDragStep(MovieSink& movie, const NotificationSettings& settings);
// The end of a drag, also of one that never passed its threshold.
void NotifyDragEnd(MovieSink& movie, const NotificationSettings& settings);
// The movie area takes a new size: the sizes in twips, the key pressed, `resize` run, the key released.
void NotifyResize(MovieSink& movie,
                  const NotificationSettings& settings,
                  int32_t width,
                  int32_t height,
                  const std::function<void()>& resize);
// The dock state changes (0 left, 1 top, 2 right, 3 bottom, 4 unregistered, 5 floating): the key is pressed first,
// then the state is set, `place` runs, and the key is released unless the window is being destroyed.
void NotifyDock(MovieSink& movie,
                const NotificationSettings& settings,
                int32_t state,
                const std::function<void()>& place,
                const std::function<bool()>& destroying);
// A custom menu item was chosen.
void NotifyMenuChoice(MovieSink& movie, const NotificationSettings& settings, const std::string& text);
// A movement behaviour moves the window by (dx, dy): both reported, the key pressed, `move` run, the key released.
void ReportMove(MovieSink& movie,
                const NotificationSettings& settings,
                int32_t dx,
                int32_t dy,
                const std::function<void()>& move);

}  // namespace commands
