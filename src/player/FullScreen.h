// Full-screen mode of the main window: the window loses its frame and skin and covers the chosen display area,
// optionally after the display was switched to another mode; leaving gives back bounds, style, maximized state,
// skin, caption elements and display mode. The attempts of a display-mode switch are platform-free
// (FullScreenRules); the system's side of it is a DisplayModeDevice that tests may replace.
#pragma once

#include <windows.h>

#include <memory>

#include "player/FullScreenRules.h"

namespace player {

class MainForm;
class MainWindow;
struct WindowState;

class FullScreen {
public:
    FullScreen(MainForm& form, MainWindow& window);
    // A display mode still switched is given back.
    ~FullScreen();
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

    // Enters or leaves full-screen; a record that asks for full-screen keeps it on whatever is asked.
    void Set(bool on);
    // Switches the display as the record's display-mode code asks (nothing for "no switch").
    void SwitchDisplayMode();
    // Gives the display its mode back when it was switched; failures are of no consequence.
    void RestoreDisplayMode();
    bool DisplayModeChanged() const { return displayModeChanged_; }
    // PaintedRect from the bounds of the movie clip the movie named for full-screen (its bottom the no-area marker
    // when none is named, the movie cannot say, or the scale mode leaves no fixed area).
    void ComputeArea();
    // The system's display by default.
    void SetDisplayDevice(std::unique_ptr<DisplayModeDevice> device);

private:
    void Enter();
    void Leave();
    void EnsurePlayerTimer();
    void RecordDesktopBounds();
    void MakeOffscreenBitmaps();

    MainForm& form_;
    MainWindow& window_;
    WindowState& state_;
    std::unique_ptr<DisplayModeDevice> device_;
    bool displayModeChanged_ = false;
    DisplayMode switchedMode_;
    RECT savedBounds_{};
    LONG_PTR savedStyle_ = 0;
    bool savedMaximized_ = false;
    bool savedEdgeActive_ = false;
};

}  // namespace player
