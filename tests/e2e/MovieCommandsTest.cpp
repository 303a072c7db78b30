// Packed players whose movies send commands frame by frame: the window's real rectangle and caption, the answer
// variables in the stand-in control's log, the movement behaviour's moves, the sender released or kept waiting, and
// quitting.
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

// The player's key message from other programs: the key goes to the movie, down and up.
constexpr UINT kKeyToMovie = 0x047F;

nlohmann::json Settings() {
    return {{"settings", {{"Opaque", 1}, {"DefaultKeyboardInteraction", 1}}}};
}

// A player of its own name, without a placement saved by an earlier run: the commands alone place its window.
std::string Pack(const TestFolder& folder, const std::vector<uint8_t>& movie) {
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvanta\\S2\\commands.exe");
    return PackPlayer(folder, movie, Settings(), "commands.exe");
}

std::string Var(const std::string& name, const std::string& value) {
    return "var \"" + name + "\" = \"" + value + "\"";
}

// The value the log last gave a variable ("" when it has none).
std::string LastValue(const std::string& log, const std::string& name) {
    const std::string key = "var \"" + name + "\" = \"";
    const size_t at = log.rfind(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + key.size();
    return log.substr(start, log.find('"', start) - start);
}

std::string Caption(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The caption once it reads `expected`, or what it reads after five seconds: a command carried out after its sender
// was released may still be under way when the reply arrives.
std::string CaptionOnceItReads(HWND window, const std::string& expected) {
    std::string caption = Caption(window);
    for (int i = 0; i < 500 && caption != expected; ++i) {
        Sleep(10);
        caption = Caption(window);
    }
    return caption;
}

TEST(MovieCommands, WindowGeometryCommandsAndQueries) {
    TestFolder folder;
    const std::vector<std::vector<FsCommandCall>> frames = {
        {{"exec", "wcommand:rur.win.setxy:10,20"},
         {"setwidthnotification", "w"},
         {"setheightnotification", "h"},
         {"setresizenotificationkey", "R"}},
        {{"getplayerrectangle", "d1,l1,t1,r1,b1"}},
        {{"rur.win.setwh", "300,200"}, {"getplayerrectangle", "d2,l2,t2,r2,b2"}},
        {{"rur.win.setrect", "50,60,450,360"},
         {"getplayerrectangle", "d3,l3,t3,r3,b3"},
         {"rur.win.getrect", "gl,gt,gr,gb"},
         {"getworkarea", "wd,wl,wt,wr,wb"},
         {"getnrwindows", "nd,nc"},
         {"getwindowrectangle", "xd,1,xl,xt,xr,xb"},
         {"exec", "wcommand:setcaption:Hello Caption"},
         {"getwindowrectangle", "zd,0,zl,zt,zr,zb"}},
    };
    auto run = StartPlayer(folder, Pack(folder, swf::CommandMovie(200, 150, 12, frames)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog(Var("zd", "0"))) << run.Log();
    const std::string log = run.Log();
    // After "rur.win.setxy" through "exec" with a prefix; then the size, then the whole rectangle.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"d1", "1"},  {"l1", "10"},  {"t1", "20"},  {"r1", "210"}, {"b1", "170"}, {"d2", "1"},   {"l2", "10"},
             {"t2", "20"}, {"r2", "310"}, {"b2", "220"}, {"l3", "50"},  {"t3", "60"},  {"r3", "450"}, {"b3", "360"},
             {"gl", "50"}, {"gt", "60"},  {"gr", "450"}, {"gb", "360"}, {"nd", "1"},   {"xd", "1"},   {"d3", "1"}}) {
        EXPECT_EQ(LastValue(log, name), value) << name << "\n" << log;
    }
    // Each new size of the movie area reaches the movie in twips, the key pressed around the resize.
    const size_t width = log.find(Var("w", "6000"));
    EXPECT_NE(width, std::string::npos) << log;
    EXPECT_NE(log.find(Var("h", "4000")), std::string::npos) << log;
    const size_t down = log.find("key down 82", width);
    EXPECT_NE(down, std::string::npos) << log;
    EXPECT_NE(log.find("key up 82", down), std::string::npos) << log;
    EXPECT_NE(log.find(Var("w", "8000")), std::string::npos) << "400 pixels wide after setrect\n" << log;
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.left, 50);
    EXPECT_EQ(bounds.top, 60);
    EXPECT_EQ(bounds.right, 450);
    EXPECT_EQ(bounds.bottom, 360);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(LastValue(log, "wd"), "1");
    EXPECT_EQ(LastValue(log, "wl"), std::to_string(work.left));
    EXPECT_EQ(LastValue(log, "wt"), std::to_string(work.top));
    EXPECT_EQ(LastValue(log, "wr"), std::to_string(work.right));
    EXPECT_EQ(LastValue(log, "wb"), std::to_string(work.bottom));
    // The player's own window is among the windows counted.
    EXPECT_GE(std::stoi("0" + LastValue(log, "nc")), 1);
    EXPECT_FALSE(LastValue(log, "xr").empty());
    EXPECT_TRUE(LastValue(log, "zl").empty()) << "an index outside the list sets only the done variable";
    EXPECT_EQ(Caption(window), "Hello Caption");
    EXPECT_EQ(run.Close(), 0u);
}

