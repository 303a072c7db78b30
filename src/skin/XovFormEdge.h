// TXovFormEdge: the skinned edge of a form. Corner, edge and background pictures are tiled and mirrored around
// the owner form's client area; while active the component takes over the form's window procedure (passing on
// what it does not handle) to draw the skin, to answer hit tests so that the frame's outer band sizes the window
// and uncovered points drag it, and to cut the window to the skin's outline by a transparent colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "forms/Form.h"
#include "skin/EdgeHitTest.h"
#include "skin/EdgePieces.h"
#include "skin/SchemeFile.h"
#include "skin/SchemeStream.h"
#include "skin/SkinGdi.h"

namespace skin {

class TXovFormEdge;

// Asks whether a press at a client point may drag the form. `control` is the non-windowed control under the
// point (as the form's ControlAt found it) or, when there is none, the owner form itself.
using TXovFormEdgeDragQuery = std::function<void(TXovFormEdge& sender, const void* control, bool& allowDragging)>;

// The form's non-windowed control at a client point, or null; `enabledOnly` skips disabled controls.
using ControlLookup = std::function<const void*(POINT point, bool enabledOnly)>;

// The form's window-painting step: draws the form's non-windowed parts into a paint context. The form layer has
// no such step of its own, so one is kept here per form; the owner's painting runs it with PaintFormWindow.
using PaintWindowStep = std::function<void(HDC dc)>;
void PaintFormWindow(forms::Form& form, HDC dc);
// Installs the form's painting step and returns the one it replaces.
PaintWindowStep ReplaceFormPaintStep(forms::Form& form, PaintWindowStep step);

// Marks a WM_ERASEBKGND sent by ApplyShape to draw the skin for the window's outline.
inline constexpr LPARAM kShapeEraseMark = -14;

class TXovFormEdge {
public:
    // `owner` may be null (the component then never hooks). At run time the component updates at once. The owner
    // outlives the component, or tells it first with OwnerRemoved.
    explicit TXovFormEdge(forms::Form* owner);
    ~TXovFormEdge();
    TXovFormEdge(const TXovFormEdge&) = delete;
    TXovFormEdge& operator=(const TXovFormEdge&) = delete;

    // Properties. Setting a picture copies it and updates the skin.
    bool Active() const { return active_; }
    void SetActive(bool value);
    bool DrawBackground() const { return drawBackground_; }
    void SetDrawBackground(bool value) { drawBackground_ = value; }
    const Image& Background() const { return pictures_.background; }
    void SetBackground(const Image& picture);
    const Image& CornerTop() const { return pictures_.cornerTop; }
    void SetCornerTop(const Image& picture);
    const Image& CornerBottom() const { return pictures_.cornerBottom; }
    void SetCornerBottom(const Image& picture);
    const Image& EdgeTop() const { return pictures_.edgeTop; }
    void SetEdgeTop(const Image& picture);
    const Image& EdgeBottom() const { return pictures_.edgeBottom; }
    void SetEdgeBottom(const Image& picture);
    const Image& EdgeSide() const { return pictures_.edgeSide; }
    void SetEdgeSide(const Image& picture);
    bool WindowDragging() const { return windowDragging_; }
    void SetWindowDragging(bool value) { windowDragging_ = value; }
    uint32_t TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(uint32_t value) { transparentColor_ = value; }
    uint32_t TransparentColorTolerance() const { return transparentColorTolerance_; }
    void SetTransparentColorTolerance(uint32_t value) { transparentColorTolerance_ = value; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }
    int32_t SizingWidth() const { return sizingWidth_; }
    void SetSizingWidth(int32_t value);  // negative values are ignored
    int32_t CornerSize() const { return cornerSize_; }

    TXovFormEdgeDragQuery OnDragQuery;
    // The owner's non-windowed controls (caption buttons, label); none when not set.
    ControlLookup ControlAt;
    // The form's colour: fills the area inside the frame when there is no background picture.
    uint32_t FormColor = 0x8000000F;  // the system's button face colour

    // Builds the pieces when active; then hooks the form (or re-applies the shape) or, when the pictures do not
    // fit, unhooks it; invalidates the hooked form.
    void Update();
    void Hook();
    void Unhook();
    bool Hooked() const { return hook_ != nullptr; }
    // Sets (on) or removes (off) the window region cut from the skin by the transparent colour.
    void ApplyShape(bool on);
    // The area inside the frame in client coordinates; the whole client area while no skin is shown; zeros
    // without an owner.
    void GetInnerRect(RECT& rect) const;
    // Reads a border scheme block at the stream's position: the six pictures, the transparent colour, its
    // tolerance and the shape flag, in that order; updates the skin afterwards whether reading succeeded or not.
    // Throws SchemeError, StreamReadError or the picture reader's error.
    void LoadScheme(ByteStream& stream);
    // The same from pictures already read.
    void LoadScheme(const EdgePictures& pictures, uint32_t transparentColor, uint32_t tolerance, bool transparent);

    // Draws the frame pieces, and the background first when `withBackground`, into a context of the client area.
    void DrawSkin(HDC dc, bool withBackground);
    // The part of the form at a client point (HTCLIENT, HTCAPTION, the sizing zones, HTNOWHERE).
    int HitTest(int x, int y) const;

    // After the owner finished loading its components.
    void Loaded() { Update(); }
    // The owner form goes away: unhook and forget it.
    void OwnerRemoved();
    forms::Form* Owner() const { return owner_; }

private:
    struct HookState;
    struct HookProc;

    bool BuildPieces();
    void ApplyValues(const SchemeValues& values);
    void SetPicture(Image& slot, const Image& picture);
    LRESULT WindowProc(const HookState& state, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT NcHitTest(const HookState& state, WPARAM wParam, LPARAM lParam);
    void PaintWindow(HDC dc);
    void DrawBackgroundPart(HDC dc);
    void DrawPieces(HDC dc);
    HWND FormHandle() const;

    forms::Form* owner_ = nullptr;
    EdgePictures pictures_;
    std::optional<EdgePieces> pieces_;
    bool active_ = true;
    bool drawBackground_ = true;
    bool windowDragging_ = true;
    uint32_t transparentColor_ = 0;
    uint32_t transparentColorTolerance_ = 0;
    bool transparent_ = false;
    int32_t sizingWidth_ = 0;
    int32_t cornerSize_ = kMinimumCornerSize;
    bool updateOnInsert_ = true;
    bool formDestroying_ = false;
    std::shared_ptr<HookState> hook_;
    bool paintsForm_ = false;
};

}  // namespace skin
