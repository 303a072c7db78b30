// Command services that do nothing but keep the window's rectangle and check that every rectangle a command sets
// keeps part of the window on the desktop (the process aborts otherwise): for the fuzz target and the benchmark.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandDispatcher.h"
#include "commands/CommandServices.h"
#include "package/SettingsRecord.h"

namespace commands_test {

using namespace commands;

// Every method is a no-op or returns a fixed value, except the bounds methods. Those keep the
// rectangle and abort the process on one that breaks the size or desktop rules.
class NullServices : public CommandServices {
public:
    package::SettingsRecord record;
    // The window starts as 300 x 200, fully inside the 1024 x 768 desktop.
    Rect bounds{100, 100, 400, 300};
    Rect desktop{0, 0, 1024, 768};
    std::string variableValue;
    bool SetVariable(const std::string&, const std::string&) override { return true; }
    void SendKey(bool, int32_t) override {}
    std::optional<std::string> GetVariable(const std::string& name) override {
        // Names whose length is a multiple of 3 are not found and all others are, so both outcomes
        // come up, and the same name always gets the same answer.
        if (name.size() % 3 == 0) {
            return std::nullopt;
        }
        return variableValue;
    }
    void SetScale(const std::string&) override {}
    bool Player6OrLater() override { return true; }
    void ReleaseSender() override {}
    void RunCommandLine(const std::string&) override {}
    package::SettingsRecord& Record() override { return record; }
    void Close() override {}
    void Minimize() override {}
    void Restore() override {}
    void SetCaption(const std::string&) override {}
    bool IsForeground() override { return true; }
    void BringToForeground() override {}
    void EnableCloseItem(bool) override {}
    Rect Bounds() override { return bounds; }
    void SetBounds(const Rect& r) override {
        // Negative sizes and sizes above kMaxWindowExtent abort at once.
        if (r.Width() < 0 || r.Height() < 0 || r.Width() > kMaxWindowExtent || r.Height() > kMaxWindowExtent) {
            std::abort();
        }
        // The overlap required on each axis is kMinVisible, or the window's whole extent when it
        // is smaller. So a window narrower than kMinVisible must lie entirely within the desktop's
        // x range.
        const int32_t visibleX = std::min(r.Width(), kMinVisible);
        const int32_t visibleY = std::min(r.Height(), kMinVisible);
        // Aborts when fewer than that many pixels would reach past the desktop's left, right, top
        // or bottom edge.
        if (r.right - visibleX < desktop.left || r.left + visibleX > desktop.right ||
            r.bottom - visibleY < desktop.top || r.top + visibleY > desktop.bottom) {
            std::abort();
        }
        // Only a rectangle that passed both checks is kept.
        bounds = r;
    }
    void Show(bool) override {}
    bool PlaceInZOrder(ZOrder) override { return true; }
    bool IsTopmost() override { return false; }
    void RequestMove(int32_t left, int32_t top) override {
        // A move keeps the current size and goes through the same checks as SetBounds.
        SetBounds({left, top, left + bounds.Width(), top + bounds.Height()});
    }
    bool FullScreenActive() override { return false; }
    int32_t AlwaysOnTopPreference() override { return 0; }
    void SetAlwaysOnTopPreference(int32_t) override {}
    // Monitor, work area and virtual desktop are all the same rectangle.
    Rect MonitorRect() override { return desktop; }
    Rect WorkRect() override { return desktop; }
    Rect VirtualDesktop() override { return desktop; }
    Point CursorPos() override { return {0, 0}; }
    bool MouseButtonDown(bool) override { return false; }
    // The same single small rectangle on every call, so a list of windows is always found.
    std::optional<std::vector<Rect>> TopLevelWindowRects() override { return std::vector<Rect>{{1, 2, 3, 4}}; }
    void MessageBeep(uint32_t) override {}
    void SetVirtualFile(const std::string&, const std::string&) override {}
    void DeleteVirtualFile(const std::string&) override {}
    void SetFullScreen(bool) override {}
    void MakeOffscreenBitmaps() override {}
    bool OfferToPlugins(std::string&) override { return false; }
    void OpenSetup() override {}
    void WriteRegistryValue(const std::string&, bool) override {}
    std::optional<std::string> ReadRegistryValue(const std::string&) override { return std::string("x"); }
    void SetJoystickStates(bool, bool) override {}
    void ShowBalloon(const BalloonRequest&) override {}
};

}  // namespace commands_test
