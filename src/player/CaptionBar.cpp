// The skinned window's caption elements.
#include "player/CaptionBar.h"

#include <algorithm>

#include "player/MainFormLogic.h"
#include "player/ShowGeometry.h"
#include "skin/SkinGdi.h"

namespace player {

namespace fields = package::fields;

namespace {

// Right and bottom edges are excluded, matching RECT's half-open bounds.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Draws a picture, leaving out the pixels of `transparentColor` when asked.
void DrawPicture(HDC dc, const skin::Image& image, const RECT& at, bool transparent, COLORREF transparentColor) {
    if (image.Empty()) {
        return;
    }
    if (!transparent) {
        skin::DrawImage(dc, image, at.left, at.top);
        return;
    }
    // For the transparent case the image is turned into a bitmap and selected into a memory DC,
    // because TransparentBlt needs a source DC; it is drawn at the image's own size.
    win::UniqueBitmap bitmap = skin::BitmapFromImage(image);
    win::UniqueDc source(::CreateCompatibleDC(dc));
    if (!bitmap || !source) {
        return;
    }
    // The colour is masked to its low 24 bits, dropping any high byte a COLORREF key must not
    // carry.
    HGDIOBJ old = ::SelectObject(source.Get(), bitmap.Get());
    ::TransparentBlt(dc, at.left, at.top, image.width, image.height, source.Get(), 0, 0, image.width, image.height,
                     transparentColor & 0xFFFFFF);
    ::SelectObject(source.Get(), old);
}

// A popup menu with the items of `menu`: their texts, ids, kinds and states.
win::UniqueMenu CopyOfMenu(HMENU menu) {
    // The loop stops at once if the popup could not be made, and an empty menu is returned when
    // any item fails to copy, so the caller falls back to the original menu.
    win::UniqueMenu copy(::CreatePopupMenu());
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; copy && i < count; ++i) {
        char text[256] = {};
        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_BITMAP;
        item.dwTypeData = text;
        // cch gives the text buffer's size; longer item texts are cut to fit.
        item.cch = sizeof text;
        if (!::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item) ||
            !::InsertMenuItemA(copy.Get(), static_cast<UINT>(i), TRUE, &item)) {
            return win::UniqueMenu();
        }
    }
    return copy;
}

}  // namespace

// window state, record, edge and slots are held by reference and must outlive the bar.
CaptionBar::CaptionBar(HWND window,
                       const WindowState& state,
                       const package::SettingsRecord& record,
                       skin::TXovFormEdge& edge,
                       const skin::ButtonSlots& slots,
                       Actions actions)
    : window_(window), state_(state), record_(record), edge_(edge), slots_(slots), actions_(std::move(actions)) {
    // Each element carries its id so At, FromPointer and Show can report or look it up.
    min_.id = CaptionControl::Minimize;
    max_.id = CaptionControl::Maximize;
    close_.id = CaptionControl::Close;
    label_.id = CaptionControl::Label;
    icon_.id = CaptionControl::Icon;
}

// Only an icon loaded by LoadImageA is destroyed; the shared system icon used as a fallback is
// not.
CaptionBar::~CaptionBar() {
    if (ownsIcon_) {
        ::DestroyIcon(iconHandle_);
    }
}

bool CaptionBar::MaximizedOrFullScreen() const {
    // A missing `maximized` action counts as not maximized.
    return state_.FullScreenActive || (actions_.maximized && actions_.maximized());
}

CaptionBar::Element* CaptionBar::Find(CaptionControl control) {
    // The non-const lookup reuses the const one; None, Form and other values give null.
    return const_cast<Element*>(static_cast<const CaptionBar*>(this)->Find(control));
}

const CaptionBar::Element* CaptionBar::Find(CaptionControl control) const {
    switch (control) {
        case CaptionControl::Minimize:
            return &min_;
        case CaptionControl::Maximize:
            return &max_;
        case CaptionControl::Close:
            return &close_;
        case CaptionControl::Label:
            return &label_;
        case CaptionControl::Icon:
            return &icon_;
        default:
            return nullptr;
    }
}

