// The main window's placement kept in the registry under the program's file name: bounds, maximized state,
// docking edge and the floating rectangle.
#include <windows.h>

#include "package/SettingsRecord.h"
#include "player/MainForm.h"
#include "player/MainFormLogic.h"
#include "player/MainWindow.h"
#include "win/UniqueHandle.h"

namespace player {

namespace fields = package::fields;

namespace {

constexpr char kPlacementKeyBase[] = "Software\\Orvanta\\S2\\";

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

void WriteDword(HKEY key, const char* name, int32_t value) {
    const DWORD data = static_cast<DWORD>(value);
    ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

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
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, PlacementKeyPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw,
                          nullptr) != ERROR_SUCCESS) {
        return;
    }
    win::UniqueRegKey key(raw);
    const bool maximized = CurrentlyMaximized();
    WriteDword(key.Get(), "FormMaximized", maximized ? 1 : 0);
    if (maximized) {
        return;
    }
    const RECT bounds = form_.BoundsRect();
    WriteDword(key.Get(), "FormLeft", bounds.left);
    WriteDword(key.Get(), "FormTop", bounds.top);
    WriteDword(key.Get(), "FormWidth", Width(bounds));
    WriteDword(key.Get(), "FormHeight", Height(bounds));
    WriteDword(key.Get(), "FormEdge", DockEdgeProposal != 4 ? DockEdgeProposal : DockEdge);
    WriteDword(key.Get(), "Float_FormLeft", FloatingRect.left);
    WriteDword(key.Get(), "Float_FormTop", FloatingRect.top);
    WriteDword(key.Get(), "Float_FormRight", FloatingRect.right);
    WriteDword(key.Get(), "Float_FormBottom", FloatingRect.bottom);
}

bool MainWindow::LoadPlacement() {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, PlacementKeyPath().c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
        return false;
    }
    win::UniqueRegKey key(raw);
    int32_t maximized = 0;
    if (ReadDword(key.Get(), "FormMaximized", maximized)) {
        StartMaximized = maximized == 1;
    }
    int32_t left = 0, top = 0, width = 0, height = 0, edge = 4;
    const bool complete = ReadDword(key.Get(), "FormLeft", left) && ReadDword(key.Get(), "FormTop", top) &&
                          ReadDword(key.Get(), "FormWidth", width) && ReadDword(key.Get(), "FormHeight", height);
    if (!ReadDword(key.Get(), "FormEdge", edge)) {
        edge = 4;
    }
    if (!complete) {
        return false;
    }
    form_.SetBounds(left, top, width, height);
    int32_t value = 0;
    if (ReadDword(key.Get(), "Float_FormLeft", value)) {
        FloatingRect.left = value;
    }
    if (ReadDword(key.Get(), "Float_FormTop", value)) {
        FloatingRect.top = value;
    }
    if (ReadDword(key.Get(), "Float_FormRight", value)) {
        FloatingRect.right = value;
    }
    if (ReadDword(key.Get(), "Float_FormBottom", value)) {
        FloatingRect.bottom = value;
    }
    const package::SettingsRecord& r = form_.Record;
    if (edge == 5 || (edge == 1 && r.Get(fields::DockTop)) || (edge == 0 && r.Get(fields::DockLeft)) ||
        (edge == 3 && r.Get(fields::DockBottom)) || (edge == 2 && r.Get(fields::DockRight))) {
        hooks_.DockTo(form_, edge);
    }
    return true;
}

}  // namespace player
