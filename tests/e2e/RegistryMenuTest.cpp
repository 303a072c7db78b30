// Packed players whose movie keeps values in the registry and reads them back through "ReadReg.txt", and the
// player's own context menu: its items read from the open popup menu by a probe hooked on the player's thread, a
// custom item chosen, and the movie's menu commands changing the next menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "TestProcess.h"
#include "skin/SchemeWriter.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using swf::FsCommandCall;
using testing_support::TestFolder;

constexpr char kKey[] = "Software\\ProjectorRegistryE2E";

// Frame by frame: the commands, then the loads of "ReadReg.txt" that report what each read found.
std::vector<uint8_t> RegistryMovie() {
    swf::MovieWriter movie(200, 150, 24.0, 8);
    movie.ShowFrame();
    const auto command = [](swf::ActionBuilder& a, const std::string& args) {
        a.Push("FSCommand:exec").Push(args).GetUrl2(0);
    };
    const auto report = [](swf::ActionBuilder& a, const std::string& name) {
        a.LoadVariables("ReadReg.txt");
        a.Push("FSCommand:" + name)
            .Push("RegFound")
            .GetVariable()
            .Push(",")
            .Op(swf::action::kStringAdd)
            .Push("RegValue")
            .GetVariable()
            .Op(swf::action::kStringAdd)
            .GetUrl2(0);
    };
    const std::string root = std::string("HKEY_CURRENT_USER\\") + kKey;
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"int", "readreg:INT:" + root + "\\Count=none"},        {"str", "readreg:" + root + "\\Name=none"},
        {"wrongtype", "readreg:" + root + "\\Count=asdefault"}, {"novalue", "readreg:" + root + "\\Missing=dflt"},
        {"nokey", "readreg:" + root + "\\NoSuchKey\\v=gone"},   {"refused", "readreg:" + root + "\\\\Empty\\v=kept"},
    };
    {
        swf::ActionBuilder a;
        command(a, "w:writereg:INT:" + root + "\\Count=$10");
        command(a, "ww:writereg:STRING:" + root + "\\Name=hello world");
        command(a, "w:writereg:INT:" + root + "\\Bad=twelve");
        command(a, "w:writereg:" + root + "\\\\Empty\\v=1");
        command(a, "w:" + reads[0].second);
        movie.Actions(a);
        movie.ShowFrame();
    }
    for (size_t i = 0; i < reads.size(); ++i) {
        swf::ActionBuilder a;
        report(a, reads[i].first);
        if (i + 1 < reads.size()) {
            command(a, "w:" + reads[i + 1].second);
        } else {
            a.Push("FSCommand:done").Push("").GetUrl2(0);
            a.Stop();
        }
        movie.Actions(a);
        movie.ShowFrame();
    }
    return movie.Build(true);
}

TEST(RegistryValues, TheMovieWritesAndReadsBackValues) {
    testing_support::RunProgram(std::string("reg delete HKCU\\") + kKey + " /f");
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, RegistryMovie()));
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"done\"")) << run.Log();
    const std::string log = run.Log();
    for (const char* expected : {
             "event FSCommand(\"int\", \"value,16\")",
             "event FSCommand(\"str\", \"value,hello world\")",
             // A REG_DWORD read as a string is found, but reports the specification's data.
             "event FSCommand(\"wrongtype\", \"value,asdefault\")",
             "event FSCommand(\"novalue\", \"key,dflt\")",
             "event FSCommand(\"nokey\", \"nothing,gone\")",
             // A key path with an empty segment is refused: read as a key that does not open.
             "event FSCommand(\"refused\", \"nothing,kept\")",
         }) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    }
    EXPECT_EQ(run.Close(), 0u);
    const testing_support::ProcessResult query = testing_support::RunProgram(std::string("reg query HKCU\\") + kKey);
    EXPECT_NE(query.output.find("Count"), std::string::npos) << query.output;
    EXPECT_NE(query.output.find("REG_DWORD"), std::string::npos) << query.output;
    EXPECT_NE(query.output.find("0x10"), std::string::npos) << query.output;
    EXPECT_NE(query.output.find("hello world"), std::string::npos) << query.output;
    // Data that is no integer writes nothing; the refused path made no key.
    EXPECT_EQ(query.output.find("Bad"), std::string::npos) << query.output;
    EXPECT_EQ(testing_support::RunProgram(std::string("reg query HKCU\\") + kKey + "\\Empty").output.find("v"),
              std::string::npos);
    testing_support::RunProgram(std::string("reg delete HKCU\\") + kKey + " /f");
}

