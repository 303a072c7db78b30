// Packed players and the desktop: the taskbar button and minimizing the whole program, the start-up password, the
// preferences dialog of "/C" with its locks and stored values, and starts that fail with a message instead of
// silently (a damaged item, a movie that is not a Flash movie) or that leave files behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DialogWatcher.h"
#include "PlayerHarness.h"
#include "TestFolder.h"
#include "package/PackageFormat.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

// The player's exit codes that the tests compare with WaitForExit: 2 when a packed item cannot be
// read or the movie is not a movie, and 4 when the start-up password is refused or its dialog is
// cancelled.
constexpr DWORD kQuitPackageUnreadable = 2;
constexpr DWORD kQuitPasswordRefused = 4;
// Control ids of the password dialog's edit field and its OK and Cancel buttons; the tests post to
// these ids instead of using the mouse.
constexpr int kPasswordEdit = 101;
constexpr int kPasswordOk = 102;
constexpr int kPasswordCancel = 103;
constexpr int kFirstSetupBox = 1000;  // in the order MouseInteraction, KeyboardInteraction, ..., Windows_Startup
// The eighth box, counted from kFirstSetupBox in the order given above, so 1000 is
// MouseInteraction, 1001 KeyboardInteraction and 1007 AlwaysOnTop.
constexpr int kAlwaysOnTopBox = kFirstSetupBox + 7;

// A still movie of four shapes; compressed goes straight to Build, and the damaged-item test asks
// for false.
std::vector<uint8_t> Movie(bool compressed = true) {
    swf::MovieWriter movie(200, 150, 12.0, 8);
    movie.SetBackground({0x33, 0x66, 0x99, 255});
    // A few shapes, so that the packed movie is large enough to be stored compressed.
    for (int i = 0; i < 4; ++i) {
        swf::ShapeBuilder box;
        // Box i spans i*400 to i*400+300 across and i*300 to i*300+200 down, so box 3 covers
        // 1200..1500 by 900..1100; green rises 0, 60, 120, 180, so each fill differs.
        box.Rectangle(i * 400, i * 300, i * 400 + 300, i * 300 + 200, box.AddFill({255, uint8_t(i * 60), 0, 255}));
        movie.Place(static_cast<uint16_t>(i + 1), movie.DefineShape(box));
    }
    swf::ActionBuilder actions;
    // The stop action keeps the movie on its single frame instead of looping.
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(compressed);
}

// Settings from the test overwrite the defaults Opaque and Title key by key through update, so a
// test may replace the title; the result nests everything under "settings", the shape PackPlayer
// takes.
nlohmann::json Manifest(nlohmann::json settings = nlohmann::json::object()) {
    nlohmann::json all = {{"Opaque", 1}, {"Title", "Desk Movie"}};
    all.update(settings);
    return {{"settings", all}};
}

// Polls every 50 ms until done holds or timeoutMs passes; the call after the loop gives the
// condition one last try, so a state reached during the final sleep still counts. The unsigned
// tick difference stays right when GetTickCount wraps.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (done()) {
            return true;
        }
        Sleep(50);
    }
    return done();
}

// Reads at most 511 characters of a window's caption or a control's text; longer text is cut off.
std::string TextOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A visible top-level dialog of the process with the given caption.
HWND WaitForDialog(const e2e::PlayerRun& run, const std::string& caption, DWORD timeoutMs = 15000) {
    // "#32770" is the system dialog class, so message boxes such as EnterWrong's "Error" are found
    // too. The lambda also returns true once the process has ended, so a dead player yields null
    // at once instead of after the whole timeout.
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : e2e::WindowsOf(run.processId, "#32770")) {
                if (IsWindowVisible(window) && TextOf(window) == caption) {
                    found = window;
                    return true;
                }
            }
            return WaitForSingleObject(run.process, 0) != WAIT_TIMEOUT;
        },
        timeoutMs);
    return found;
}

