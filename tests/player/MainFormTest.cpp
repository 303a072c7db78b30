// The main form's creation and destruction on real packages, folders, mutexes and windows. The movie control and the
// seams of the parts not built yet are a recording fake whose movie control can be created.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "TestFolder.h"
#include "forms/Application.h"
#include "forms/IdentityForm.h"
#include "package/PackageWriter.h"
#include "package/TemporaryFolder.h"
#include "package/Win32PackageFiles.h"
#include "player/MainForm.h"

namespace {

using namespace package;
using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::ReadFileBytes;
using testing_support::TestFolder;

// Records the form's calls into its movie control and into the seams of the parts not built yet.
class RecordingParts : public player::MovieControl,
                       public player::PluginSeam,
                       public player::CompanionSeam,
                       public player::InputHookSeam {
public:
    // Create returns this value, so a test can set it to false to make the movie control step
    // fail.
    bool controlAvailable = true;
    // Holds one entry per call, in call order. Tests compare the whole sequence, so the exact text
    // of each entry matters.
    std::vector<std::string> log;

    bool Create(player::MainForm&) override {
        log.push_back("CreateMovieControl");
        return controlAvailable;
    }
    void SetVariable(const std::string& name, const std::string& value) override {
        log.push_back("Variable " + name + "=" + value);
    }
    void Load(player::MainForm&) override { log.push_back("LoadMovie"); }
    void SetQuality(int32_t quality) override { log.push_back("Quality " + std::to_string(quality)); }
    void SetLoop(bool) override { log.push_back("Loop"); }
    void Play() override { log.push_back("Play"); }
    void Run(const std::string& command) override { log.push_back("Companion " + command); }
    // This parameterless Load logs a different entry from Load(MainForm&), so the expected
    // sequence can tell the plug-in load apart from the movie load.
    void Load() override { log.push_back("LoadPlugins"); }
    void Unload() override { log.push_back("UnloadPlugins"); }
    void BeforeShow() override { log.push_back("BeforeShow"); }
    void Remove() override { log.push_back("RemoveInputHooks"); }
    bool Logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    // All three seam pointers name this one object, so their calls interleave in a single log. The
    // pause seam keeps its default unless a test sets it, as the progress test does.
    player::PartSeams Seams() {
        player::PartSeams seams;
        seams.plugins = this;
        seams.companions = this;
        seams.inputHooks = this;
        return seams;
    }
};

// A SWF header at 24 frames per second.
std::vector<uint8_t> SmallMovie() {
    return {'F', 'W', 'S', 6, 15, 0, 0, 0, 0x00, 0x00, 0x18, 0x01, 0x00, 0x00, 0x00};
}

// Copies the characters unchanged, with no terminating zero.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A zero length covers both a missing variable and an empty one. A value too long for the buffer
// makes the call return the size it needs, which is at least the buffer size, so it also reads as
// "<unset>".
std::string Environment(const char* name) {
    char buffer[2048] = {};
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return length && length < sizeof buffer ? std::string(buffer, length) : std::string("<unset>");
}

// The fixture points TMP and TEMP at its own folder, so whatever the form extracts lands under
// temp (Root() is temp\Sdr_Rt\). TearDown restores the working directory and both variables.
class MainForm : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, cwd);
        oldDirectory = cwd;
        oldTmp = Environment("TMP");
        oldTemp = Environment("TEMP");
        SetEnvironmentVariableA("TMP", temp.Path().c_str());
        SetEnvironmentVariableA("TEMP", temp.Path().c_str());
        player::InitializeSystemValues();
        app.Initialize();
        // Exceptions the application catches are collected here, so tests can assert that none, or
        // exactly one, was reported.
        app.OnException = [this](const std::exception& error) { reported.push_back(error.what()); };
        record.Set(fields::Title, "Main form test");
        // The application id also names the instance mutex that the failure and second-instance
        // tests open.
        record.Set(fields::ApplicationId, "ProjectorMainFormTest");
        // Mode 1 puts the working folder in temp\Sdr_Rt. The mode-0 tests override this value.
        record.Set(fields::WorkingFolderMode, 1);
    }
    void TearDown() override {
        // A quit request of a failed start must not reach the next test's application.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SetCurrentDirectoryA(oldDirectory.c_str());
        // A saved "<unset>" maps back to a null value, which deletes the variable instead of
        // setting it.
        SetEnvironmentVariableA("TMP", oldTmp == "<unset>" ? nullptr : oldTmp.c_str());
        SetEnvironmentVariableA("TEMP", oldTemp == "<unset>" ? nullptr : oldTemp.c_str());
    }

    // The item is built from the record at call time, so record fields must be set before Pack
    // runs.
    PackageItem Settings() const {
        PackageItem item;
        item.bytes.assign(record.Bytes().begin(), record.Bytes().end());
        item.fileName = "settings.ini";
        item.tag = "Ini information";
        return item;
    }
    static PackageItem Item(const std::string& name, const std::string& tag, std::vector<uint8_t> bytes) {
        PackageItem item;
        item.fileName = name;
        item.tag = tag;
        item.bytes = std::move(bytes);
        return item;
    }
    // Writes a fresh program image and then the package to packagePath, replacing any earlier one.
    // The style test relies on this when it repacks on each pass.
    std::string Pack(const std::vector<PackageItem>& items) {
        work.WriteFile("image.bin", "MZ stand-in program image");
        SessionOptions session;
        session.name = "RazAriva";
        PackageWriter(Win32FileSystem::Instance()).Write(work / "image.bin", packagePath, session, items);
        return packagePath;
    }
    // The executable and package paths are the same packed file. The second argument contains a
    // space to show that it arrives as one variable.
    player::StartupOptions Options() const {
        player::StartupOptions options;
        options.exePath = packagePath;
        options.packagePath = packagePath;
        options.arguments = {"first", "second arg"};
        return options;
    }
    // Keeps the trailing backslash so file names can be appended directly. WorkingFolder() is
    // compared without it.
    std::string Root() const { return temp / "Sdr_Rt\\"; }

    TestFolder temp;
    TestFolder work;
    // Initialized from work, which must therefore be declared before this member.
    std::string packagePath = work / "Movie Player.exe";
    std::string oldDirectory, oldTmp, oldTemp;
    forms::Application app;
    SettingsRecord record;
    RecordingParts parts;
    std::vector<std::string> reported;
};

