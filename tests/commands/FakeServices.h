// A command services double: a window, a desktop and a movie in memory, and a log of every action asked for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/CommandServices.h"
#include "package/SettingsRecord.h"

namespace commands_test {

using commands::Point;
using commands::Rect;

// Each query returns one of the public fields, so a test sets the state before running a command.
// Each action appends one text to log, so a test can compare the whole sequence of actions.
class FakeServices : public commands::CommandServices {
public:
    std::vector<std::string> log;  // actions in order, variables as "name=value"
    // Shared by SetVariable and GetVariable. A name that was never set reads as nullopt.
    std::map<std::string, std::string> variables;
    package::SettingsRecord record;
    // Rects are left, top, right, bottom, as SetBounds logs them. The window is 300 by 200 at
    // 100,100. The work area is 30 pixels shorter than the monitor, and the desktop equals the
    // monitor.
    Rect bounds{100, 100, 400, 300};
    Rect monitor{0, 0, 1024, 768};
    Rect work{0, 0, 1024, 738};
    Rect desktop{0, 0, 1024, 768};
    // The cursor at 5,6 lies inside the first window rect and on the top-left corner of the
    // second. The left button starts held down.
    Point cursor{5, 6};
    bool leftDown = true;
    bool rightDown = false;
    bool player6 = true;
    bool foreground = true;
    bool topmost = false;
    bool zOrderWorks = true;
    bool fullScreen = false;
    // Returned by AlwaysOnTopPreference and overwritten by SetAlwaysOnTopPreference.
    int32_t alwaysOnTop = 0;
    // Optional, so a test can set nullopt to make TopLevelWindowRects return no list.
    std::optional<std::vector<Rect>> windows = std::vector<Rect>{{0, 0, 10, 10}, {5, 6, 7, 8}};
    // Both are returned as they stand. OfferToPlugins reports pluginsHandle, and ReadRegistryValue
    // reports registryResult, which is nullopt unless a test sets it.
    bool pluginsHandle = false;
    std::optional<std::string> registryResult;

    // Overwrites any earlier value and logs "name=value". The result is always true.
    bool SetVariable(const std::string& name, const std::string& value) override {
        variables[name] = value;
        log.push_back(name + "=" + value);
        return true;
    }
    void SendKey(bool down, int32_t key) override {
        log.push_back(std::string(down ? "keydown " : "keyup ") + std::to_string(key));
    }
    std::optional<std::string> GetVariable(const std::string& name) override {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void SetScale(const std::string& scale) override { log.push_back("scale " + scale); }
    bool Player6OrLater() override { return player6; }
    void ReleaseSender() override { log.push_back("release"); }
    void RunCommandLine(const std::string& commandLine) override { log.push_back("run " + commandLine); }
    package::SettingsRecord& Record() override { return record; }
    void Close() override { log.push_back("close"); }
    void Minimize() override { log.push_back("minimize"); }
    void Restore() override { log.push_back("restore"); }
    void SetCaption(const std::string& text) override { log.push_back("caption " + text); }
    bool IsForeground() override { return foreground; }
    void BringToForeground() override { log.push_back("foreground"); }
    void EnableCloseItem(bool enabled) override { log.push_back(enabled ? "close item on" : "close item off"); }
    Rect Bounds() override { return bounds; }
    void SetBounds(const Rect& r) override {
        bounds = r;
        log.push_back("bounds " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                      "," + std::to_string(r.bottom));
    }
    void Show(bool visible) override { log.push_back(visible ? "show" : "hide"); }
    // The names array is indexed by the enumerator's value, so the log text follows the order
    // topmost, not topmost, bottom. The result is zOrderWorks, which lets a test make the call
    // fail.
    bool PlaceInZOrder(commands::ZOrder place) override {
        static const char* names[] = {"topmost", "not topmost", "bottom"};
        log.push_back(std::string("z ") + names[static_cast<int>(place)]);
        return zOrderWorks;
    }
    bool IsTopmost() override { return topmost; }
    void RequestMove(int32_t left, int32_t top) override {
        log.push_back("request move " + std::to_string(left) + "," + std::to_string(top));
    }
    bool FullScreenActive() override { return fullScreen; }
    int32_t AlwaysOnTopPreference() override { return alwaysOnTop; }
    void SetAlwaysOnTopPreference(int32_t value) override {
        alwaysOnTop = value;
        log.push_back("always on top " + std::to_string(value));
    }
    Rect MonitorRect() override { return monitor; }
    Rect WorkRect() override { return work; }
    Rect VirtualDesktop() override { return desktop; }
    Point CursorPos() override { return cursor; }
    bool MouseButtonDown(bool left) override { return left ? leftDown : rightDown; }
    std::optional<std::vector<Rect>> TopLevelWindowRects() override { return windows; }
    void MessageBeep(uint32_t type) override { log.push_back("beep " + std::to_string(type)); }
    void SetVirtualFile(const std::string& name, const std::string& content) override {
        log.push_back("file " + name + " " + content);
    }
    void DeleteVirtualFile(const std::string& name) override { log.push_back("delete file " + name); }
    // Updates the flag that FullScreenActive reads, so later commands see the new state.
    void SetFullScreen(bool on) override {
        fullScreen = on;
        log.push_back(on ? "full-screen on" : "full-screen off");
    }
    void MakeOffscreenBitmaps() override { log.push_back("bitmaps"); }
    // Logs the text as passed in and leaves it unchanged.
    bool OfferToPlugins(std::string& text) override {
        log.push_back("plugins " + text);
        return pluginsHandle;
    }
    void OpenSetup() override { log.push_back("setup"); }
    // The log marks whether the write was lazy or flushed.
    void WriteRegistryValue(const std::string& specification, bool lazyWrite) override {
        log.push_back("writereg " + specification + (lazyWrite ? " lazy" : " flush"));
    }
    std::optional<std::string> ReadRegistryValue(const std::string& specification) override {
        log.push_back("readreg " + specification);
        return registryResult;
    }
    // Each flag logs "off" when set and "on" when clear.
    void SetJoystickStates(bool off1, bool off2) override {
        log.push_back(std::string("joysticks ") + (off1 ? "off" : "on") + "," + (off2 ? "off" : "on"));
    }
    // Only the title and infoFlags are logged.
    void ShowBalloon(const commands::BalloonRequest& balloon) override {
        log.push_back("balloon " + balloon.title + " " + std::to_string(balloon.infoFlags));
    }
};

}  // namespace commands_test
