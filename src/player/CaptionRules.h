// The decisions of the skinned window's caption elements, without a window: which button picture slot each mouse
// event shows, which points start a window drag, and the states of the icon's system menu items.
#pragma once

#include <cstdint>

#include "skin/SkinGeometry.h"

namespace player {

enum class CaptionControl { None, Minimize, Maximize, Close, Label, Icon, Form };

enum class ButtonEvent { Normal, Hover, MouseDown, MouseUp };

// The picture slot a caption button shows after an event (mouse up shows the normal picture); the maximize button
// shows the restore pictures while the window is maximized or full-screen. -1 for controls that are not buttons.
int ButtonSlotFor(CaptionControl control, ButtonEvent event, bool maximizedOrFullScreen);

// What the edge component's drag query needs to know about a client point.
struct DragQuery {
    CaptionControl control = CaptionControl::Form;  // the control under the point, or the form itself
    bool maximizedOrFullScreen = false;
    bool dragWhenMaximized = false;
    bool dragWithMovie = false;
    int32_t y = 0;                 // the point's client row
    int32_t edgeTopHeight = 0;     // the skin's top band
    bool insideInnerRect = false;  // the point lies in the movie's area
};
// Whether a press there drags the window: never while maximized or full-screen unless allowed; always on the
// caption label; on the form itself in the skin's top band, or anywhere outside the movie's area when the movie
// may be dragged by.
bool AllowDragging(const DragQuery& query);

// The icon's system menu: each item enabled, or disabled and greyed. `closeEnabled` false greys close; true
// leaves it as the system has it (reported as enabled).
struct SystemMenuStates {
    bool close = true;
    bool restore = false;
    bool maximize = false;
    bool size = false;
    bool move = false;
};
SystemMenuStates SystemMenuFor(bool closeEnabled, bool maximizedOrFullScreen, bool anyDockingEdge, bool resizable);

}  // namespace player