HWND WaitForSetupForm(const e2e::PlayerRun& run) {
    // The preferences dialog is a window of class TSetupFrm; null after the default 15 seconds
    // when none is visible.
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND window : e2e::WindowsOf(run.processId, "TSetupFrm")) {
            if (IsWindowVisible(window)) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

// The shell's rule for a taskbar button and an Alt+Tab entry: a visible top-level window that is not a tool window
// and either has no owner or asks for a button with WS_EX_APPWINDOW.
bool HasTaskbarButton(HWND window) {
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window) || (exStyle & WS_EX_TOOLWINDOW)) {
        return false;
    }
    return GetWindow(window, GW_OWNER) == nullptr || (exStyle & WS_EX_APPWINDOW);
}

// Counts the process's windows that pass the shell rule above; the taskbar test expects 1 normally
// and 0 with HideTaskbarButton.
int TaskbarButtons(DWORD processId) {
    int count = 0;
    for (HWND window : e2e::WindowsOf(processId)) {
        count += HasTaskbarButton(window) ? 1 : 0;
    }
    return count;
}

// The per-run folders that exist now under the temporary path.
std::set<std::string> RunFolders() {
    // GetTempPathA returns the path with a trailing backslash, so names are appended directly.
    // Every entry matching Sdr_Rt* is collected as a full path, so tests can compare a snapshot
    // taken before a run with one taken after.
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    std::set<std::string> folders;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((std::string(temp) + "Sdr_Rt*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            folders.insert(std::string(temp) + data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return folders;
}

// Paths present now but not in before; folders that vanished meanwhile are not reported, so an
// empty set means the run left nothing new.
std::set<std::string> NewFolders(const std::set<std::string>& before) {
    std::set<std::string> added;
    for (const std::string& folder : RunFolders()) {
        if (!before.count(folder)) {
            added.insert(folder);
        }
    }
    return added;
}

void DeletePreferences(const std::string& exeName) {
    // Removes the key named after the packed executable so each test starts without stored
    // preferences; the result is ignored, as the key is often absent.
    RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Orvanta\\S2\\" + exeName).c_str());
}

DWORD ReadPreference(const std::string& exeName, const char* name) {
    // Starts at 0xFFFFFFFF, which equals neither 0 nor 1, so a failed read cannot pass for a
    // stored choice; the call's result is not checked.
    DWORD value = 0xFFFFFFFF;
    DWORD size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, ("Software\\Orvanta\\S2\\" + exeName).c_str(), name, RRF_RT_REG_DWORD, nullptr,
                 &value, &size);
    return value;
}

TEST(Taskbar, OneButtonOnTheApplicationWindowNoneWhenHidden) {
    // Runs with the button shown and hidden. The main window is owned and lacks WS_EX_APPWINDOW,
    // so by the shell rule it never has a button; the only candidate is its owner, the application
    // window.
    for (const int hide : {0, 1}) {
        TestFolder folder;
        auto run = StartPlayer(folder, PackPlayer(folder, Movie(), Manifest({{"HideTaskbarButton", hide}})));
        HWND main = run.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
        HWND owner = GetWindow(main, GW_OWNER);
        ASSERT_NE(owner, nullptr) << "the main window is owned by the application window";
        EXPECT_FALSE(HasTaskbarButton(main));
        EXPECT_EQ(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
        EXPECT_EQ(TaskbarButtons(run.processId), hide ? 0 : 1) << "HideTaskbarButton " << hide;
        EXPECT_EQ(HasTaskbarButton(owner), hide == 0);
        // The button's caption follows the title.
        EXPECT_EQ(TextOf(owner), "Desk Movie");
        EXPECT_EQ(run.Close(), 0u);
    }
}

TEST(Taskbar, TheTitleBarMinimizesTheWholeProgramAndTheButtonRestoresIt) {
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), Manifest({{"NoFrame", 0}})));
    HWND main = run.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    HWND application = GetWindow(main, GW_OWNER);
    RECT before{};
    GetWindowRect(main, &before);
    // SC_MINIMIZE posted to the main window must minimize its owner; the wait requires both the
    // owner iconic and the main window hidden.
    PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(application) && !IsWindowVisible(main); }, 5000));
    EXPECT_FALSE(IsIconic(main)) << "the main window is hidden with its owner, not shrunk to a stub";
    // What a click on the taskbar button sends.
    PostMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(application) && IsWindowVisible(main); }, 5000));
    RECT after{};
    GetWindowRect(main, &after);
    // The restored window keeps its earlier width and height, so restoring through the owner does
    // not bring it back at another size.
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(run.Close(), 0u);
}

