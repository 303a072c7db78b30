// Packed players with the stand-in control: the version check and the installer and download offers, the
// variables the movie sees before its first frame, the colours the control is given, and the engine the player
// carries for machines where no control is registered.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "DialogWatcher.h"
#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::DialogWatcher;
using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::ReadFileBytes;
using testing_support::TestFolder;

// The exit code when no movie control can be made. The tests expect it after a failed version
// check, after an installer or browser leaves no usable control, and when the bundled engine fails
// too.
constexpr DWORD kQuitNoMovieControl = 3;

// A movie of the given SWF version that reports its parameters in its first frame.
std::vector<uint8_t> Movie(uint8_t version, bool compressed = true) {
    // A 320 x 240 movie at 12 frames per second. Its first frame sends ParamCount back as the
    // command "count" and stops, so the log line event FSCommand("count", N) shows that the first
    // frame has run.
    swf::MovieWriter movie(320, 240, 12.0, version);
    movie.SetBackground({0x33, 0x66, 0x99, 255});
    swf::ShapeBuilder box;
    // Shape coordinates are in twips, 20 to a pixel: 2000 x 2000 is a 100 x 100 pixel square.
    box.Rectangle(0, 0, 2000, 2000, box.AddFill({255, 0, 0, 255}));
    movie.Place(1, movie.DefineShape(box));
    swf::ActionBuilder actions;
    actions.Push("FSCommand:count").Push("ParamCount").GetVariable().GetUrl2(0);
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    // compressed selects the compressed or plain movie form; the arguments test runs each once.
    return movie.Build(compressed);
}