TEST(MovieCommands, BouncingMovesTheWindowAndReportsEachMove) {
    TestFolder folder;
    const std::vector<std::vector<FsCommandCall>> frames = {
        {{"rur.win.setxy", "100,100"},
         {"setmovenotificationhorizontal", "mx"},
         {"setmovenotificationvertical", "my"},
         {"setmovement", "Bouncing,7"},
         {"getmovement", "behaviour,speed"}},
    };
    auto run = StartPlayer(folder, Pack(folder, swf::CommandMovie(200, 150, 12, frames)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog(Var("speed", "7"))) << run.Log();
    EXPECT_NE(run.Log().find(Var("behaviour", "bouncing")), std::string::npos);
    ASSERT_TRUE(run.WaitForLog(Var("mx", "7"))) << run.Log();
    RECT first{};
    GetWindowRect(window, &first);
    auto moves = [&run] {
        const std::string log = run.Log();
        size_t count = 0;
        for (size_t at = log.find(Var("mx", "7")); at != std::string::npos; at = log.find(Var("mx", "7"), at + 1)) {
            ++count;
        }
        return count;
    };
    // Polled until the window has gone on moving and reported each step, or 10 s have passed.
    RECT later{};
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
        GetWindowRect(window, &later);
        if (later.left != first.left && later.top != first.top && moves() >= 3) {
            break;
        }
    }
    EXPECT_NE(later.left, first.left) << "the window goes on moving";
    EXPECT_NE(later.top, first.top);
    EXPECT_EQ(later.right - later.left, 200);
    EXPECT_GE(moves(), 3u) << "a report for every step";
    EXPECT_NE(run.Log().find(Var("my", "7")), std::string::npos);
    EXPECT_EQ(run.Close(), 0u);
}