// Reads sizes, visibility and colours from the record, builds the icon and font, measures the
// label, then places everything. It can run again, since it frees its earlier icon and replaces
// the font.
void CaptionBar::SetUp() {
    struct Button {
        Element& e;
        bool show;
        bool transparent;
        uint32_t colour;
    } buttons[] = {
        {min_, record_.Get(fields::ShowMinButton) != 0, record_.Get(fields::MinButtonTransparent) != 0,
         uint32_t(record_.Get(fields::MinButtonTransparentColor))},
        {max_, record_.Get(fields::ShowMaxButton) != 0, record_.Get(fields::MaxButtonTransparent) != 0,
         uint32_t(record_.Get(fields::MaxButtonTransparentColor))},
        {close_, record_.Get(fields::ShowCloseButton) != 0, record_.Get(fields::CloseButtonTransparent) != 0,
         uint32_t(record_.Get(fields::CloseButtonTransparentColor))},
    };
    for (Button& b : buttons) {
        // The starting picture is the normal one for the window's current maximized or full-screen
        // state.
        b.e.slot = ButtonSlotFor(b.e.id, ButtonEvent::Normal, MaximizedOrFullScreen());
        const skin::Image picture = slots_.Picture(static_cast<size_t>(b.e.slot));
        // Sizes are at least 1x1, so a missing picture still gives non-empty bounds.
        b.e.size = {std::max(picture.width, 1), std::max(picture.height, 1)};
        b.e.visible = b.show;
        b.e.transparent = b.transparent;
        b.e.transparentColor = skin::ResolveColor(b.colour);
    }
    // The icon: the program's icon at IconSize x 16 pixels.
    const int32_t iconSize = record_.Get(fields::IconSize) * 16;
    icon_.visible = false;
    if (iconSize > 0) {
        // The icon from an earlier SetUp is freed before a new one is loaded.
        if (ownsIcon_) {
            ::DestroyIcon(iconHandle_);
        }
        HINSTANCE instance = ::GetModuleHandleA(nullptr);
        iconHandle_ = static_cast<HICON>(::LoadImageA(instance, "MAINICON", IMAGE_ICON, iconSize, iconSize, 0));
        ownsIcon_ = iconHandle_ != nullptr;
        if (!iconHandle_) {
            // Falls back to the shared application icon, which ownsIcon_ (false here) keeps from
            // being destroyed.
            iconHandle_ = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        }
        icon_.size = {iconSize, iconSize};
        icon_.visible = true;
    }
    // The label: the title in the record's font and colour.
    title_ = record_.Get(fields::Title);
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out; for example, 5 gives bold
    // underlined text.
    const uint8_t style = record_.Get(fields::CaptionFontStyle);
    LOGFONTA lf{};
    lf.lfHeight = record_.Get(fields::CaptionFontHeight);
    lf.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & 2) ? 1 : 0;
    lf.lfUnderline = (style & 4) ? 1 : 0;
    lf.lfStrikeOut = (style & 8) ? 1 : 0;
    lf.lfCharSet = record_.Get(fields::CaptionFontCharset);
    // The face name is cut to LF_FACESIZE characters including the terminator.
    lstrcpynA(lf.lfFaceName, record_.Get(fields::CaptionFontName).c_str(), LF_FACESIZE);
    // font_ may end up null; measuring and Paint then both use DEFAULT_GUI_FONT, so the label's
    // bounds match the drawn text.
    font_.Reset(::CreateFontIndirectA(&lf));
    labelColour_ = skin::ResolveColor(uint32_t(record_.Get(fields::CaptionFontColor)));
    SIZE text{0, 0};
    if (HDC dc = ::GetDC(window_)) {
        HGDIOBJ old =
            ::SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_.Get()) : ::GetStockObject(DEFAULT_GUI_FONT));
        ::GetTextExtentPoint32A(dc, title_.c_str(), static_cast<int>(title_.size()), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(window_, dc);
    }
    label_.size = {std::max<LONG>(text.cx, 1), std::max<LONG>(text.cy, 1)};
    label_.visible = record_.Get(fields::ShowCaptionLabel) != 0;
    Place();
}