TEST_F(MainForm, FullStartPutsEveryItemInPlaceAndTheEndRemovesIt) {
    // The trailing line feed is cut off, which is why the companion entry reads "tool.exe /x".
    record.Set(fields::BeforeShowCommand, "beforeshow=tool.exe /x\n");
    // Entry 1 is used on a layered surface and entry 0 otherwise, as the expected "Quality" line
    // shows.
    record.Set(fields::QualityByMode, 0, 2);
    record.Set(fields::QualityByMode, 1, 3);
    record.Set(fields::LoopMovie, 1);
    record.Set(fields::PlayOnStart, 1);
    // These assorted non-zero fields make the byte-for-byte comparison of the record cover more
    // than defaults.
    record.Set(fields::WindowWidth, -123456);
    record.Set(fields::VersionText, "1.2.3.4567");
    record.Set(fields::JoystickKeysF, 3, 0xEE);
    record.Set(fields::RightButtonAsLeft, 1);
    // Tags decide where each item goes. A folder tag extracts into that subfolder, an empty tag
    // extracts to the root, and colon tags stay in memory. The audio, tool and hook tags are
    // checked one by one below.
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()), Item("Readme.TXT", "", Bytes("root")),
          Item("A.dat", "data\\", Bytes("in data")), Item("C.dat", "sub\\deep\\", std::vector<uint8_t>(5000, 'c')),
          Item("Tool.WEXALS.INI", "", Bytes("[tool]")), Item("Clock.exe", "WEXAL.Clock", Bytes("MZ clock")),
          Item("Vars.TXT", ":InMemoryFile:", Bytes("a=1")), Item("close.bmp", ":ButtonStream:003", Bytes("BM")),
          Item("Wood.BSC", ":FrameScheme:", Bytes("scheme")), Item("Loop.mid", "The Audio File", Bytes("MThd")),
          Item("axdll.dll", "ActiveX DLL", Bytes("MZ hooks"))});

    // The same recorder serves as both the seams and the movie control, so every call lands in one
    // log.
    player::MainForm form(app, Options(), parts.Seams(), &parts);
    form.Load();
    // The message streams reported[0] only on failure, and the vector is not empty then.
    ASSERT_TRUE(reported.empty()) << reported[0];
    EXPECT_TRUE(form.CreationComplete());
    EXPECT_FALSE(form.StartupFailed());
    EXPECT_FALSE(app.Terminated());

    // The record arrives byte for byte, and the movie after its 8 reserved bytes.
    EXPECT_EQ(std::memcmp(form.Record().Bytes().data(), record.Bytes().data(), kSettingsRecordSize), 0);
    EXPECT_EQ(form.Record().Get(fields::VersionText), "1.2.3.4567");
    EXPECT_EQ(form.Record().Get(fields::WindowWidth), -123456);
    EXPECT_EQ(form.Package().mainMovieName, "Intro.swf");
    // For this 15-byte movie the expected stream is 23 bytes long.
    std::vector<uint8_t> expectedMovie(8, 0);
    const std::vector<uint8_t> movie = SmallMovie();
    expectedMovie.insert(expectedMovie.end(), movie.begin(), movie.end());
    EXPECT_EQ(form.Package().movieStream->Bytes(), expectedMovie);
    EXPECT_FLOAT_EQ(form.State().MovieFrameRate, 24.0f);

    // Items by tag.
    EXPECT_EQ(form.Package().temporaryFolder, Root());
    // Here the suffix matches the folder name Sdr_Rt upper-cased behind an underscore.
    EXPECT_EQ(form.InstanceSuffix(), "_SDR_RT");
    EXPECT_EQ(ReadFileBytes(Root() + "readme.txt"), "root");
    EXPECT_EQ(ReadFileBytes(Root() + "data\\a.dat"), "in data");
    EXPECT_EQ(ReadFileBytes(Root() + "sub\\deep\\c.dat"), std::string(5000, 'c'));
    // Extraction lower-cases names, and this root item ends up split at its first dot into a
    // folder and a file.
    EXPECT_EQ(ReadFileBytes(Root() + "tool\\wexals.ini"), "[tool]");
    EXPECT_EQ(ReadFileBytes(Root() + "clock.exe"), "MZ clock");
    EXPECT_EQ(ReadFileBytes(Root() + "loop.mid"), "MThd");
    EXPECT_EQ(form.Package().audioFilePath, Root() + "loop.mid");
    EXPECT_FALSE(FileExists(Root() + "axdll.dll")) << "no keys or messages filtered";
    EXPECT_EQ(form.Package().hookLibraryPath, Root() + "axdll.dll");
    // The main movie and the settings item are not written to disk either, only read from the
    // package.
    for (const char* memoryOnly : {"vars.txt", "close.bmp", "wood.bsc", "Intro.swf", "settings.ini"}) {
        EXPECT_FALSE(FileExists(Root() + memoryOnly)) << memoryOnly;
    }
    ASSERT_EQ(form.Package().inMemoryFiles.size(), 1u);
    EXPECT_EQ(form.Package().inMemoryFiles[0].name, "vars.txt");
    EXPECT_EQ(form.Package().inMemoryFiles[0].stream->Text(), "a=1");
    // The tag's number selects slot 3, so at least four slots must exist before it can be indexed.
    ASSERT_GE(form.Package().buttonImageStreams.size(), 4u);
    EXPECT_EQ(form.Package().buttonImageStreams[3]->Text(), "BM");
    EXPECT_EQ(form.Package().buttonImageMarkers[3], "UserBMP");
    EXPECT_EQ(form.Package().frameSchemeStream->Text(), "scheme");
    // The extension comes from the item's file name, lower-cased.
    EXPECT_EQ(form.Package().frameSchemeExtension, ".bsc");
    ASSERT_EQ(form.Package().satelliteTools.size(), 1u);
    EXPECT_EQ(form.Package().satelliteTools[0].tag, "WEXAL.Clock");

    // Working folder and the environment of started programs.
    EXPECT_EQ(form.WorkingFolder(), temp / "Sdr_Rt");
    // The window handle is written as a decimal integer, which is how the environment variables
    // below carry it.
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(form.Handle()));
    EXPECT_EQ(Environment("SpindaraLocalDir_Engine"), packagePath);
    EXPECT_EQ(Environment("SpindaraEngine_ID"), std::to_string(GetCurrentProcessId()));
    EXPECT_EQ(Environment("SpindaraEngine_WH"), handle);
    // A variable named after the package's own file name also holds the window handle.
    EXPECT_EQ(Environment("Movie Player.exe"), handle);
    EXPECT_EQ(Environment("SpindaraLocalDir_RootDir"), Root());
    EXPECT_EQ(Environment("SpindaraLocalDir_InitialDir"), temp / "Sdr_Rt");
    // The main movie name keeps its original case here, unlike the lower-cased names of extracted
    // files.
    EXPECT_EQ(Environment("SpindaraLocalDir_Projector"), (temp / "Sdr_Rt") + "\\Intro.swf");

    // The window and the order of the later parts' steps.
    char className[64] = {};
    GetClassNameA(form.Handle(), className, sizeof className);
    EXPECT_STREQ(className, "W_Playcore main");
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(GetClassLongPtrA(form.Handle(), GCLP_HBRBACKGROUND)),
              GetStockObject(NULL_BRUSH));
    // Load leaves the window hidden.
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    // The control is created first and plug-ins load next. The movie variables precede the movie
    // load, and the companion and before-show steps come last.
    const std::vector<std::string> expected = {
        "CreateMovieControl",
        "LoadPlugins",
        "Variable SpindaraPlaycorePresent=1",
        "Variable Param1=first",
        "Variable Param2=second arg",
        "Variable ParamCount=2",
        "LoadMovie",
        form.Surface() == player::WindowSurface::Layered ? "Quality 3" : "Quality 2",
        "Loop",
        "Play",
        "Companion tool.exe /x",
        "BeforeShow"};
    EXPECT_EQ(parts.log, expected);

    // The end: everything extracted is removed, deepest folders first, and the folder and its mutex are gone.
    const std::string mutexName = FolderMutexName(temp / "Sdr_Rt");
    // The named mutex exists while the form runs.
    win::UniqueMutex before(OpenMutexA(SYNCHRONIZE, FALSE, mutexName.c_str()));
    EXPECT_TRUE(before);
    // The test's own handle is closed first, because an open handle keeps the named mutex alive
    // and would make the later check fail.
    before.Reset();
    form.FormDestroy();
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
    win::UniqueMutex after(OpenMutexA(SYNCHRONIZE, FALSE, mutexName.c_str()));
    EXPECT_FALSE(after);
    EXPECT_TRUE(parts.Logged("RemoveInputHooks"));
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // After destruction the working directory is the package's own folder.
    EXPECT_STREQ(cwd, work.Path().c_str());
}

