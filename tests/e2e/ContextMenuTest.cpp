// The movie control's context menu in packed players, as the player edits it before it shows: the control's items
// the record removes and the built-in items with their check marks. The stand-in control logs the menu as it showed
// ("menu items ..."), and choosing "Close" from it ends the player.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(200, 150, 24.0, 8);
    movie.SetBackground({0x20, 0x40, 0x60, 255});
    swf::ShapeBuilder box;
    box.Rectangle(0, 0, 4000, 3000, box.AddFill({200, 30, 30, 255}));
    movie.Place(1, movie.DefineShape(box));
    movie.ShowFrame();
    return movie.Build(true);
}

// The line the stand-in logs after its menu closed. The control's own check marks follow its playing state, which
// the test does not control: only the player's items (ids from 40000) keep theirs.
std::string MenuItemsLine(const std::string& log) {
    const size_t at = log.find("menu items");
    if (at == std::string::npos) {
        return std::string();
    }
    std::string line = log.substr(at, log.find_first_of("\r\n", at) - at);
    for (size_t star = line.find('*'); star != std::string::npos; star = line.find('*', star)) {
        const size_t start = line.rfind(' ', star) + 1;
        if (std::stoi(line.substr(start, star - start)) < 40000) {
            line.erase(star, 1);
        } else {
            ++star;
        }
    }
    return line;
}

void RightClick(HWND window) {
    PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 30));
    PostMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(20, 30));
}

void PressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// Presses Escape until the control reports its menu closed: the first key may come before the menu tracks.
bool DismissMenu(const e2e::PlayerRun& run) {
    for (int i = 0; i < 20; ++i) {
        PressKey(VK_ESCAPE);
        if (run.WaitForLog("menu items", 250)) {
            return true;
        }
    }
    return false;
}

// The control's hidden auxiliary window, which owns its context menu.
HWND AuxiliaryWindow(DWORD processId) {
    for (HWND hwnd : e2e::WindowsOf(processId)) {
        char name[64] = {};
        GetClassNameA(hwnd, name, sizeof(name));
        if (std::string(name).rfind("ATL:", 0) == 0) {
            return hwnd;
        }
    }
    return nullptr;
}

struct MenuCase {
    const char* what;
    nlohmann::json settings;
    const char* expected;
};

TEST(ContextMenu, ShowsWhatTheRecordKeepsAndTheBuiltInItems) {
    const char* kControlItems = "menu items 20042 20030 20046 - -2 - 20039 20043 - 20025 20040 20041 - 20047";
    const MenuCase cases[] = {
        {"blocked ids",
         {{"BlockedIdCount", 3}, {"BlockedIds", {-2, 20047, 20043}}, {"MenuShowClose", 0}},
         "menu items 20042 20030 20046 - 20039 - 20025 20040 20041 -"},
        {"nothing removed", {{"MenuShowClose", 0}}, kControlItems},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", c.settings}}));
        const HWND window = run.WaitForMainWindow();
        ASSERT_NE(window, nullptr) << run.Log();
        ASSERT_TRUE(run.WaitForLog("load stream")) << run.Log();
        RightClick(window);
        ASSERT_TRUE(run.WaitForLog("menu open", 5000)) << run.Log();
        ASSERT_TRUE(DismissMenu(run)) << run.Log();
        EXPECT_EQ(MenuItemsLine(run.Log()), c.expected) << run.Log();
        EXPECT_EQ(run.Close(), 0u);
    }
}

// DisplayRightMode 0 locks the "DisplayRight" preference off: the right button is not the movie's, so a right click
// on the movie opens the player's own menu and never the control's.
TEST(ContextMenu, DisplayRightLockedOffOpensThePlayersMenuNotTheControls) {
    TestFolder folder;
    nlohmann::json settings = {{"DisplayRightMode", 0}, {"DefaultDisplayRight", 1}, {"MenuShowClose", 1}};
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", settings}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("load stream")) << run.Log();
    RightClick(window);
    // The positive sign: a visible popup menu of the player's process.
    auto menuShown = [&] {
        for (HWND menu : e2e::WindowsOf(run.processId, "#32768")) {
            if (IsWindowVisible(menu)) {
                return true;
            }
        }
        return false;
    };
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        Sleep(100);
        shown = menuShown();
    }
    ASSERT_TRUE(shown) << run.Log();
    EXPECT_EQ(run.Log().find("menu open"), std::string::npos) << run.Log();
    for (int i = 0; i < 20 && menuShown(); ++i) {
        PressKey(VK_ESCAPE);
        Sleep(100);
    }
    EXPECT_EQ(run.Close(), 0u);
}

// Choosing "Close" sends its id to the menu's owner, the control's auxiliary window, whose procedure the player
// replaced when the menu showed: the player ends with code 0.
TEST(ContextMenu, ChoosingCloseEndsThePlayer) {
    TestFolder folder;
    nlohmann::json settings = {{"MenuShowClose", 1}, {"MenuTextClose", "Close"}};
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", settings}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("load stream")) << run.Log();
    RightClick(window);
    ASSERT_TRUE(run.WaitForLog("menu open", 5000)) << run.Log();
    ASSERT_TRUE(DismissMenu(run)) << run.Log();
    EXPECT_NE(MenuItemsLine(run.Log()).find(" - 40006"), std::string::npos) << run.Log();
    const HWND owner = AuxiliaryWindow(run.processId);
    ASSERT_NE(owner, nullptr);
    PostMessageA(owner, WM_COMMAND, 40006, 0);
    EXPECT_EQ(run.WaitForExit(), 0u) << run.Log();
    EXPECT_NE(run.Log().find("menu command 40006"), std::string::npos) << "the control's own procedure still runs";
}

// The record's custom lines follow the control's items (an empty line as an item "-"); choosing one tells the movie.
TEST(ContextMenu, RecordLinesInTheControlsMenuTellTheMovie) {
    TestFolder folder;
    const nlohmann::json settings = {{"CustomMenuItems", "Help\r\n\r\n\r\nAbout"}, {"MenuShowClose", 0}};
    const std::vector<uint8_t> movie = swf::CommandMovie(200, 150, 24.0, {{{"setmenunotification", "77,choice"}}});
    auto run = StartPlayer(folder, PackPlayer(folder, movie, {{"settings", settings}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"setmenunotification\"")) << run.Log();
    RightClick(window);
    ASSERT_TRUE(run.WaitForLog("menu open", 5000)) << run.Log();
    ASSERT_TRUE(DismissMenu(run)) << run.Log();
    EXPECT_EQ(MenuItemsLine(run.Log()),
              "menu items 20042 20030 20046 - -2 - 20039 20043 - 20025 20040 20041 - 20047 - 41000 41001 41003")
        << run.Log();
    const HWND owner = AuxiliaryWindow(run.processId);
    ASSERT_NE(owner, nullptr);
    PostMessageA(owner, WM_COMMAND, 41003, 0);
    EXPECT_TRUE(run.WaitForLog("var \"choice\" = \"About\"", 5000)) << run.Log();
    EXPECT_EQ(run.Close(), 0u);
}

}  // namespace