// Lays the buttons and label out against the current client size and redraws the whole client
// area.
void CaptionBar::Place() {
    RECT client{};
    ::GetClientRect(window_, &client);
    const int32_t designWidth = record_.Get(fields::DesignWidth);
    const int32_t designHeight = record_.Get(fields::DesignHeight);
    const auto place = [&](Element& e, int32_t x, int32_t y, uint8_t anchors) {
        // Without a design size, elements keep their design position unscaled.
        const ElementPlace p = designWidth > 0 && designHeight > 0
                                   ? AnchoredPlace(x, y, e.size.cx, e.size.cy, anchors, client.right, client.bottom,
                                                   designWidth, designHeight)
                                   : ElementPlace{x, y};
        // Bounds are the placed corner plus the element's size from SetUp.
        e.bounds = {p.left, p.top, p.left + e.size.cx, p.top + e.size.cy};
    };
    place(min_, record_.Get(fields::MinButtonLeft), record_.Get(fields::MinButtonTop),
          record_.Get(fields::MinButtonAnchors));
    place(max_, record_.Get(fields::MaxButtonLeft), record_.Get(fields::MaxButtonTop),
          record_.Get(fields::MaxButtonAnchors));
    place(close_, record_.Get(fields::CloseButtonLeft), record_.Get(fields::CloseButtonTop),
          record_.Get(fields::CloseButtonAnchors));
    place(label_, record_.Get(fields::CaptionLeft), record_.Get(fields::CaptionTop),
          record_.Get(fields::CaptionAnchors));
    // The icon keeps its designed place.
    icon_.bounds = {record_.Get(fields::IconLeft), record_.Get(fields::IconTop),
                    record_.Get(fields::IconLeft) + icon_.size.cx, record_.Get(fields::IconTop) + icon_.size.cy};
    ::InvalidateRect(window_, nullptr, FALSE);
}

// The icon stays visible; clearing hot_ and pressed_ keeps a later button release or hover from
// acting on a hidden button.
void CaptionBar::HideForFullScreen() {
    for (Element* e : {&min_, &max_, &close_, &label_}) {
        e->visible = false;
    }
    hot_ = pressed_ = CaptionControl::None;
}

// With no active skin, every element except the icon stays hidden.
void CaptionBar::ShowAfterFullScreen(bool skinActive) {
    label_.visible = skinActive && record_.Get(fields::ShowCaptionLabel) != 0;
    min_.visible = skinActive && record_.Get(fields::ShowMinButton) != 0;
    max_.visible = skinActive && record_.Get(fields::ShowMaxButton) != 0;
    close_.visible = skinActive && record_.Get(fields::ShowCloseButton) != 0;
    // The maximize button shows the pictures of the window's state now.
    for (Element* e : {&min_, &max_, &close_}) {
        e->slot = ButtonSlotFor(e->id, ButtonEvent::Normal, MaximizedOrFullScreen());
    }
    Place();
}

CaptionControl CaptionBar::At(POINT client) const {
    // The buttons lie over the label and the icon.
    for (const Element* e : {&close_, &max_, &min_, &icon_, &label_}) {
        if (e->visible && Contains(e->bounds, client)) {
            return e->id;
        }
    }
    return CaptionControl::None;
}

const void* CaptionBar::Pointer(CaptionControl control) const {
    return Find(control);
}

// Any other pointer, null included, is taken as the form itself.
CaptionControl CaptionBar::FromPointer(const void* control) const {
    for (const Element* e : {&min_, &max_, &close_, &label_, &icon_}) {
        if (control == e) {
            return e->id;
        }
    }
    return CaptionControl::Form;
}

int CaptionBar::ShownSlot(CaptionControl button) const {
    const Element* e = Find(button);
    // -1 for a control with no element.
    return e ? e->slot : -1;
}

RECT CaptionBar::Bounds(CaptionControl control) const {
    const Element* e = Find(control);
    return e ? e->bounds : RECT{};
}

