// Caption button pictures and the built-in button art.
#include "skin/ButtonSlots.h"

#include <cstdlib>
#include <stdexcept>

namespace skin {

namespace {

constexpr uint32_t kFace = 0xFFD4D0C8;
constexpr uint32_t kLight = 0xFFFFFFFF;
constexpr uint32_t kShadow = 0xFF808080;
constexpr uint32_t kDark = 0xFF404040;
constexpr uint32_t kGlyph = 0xFF000000;

void Fill(Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            image.At(x, y) = colour;
        }
    }
}

// An outline box from (left, top) to (right, bottom) exclusive, with a top edge `title` rows thick.
void Box(Image& image, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t title) {
    Fill(image, left, top, right, top + title, kGlyph);
    Fill(image, left, bottom - 1, right, bottom, kGlyph);
    Fill(image, left, top, left + 1, bottom, kGlyph);
    Fill(image, right - 1, top, right, bottom, kGlyph);
}

}  // namespace

int BuiltInImageOfSlot(int slot) {
    if (slot < 0 || slot >= static_cast<int>(kButtonSlotCount)) {
        throw std::out_of_range("caption button slot");
    }
    return slot < kBuiltInButtonImageCount ? slot : 2 * slot - 16;
}

Image BuiltInButtonImage(int index) {
    if (index < 0 || index >= kBuiltInButtonImageCount) {
        throw std::out_of_range("built-in button image");
    }
    const bool pressed = index % 2 == 1;
    const int32_t w = kButtonImageWidth, h = kButtonImageHeight;
    Image image(w, h, kFace);
    // A raised bevel, sunken when pressed.
    Fill(image, 0, 0, w, 1, pressed ? kDark : kLight);
    Fill(image, 0, 0, 1, h, pressed ? kDark : kLight);
    Fill(image, 0, h - 1, w, h, pressed ? kLight : kDark);
    Fill(image, w - 1, 0, w, h, pressed ? kLight : kDark);
    Fill(image, 1, h - 2, w - 1, h - 1, pressed ? kFace : kShadow);
    Fill(image, w - 2, 1, w - 1, h - 1, pressed ? kFace : kShadow);
    // The glyph moves down and right by one pixel while pressed.
    const int32_t d = pressed ? 1 : 0;
    switch (index / 2) {
        case 0:  // minimize: a bar at the bottom
            Fill(image, 4 + d, 9 + d, 10 + d, 11 + d, kGlyph);
            break;
        case 1:  // maximize: a window
            Box(image, 3 + d, 2 + d, 12 + d, 11 + d, 2);
            break;
        case 2:  // restore: two windows, the front one lower left
            Box(image, 6 + d, 2 + d, 12 + d, 7 + d, 2);
            Fill(image, 4 + d, 5 + d, 10 + d, 11 + d, kFace);
            Box(image, 3 + d, 5 + d, 10 + d, 11 + d, 2);
            break;
        default:  // close: a cross two pixels thick
            for (int32_t i = 0; i < 8; ++i) {
                const int32_t x = 4 + i + d, y = 3 + i + d;
                image.At(x, y) = image.At(x + 1, y) = kGlyph;
                image.At(11 - i + d + 1, y) = image.At(11 - i + d, y) = kGlyph;
            }
            break;
    }
    return image;
}

void ButtonSlots::Supply(size_t slot, const std::string& marker, Image picture) {
    markers_.at(slot) = marker;
    pictures_.at(slot) = std::move(picture);
}

Image ButtonSlots::Picture(size_t slot) const {
    if (Supplied(slot)) {
        return pictures_[slot];
    }
    return BuiltInButtonImage(BuiltInImageOfSlot(static_cast<int>(slot)));
}

void ButtonSlots::Clear() {
    markers_ = {};
    pictures_ = {};
}

}  // namespace skin
