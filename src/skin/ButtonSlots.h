// The pictures of the caption buttons: twelve slots (normal, pressed and hover pictures of minimize, maximize,
// restore and close), each either supplied by the package (a skin file or a button stream item) or taken from the
// built-in image list: eight pictures 14 pixels high drawn here.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "skin/SchemeFile.h"
#include "skin/SkinGeometry.h"

namespace skin {

inline constexpr int32_t kButtonImageWidth = 16;
inline constexpr int32_t kButtonImageHeight = 14;
inline constexpr int kBuiltInButtonImageCount = 8;

// Slot numbers.
enum ButtonSlot {
    kMinimizeNormal,
    kMinimizePressed,
    kMaximizeNormal,
    kMaximizePressed,
    kRestoreNormal,
    kRestorePressed,
    kCloseNormal,
    kClosePressed,
    kMinimizeHover,
    kMaximizeHover,
    kRestoreHover,
    kCloseHover,
};

// The built-in image of a slot: the slot itself for 0 to 7; the normal picture for the hover slots 8 to 11.
int BuiltInImageOfSlot(int slot);
// Built-in image 0 to 7: minimize, maximize, restore and close, each normal then pressed.
Image BuiltInButtonImage(int index);

class ButtonSlots {
public:
    // A slot the package supplies: `marker` names the picture class; an empty picture marks one that failed to load
    // (the slot then shows nothing rather than the built-in picture).
    void Supply(size_t slot, const std::string& marker, Image picture);
    const std::string& Marker(size_t slot) const { return markers_.at(slot); }
    bool Supplied(size_t slot) const { return !markers_.at(slot).empty(); }
    // The picture a slot shows: the supplied one, else the built-in image of the slot.
    Image Picture(size_t slot) const;
    void Clear();

private:
    std::array<std::string, kButtonSlotCount> markers_;
    std::array<Image, kButtonSlotCount> pictures_;
};

}  // namespace skin