// The installer item is skipped by Load and written only by InstallerRead, to the system temporary
// folder itself rather than to Sdr_Rt.
TEST_F(MainForm, InstallerReadPutsOnlyTheInstallerIntoTheSystemTemporaryFolder) {
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()), Item("a.dat", "data\\", Bytes("x")),
          Item("PlayerSetup.exe", "Flash ActiveX Installer", Bytes("MZ setup"))});
    player::MainForm form(app, Options(), parts.Seams(), &parts);
    form.Load();
    EXPECT_FALSE(FileExists(temp / "PlayerSetup.exe")) << "not part of the files read";
    EXPECT_EQ(form.InstallerRead(), temp / "PlayerSetup.exe");
    EXPECT_EQ(form.Package().playerInstallerPath, temp / "PlayerSetup.exe");
    EXPECT_EQ(ReadFileBytes(temp / "PlayerSetup.exe"), "MZ setup");
    form.FormDestroy();
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
    // FormDestroy does not remove a file outside Sdr_Rt, so the test deletes it.
    DeleteFileA((temp / "PlayerSetup.exe").c_str());
}

TEST_F(MainForm, WindowStylesFollowTheRecordAndARegionHidesTheUnlayeredWindow) {
    ASSERT_NE(player::RunnerServerMessage, 0u);
    EXPECT_EQ(player::RunnerServerMessage, RegisterWindowMessageA("OrvantaSRunnerSvrMessage"));
    // The global is restored before each pass and after the loop, so a value a form leaves behind
    // cannot steer the next pass or later tests.
    const bool systemLayered = player::LayeredWindowsInUse;
    for (uint8_t layered : {1, 0}) {
        SCOPED_TRACE(layered ? "layered wanted" : "layered not wanted");
        player::LayeredWindowsInUse = systemLayered;
        record.Set(fields::UseLayeredWindow, layered);
        // Resizing with a maximize box but no minimize box, plus docking, gives a sizing caption
        // frame with only the maximize box and a tool window.
        record.Set(fields::Resizable, 1);
        record.Set(fields::TitleBarMaximizeBox, 1);
        record.Set(fields::DockTop, 1);
        record.Set(fields::KeepAspectRatio, 1);
        Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie())});
        RecordingParts localParts;
        player::MainForm form(app, Options(), localParts.Seams(), &localParts);
        form.Load();
        ASSERT_TRUE(form.CreationComplete());
        const LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
        const LONG exStyle = GetWindowLongA(form.Handle(), GWL_EXSTYLE);
        EXPECT_EQ(style & (WS_THICKFRAME | WS_CAPTION | WS_MAXIMIZEBOX | WS_SYSMENU),
                  WS_THICKFRAME | WS_CAPTION | WS_MAXIMIZEBOX | WS_SYSMENU);
        EXPECT_EQ(style & WS_MINIMIZEBOX, 0);
        EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
        EXPECT_EQ(form.Record().Get(fields::KeepAspectRatio), 0) << "docking clears the aspect ratio";
        EXPECT_EQ((exStyle & WS_EX_LAYERED) != 0, systemLayered && layered);
        EXPECT_EQ(form.Surface() == player::WindowSurface::Layered, systemLayered && layered);
        // GetWindowRgn copies into an existing region. It answers ERROR when the window has no
        // region and NULLREGION when the region is empty.
        HRGN region = CreateRectRgn(0, 0, 1, 1);
        const int kind = GetWindowRgn(form.Handle(), region);
        DeleteObject(region);
        if (form.Surface() == player::WindowSurface::Layered) {
            EXPECT_EQ(kind, ERROR) << "no region on a layered window";
        } else {
            EXPECT_EQ(kind, NULLREGION) << "invisible until the shape is set";
        }
        form.FormDestroy();
    }
    player::LayeredWindowsInUse = systemLayered;
}

