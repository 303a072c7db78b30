// Moving and sizing the main window with the mouse. The window has no title bar to grab and no system frame, so a
// press on the movie's background starts a window drag that follows the cursor on the 40 ms player timer; a sizing
// frame is held to the limits and, when the author asks for it, to the movie's proportions. The arithmetic is in
// DragGeometry; this part reads the mouse and moves the window. Owned by the main form (MainForm::Drag()).
#pragma once

#include <utility>

#include <windows.h>

#include "player/DragGeometry.h"

namespace player {

class MainForm;

// Where the drag reads the mouse; tests put their own in.
class DragInput {
public:
    virtual ~DragInput() = default;
    virtual DragPoint Cursor();
    // The button that drags is down: the primary one (the right one when the system swaps them), or either when the
    // right button acts as the left.
    virtual bool DragButtonDown(bool rightButtonAsLeft);
    // The cursor shown now (null: none set, which the system shows as the class cursor).
    virtual HCURSOR CurrentCursor();
};

class WindowDrag {
public:
    explicit WindowDrag(MainForm& form);
    WindowDrag(const WindowDrag&) = delete;
    WindowDrag& operator=(const WindowDrag&) = delete;

    // The start of a window drag from a left press on the movie, once the caller's rules (drag with the movie,
    // not full-screen or maximized, the capture) allow one; the skin's drag query calls it too. It still refuses
    // when the cursor is a movie button's hand. True when the drag started: the mouse is captured and the player
    // timer polls it from now on.
    bool BeginWindowDrag();
    // One tick of the player timer while a drag is under way.
    void Tick();
    // Ends a drag: the button went up, the mode was cancelled or another application became active. The movie is
    // told in every case; the throwing behaviour takes over the last step of a drag that was under way.
    void EndDrag();
    bool Dragging() const { return drag_.dragging; }
    // True once after a drag that a tick ended because the button was up, until the button-up message takes it.
    bool TakeRelease() { return std::exchange(releasedByTick_, false); }
    bool Started() const { return drag_.started; }

    // The sizing frame's rectangle (WM_SIZING): limits, proportions, a docked bar's fixed size.
    void Sizing(int edge, RECT& proposed);
    // The end of a size or move (WM_EXITSIZEMOVE): the window back within the limits.
    void ExitSizeMove();

    void SetInput(DragInput* input) { input_ = input ? input : &systemInput_; }

private:
    MainForm& form_;
    DragState drag_;
    DragInput systemInput_;
    DragInput* input_ = &systemInput_;
    bool releasedByTick_ = false;
};

}  // namespace player