std::string TempFolder() {
    char folder[MAX_PATH + 1] = {};
    // GetTempPathA's result ends in a backslash, so callers append file names straight to it.
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// Removes the numbered offer files 1 to 5 left by earlier runs. The download test can then expect
// the page and the movie to be written as number 1; any number above 5 is left alone.
void DeleteOfferFiles() {
    for (int n = 1; n <= 5; ++n) {
        DeleteFileA((TempFolder() + "Success" + std::to_string(n) + ".swf").c_str());
        DeleteFileA((TempFolder() + "InstTheLatestFlashActiveX" + std::to_string(n) + ".htm").c_str());
    }
}

// Sets PROJECTOR_E2E_RECORD in this process for its lifetime. A fake program that inherits this
// environment appends its command line to record.txt. The destructor clears the variable so later
// tests record nothing.
struct RecordFile {
    std::string path;
    explicit RecordFile(const TestFolder& folder) : path(folder / "record.txt") {
        SetEnvironmentVariableA("PROJECTOR_E2E_RECORD", path.c_str());
    }
    ~RecordFile() { SetEnvironmentVariableA("PROJECTOR_E2E_RECORD", nullptr); }
    // Empty when no program has written yet.
    std::string Text() const { return FileExists(path) ? ReadFileBytes(path) : ""; }
};

// Puts a fake browser where the system finds "iexplore.exe" for the test's duration.
class FakeBrowser {
public:
    // For each of the system folder and the browser's program folder that holds iexplore.exe, the
    // real file is renamed to a backup and the fake program is copied in its place. Folders
    // without the file are skipped and never restored.
    explicit FakeBrowser(const std::string& program) {
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        char programFiles[MAX_PATH] = {};
        GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH);
        for (const std::string folder : {std::string(system), std::string(programFiles) + "\\Internet Explorer"}) {
            const std::string target = folder + "\\iexplore.exe";
            if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
                continue;
            }
            // Renaming before copying keeps the original file so the destructor can put it back.
            MoveFileExA(target.c_str(), (target + ".e2e-backup").c_str(), MOVEFILE_REPLACE_EXISTING);
            CopyFileA(program.c_str(), target.c_str(), FALSE);
            targets_.push_back(target);
        }
        // The loader is told to take the program file rather than its own built-in browser.
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &overrides_, nullptr);
        // The length 7 is "native" plus its terminating zero.
        RegSetValueExA(overrides_, "iexplore.exe", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
    }
    // Removes the override value, then for each replaced file deletes the copy and moves the
    // backup back. Only files the constructor recorded are touched.
    ~FakeBrowser() {
        RegDeleteValueA(overrides_, "iexplore.exe");
        RegCloseKey(overrides_);
        for (const std::string& target : targets_) {
            DeleteFileA(target.c_str());
            MoveFileExA((target + ".e2e-backup").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }

private:
    std::vector<std::string> targets_;
    HKEY overrides_ = nullptr;
};

TEST(MovieLoading, ArgumentsReachTheMovieBeforeItsFirstFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool compressed;
        // The variables must appear in the log in this order, and all of them before the movie is
        // loaded.
        std::vector<std::string> variables;  // in the order they are set
    } cases[] = {
        {"three arguments, a compressed movie",
         {"alpha", "/m:all", "third"},
         true,
         {"var \"SpindaraPlaycorePresent\" = \"1\"", "var \"Param1\" = \"alpha\"", "var \"Param2\" = \"/m:all\"",
          "var \"Param3\" = \"third\"", "var \"ParamCount\" = \"3\""}},
        {"none, a plain movie", {}, false, {"var \"SpindaraPlaycorePresent\" = \"1\"", "var \"ParamCount\" = \"0\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        // The arguments go on the player's command line. The first case uses a compressed movie
        // and the second a plain one, so both load paths set the variables.
        auto run = StartPlayer(folder, PackPlayer(folder, Movie(8, c.compressed)), {c.arguments});
        const std::string count = std::to_string(c.arguments.size());
        ASSERT_TRUE(run.WaitForLog("event FSCommand(\"count\", \"" + count + "\")")) << run.Log();
        const std::string log = run.Log();
        size_t previous = 0;
        for (const std::string& variable : c.variables) {
            const size_t at = log.find(variable);
            ASSERT_NE(at, std::string::npos) << variable << "\n" << log;
            // Each variable must be found at or after the one before it. previous starts at 0, so
            // the first may be anywhere.
            EXPECT_GE(at, previous) << variable << " is set after the one before it";
            previous = at;
        }
        // No variable follows the last argument: with three arguments, no Param4 is set.
        EXPECT_EQ(log.find("var \"Param" + std::to_string(c.arguments.size() + 1) + "\""), std::string::npos);
        const size_t load = log.find("load stream");
        ASSERT_NE(load, std::string::npos) << log;
        // previous now holds the position of the last variable, which must come before the
        // control's "load stream" line.
        EXPECT_LT(previous, load) << "the variables are set before the movie is loaded";
        EXPECT_NE(log.find("activate windowless"), std::string::npos) << "the control runs without a window";
        // The log must show the control accepting the Menu property put.
        EXPECT_NE(log.find("put Menu = \"-1\" -> ok"), std::string::npos) << log;
        run.Close();
    }
}

TEST(MovieLoading, NewEnoughPlayerPlaysAndTooOldOneEndsWithCodeThree) {
    TestFolder folder;
    const std::string exe = PackPlayer(folder, Movie(9));
    {
        auto run = StartPlayer(folder, exe, {{}, "0x090000"});
        EXPECT_TRUE(run.WaitForLog("load stream")) << run.Log();
        EXPECT_NE(run.WaitForMainWindow(), nullptr);
        run.Close();
    }
    DeleteFileA((folder / "standin.log").c_str());
    auto run = StartPlayer(folder, exe, {{}, "0x080000"});
    // The watcher answers each dialog of this process with OK and keeps a record of it. Exactly
    // one box with an empty caption is expected when no offer setting is on.
    DialogWatcher watcher(IDOK, run.processId);
    EXPECT_EQ(run.WaitForExit(), kQuitNoMovieControl);
    const auto dialogs = watcher.Seen();
    ASSERT_EQ(dialogs.size(), 1u) << "one error box when no offer is set";
    EXPECT_EQ(dialogs[0].caption, "");
    EXPECT_EQ(run.Log().find("load stream"), std::string::npos) << "nothing is loaded into a control that is too old";
}

TEST(MovieLoading, UnknownSignatureEndsTheStartWithAMessage) {
    TestFolder folder;
    std::vector<uint8_t> notSwf = Movie(9, false);
    // Only the first signature byte is changed, so the rest of the file still looks like a movie
    // but the header is not recognised. The player must end with code 2 after a single message.
    notSwf[0] = 'X';  // not a Flash movie: no window of no size that nobody can see or close
    const std::string exe = PackPlayer(folder, notSwf);
    auto run = StartPlayer(folder, exe, {{}, "0x040000"});
    DialogWatcher watcher(IDOK, run.processId);
    EXPECT_EQ(run.WaitForExit(), 2u);
    const auto dialogs = watcher.Seen();
    ASSERT_EQ(dialogs.size(), 1u) << "one message, and no offer of another player";
    EXPECT_NE(dialogs[0].text.find("is not a Flash movie"), std::string::npos) << dialogs[0].text;
    // "load " with its trailing space matches any load line in the log, not only "load stream".
    EXPECT_EQ(run.Log().find("load "), std::string::npos) << run.Log();
}

// The packed installer is tagged so the player can find it. Answering the question with Yes runs
// the fake program under the given name, and the player then tries the control again.
TEST(MovieLoading, InstallerFromThePackageRunsThenThePlayerRetries) {
    TestFolder folder;
    RecordFile record(folder);
    nlohmann::json manifest;
    manifest["settings"] = {{"OfferPlayerInstall", 1},
                            {"OfferPlayerDownload", 1},
                            {"InstallPrompt", "This movie needs player %d. Install it now?"}};
    manifest["files"] = {{{"path", testing_support::BinFolder() + "\\e2e_fake_program.exe"},
                          {"name", "fake_installer.exe"},
                          {"tag", "Flash ActiveX Installer"}}};
    const std::string exe = PackPlayer(folder, Movie(9), manifest);
    auto run = StartPlayer(folder, exe, {{}, "0x080000"});
    DialogWatcher watcher(IDYES, run.processId);
    // The installer leaves the player too old: it starts and plays with it all the same.
    EXPECT_TRUE(run.WaitForLog("load stream", 30000)) << run.Log();
    // The installer is written to the system's temporary folder, outside the test folder, so the
    // test deletes it itself.
    const std::string installerPath = TempFolder() + "fake_installer.exe";
    EXPECT_NE(record.Text().find("fake_installer.exe"), std::string::npos) << record.Text();
    const auto dialogs = watcher.Seen();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0].caption, "Confirm");
    // The prompt's %d is filled with 9, the movie's version.
    EXPECT_NE(dialogs[0].text.find("This movie needs player 9. Install it now?"), std::string::npos) << dialogs[0].text;
    const std::string log = run.Log();
    size_t creations = 0;
    // Each attempt to make the control logs "create version". Two lines mean the first attempt
    // plus one retry after the installer.
    for (size_t at = log.find("create version"); at != std::string::npos; at = log.find("create version", at + 1)) {
        ++creations;
    }
    EXPECT_EQ(creations, 2u) << "one retry after the installer";
    run.Close();
    DeleteFileA(installerPath.c_str());
}