// With no settings item the record stays all zero, which includes working folder mode 0.
TEST_F(MainForm, PackageWithoutSettingsStartsOnAZeroRecord) {
    Pack({Item("Intro.swf", "Main Flash Movie", SmallMovie()), Item("a.dat", "data\\", Bytes("x"))});
    player::MainForm form(app, Options(), parts.Seams(), &parts);
    form.Load();
    ASSERT_TRUE(reported.empty()) << reported[0];
    const SettingsRecord zero;
    EXPECT_EQ(std::memcmp(form.Record().Bytes().data(), zero.Bytes().data(), kSettingsRecordSize), 0);
    EXPECT_TRUE(form.CreationComplete());
    // Working folder mode 0 with files in the package: the temporary folder.
    EXPECT_TRUE(form.Package().packageHasFiles);
    EXPECT_EQ(form.WorkingFolder(), temp / "Sdr_Rt");
    EXPECT_TRUE(FileExists(Root() + "data\\a.dat"));
    form.FormDestroy();
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
}

// The only item is an in-memory one, so the package has no files to extract and the folder is
// never made.
TEST_F(MainForm, WorkingFolderModeZeroWithoutFilesStaysInTheProgramFolder) {
    record.Set(fields::WorkingFolderMode, 0);
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()),
          Item("Vars.txt", ":InMemoryFile:", Bytes("a=1"))});
    player::MainForm form(app, Options(), parts.Seams(), &parts);
    form.Load();
    EXPECT_FALSE(form.Package().packageHasFiles);
    EXPECT_EQ(form.WorkingFolder(), work.Path());
    EXPECT_EQ(Environment("SpindaraLocalDir_InitialDir"), work.Path());
    form.FormDestroy();
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
}