TEST(MovieCommands, WaitMarkerKeepsTheSenderWaitingUntilTheCommandIsDone) {
    TestFolder folder;
    const std::vector<std::pair<std::string, std::vector<FsCommandCall>>> keys = {
        {"key65", {{"exec", "wcommand:setcaption:Released"}}},
        {"key66", {{"exec", "wcommandw:setcaption:Waited"}}},
    };
    auto run = StartPlayer(folder, Pack(folder, swf::CommandMovie(200, 150, 12, {{{"trace", "ready"}}}, keys)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    // The first frame has run, so the movie's key handlers are in place.
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"trace\", \"ready\")")) << run.Log();
    // The player answers the key message with 0 once the movie has had the key; a released sender gets the 1 of the
    // reply before that.
    DWORD_PTR released = 99;
    ASSERT_NE(SendMessageTimeoutA(window, kKeyToMovie, 'A', 0, SMTO_BLOCK, 10000, &released), 0);
    EXPECT_EQ(CaptionOnceItReads(window, "Released"), "Released") << run.Log();
    EXPECT_EQ(released, 1u) << run.Log();
    DWORD_PTR waited = 99;
    ASSERT_NE(SendMessageTimeoutA(window, kKeyToMovie, 'B', 0, SMTO_BLOCK, 10000, &waited), 0);
    EXPECT_EQ(Caption(window), "Waited") << run.Log();
    EXPECT_EQ(waited, 0u);
    EXPECT_EQ(run.Close(), 0u);
}

TEST(MovieCommands, EveryCancelEndsADragForTheMovie) {
    TestFolder folder;
    const std::vector<std::vector<FsCommandCall>> frames = {
        {{"setdragnotification", "dragging"}, {"setdragnotificationkey", "D"}, {"trace", "ready"}},
    };
    auto run = StartPlayer(folder, Pack(folder, swf::CommandMovie(200, 150, 12, frames)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"trace\", \"ready\")")) << run.Log();
    const size_t before = run.Log().size();
    // No drag was under way: the movie still hears of its end, the variable first, then the key's release.
    SendMessageA(window, WM_CANCELMODE, 0, 0);
    const std::string log = run.Log().substr(before);
    const size_t variable = log.find(Var("dragging", "0"));
    ASSERT_NE(variable, std::string::npos) << log;
    EXPECT_NE(log.find("key up 68", variable), std::string::npos) << log;
    EXPECT_EQ(log.find(Var("dragging", "1")), std::string::npos);
    EXPECT_EQ(run.Close(), 0u);
}

TEST(MovieCommands, BadInputKeepsThePlayerRunningAndOnTheDesktop) {
    TestFolder folder;
    const std::string huge(10000, '9');
    const std::vector<std::vector<FsCommandCall>> frames = {
        {{"rur.win.setxy", "-100000,abc"},
         {"rur.win.setwh", "99999999999,-5"},
         {"rur.win.setrect", huge + "," + huge},
         {"", ""},
         {"nosuchcommand", huge},
         {"exec", "wcommand:" + huge},
         {"exec", "wcommand:messagebeep:" + huge},
         {"getwindowrectangle", "bad,99999,a,b,c,d"},
         {"setmovement", huge},
         {"zaziziva", huge},
         {"addmenuitems", std::string(5000, ',')},
         {"rur.win.setwh", "200,150"}},
        {{"getplayerrectangle", "done,l,t,r,b"}},
    };
    auto run = StartPlayer(folder, Pack(folder, swf::CommandMovie(200, 150, 12, frames)));
    HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog(Var("done", "1"))) << run.Log();
    EXPECT_NE(run.Log().find(Var("bad", "0")), std::string::npos);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    desktop.right = desktop.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    desktop.bottom = desktop.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT overlap{};
    EXPECT_TRUE(IntersectRect(&overlap, &bounds, &desktop)) << bounds.left << "," << bounds.top;
    EXPECT_EQ(LastValue(run.Log(), "l"), std::to_string(bounds.left));
    EXPECT_EQ(run.Close(), 0u);
}

TEST(MovieCommands, QuitEndsThePlayerAndLaterCommandsAreIgnored) {
    TestFolder folder;
    const std::vector<std::vector<FsCommandCall>> frames = {
        {{"exec", "wcommand:quit"}, {"rur.win.setxy", "10,10"}, {"quit", ""}, {"getworkarea", "d,l,t,r,b"}},
    };
    auto run = StartPlayer(folder, Pack(folder, swf::CommandMovie(200, 150, 12, frames)));
    EXPECT_EQ(run.WaitForExit(), 0u) << run.Log();
}

}  // namespace