// Makes the stand-in control refuse to start inside programs of one name while it lives.
class ControlRefusedIn {
public:
    // The size passed includes the terminating zero of the program name.
    explicit ControlRefusedIn(const std::string& programName) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ProjectorStandin", 0, nullptr, 0, KEY_WRITE, nullptr, &key_,
                        nullptr);
        RegSetValueExA(key_, "RefuseToStartIn", 0, REG_SZ, reinterpret_cast<const BYTE*>(programName.c_str()),
                       static_cast<DWORD>(programName.size() + 1));
    }
    ~ControlRefusedIn() {
        RegDeleteValueA(key_, "RefuseToStartIn");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
};

// Takes the stand-in control's registration away while it lives, as on a machine where no movie control is
// installed; the session's registration comes back at the end.
class ControlUnregistered {
public:
    // Loads the control module from the build folder and calls its unregister export. The
    // destructor calls the register export and frees the module, so registration is restored even
    // when a test assertion fails.
    ControlUnregistered() : module_(LoadLibraryA((testing_support::BinFolder() + "\\Flash.ocx").c_str())) {
        Call("DllUnregisterServer");
    }
    ~ControlUnregistered() {
        Call("DllRegisterServer");
        FreeLibrary(module_);
    }
    // Registration is judged only by whether the InprocServer32 key under the control's class id
    // can be opened.
    static bool Registered() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32", 0,
                          KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

private:
    // A missing export is skipped without error, and the returned HRESULT is ignored.
    void Call(const char* name) {
        using Function = HRESULT(WINAPI*)();
        if (auto function = reinterpret_cast<Function>(GetProcAddress(module_, name))) {
            function();
        }
    }
    HMODULE module_;
};

// The engine folders in the per-run temporary folders under the system's temporary path.
std::vector<std::string> EngineFolders() {
    // Tests compare this list before and after a run to show that the run left no engine folder
    // behind.
    std::vector<std::string> found;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((TempFolder() + "Sdr_Rt*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return found;
    }
    do {
        const std::string engine = TempFolder() + data.cFileName + "\\engine";
        // Only directories matching "Sdr_Rt*" that hold an "engine" subfolder are counted.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && FolderExists(engine)) {
            found.push_back(engine);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

// The file of the module a process has loaded under `name` ("" when it has none).
std::string LoadedModulePath(DWORD processId, const std::string& name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return "";
    }
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::string path;
    // The loop stops at the first match. lstrcmpiA compares names without regard to case, so
    // "Flash.ocx" matches however the module is spelt.
    for (BOOL more = Module32First(snapshot, &entry); more && path.empty(); more = Module32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szModule, name.c_str()) == 0) {
            path = entry.szExePath;
        }
    }
    CloseHandle(snapshot);
    return path;
}