// ----- The player's context menu -----

class MenuProbe {
public:
    explicit MenuProbe(HWND playerWindow) {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dll(path);
        dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "menu_probe.dll";
        module_ = LoadLibraryA(dll.c_str());
        const auto proc = module_ ? reinterpret_cast<HOOKPROC>(GetProcAddress(module_, "ProbeGetMessage")) : nullptr;
        if (proc) {
            hook_ = SetWindowsHookExA(WH_GETMESSAGE, proc, module_, GetWindowThreadProcessId(playerWindow, nullptr));
        }
    }
    ~MenuProbe() {
        if (hook_) {
            UnhookWindowsHookEx(hook_);
        }
        if (module_) {
            FreeLibrary(module_);
        }
    }
    bool Installed() const { return hook_ != nullptr; }

private:
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
};

void PressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// Right-clicks the player at a client point, waits for its menu, and has the probe log its items; returns the items
// ("" on failure).
std::string OpenMenuAndRead(const e2e::PlayerRun& run, HWND window, POINT point = {20, 30}) {
    const size_t before = run.Log().size();
    PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
    PostMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    const UINT probe = RegisterWindowMessageA("ProjectorMenuProbe");
    for (int i = 0; i < 50; ++i) {
        Sleep(100);
        const std::vector<HWND> menus = e2e::WindowsOf(run.processId, "#32768");
        for (HWND menu : menus) {
            if (IsWindowVisible(menu)) {
                PostMessageA(menu, probe, 0, 0);
            }
        }
        const std::string log = run.Log();
        const size_t at = log.find("probe menu ", before);
        if (at != std::string::npos && log.find("\r\n", at) != std::string::npos) {
            return log.substr(at + 11, log.find("\r\n", at) - at - 11);
        }
    }
    return "";
}

// Closes the open menu with Escape and waits until no menu window of the player is visible; false on time-out.
bool CloseMenu(const e2e::PlayerRun& run) {
    PressKey(VK_ESCAPE);
    for (int i = 0; i < 100; ++i) {
        bool open = false;
        for (HWND menu : e2e::WindowsOf(run.processId, "#32768")) {
            open = open || IsWindowVisible(menu);
        }
        if (!open) {
            return true;
        }
        Sleep(50);
    }
    return false;
}

// The movie adds its items at the start; key A renames, checks and removes some of them.
std::vector<uint8_t> MenuMovie() {
    return swf::CommandMovie(200, 150, 24.0,
                             {{{"addmenuitems", "Alpha,Beta,Gamma"}, {"setmenunotification", "77,choice"}}},
                             {{"key65",
                               {{"renmenuitem", "ALPHA,Delta"},
                                {"checkmenuitems", "beta,NoSuchItem"},
                                {"delmenuitems", "gamma"},
                                {"addmenuitems", "beta,Epsilon"}}}});
}

TEST(PlayerMenu, RightClickShowsTheMenuAndTheMovieEditsIt) {
    TestFolder folder;
    // "DisplayRight" 0 by the user's choice: the right button opens the player's menu, without the playback items.
    const nlohmann::json settings = {{"DisplayRightMode", 2},
                                     {"DefaultDisplayRight", 0},
                                     {"DefaultKeyboardInteraction", 1},
                                     {"CustomMenuItems", "Help\r\n\r\n\r\nAbout"},
                                     {"MenuShowClose", 1},
                                     {"MenuTextClose", "Close"}};
    auto run = StartPlayer(folder, PackPlayer(folder, MenuMovie(), {{"settings", settings}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"setmenunotification\", \"77,choice\")")) << run.Log();
    MenuProbe probe(window);
    ASSERT_TRUE(probe.Installed());
    EXPECT_EQ(OpenMenuAndRead(run, window), "Alpha|Beta|Gamma|-|Help|-|About|-|Close") << run.Log();
    ASSERT_TRUE(CloseMenu(run));
    PostMessageA(window, WM_KEYDOWN, 'A', 0);
    PostMessageA(window, WM_KEYUP, 'A', 0xC0000001);
    // The key's last command handled: the next menu shows what the commands made of the items.
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"addmenuitems\", \"beta,Epsilon\")")) << run.Log();
    EXPECT_EQ(OpenMenuAndRead(run, window), "Delta|Beta*|Epsilon|-|Help|-|About|-|Close") << run.Log();
    // The first item is chosen: the movie's variable gets its text, then the key is pressed.
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    EXPECT_TRUE(run.WaitForLog("var \"choice\" = \"Delta\"", 5000)) << run.Log();
    EXPECT_TRUE(run.WaitForLog("key down 77", 5000)) << run.Log();
    EXPECT_EQ(run.Close(), 0u);
}