// Each pass gets its own application, so the termination and exit code of one pass cannot satisfy
// the next. The error text is only checked for the garbage file.
TEST_F(MainForm, UnreadableOrMissingPackageIsReportedAndLeavesNothing) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "garbage");
        forms::Application localApp;
        localApp.Initialize();
        std::vector<std::string> errors;
        localApp.OnException = [&](const std::exception& error) { errors.push_back(error.what()); };
        if (!missing) {
            // The 3000-byte file replaces the package, so it holds no session.
            work.WriteFile("Movie Player.exe", std::string(3000, 'z'));
        } else {
            DeleteFileA(packagePath.c_str());
        }
        {
            player::MainForm form(localApp, Options(), parts.Seams(), &parts);
            form.Load();
            EXPECT_TRUE(localApp.Terminated());
            EXPECT_EQ(localApp.ExitCode(), player::kQuitPackageUnreadable);
            EXPECT_FALSE(form.CreationComplete());
            ASSERT_EQ(errors.size(), 1u);
            if (!missing) {
                EXPECT_EQ(errors[0], "Session not found on extract from " + packagePath);
            }
            // No folder is left behind, checked both before and after the form is destroyed.
            EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
        }
        EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
        EXPECT_FALSE(parts.Logged("LoadMovie"));
    }
}