// Frame 2 reads an in-memory item through the player's file replacements and asks the player for the work area;
// frame 3 sends back a variable the player's answer set.
std::vector<uint8_t> AnsweredMovie() {
    // Frame 1 is empty. Frame 2 loads the in-memory item, reports "mem" and asks for the work area
    // into d, l, t, r, b. Frame 3 reports d and stops. A reply of "1" shows that the player set
    // the done variable.
    swf::MovieWriter movie(200, 150, 12.0, 8);
    movie.SetBackground({0x20, 0x40, 0x60, 255});
    movie.ShowFrame();
    swf::ActionBuilder read;
    read.LoadVariables("inmem%/memvars.txt");
    read.Push("FSCommand:mem").Push("mem").GetVariable().GetUrl2(0);
    read.FsCommand("getworkarea", "d,l,t,r,b");
    movie.Actions(read);
    movie.ShowFrame();
    swf::ActionBuilder reply;
    reply.Push("FSCommand:reply").Push("d").GetVariable().GetUrl2(0);
    reply.Stop();
    movie.Actions(reply);
    movie.ShowFrame();
    return movie.Build(true);
}

TEST(MovieLoading, WithNoControlRegisteredTheBundledEngineServesTheMovie) {
    TestFolder folder;
    // '+' reads as a space in loaded variables, so the movie reports "from memory".
    folder.WriteFile("memvars.txt", "mem=from+memory");
    nlohmann::json manifest = {{"files", {{{"path", folder / "memvars.txt"}, {"tag", ":InMemoryFile:"}}}}};
    const std::string exe = PackPlayer(folder, AnsweredMovie(), manifest, "Unregistered.exe");
    // The engine folders are listed before the control is unregistered, so the check after Close
    // sees no folder left by this run.
    const std::vector<std::string> before = EngineFolders();
    ControlUnregistered unregistered;
    // Without this check, a still-registered control could serve the movie and the test would
    // prove nothing about the engine.
    ASSERT_FALSE(ControlUnregistered::Registered());

    auto run = StartPlayer(folder, exe);
    DialogWatcher watcher(IDOK, run.processId);
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"reply\"")) << run.Log();
    ASSERT_NE(run.WaitForMainWindow(), nullptr);
    // The engine runs from its own file in the player's temporary folder...
    const std::string module = LoadedModulePath(run.processId, "Flash.ocx");
    // rfind with position 0 works as a starts-with test: the module must lie in a per-run "Sdr_Rt"
    // folder in the temporary path.
    EXPECT_EQ(module.rfind(TempFolder() + "Sdr_Rt", 0), 0u) << module;
    EXPECT_NE(module.find("\\engine\\Flash.ocx"), std::string::npos) << module;
    const std::string log = run.Log();
    // ...with the player's file replacements in its imports: the in-memory item is read...
    EXPECT_NE(log.find("event FSCommand(\"mem\", \"from memory\")"), std::string::npos) << log;
    // ...and the player answers the movie's command into its variables.
    EXPECT_NE(log.find("event FSCommand(\"reply\", \"1\")"), std::string::npos) << log;
    EXPECT_TRUE(watcher.Seen().empty()) << "no error box when the engine plays";
    EXPECT_EQ(run.Close(), 0u) << run.Log();
    // After Close, both the engine file and its per-run folder must be gone.
    EXPECT_FALSE(FileExists(module)) << "the engine's file goes with the temporary folder";
    EXPECT_FALSE(FolderExists(module.substr(0, module.rfind("\\engine"))));
    EXPECT_EQ(EngineFolders(), before);
}