// Draws the icon first, then the label, then the buttons, so the buttons lie on top just as At
// tests them first.
void CaptionBar::Paint(HDC dc) const {
    if (icon_.visible && iconHandle_) {
        ::DrawIconEx(dc, icon_.bounds.left, icon_.bounds.top, iconHandle_, icon_.bounds.right - icon_.bounds.left,
                     icon_.bounds.bottom - icon_.bounds.top, 0, nullptr, DI_NORMAL);
    }
    if (label_.visible) {
        HGDIOBJ old =
            ::SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_.Get()) : ::GetStockObject(DEFAULT_GUI_FONT));
        const int mode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF colour = ::SetTextColor(dc, labelColour_);
        ::TextOutA(dc, label_.bounds.left, label_.bounds.top, title_.c_str(), static_cast<int>(title_.size()));
        ::SetTextColor(dc, colour);
        ::SetBkMode(dc, mode);
        ::SelectObject(dc, old);
    }
    for (const Element* e : {&min_, &max_, &close_}) {
        // A negative slot means the button has no picture to draw.
        if (e->visible && e->slot >= 0) {
            DrawPicture(dc, slots_.Picture(static_cast<size_t>(e->slot)), e->bounds, e->transparent,
                        e->transparentColor);
        }
    }
}

void CaptionBar::Invalidate(const Element& element) const {
    ::InvalidateRect(window_, &element.bounds, FALSE);
}

void CaptionBar::Show(CaptionControl button, ButtonEvent event) {
    Element* e = Find(button);
    const int slot = ButtonSlotFor(button, event, MaximizedOrFullScreen());
    // Only a real change of picture repaints; a control with no slot for the event keeps its
    // picture.
    if (!e || slot < 0 || e->slot == slot) {
        return;
    }
    e->slot = slot;
    Invalidate(*e);
}

// Returns true when the caption used the message, so the window can leave it alone.
bool CaptionBar::Mouse(UINT message, POINT client) {
    const CaptionControl under = At(client);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (under == CaptionControl::Icon) {
                ShowSystemMenu();
                return true;
            }
            if (under == CaptionControl::Label && message == WM_LBUTTONDBLCLK) {
                if (actions_.toggleMaximize) {
                    actions_.toggleMaximize();
                }
                return true;
            }
            // A control with no normal picture slot (the label on a single click, or nothing) is
            // not pressed, and the message goes back to the window.
            if (ButtonSlotFor(under, ButtonEvent::Normal, false) < 0) {
                return false;
            }
            // Capturing the mouse makes the button-up arrive even when it is released outside the
            // window.
            pressed_ = under;
            ::SetCapture(window_);
            Show(under, ButtonEvent::MouseDown);
            return true;
        case WM_LBUTTONUP: {
            if (pressed_ == CaptionControl::None) {
                return false;
            }
            const CaptionControl button = pressed_;
            pressed_ = CaptionControl::None;
            if (::GetCapture() == window_) {
                ::ReleaseCapture();
            }
            Show(button, ButtonEvent::MouseUp);
            // A release away from the pressed button restores its picture but runs no action.
            if (under != button) {
                return true;
            }
            if (button == CaptionControl::Minimize && actions_.minimize) {
                actions_.minimize();
            } else if (button == CaptionControl::Maximize && actions_.toggleMaximize) {
                // A window that may dock to an edge is neither maximized nor restored by its button.
                if (!AnyDockingEdge(record_)) {
                    actions_.toggleMaximize();
                    if (actions_.processMessages) {
                        actions_.processMessages();
                    }
                }
            } else if (button == CaptionControl::Close && state_.CloseEnabled && actions_.close) {
                actions_.close();
            }
            return true;
        }
        case WM_MOUSEMOVE:
            if (pressed_ != CaptionControl::None) {
                return true;  // the pressed button keeps the capture until the button is released
            }
            // The old hover picture is reset; the new control becomes hot only if it has a hover
            // picture.
            if (under != hot_) {
                LeaveHover();
                if (ButtonSlotFor(under, ButtonEvent::Hover, false) >= 0) {
                    hot_ = under;
                    Show(under, ButtonEvent::Hover);
                }
            }
            return under != CaptionControl::None;
        default:
            // Any other mouse message is claimed only over a visible caption control.
            return under != CaptionControl::None && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    }
}