// A skin with the program's icon on its top edge: a right click on the icon opens the icon's system menu, one
// beside it the player's own.
TEST(PlayerMenu, RightClickOnTheSkinsIconOpensTheIconMenu) {
    TestFolder folder;
    skin::SchemeContent scheme;
    const std::pair<int, int> sizes[] = {{4, 3}, {10, 12}, {12, 6}, {4, 12}, {5, 6}, {7, 4}};
    for (size_t i = 0; i < scheme.blocks.size(); ++i) {
        scheme.blocks[i] =
            skin::BitmapPictureBlock(skin::EncodeBitmapFile(skin::Image(sizes[i].first, sizes[i].second, 0xFF808080)));
    }
    const skin::Bytes skinFile = skin::WriteSkinFile(skin::WriteBorderScheme(scheme), {});
    folder.WriteFile("frame.bsk", std::string(skinFile.begin(), skinFile.end()));
    const nlohmann::json settings = {{"DisplayRightMode", 2},
                                     {"DefaultDisplayRight", 0},
                                     {"UseBorderScheme", 1},
                                     {"IconSize", 1},
                                     {"IconLeft", 40},
                                     {"IconTop", 0},
                                     {"CustomMenuItems", "Help"},
                                     {"MenuShowSetup", 1},
                                     {"MenuTextSetup", "Setup"},
                                     {"MenuShowClose", 1},
                                     {"MenuTextClose", "Close"}};
    auto run = StartPlayer(
        folder, PackPlayer(folder, swf::CommandMovie(200, 150, 24.0, {{{"ready", ""}}}),
                           {{"settings", settings}, {"files", {{{"path", "frame.bsk"}, {"tag", ":FrameScheme:"}}}}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"ready\"")) << run.Log();
    MenuProbe probe(window);
    ASSERT_TRUE(probe.Installed());
    const std::string iconMenu = OpenMenuAndRead(run, window, {48, 8});
    EXPECT_NE(iconMenu.find("Move"), std::string::npos) << iconMenu << "\n" << run.Log();
    EXPECT_NE(iconMenu.find("Close"), std::string::npos) << iconMenu;
    EXPECT_EQ(iconMenu.find("Help"), std::string::npos) << "not the player's menu: " << iconMenu;
    ASSERT_TRUE(CloseMenu(run));
    EXPECT_EQ(OpenMenuAndRead(run, window, {100, 60}), "Help|-|Setup|Close") << run.Log();
    ASSERT_TRUE(CloseMenu(run));
    // While the preferences dialog is open its item is greyed.
    PostMessageA(window, WM_COMMAND, 143, 0);
    bool dialogShown = false;
    for (int i = 0; i < 100 && !dialogShown; ++i) {
        for (HWND dialog : e2e::WindowsOf(run.processId, "TSetupFrm")) {
            dialogShown = dialogShown || IsWindowVisible(dialog);
        }
        Sleep(50);
    }
    ASSERT_TRUE(dialogShown) << run.Log();
    EXPECT_EQ(OpenMenuAndRead(run, window, {100, 60}), "Help|-|Setup~|Close") << run.Log();
    ASSERT_TRUE(CloseMenu(run));
    EXPECT_EQ(run.Close(), 0u);
}

}  // namespace