TEST(MovieLoading, AnEngineThatCannotStartEitherEndsWithTheErrorBox) {
    TestFolder folder;
    const std::string exe = PackPlayer(folder, Movie(8), {}, "NoEngine.exe");
    const std::vector<std::string> before = EngineFolders();
    ControlUnregistered unregistered;
    ControlRefusedIn refused("NoEngine.exe");
    auto run = StartPlayer(folder, exe);
    DialogWatcher watcher(IDOK, run.processId);
    EXPECT_EQ(run.WaitForExit(), kQuitNoMovieControl);
    const auto dialogs = watcher.Seen();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "");
    EXPECT_NE(dialogs[0].text.find("built-in movie player cannot play it"), std::string::npos) << dialogs[0].text;
    EXPECT_EQ(run.Log().find("load stream"), std::string::npos) << run.Log();
    // The engine folder written for the failed attempt must already be gone when the player exits.
    EXPECT_EQ(EngineFolders(), before) << "the engine written for the attempt is gone";
}

TEST(MovieLoading, NoControlEvenAfterTheInstallerEndsWithCodeThree) {
    TestFolder folder;
    RecordFile record(folder);
    nlohmann::json manifest;
    manifest["settings"] = {{"OfferPlayerInstall", 1}, {"InstallPrompt", "Install player %d?"}};
    manifest["files"] = {{{"path", testing_support::BinFolder() + "\\e2e_fake_program.exe"},
                          {"name", "fake_installer.exe"},
                          {"tag", "Flash ActiveX Installer"}}};
    const std::string exe = PackPlayer(folder, Movie(9), manifest, "NoControl.exe");
    ControlRefusedIn refused("NoControl.exe");
    auto run = StartPlayer(folder, exe);
    DialogWatcher watcher(IDYES, run.processId);
    EXPECT_EQ(run.WaitForExit(30000), kQuitNoMovieControl);
    EXPECT_NE(record.Text().find("fake_installer.exe"), std::string::npos) << "the installer ran before the retry";
    // No "create version" line means the control never logged an attempt in this player.
    EXPECT_EQ(run.Log().find("create version"), std::string::npos) << run.Log();
    ASSERT_EQ(watcher.Seen().size(), 1u) << "only the question: no error box after the installer";
    DeleteFileA((TempFolder() + "fake_installer.exe").c_str());
}