// Refreshes hover for the control under the pointer while nothing holds the capture, then asks
// AllowDragging with the control, the window state, the record's drag settings and the cursor
// position within the skin's edge.
void CaptionBar::DragQuery(const void* control, bool& allowDragging) {
    const CaptionControl under = FromPointer(control);
    if (::GetCapture() == nullptr && under != hot_) {
        LeaveHover();
        if (ButtonSlotFor(under, ButtonEvent::Hover, false) >= 0) {
            hot_ = under;
            Show(under, ButtonEvent::Hover);
        }
    }
    // The cursor is taken in client coordinates to compare with the edge's inner rectangle.
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(window_, &cursor);
    RECT inner{};
    edge_.GetInnerRect(inner);
    player::DragQuery query;
    query.control = under;
    query.maximizedOrFullScreen = MaximizedOrFullScreen();
    query.dragWhenMaximized = record_.Get(fields::DragWhenMaximized) != 0;
    query.dragWithMovie = record_.Get(fields::DragWithMovie) != 0;
    query.y = cursor.y;
    query.edgeTopHeight = edge_.EdgeTop().height;
    query.insideInnerRect = Contains(inner, cursor);
    allowDragging = AllowDragging(query);
}

void CaptionBar::LeaveHover() {
    if (hot_ != CaptionControl::None) {
        Show(hot_, ButtonEvent::Normal);
        hot_ = CaptionControl::None;
    }
}

// Clears hover once the cursor has left the window, another window covers it, or the hot element
// is hidden or no longer under it.
void CaptionBar::PollHover() {
    const Element* hot = Find(hot_);
    if (!hot || pressed_ != CaptionControl::None) {
        return;  // a pressed button keeps its picture until the button is released
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // WindowFromPoint needs screen coordinates, so it runs before the point is converted.
    const bool overWindow = ::WindowFromPoint(cursor) == window_;
    ::ScreenToClient(window_, &cursor);
    if (!overWindow || !hot->visible || !Contains(hot->bounds, cursor)) {
        LeaveHover();
    }
}

void CaptionBar::ResetMaximizeButton() {
    // Shows the button-up picture, which follows the window's current maximized state.
    if (max_.slot >= 0) {
        Show(CaptionControl::Maximize, ButtonEvent::MouseUp);
    }
}

bool CaptionBar::IconMenuAt(POINT client) {
    if (At(client) != CaptionControl::Icon) {
        return false;
    }
    ShowSystemMenu();
    return true;
}

// Opens the menu at the window's left edge, level with the top of the skin's inner area, and posts
// the chosen command to the window.
void CaptionBar::ShowSystemMenu() {
    RECT inner{};
    edge_.GetInnerRect(inner);
    RECT window{};
    ::GetWindowRect(window_, &window);
    POINT point{0, inner.top};
    ::ClientToScreen(window_, &point);
    point.x = window.left;
    // WS_SYSMENU is added only while the menu is shown; the original style is put back afterwards.
    const LONG_PTR style = ::GetWindowLongPtrA(window_, GWL_STYLE);
    ::SetWindowLongPtrA(window_, GWL_STYLE, style | WS_SYSMENU);
    HMENU menu = ::GetSystemMenu(window_, FALSE);
    if (menu) {
        const SystemMenuStates s = SystemMenuFor(state_.CloseEnabled, MaximizedOrFullScreen(), AnyDockingEdge(record_),
                                                 record_.Get(fields::Resizable) != 0);
        const auto set = [&](UINT item, bool enabled) {
            ::EnableMenuItem(menu, item, MF_BYCOMMAND | (enabled ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
        };
        // Close is only ever disabled here, never enabled.
        if (!s.close) {
            set(SC_CLOSE, false);
        }
        set(SC_RESTORE, s.restore);
        set(SC_MAXIMIZE, s.maximize);
        set(SC_SIZE, s.size);
        set(SC_MOVE, s.move);
        // Shown as itself, the system menu would have its items greyed again by the window's style (a skinned
        // window has no maximize box and no sizing frame); a popup of the same items keeps the states set here.
        win::UniqueMenu popup = CopyOfMenu(menu);
        // TPM_RETURNCMD returns the chosen command instead of sending it; zero means the menu was
        // dismissed. The system menu itself is used when the copy failed.
        const UINT command = static_cast<UINT>(::TrackPopupMenu(
            popup ? popup.Get() : menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr));
        if (command != 0) {
            ::PostMessageA(window_, WM_SYSCOMMAND, command, 0);
        }
    }
    ::SetWindowLongPtrA(window_, GWL_STYLE, style);
}

}  // namespace player