TEST_F(MainForm, DamagedItemEndsTheStartAndTheEndCleansUp) {
    // The bytes vary with the index, so this item's stored bytes are large enough to contain the
    // spoiled range.
    std::vector<uint8_t> big(20000);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    }
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()), Item("a.dat", "data\\", Bytes("first")),
          Item("big.dat", "data\\", big)});
    // Spoil the middle of the last item's compressed bytes (it ends where the session header begins).
    std::string bytes = ReadFileBytes(packagePath);
    // Each of these 100 bytes is XORed with 0x5A, which changes every one of them.
    for (size_t i = bytes.size() - 220 - 600; i < bytes.size() - 220 - 500; ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    }
    work.WriteFile("Movie Player.exe", bytes);
    {
        player::MainForm form(app, Options(), parts.Seams(), &parts);
        form.Load();
        // Exactly one error is reported.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_FALSE(form.CreationComplete());
        EXPECT_FALSE(parts.Logged("LoadMovie"));
        // The item read before the damage stays until destruction. Only the damaged one is removed
        // at once.
        EXPECT_TRUE(FileExists(Root() + "data\\a.dat"));
        EXPECT_FALSE(FileExists(Root() + "data\\big.dat")) << "a partly written file is deleted";
    }
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt")) << "the destruction removes what was extracted";
}

// The failed control step leaves no extracted folder while the form still exists, but it keeps the
// instance mutex until destruction.
TEST_F(MainForm, WithoutAMovieControlTheStartFailsWithQuitCodeThree) {
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()), Item("a.dat", "data\\", Bytes("x"))});
    parts.controlAvailable = false;
    {
        player::MainForm form(app, Options(), parts.Seams(), &parts);
        form.Load();
        EXPECT_TRUE(form.StartupFailed());
        EXPECT_FALSE(form.StartupAborted());
        EXPECT_EQ(app.ExitCode(), player::kQuitNoMovieControl);
        EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
        win::UniqueMutex instance(OpenMutexA(SYNCHRONIZE, FALSE, "ProjectorMainFormTest"));
        EXPECT_TRUE(instance) << "held from step 12 on";
    }
    // The destruction of a failed start only closes the instance mutex and unloads the plug-ins.
    win::UniqueMutex instance(OpenMutexA(SYNCHRONIZE, FALSE, "ProjectorMainFormTest"));
    EXPECT_FALSE(instance);
    // Nothing runs after the control fails. Destruction unloads plug-ins even though they were
    // never loaded.
    EXPECT_EQ(parts.log, (std::vector<std::string>{"CreateMovieControl", "UnloadPlugins"}));
    EXPECT_TRUE(reported.empty());
}

// Command mode skips plug-ins and the movie but still completes creation.
TEST_F(MainForm, CommandModeLoadsNoPluginsAndMovesTheWindowAway) {
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie())});
    player::StartupOptions options = Options();
    options.arguments = {"/c"};
    options.commandMode = true;
    player::MainForm form(app, options, parts.Seams(), &parts);
    form.Load();
    EXPECT_TRUE(form.CommandMode());
    EXPECT_TRUE(form.CreationComplete());
    EXPECT_FALSE(parts.Logged("LoadPlugins"));
    EXPECT_FALSE(parts.Logged("LoadMovie"));
    const RECT bounds = form.BoundsRect();
    // The window is placed at -32000, -32000 with zero width.
    EXPECT_EQ(bounds.left, -32000);
    EXPECT_EQ(bounds.top, -32000);
    EXPECT_EQ(bounds.right - bounds.left, 0);
}

