// The rules by which mouse and keyboard messages of the main window reach the movie, start a window drag or are
// withheld. Platform-free: the window procedure asks these and does what they answer.
#pragma once

#include <cstdint>

namespace player {

inline constexpr uint32_t kHitClient = 1;  // HTCLIENT

// Messages the input filter passes on to the form unchanged: right clicks while the right button is not the
// movie's, everything while the control is not windowless, hit tests, and cursor requests outside the client
// area or while a custom cursor file is in use.
struct FilterBypassInput {
    uint32_t message = 0;
    bool displayRight = true;
    bool windowlessMovie = true;
    bool customCursor = false;
    uint32_t hitTestCode = kHitClient;  // the low word of WM_SETCURSOR's lParam
};
bool BypassesMovieFilter(const FilterBypassInput& in);

// A mouse message is the movie's while the form holds the capture, or when nothing holds it and no non-windowed
// control of the form lies under the point.
bool MouseIsMovieBound(bool formHoldsCapture, bool anyCapture, bool controlUnderPoint);

// With mouse interaction off a mouse message ($0200 to $020A) that reached the filter is dropped: it goes nowhere,
// and nothing that follows a handled message (drag start, capture release) runs for it.
bool MouseWithheld(uint32_t message, int mouseInteraction);

// Whether a left press starts a window drag.
struct DragStartInput {
    bool dragWithMovie = true;
    bool fullScreen = false;
    bool maximized = false;
    bool dragWhenMaximized = false;  // the form's own window honours it; the control's window does not
    bool dragDespiteCapture = false;
    bool captureHeld = false;
    bool enabledControlUnderCursor = false;
};
bool WindowDragStarts(const DragStartInput& in);

// With keyboard interaction on, system key messages of keys not marked extended-by-the-system (bit 25) reach the
// movie as Alt keys when Alt is down (bit 29 set), else as the plain key messages.
struct KeyMessage {
    uint32_t message = 0;
    intptr_t lParam = 0;
    bool operator==(const KeyMessage&) const = default;
};
KeyMessage TranslateSystemKey(KeyMessage in, bool altDown);

// The key filter: whether a key message ($0100 to $0108) is consumed (result 1) instead of reaching the movie.
bool KeyWithheld(uint32_t message, uintptr_t key, bool keyboardInteraction, bool swallowTab);

// Ctrl+V, Ctrl+X, Ctrl+C and Ctrl+A characters become the edit commands of the movie's text fields; 0 otherwise.
uint32_t EditCommandForChar(uintptr_t character);

}  // namespace player