nlohmann::json PasswordManifest(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json manifest = Manifest({{"DialogCaption", "Unlock"}, {"WrongPasswordText", "Wrong password!"}});
    // The password is a top-level manifest key beside "settings"; extra is merged into the
    // settings after the caption texts, so it can override them.
    manifest["password"] = "open sesame";
    manifest["settings"].update(extra);
    return manifest;
}

// Enters a wrong password through the OK button and answers the message that follows.
void EnterWrong(const e2e::PlayerRun& run, HWND dialog, const std::string& text) {
    // WM_SETTEXT puts the whole entry into the field in one step, and the click is posted so this
    // thread can go on to wait for the message.
    SendDlgItemMessageA(dialog, kPasswordEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPasswordOk, BN_CLICKED), 0);
    // The wrong-password message is a dialog captioned "Error"; 0xFFFF is the id of a message
    // box's text control, which must hold WrongPasswordText.
    HWND message = WaitForDialog(run, "Error");
    ASSERT_NE(message, nullptr);
    char shown[256] = {};
    GetDlgItemTextA(message, 0xFFFF, shown, sizeof shown);
    EXPECT_STREQ(shown, "Wrong password!");
    // IDOK dismisses the message, after which the password dialog comes back for the next try.
    PostMessageA(message, WM_COMMAND, IDOK, 0);
}

TEST(Password, TheRightPasswordTypedWithEnterStartsTheMovie) {
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), PasswordManifest()));
    HWND dialog = WaitForDialog(run, "Unlock");
    ASSERT_NE(dialog, nullptr);
    // No "W_Playcore main" window may be visible while the dialog waits.
    for (HWND main : e2e::WindowsOf(run.processId, "W_Playcore main")) {
        EXPECT_FALSE(IsWindowVisible(main)) << "nothing of the movie shows before the password";
    }
    HWND edit = GetDlgItem(dialog, kPasswordEdit);
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD, 0);
    // Each character is posted to the field as typed input; the final VK_RETURN (13) must submit
    // the entry as OK would.
    for (const char c : std::string("open sesame")) {
        PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    PostMessageA(edit, WM_CHAR, VK_RETURN, 1);
    HWND main = run.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_EQ(run.Close(), 0u);
}

TEST(Password, ThreeWrongEntriesEndTheProgramWithNothingLeft) {
    TestFolder folder;
    const std::string exe = PackPlayer(folder, Movie(), PasswordManifest());
    // Snapshot taken before the start, so the check after exit sees only folders this run created.
    const auto before = RunFolders();
    auto run = StartPlayer(folder, exe);
    // The second entry is 10,000 characters long: read up to the field's limit, refused like any wrong one.
    for (const std::string& entry : {std::string("open"), std::string(10000, 'x'), std::string("OPEN SESAME")}) {
        // Each refused entry brings the dialog back; "OPEN SESAME" shows the comparison keeps
        // case, and after the third refusal the player quits with kQuitPasswordRefused.
        HWND dialog = WaitForDialog(run, "Unlock");
        ASSERT_NE(dialog, nullptr);
        EnterWrong(run, dialog, entry);
    }
    EXPECT_EQ(run.WaitForExit(), kQuitPasswordRefused);
    EXPECT_TRUE(NewFolders(before).empty());
}

TEST(Password, ClosingTheDialogCancels) {
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), PasswordManifest()));
    HWND dialog = WaitForDialog(run, "Unlock");
    ASSERT_NE(dialog, nullptr);
    // SC_CLOSE from the system menu counts as cancelling and gives the same exit code as three
    // refusals.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(run.WaitForExit(), kQuitPasswordRefused);
}

