// The main window's surface, decided once.
#include "player/WindowSurface.h"

namespace player {

// The record's Opaque field wins over everything, even where layered windows exist. Layered needs
// both system support and the record's field. Every other case gets a region.
WindowSurface ChooseWindowSurface(const package::SettingsRecord& record, bool layeredWindowsSupported) {
    if (record.Get(package::fields::Opaque) != 0) {
        return WindowSurface::Opaque;
    }
    if (layeredWindowsSupported && record.Get(package::fields::UseLayeredWindow) != 0) {
        return WindowSurface::Layered;
    }
    return WindowSurface::Region;
}

}  // namespace player
