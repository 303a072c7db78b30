// A packed player whose movie switches full-screen on and off with its commands: the window's real rectangle covers
// the screen while full-screen and is the window's own again afterwards.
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
using swf::FsCommandCall;
using testing_support::TestFolder;

std::string Var(const std::string& name, const std::string& value) {
    return "var \"" + name + "\" = \"" + value + "\"";
}

// The value the log last gave a variable ("" when it has none).
std::string LastValue(const std::string& log, const std::string& name) {
    const std::string key = "var \"" + name + "\" = \"";
    // rfind takes the last assignment, so a variable the movie sets more than once reports its
    // newest value.
    const size_t at = log.rfind(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + key.size();
    // The value runs up to the next quote: from var "l0" = "40" this returns "40". Without a
    // closing quote, find gives npos and substr takes the rest of the log.
    return log.substr(start, log.find('"', start) - start);
}

// The window is placed, made full-screen, made windowed, then made full-screen again. After each
// step its rectangle is read into variables, so the test can check every state from one log after
// the run.
TEST(FullScreen, MovieCommandsEnterAndLeave) {
    TestFolder folder;
    // Each frame acts first and then asks for the rectangle into five variables: done flag, left,
    // top, right and bottom. Frame 3 toggles through the exec route rather than the fullscreen
    // command.
    const std::vector<std::vector<FsCommandCall>> frames = {
        {{"exec", "wcommand:rur.win.setxy:40,30"}, {"getplayerrectangle", "d0,l0,t0,r0,b0"}},
        {{"fullscreen", "true"}, {"getplayerrectangle", "d1,l1,t1,r1,b1"}},
        {{"fullscreen", "false"}, {"getplayerrectangle", "d2,l2,t2,r2,b2"}},
        {{"exec", "wcommand:togglefullscreen"}, {"getplayerrectangle", "d3,l3,t3,r3,b3"}},
    };
    // Removes any placement saved under this player's name by an earlier run, so that the setxy
    // command alone decides where the window starts.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvanta\\S2\\fullscreen.exe");
    const nlohmann::json settings = {{"settings", {{"Opaque", 1}}}};
    auto run =
        StartPlayer(folder, PackPlayer(folder, swf::CommandMovie(200, 150, 12, frames), settings, "fullscreen.exe"));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    // d3 is set by the last frame's query, so once it reads 1, every earlier variable is already
    // in the log.
    ASSERT_TRUE(run.WaitForLog(Var("d3", "1"))) << run.Log();
    const std::string log = run.Log();
    // Full-screen means left and top are 0, so right and bottom must equal the primary screen's
    // width and height.
    const std::string width = std::to_string(GetSystemMetrics(SM_CXSCREEN));
    const std::string height = std::to_string(GetSystemMetrics(SM_CYSCREEN));
    // Windowed at (40, 30), 200 x 150; full-screen over the whole screen; windowed again where it was.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"l0", "40"},
                                                                                      {"t0", "30"},
                                                                                      {"r0", "240"},
                                                                                      {"b0", "180"},
                                                                                      {"l1", "0"},
                                                                                      {"t1", "0"},
                                                                                      {"r1", width},
                                                                                      {"b1", height},
                                                                                      {"l2", "40"},
                                                                                      {"t2", "30"},
                                                                                      {"r2", "240"},
                                                                                      {"b2", "180"},
                                                                                      {"l3", "0"},
                                                                                      {"t3", "0"},
                                                                                      {"r3", width},
                                                                                      {"b3", height}}) {
        // A variable that was never set reads "", so a missing query fails here and prints the
        // whole log.
        EXPECT_EQ(LastValue(log, name), value) << name << "\n" << log;
    }
    // The last toggle left the window full-screen. Its real outer width must match the screen, and
    // the window must carry neither a caption nor a sizing frame.
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    // Close returns the player's exit code, which must be 0 after a normal run.
    EXPECT_EQ(run.Close(), 0u);
}

}  // namespace
