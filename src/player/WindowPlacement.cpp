// The main window's placement kept in the registry under the program's file name: bounds, maximized state,
// docking edge and the floating rectangle.
#include <windows.h>

#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindow.h"
#include "win/UniqueHandle.h"

namespace player {

namespace fields = package::fields;

namespace {

// Root of the placement key under HKEY_CURRENT_USER; PlacementKeyPath appends the executable's
// file name, so copies run under different names keep separate placements.
constexpr char kPlacementKeyBase[] = "Software\\Orvanta\\S2\\";

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The int is stored as its DWORD bit pattern and ReadDword casts it back, so negative coordinates
// survive the round trip; a failed write is ignored.
void WriteDword(HKEY key, const char* name, int32_t value) {
    const DWORD data = static_cast<DWORD>(value);
    ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// Leaves value untouched unless the entry exists, is REG_DWORD and is exactly four bytes, so
// callers keep their defaults for missing or malformed entries.
bool ReadDword(HKEY key, const char* name, int32_t& value) {
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data) {
        return false;
    }
    value = static_cast<int32_t>(data);
    return true;
}

}  // namespace

std::string MainWindow::PlacementKeyPath() const {
    return kPlacementKeyBase + FileNamePart(form_.Options().exePath);
}

bool MainWindow::CurrentlyMaximized() const {
    return ::IsZoomed(form_.Handle()) != FALSE;
}

void MainWindow::SavePlacement() {
    HKEY raw = nullptr;
    // The key is created when missing; when that fails nothing is saved.
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, PlacementKeyPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw,
                          nullptr) != ERROR_SUCCESS) {
        return;
    }
    win::UniqueRegKey key(raw);
    const bool maximized = CurrentlyMaximized();
    WriteDword(key.Get(), "FormMaximized", maximized ? 1 : 0);
    // A maximized window stores only the flag, leaving the last restored bounds and edge from an
    // earlier save in place for the next start.
    if (maximized) {
        return;
    }
    const RECT bounds = form_.BoundsRect();
    WriteDword(key.Get(), "FormLeft", bounds.left);
    WriteDword(key.Get(), "FormTop", bounds.top);
    WriteDword(key.Get(), "FormWidth", Width(bounds));
    WriteDword(key.Get(), "FormHeight", Height(bounds));
    // A pending proposal other than 4 is saved instead of the applied edge, so a save during a
    // move records where the move would dock.
    WriteDword(key.Get(), "FormEdge", state_.DockEdgeProposal != 4 ? state_.DockEdgeProposal : state_.DockEdge);
    WriteDword(key.Get(), "Float_FormLeft", state_.FloatingRect.left);
    WriteDword(key.Get(), "Float_FormTop", state_.FloatingRect.top);
    WriteDword(key.Get(), "Float_FormRight", state_.FloatingRect.right);
    WriteDword(key.Get(), "Float_FormBottom", state_.FloatingRect.bottom);
}

bool MainWindow::LoadPlacement() {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, PlacementKeyPath().c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
        return false;
    }
    win::UniqueRegKey key(raw);
    int32_t maximized = 0;
    // StartMaximized changes only when the flag exists; 1 means maximized, any other value not.
    if (ReadDword(key.Get(), "FormMaximized", maximized)) {
        state_.StartMaximized = maximized == 1;
    }
    int32_t left = 0, top = 0, width = 0, height = 0;
    // All four bounds must be present; when any is missing the load fails after the maximize flag
    // was taken, and the floating rectangle and edge are not read.
    const bool complete = ReadDword(key.Get(), "FormLeft", left) && ReadDword(key.Get(), "FormTop", top) &&
                          ReadDword(key.Get(), "FormWidth", width) && ReadDword(key.Get(), "FormHeight", height);
    if (!complete) {
        return false;
    }
    form_.SetBounds(left, top, width, height);
    int32_t value = 0;
    // Each floating side is taken on its own, so a missing one keeps its current value.
    if (ReadDword(key.Get(), "Float_FormLeft", value)) {
        state_.FloatingRect.left = value;
    }
    if (ReadDword(key.Get(), "Float_FormTop", value)) {
        state_.FloatingRect.top = value;
    }
    if (ReadDword(key.Get(), "Float_FormRight", value)) {
        state_.FloatingRect.right = value;
    }
    if (ReadDword(key.Get(), "Float_FormBottom", value)) {
        state_.FloatingRect.bottom = value;
    }
    // Docked again where it was docked, when the record still allows that edge.
    int32_t edge = kDockNone;
    // A missing FormEdge leaves kDockNone, which none of the tests below accept, so nothing is
    // docked.
    ReadDword(key.Get(), "FormEdge", edge);
    const package::SettingsRecord& record = form_.Record();
    // Floating is always restored, a docked edge only while its record field is set; Prepare,
    // which registers the window as a toolbar, runs before the edge is applied.
    if (edge == kDockFloating || (edge == kDockTop && record.Get(fields::DockTop)) ||
        (edge == kDockLeft && record.Get(fields::DockLeft)) ||
        (edge == kDockBottom && record.Get(fields::DockBottom)) ||
        (edge == kDockRight && record.Get(fields::DockRight))) {
        form_.Docking().Prepare();
        form_.Docking().SetDockEdge(edge);
    }
    return true;
}

}  // namespace player
