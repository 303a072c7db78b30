// The skinned window's caption elements: the minimize, maximize and close buttons, the caption label and the icon
// with its system menu, drawn over the skin by the window's painting. The buttons show the picture of their slot
// for each mouse event and act on a click; the edge component asks this bar which points drag the window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "package/SettingsRecord.h"
#include "player/CaptionRules.h"
#include "player/WindowState.h"
#include "skin/ButtonSlots.h"
#include "skin/XovFormEdge.h"
#include "win/UniqueHandle.h"

namespace player {

class CaptionBar {
public:
    // What a click does; each is the window's own action (the bar posts nothing itself).
    struct Actions {
        std::function<void()> minimize;
        std::function<void()> toggleMaximize;
        std::function<void()> close;
        std::function<bool()> maximized;  // the window is maximized (full-screen is read from the state)
        // Runs the messages waiting in the queue, so that the maximize button's toggle has taken effect when the
        // click returns.
        std::function<void()> processMessages;
    };
    CaptionBar(HWND window,
               const WindowState& state,
               const package::SettingsRecord& record,
               skin::TXovFormEdge& edge,
               const skin::ButtonSlots& slots,
               Actions actions);
    ~CaptionBar();
    CaptionBar(const CaptionBar&) = delete;
    CaptionBar& operator=(const CaptionBar&) = delete;

    // Places the elements for the window's current client size and shows those the record asks for.
    void SetUp();
    // Places the elements again after the window's size changed (anchored elements follow its edges).
    void Place();
    // Full-screen has no caption: the label and the three buttons hide while it lasts. After it they show again
    // as the record asks, while the skin is on.
    void HideForFullScreen();
    void ShowAfterFullScreen(bool skinActive);

    // The visible element at a client point, or None.
    CaptionControl At(POINT client) const;
    // The element as the edge component names controls, and back.
    const void* Pointer(CaptionControl control) const;
    CaptionControl FromPointer(const void* control) const;

    void Paint(HDC dc) const;
    // A client-area mouse message: true when a caption element took it.
    bool Mouse(UINT message, POINT client);
    // The edge component's drag query: hover tracking, then whether the point drags the window.
    void DragQuery(const void* control, bool& allowDragging);
    // The mouse left the caption elements: the hovered button gets its normal picture back.
    void LeaveHover();
    // The polling timer's check: a hovered button whose area the cursor has left without a mouse message reaching
    // the window (moved away quickly, or covered by another window) gets its normal picture back.
    void PollHover();
    // After a maximize or restore: the maximize button shows its mouse-up picture.
    void ResetMaximizeButton();
    // A context menu asked for at a client point: over the icon, the icon's system menu opens instead (true).
    bool IconMenuAt(POINT client);

    CaptionControl Hot() const { return hot_; }
    int ShownSlot(CaptionControl button) const;
    RECT Bounds(CaptionControl control) const;

private:
    struct Element {
        CaptionControl id = CaptionControl::None;
        RECT bounds{};
        SIZE size{1, 1};  // placed by the record's position and anchors
        bool visible = false;
        int slot = -1;  // buttons: the slot shown
        bool transparent = false;
        COLORREF transparentColor = 0;
    };
    Element* Find(CaptionControl control);
    const Element* Find(CaptionControl control) const;
    bool MaximizedOrFullScreen() const;
    void Show(CaptionControl button, ButtonEvent event);
    void Invalidate(const Element& element) const;
    void ShowSystemMenu();

    HWND window_;
    const WindowState& state_;
    const package::SettingsRecord& record_;
    skin::TXovFormEdge& edge_;
    const skin::ButtonSlots& slots_;
    Actions actions_;
    Element min_, max_, close_, label_, icon_;
    CaptionControl hot_ = CaptionControl::None;
    CaptionControl pressed_ = CaptionControl::None;
    std::string title_;
    win::UniqueFont font_;
    COLORREF labelColour_ = 0;
    HICON iconHandle_ = nullptr;
    bool ownsIcon_ = false;  // the program's own icon, loaded at the icon's size; the system's is shared
};

}  // namespace player