// The test plays the first instance: it holds the instance mutex, shows an identity window titled
// with the application id, and minimizes the application.
TEST_F(MainForm, SecondInstanceActivatesTheFirstAndEnds) {
    record.Set(fields::SingleInstance, 1);
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie())});
    // The mutex is created owned, so it exists before the form checks for it.
    win::UniqueMutex first(CreateMutexA(nullptr, TRUE, "ProjectorMainFormTest"));
    forms::TfrmSpindaraID identity;
    identity.CreateWithText("ProjectorMainFormTest");
    ShowWindow(app.Handle(), SW_SHOWNOACTIVATE);
    app.Minimize();
    ASSERT_TRUE(app.IsMinimized());

    player::MainForm form(app, Options(), parts.Seams(), &parts);
    form.Load();
    EXPECT_TRUE(form.StartupAborted());
    EXPECT_FALSE(form.StartupFailed());
    EXPECT_TRUE(parts.log.empty()) << "nothing after the single-instance test";
    // Processing messages lets the identity window act on what the aborted start sent it.
    app.ProcessMessages();
    EXPECT_FALSE(app.IsMinimized()) << "the identity window restored the first instance";
    form.FormDestroy();
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
}

// The pause seam stands in for the start-up waits. Each pause records its length and what is on
// screen at that moment.
TEST_F(MainForm, ProgressWindowShowsForAboutASecondAndSmallItemsJumpToFull) {
    record.Set(fields::ShowProgress, 1);
    record.Set(fields::ProgressText, "Unpacking the movie...");
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()),
          Item("a.dat", "data\\", std::vector<uint8_t>(1000, 'a'))});
    // Each pause of the start-up sequence, with what the user sees at that moment.
    struct Pauses : player::PauseSeam {
        std::string dataFile;
        std::vector<uint32_t> lengths;
        int whileShown = 0, beforeTheRead = 0;
        void Pause(uint32_t milliseconds) override {
            lengths.push_back(milliseconds);
            // The progress window is found by its class and by the record's title set in SetUp.
            HWND progress = FindWindowA("TfrmProgress", "Main form test");
            whileShown += progress && IsWindowVisible(progress) ? 1 : 0;
            beforeTheRead += FileExists(dataFile) ? 0 : 1;
        }
    } pauses;
    pauses.dataFile = Root() + "data\\a.dat";
    player::PartSeams seams = parts.Seams();
    seams.pause = &pauses;
    player::MainForm form(app, Options(), seams, &parts);
    form.Load();
    // A small package: one second in ten steps, all with the window up and before any item is read.
    EXPECT_EQ(pauses.lengths, std::vector<uint32_t>(10, 100));
    EXPECT_EQ(pauses.whileShown, 10);
    EXPECT_EQ(pauses.beforeTheRead, 10);
    EXPECT_TRUE(FileExists(pauses.dataFile));
    EXPECT_EQ(form.LastItemPercent(), 100);
    EXPECT_TRUE(form.CreationComplete());
    EXPECT_FALSE(FindWindowA("TfrmProgress", nullptr)) << "the window is destroyed after the read";
}

// The closer thread polls every 10 ms and posts one WM_CLOSE to the progress window. Setting stop
// ends its loop if no window ever appears, so the join cannot hang.
TEST_F(MainForm, ClosingTheProgressWindowEndsTheSequenceAfterTheRead) {
    record.Set(fields::ShowProgress, 1);
    Pack({Settings(), Item("Intro.swf", "Main Flash Movie", SmallMovie()), Item("a.dat", "data\\", Bytes("x"))});
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop) {
            if (HWND progress = FindWindowA("TfrmProgress", nullptr)) {
                PostMessageA(progress, WM_CLOSE, 0, 0);
                return;
            }
            Sleep(10);
        }
    });
    player::MainForm form(app, Options(), parts.Seams(), &parts);
    form.Load();
    // The read still finishes, but creation stops short of the movie without counting as a
    // failure.
    stop = true;
    closer.join();
    EXPECT_TRUE(FileExists(Root() + "data\\a.dat")) << "the read went on";
    EXPECT_FALSE(form.CreationComplete());
    EXPECT_FALSE(form.StartupFailed());
    EXPECT_FALSE(parts.Logged("LoadMovie"));
    form.FormDestroy();
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
}

}  // namespace