TEST(Password, ARecordWithoutAStoredHashAcceptsNoEntry) {
    TestFolder folder;
    // With PasswordRequired and a PasswordHash of 0 even an empty entry gets the wrong-password
    // message; the dialog returns until Cancel ends the program.
    auto manifest = Manifest({{"PasswordRequired", 1},
                              {"PasswordHash", 0},
                              {"DialogCaption", "Unlock"},
                              {"WrongPasswordText", "Wrong password!"}});
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), manifest));
    HWND dialog = WaitForDialog(run, "Unlock");
    ASSERT_NE(dialog, nullptr);
    EnterWrong(run, dialog, "");
    dialog = WaitForDialog(run, "Unlock");
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPasswordCancel, BN_CLICKED), 0);
    EXPECT_EQ(run.WaitForExit(), kQuitPasswordRefused);
}

TEST(Setup, CommandModeOpensTheDialogLocksHideBoxesAndChoicesSurviveARestart) {
    TestFolder folder;
    const std::string exeName = "setup_player.exe";
    // Cleared first so values left by an earlier run do not check boxes; mode 0 locks
    // MouseInteraction and hides its box, while mode 2 leaves AlwaysOnTop editable from its
    // default 0.
    DeletePreferences(exeName);
    const std::string exe = PackPlayer(folder, Movie(),
                                       Manifest({{"SetupCaption", "Movie preferences"},
                                                 {"MouseInteractionMode", 0},
                                                 {"DefaultMouseInteraction", 1},
                                                 {"AlwaysOnTopMode", 2},
                                                 {"DefaultAlwaysOnTop", 0}}),
                                       exeName);
    {
        // "/C" starts the preferences dialog alone, without the movie; closing it ends the program
        // with 0.
        auto run = StartPlayer(folder, exe, {{"/C"}});
        HWND setup = WaitForSetupForm(run);
        ASSERT_NE(setup, nullptr) << "no preferences dialog";
        EXPECT_EQ(TextOf(setup), "Movie preferences");
        HWND mouse = GetDlgItem(setup, kFirstSetupBox);
        HWND onTop = GetDlgItem(setup, kAlwaysOnTopBox);
        ASSERT_NE(onTop, nullptr);
        EXPECT_FALSE(IsWindowVisible(mouse)) << "a locked preference has no box";
        EXPECT_TRUE(IsWindowVisible(onTop));
        EXPECT_EQ(SendMessageA(onTop, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        // A click that reaches the hidden box changes nothing; the visible one toggles.
        SendMessageA(mouse, BM_CLICK, 0, 0);
        SendMessageA(onTop, BM_CLICK, 0, 0);
        PostMessageA(setup, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.WaitForExit(), 0u) << "closing the dialog ends the program";
    }
    // The toggled AlwaysOnTop box was stored as 1 when the dialog closed.
    EXPECT_EQ(ReadPreference(exeName, "AlwaysOnTop"), 1u);
    EXPECT_EQ(ReadPreference(exeName, "MouseInteraction"), 0u);
    {
        // A second run reads the stored value back, so the box starts checked.
        auto run = StartPlayer(folder, exe, {{"/C"}});
        HWND setup = WaitForSetupForm(run);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(SendMessageA(GetDlgItem(setup, kAlwaysOnTopBox), BM_GETCHECK, 0, 0), BST_CHECKED);
        // Escape closes it as well.
        PostMessageA(setup, WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_EQ(run.WaitForExit(), 0u);
    }
    DeletePreferences(exeName);
}

TEST(Setup, StoredValuesOfAnotherTypeOrNumberAreIgnored) {
    TestFolder folder;
    const std::string exeName = "bad_prefs.exe";
    DeletePreferences(exeName);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Orvanta\\S2\\" + exeName).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A string "1" where a DWORD is expected; the size 2 counts the terminating null.
    RegSetValueExA(key, "AlwaysOnTop", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    const DWORD seven = 7;
    // A DWORD 7 is outside the 0 and 1 the boxes stand for; like the string above, the player must
    // ignore it and show the defaults, unchecked AlwaysOnTop and checked KeyboardInteraction.
    RegSetValueExA(key, "KeyboardInteraction", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven);
    RegCloseKey(key);
    const std::string exe = PackPlayer(
        folder, Movie(),
        Manifest({{"AlwaysOnTopMode", 2}, {"KeyboardInteractionMode", 2}, {"DefaultKeyboardInteraction", 1}}), exeName);
    auto run = StartPlayer(folder, exe, {{"/C"}});
    HWND setup = WaitForSetupForm(run);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(SendMessageA(GetDlgItem(setup, kAlwaysOnTopBox), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(GetDlgItem(setup, kFirstSetupBox + 1), BM_GETCHECK, 0, 0), BST_CHECKED);
    PostMessageA(setup, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForExit(), 0u);
    DeletePreferences(exeName);
}

TEST(Setup, MenuTogglesStoreAndApplyButTheLockWins) {
    // WM_COMMAND ids the main window takes for toggling always-on-top and for opening the
    // preferences dialog.
    constexpr WPARAM kToggleAlwaysOnTop = 135;
    constexpr WPARAM kOpenPreferences = 143;
    // Mode 2 leaves the preference editable, so the window turns topmost; mode 0 locks it, so the
    // stored 1 never makes the window topmost and the dialog shows no box.
    for (const int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        TestFolder folder;
        const std::string exeName = "toggle_player.exe";
        DeletePreferences(exeName);
        const std::string exe = PackPlayer(folder, Movie(), Manifest({{"AlwaysOnTopMode", mode}}), exeName);
        auto run = StartPlayer(folder, exe);
        HWND main = run.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
        PostMessageA(main, WM_COMMAND, kToggleAlwaysOnTop, 0);
        // The flipped value is stored; the lock sets the preference back at once.
        EXPECT_TRUE(WaitUntil([&] { return ReadPreference(exeName, "AlwaysOnTop") == 1; }, 5000));
        EXPECT_TRUE(
            WaitUntil([&] { return ((GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) == (mode == 2); }, 5000));
        // The Setup command opens the dialog; closing it leaves the movie running.
        PostMessageA(main, WM_COMMAND, kOpenPreferences, 0);
        HWND setup = WaitForSetupForm(run);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(IsWindowVisible(GetDlgItem(setup, kAlwaysOnTopBox)) != FALSE, mode == 2);
        PostMessageA(setup, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(setup); }, 5000));
        // A 500 ms wait that returns STILL_ACTIVE shows the movie kept running after the dialog
        // closed.
        EXPECT_EQ(run.WaitForExit(500), STILL_ACTIVE);
        EXPECT_EQ(run.Close(), 0u);
        DeletePreferences(exeName);
    }
}

// The offset of a packed item's stored data, found by its file name.
size_t ItemData(const std::vector<uint8_t>& exe, const std::string& name, uint32_t& storedSize) {
    // The name is stored after a one-byte length, so the search looks for length plus name; the
    // item header starts kItemFileName bytes before that field.
    std::string field(1, static_cast<char>(name.size()));
    field += name;
    const auto at = std::search(exe.begin(), exe.end(), field.begin(), field.end());
    if (at == exe.end()) {
        return 0;
    }
    const size_t header = static_cast<size_t>(at - exe.begin()) - package::kItemFileName;
    // storedSize is set whenever the name is found, but 0 comes back when IsStoredCompressed
    // rejects the item's size field, so callers treat 0 as no offset.
    storedSize = package::ReadU32(&exe[header + package::kItemStoredSize]);
    if (!package::IsStoredCompressed(package::ReadU32(&exe[header + package::kItemSize]))) {
        return 0;
    }
    return header + package::kItemHeaderSize;
}

TEST(FailedStart, ADamagedMovieItemIsReportedAndLeavesNothing) {
    TestFolder folder;
    // The movie goes in uncompressed, and ItemData must still find its stored data compressed in
    // the package.
    const std::string exe = PackPlayer(folder, Movie(false));
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(exe, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    uint32_t storedSize = 0;
    const size_t data = ItemData(bytes, "movie.swf", storedSize);
    ASSERT_NE(data, 0u);
    ASSERT_GT(storedSize, 20u);
    // Inverts six bytes from the middle of the stored data; with storedSize 100 these are data+50
    // through data+55.
    for (size_t i = 0; i < 6; ++i) {
        bytes[data + storedSize / 2 + i] ^= 0xFF;
    }
    {
        std::ofstream out(exe, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const auto before = RunFolders();
    auto run = StartPlayer(folder, exe);
    // The watcher answers the process's message boxes with IDOK and keeps their texts, so a
    // blocking message cannot stall the exit.
    testing_support::DialogWatcher watcher(IDOK, run.processId);
    EXPECT_EQ(run.WaitForExit(), kQuitPackageUnreadable);
    const auto seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u) << "one message, not none and not two";
    EXPECT_FALSE(seen[0].text.empty());
    EXPECT_TRUE(NewFolders(before).empty());
}

TEST(FailedStart, AMovieThatIsNotAFlashMovieEndsWithAMessage) {
    TestFolder folder;
    const std::string text = "This is a text file, not a movie.\r\n";
    // Plain text packed as the movie; the message must name the item movie.swf.
    const std::string exe = PackPlayer(folder, std::vector<uint8_t>(text.begin(), text.end()));
    const auto before = RunFolders();
    auto run = StartPlayer(folder, exe);
    testing_support::DialogWatcher watcher(IDOK, run.processId);
    EXPECT_EQ(run.WaitForExit(), kQuitPackageUnreadable);
    const auto seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find("movie.swf in this program is not a Flash movie"), std::string::npos) << seen[0].text;
    EXPECT_TRUE(NewFolders(before).empty());
}

TEST(Leftovers, ReadOnlyAndBrieflyLockedFilesAreRemovedAtExit) {
    TestFolder folder;
    for (const char* name : {"kept.txt", "locked.txt"}) {
        // Two source files packed under the tag "data", which the player writes into the data
        // subfolder of its run folder.
        std::ofstream(folder / name) << "data of " << name;
    }
    nlohmann::json manifest = Manifest();
    manifest["files"] = {{{"path", folder / "kept.txt"}, {"tag", "data"}},
                         {{"path", folder / "locked.txt"}, {"tag", "data"}}};
    const std::string exe = PackPlayer(folder, Movie(), manifest);
    auto run = StartPlayer(folder, exe);
    ASSERT_NE(run.WaitForMainWindow(), nullptr);
    std::string runFolder;
    // Waits until the player has written locked.txt, which also tells which run folder belongs to
    // this run.
    ASSERT_TRUE(WaitUntil([&] {
        // A folder an earlier run left behind may be taken again under its old name.
        for (const std::string& f : RunFolders()) {
            if (GetFileAttributesA((f + "\\data\\locked.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
                runFolder = f;
                return true;
            }
        }
        return false;
    }));
    // A read-only file and one held open with only FILE_SHARE_READ, which blocks its deletion,
    // test both cleanup cases.
    ASSERT_TRUE(SetFileAttributesA((runFolder + "\\data\\kept.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE lock = CreateFileA((runFolder + "\\data\\locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // Closing the main window ends the player and starts removing the run folder.
    for (HWND window : e2e::WindowsOf(run.processId, "W_Playcore main")) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    // The files go in the package's order: once the first one is gone, the player is at the locked one, retrying
    // for more than two seconds. The lock goes while it is.
    EXPECT_TRUE(WaitUntil([&] {
        return GetFileAttributesA((runFolder + "\\data\\kept.txt").c_str()) == INVALID_FILE_ATTRIBUTES;
    })) << "the read-only file was removed";
    // Freed while the player still retries on locked.txt; the player must then remove it, end with
    // 0 and leave no run folder.
    CloseHandle(lock);
    EXPECT_EQ(run.WaitForExit(), 0u);
    EXPECT_EQ(GetFileAttributesA(runFolder.c_str()), INVALID_FILE_ATTRIBUTES) << runFolder << " is left";
}

}  // namespace
