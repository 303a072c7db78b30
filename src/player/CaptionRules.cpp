// The decisions of the skinned window's caption elements.
#include "player/CaptionRules.h"

#include "skin/ButtonSlots.h"

namespace player {

// The control picks its triple of slots, then the event picks one of the three. Example: Maximize
// with MouseDown while maximized gives kRestorePressed.
int ButtonSlotFor(CaptionControl control, ButtonEvent event, bool maximizedOrFullScreen) {
    int normal = 0, pressed = 0, hover = 0;
    switch (control) {
        case CaptionControl::Minimize:
            normal = skin::kMinimizeNormal, pressed = skin::kMinimizePressed, hover = skin::kMinimizeHover;
            break;
        case CaptionControl::Maximize:
            if (maximizedOrFullScreen) {
                normal = skin::kRestoreNormal, pressed = skin::kRestorePressed, hover = skin::kRestoreHover;
            } else {
                normal = skin::kMaximizeNormal, pressed = skin::kMaximizePressed, hover = skin::kMaximizeHover;
            }
            break;
        case CaptionControl::Close:
            normal = skin::kCloseNormal, pressed = skin::kClosePressed, hover = skin::kCloseHover;
            break;
        // Label, Icon, Form and None return -1 before the event is looked at.
        default:
            return -1;
    }
    switch (event) {
        case ButtonEvent::Hover:
            return hover;
        case ButtonEvent::MouseDown:
            return pressed;
        // Normal and MouseUp both land here, so releasing the mouse shows the normal picture.
        default:
            return normal;
    }
}

// The maximized check comes first, so not even the label drags a maximized or full-screen window
// unless dragWhenMaximized is set.
bool AllowDragging(const DragQuery& query) {
    if (query.maximizedOrFullScreen && !query.dragWhenMaximized) {
        return false;
    }
    if (query.control == CaptionControl::Label) {
        return true;
    }
    if (query.control != CaptionControl::Form) {
        return false;
    }
    // Example: with edgeTopHeight 30, a press on the form at y 10 drags; at y 50 it drags only
    // when dragWithMovie is set and the point is outside the movie's area.
    return query.y < query.edgeTopHeight || (query.dragWithMovie && !query.insideInnerRect);
}

// While maximized or full-screen, move, size and maximize are greyed and restore is enabled;
// maximize is also greyed whenever any docking edge is allowed.
SystemMenuStates SystemMenuFor(bool closeEnabled, bool maximizedOrFullScreen, bool anyDockingEdge, bool resizable) {
    SystemMenuStates states;
    states.close = closeEnabled;
    states.restore = maximizedOrFullScreen;
    states.maximize = !anyDockingEdge && !maximizedOrFullScreen;
    states.size = resizable && !maximizedOrFullScreen;
    states.move = !maximizedOrFullScreen;
    return states;
}

}  // namespace player