// Two runs answer Yes to the download offer through a fake browser. The first writes page and
// movie number 1 and the second reuses them. Then changed bytes in movie 1 make a third run write
// number 2.
TEST(MovieLoading, DownloadOfferWritesThePageAndTheMovieAndReusesThem) {
    DeleteOfferFiles();
    TestFolder folder;
    RecordFile record(folder);
    nlohmann::json manifest;
    manifest["settings"] = {{"OfferPlayerDownload", 1}, {"DownloadPrompt", "Get player %d?"}};
    const std::string exe = PackPlayer(folder, Movie(9), manifest);
    // A fake browser records what it was given.
    FakeBrowser browser(testing_support::BinFolder() + "\\e2e_fake_program.exe");

    for (int round = 0; round < 2; ++round) {
        auto run = StartPlayer(folder, exe, {{}, "0x080000"});
        DialogWatcher watcher(IDYES, run.processId);
        // The fake browser records its command line and exits at once, so each run ends with code
        // 3.
        EXPECT_EQ(run.WaitForExit(30000), kQuitNoMovieControl) << "the browser ended and there is still no control";
    }
    const std::string page = TempFolder() + "InstTheLatestFlashActiveX1.htm";
    const std::string success = TempFolder() + "Success1.swf";
    ASSERT_TRUE(FileExists(page));
    ASSERT_TRUE(FileExists(success));
    EXPECT_FALSE(FileExists(TempFolder() + "InstTheLatestFlashActiveX2.htm")) << "the second run reuses the page";
    EXPECT_NE(ReadFileBytes(page).find("VALUE=\"Success1.swf\">"), std::string::npos);
    const std::string movie = ReadFileBytes(success);
    ASSERT_GE(movie.size(), 8u);
    // In a movie header, bytes 1 and 2 continue the signature and byte 3 holds the version. 'W'
    // confirms the signature and 6 is the version.
    EXPECT_EQ(movie[1], 'W');
    EXPECT_EQ(movie[3], 6) << "the confirmation movie is SWF version 6";
    const std::string calls = record.Text();
    EXPECT_NE(calls.find("InstTheLatestFlashActiveX1.htm"), std::string::npos) << calls;

    // A stale confirmation movie with other bytes is passed over.
    HANDLE stale = CreateFileA(success.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(stale, "old", 3, &written, nullptr);
    CloseHandle(stale);
    {
        auto run = StartPlayer(folder, exe, {{}, "0x080000"});
        DialogWatcher watcher(IDYES, run.processId);
        run.WaitForExit(30000);
    }
    EXPECT_TRUE(FileExists(TempFolder() + "Success2.swf"));
    EXPECT_NE(ReadFileBytes(TempFolder() + "InstTheLatestFlashActiveX2.htm").find("Success2.swf"), std::string::npos);
    DeleteOfferFiles();
}

TEST(MovieLoading, BackgroundColourFromTheHeaderTheRecordOrBlackInALayeredWindow) {
    struct Case {
        int layered;
        int64_t recordColour;
        const char* expectedPut;
    } cases[] = {
        // The movie's #336699 as a colour value, in a window that is not layered.
        {0, 0x1FFFFFFF, "put BackgroundColor = \"10053171\" -> ok"},
        // The movie's colour is ignored in a layered window...
        {1, 0x1FFFFFFF, "put BackgroundColor = \"0\" -> ok"},
        // ...and any other record colour replaces it.
        {1, 0x00112233, "put BackgroundColor = \"1122867\" -> ok"},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        nlohmann::json manifest;
        manifest["settings"] = {{"BackgroundColor", c.recordColour}, {"Opaque", 0}, {"UseLayeredWindow", c.layered}};
        const std::string exe = PackPlayer(folder, Movie(8), manifest);
        auto run = StartPlayer(folder, exe);
        // Waiting for the first frame's command makes sure the BackgroundColor put has already
        // been logged.
        EXPECT_TRUE(run.WaitForLog("event FSCommand")) << run.Log();
        EXPECT_NE(run.Log().find(c.expectedPut), std::string::npos) << c.expectedPut << "\n" << run.Log();
        run.Close();
    }
}

// The start-up trace: one clock for the player's steps and those of the control it hosts, with the processor time
// beside each, in the order the start takes them, ending at the first painted frame. A start without a progress
// window does not load the common controls library, which only that window needs.
TEST(MovieLoading, StartupTraceMarksThePlayersAndTheControlsStepsInOrder) {
    TestFolder folder;
    const std::string exe = PackPlayer(folder, Movie(8));
    const std::string trace = folder / "trace.txt";
    // The trace variable is set only around StartPlayer, so only the player started here inherits
    // it; clearing it keeps later tests from tracing.
    SetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", trace.c_str());
    auto run = StartPlayer(folder, exe);
    SetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", nullptr);
    ASSERT_NE(run.WaitForMainWindow(), nullptr);
    struct Line {
        long long micros = 0, cpu = 0;
        std::string step;
    };
    std::vector<Line> lines;
    // The whole trace file is reread every 50 ms for up to 15 s, until its last line is "first
    // paint".
    for (DWORD waited = 0; waited < 15000; waited += 50) {
        lines.clear();
        std::istringstream text(FileExists(trace) ? ReadFileBytes(trace) : "");
        std::string line;
        while (std::getline(text, line)) {
            std::istringstream fields(line);
            Line entry;
            // Each line must parse as wall-clock microseconds, processor time and a step name; a
            // line that does not fails the test.
            ASSERT_TRUE(fields >> entry.micros >> entry.cpu && std::getline(fields >> std::ws, entry.step)) << line;
            lines.push_back(entry);
        }
        if (!lines.empty() && lines.back().step == "first paint") {
            break;
        }
        Sleep(50);
    }
    // An empty path means comctl32.dll is not loaded in the player's process.
    EXPECT_EQ(LoadedModulePath(run.processId, "comctl32.dll"), "");
    run.Close();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().step, "first paint");
    // Gives the index of the first line with that step, or -1 when it is missing.
    const auto at = [&lines](const std::string& step) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.step == step; });
        return found == lines.end() ? -1 : int(found - lines.begin());
    };
    const char* const order[] = {"entry",
                                 "movie control asked for",
                                 "control module loaded",
                                 "control object made",
                                 "movie control made",
                                 "import patches",
                                 "files read",
                                 "control: movie parsed",
                                 "control: movie started",
                                 "movie loaded",
                                 "shown",
                                 "first paint"};
    int previous = -1;
    // Every listed step must be present and come strictly after the one before it; other lines may
    // lie between them.
    for (const char* step : order) {
        const int index = at(step);
        ASSERT_GE(index, 0) << step << " is missing";
        EXPECT_GT(index, previous) << step << " is out of order";
        previous = index;
    }
    // Both clocks must never go back from one line to the next.
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i].micros, lines[i - 1].micros) << lines[i].step;
        EXPECT_GE(lines[i].cpu, lines[i - 1].cpu) << lines[i].step;
    }
}

}  // namespace
