// The rules by which the main window's input reaches the movie.
#include "player/InputRules.h"

namespace player {

namespace {
// Each system key message sits exactly 4 above its plain counterpart (kSysKeyDown 0x0104 against
// kKeyDown 0x0100), and TranslateSystemKey relies on that gap.
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kSysKeyDown = 0x0104;
constexpr uint32_t kSysDeadChar = 0x0107;
constexpr uint32_t kKeyLast = 0x0108;
constexpr uint32_t kSetCursor = 0x0020;
constexpr uint32_t kNcHitTest = 0x0084;
constexpr uint32_t kRButtonDown = 0x0204;
constexpr uint32_t kRButtonUp = 0x0205;
// MouseWithheld treats kMouseFirst to kMouseWheel as one inclusive range of mouse messages.
constexpr uint32_t kMouseFirst = 0x0200;
constexpr uint32_t kMouseWheel = 0x020A;
}  // namespace

bool BypassesMovieFilter(const FilterBypassInput& in) {
    // This check comes first, so a right click bypasses the filter even for a windowless movie
    // whenever displayRight is false.
    if ((in.message == kRButtonDown || in.message == kRButtonUp) && !in.displayRight) {
        return true;
    }
    // A control that is not windowless gets nothing through the filter, and hit tests always
    // bypass it whatever the other fields say.
    if (!in.windowlessMovie || in.message == kNcHitTest) {
        return true;
    }
    // A cursor request stays with the movie only inside the client area with no custom cursor; a
    // hitTestCode of 2, say, bypasses.
    return in.message == kSetCursor && (in.customCursor || in.hitTestCode != kHitClient);
}

bool MouseIsMovieBound(bool formHoldsCapture, bool anyCapture, bool controlUnderPoint) {
    // A capture held by another window (anyCapture true, formHoldsCapture false) keeps the message
    // from the movie even with no control under the point.
    return formHoldsCapture || (!anyCapture && !controlUnderPoint);
}

bool MouseWithheld(uint32_t message, int mouseInteraction) {
    // Only the value 1 lets mouse messages through; 0, 2 or any other value withholds them.
    return message >= kMouseFirst && message <= kMouseWheel && mouseInteraction != 1;
}

bool WindowDragStarts(const DragStartInput& in) {
    if (!in.dragWithMovie || in.fullScreen) {
        return false;
    }
    if (in.maximized && !in.dragWhenMaximized) {
        return false;
    }
    if (in.captureHeld && !in.dragDespiteCapture) {
        return false;
    }
    return !in.enabledControlUnderCursor;
}

KeyMessage TranslateSystemKey(KeyMessage in, bool altDown) {
    // Messages outside the system range, or those with bit 25 set, come back untouched.
    if (in.message < kSysKeyDown || in.message > kSysDeadChar || (in.lParam & (intptr_t(1) << 25)) != 0) {
        return in;
    }
    if (altDown) {
        in.lParam |= intptr_t(1) << 29;
    } else {
        in.lParam &= ~(intptr_t(1) << 29);
        // Subtracting 4 gives the plain message, e.g. 0x0104 becomes 0x0100 and 0x0105 becomes
        // 0x0101.
        in.message -= 4;
    }
    return in;
}

bool KeyWithheld(uint32_t message, uintptr_t key, bool keyboardInteraction, bool swallowTab) {
    if (message < kKeyDown || message > kKeyLast) {
        return false;
    }
    // Key 0 is always withheld, and Tab (9) only when swallowTab is set.
    return !keyboardInteraction || key == 0 || (key == 9 && swallowTab);
}

uint32_t EditCommandForChar(uintptr_t character) {
    // Each character is the letter's place in the alphabet, as Ctrl with that letter produces: V
    // is 22, X 24, C 3, A 1.
    switch (character) {
        case 22:
            return 0xE125;  // paste
        case 24:
            return 0xE123;  // cut
        case 3:
            return 0xE122;  // copy
        case 1:
            return 0xE12A;  // select all
        default:
            return 0;
    }
}

}  // namespace player
