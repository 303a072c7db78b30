// The main form: reads its package while its window is made, then runs its creation sequence, and takes everything
// down again in a fixed order when the application ends.
#include "player/MainForm.h"

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "desktop/PasswordDialog.h"
#include "forms/IdentityForm.h"
#include "forms/ProgressForm.h"
#include "hooks/ImportHooks.h"
#include "package/TemporaryFolder.h"
#include "player/MainFormLogic.h"
#include "player/MainWindow.h"
#include "player/MovieHeader.h"
#include "player/PackageReader.h"
#include "player/Preferences.h"
#include "player/StartupTrace.h"
#include "win/ScopeGuards.h"

namespace player {

using namespace package;

bool LayeredWindowsInUse = false;
bool IsWindows95 = false;
bool IsWindowsNT4 = false;
UINT RunnerServerMessage = 0;

namespace {

MainForm* mainFormInstance = nullptr;

// Window creation was stopped by the window-parameter step.
struct CreationAborted {};

uint64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string CurrentDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, length < sizeof buffer ? length : 0);
}

// A readable file with at least one byte.
bool ReadableNonEmptyFile(const std::string& path) {
    win::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0;
}

void CreateFolderWithParents(const std::string& path) {
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    size_t pos = folder.find('\\');
    while (pos != std::string::npos) {
        ::CreateDirectoryA(folder.substr(0, pos).c_str(), nullptr);
        pos = folder.find('\\', pos + 1);
    }
    ::CreateDirectoryA(folder.c_str(), nullptr);
}

}  // namespace

void InitializeSystemValues() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    int bits = 0;
    {
        win::WindowDc screen(nullptr);
        bits = ::GetDeviceCaps(screen.Get(), BITSPIXEL) * ::GetDeviceCaps(screen.Get(), PLANES);
    }
    LayeredWindowsInUse = LayeredWindowsSupported(version.dwMajorVersion, bits);
    IsWindows95 = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4 &&
                  version.dwMinorVersion <= 9;
    IsWindowsNT4 = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 4;
    RunnerServerMessage = ::RegisterWindowMessageA("OrvantaSRunnerSvrMessage");
    std::srand(static_cast<unsigned>(::GetTickCount() ^ static_cast<unsigned>(std::time(nullptr))));
}

MainForm* MainForm::Current() {
    return mainFormInstance;
}

MainForm::MainForm(forms::Application& application, StartupOptions options, PartSeams seams, MovieControl* movieControl)
    : app_(application),
      options_(std::move(options)),
      seams_(seams),
      ownMovie_(movieControl ? nullptr : std::make_unique<MovieControl>()),
      movie_(movieControl ? movieControl : ownMovie_.get()) {
    static PluginSeam noPlugins;
    static CompanionSeam noCompanions;
    static InputHookSeam noInputHooks;
    seams_.plugins = seams_.plugins ? seams_.plugins : &noPlugins;
    seams_.companions = seams_.companions ? seams_.companions : &noCompanions;
    seams_.inputHooks = seams_.inputHooks ? seams_.inputHooks : &noInputHooks;
    seams_.importHooks = seams_.importHooks ? seams_.importHooks : &importHooks_;
    if (options_.exePath.empty()) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        options_.exePath = path;
    }
    mainFormInstance = this;
    // The preferences are kept under the program's file name, known from here on.
    preferences_ = std::make_unique<UserPreferences>(*this, seams_);
    // Minimizing the program takes the preferences dialog away without storing what was toggled in it.
    app_.OnMinimize = [this] { preferences_->DestroySetupDialog(); };
}

MainForm::~MainForm() {
    if (created_ && !destroyed_) {
        FormDestroy();
    }
    // The replacements stay in force; they no longer read this window's keys.
    hooks::State().mainWindow = nullptr;
    hooks::State().keyDownMap = nullptr;
    app_.OnMinimize = nullptr;
    preferences_->DestroySetupDialog();
    hooks::State().soundMuted = false;
    hooks::State().appendCustomLines = nullptr;
    hooks::State().runCustomMenuItem = nullptr;
    // The window goes while the movie control still exists; the main window object and the control follow it.
    DestroyHandle();
    if (mainFormInstance == this) {
        mainFormInstance = nullptr;
    }
}

std::string MainForm::ProgramFolder() const {
    return FolderPart(options_.exePath);
}

const std::string& MainForm::PackagePath() const {
    return options_.packagePath.empty() ? options_.exePath : options_.packagePath;
}

void MainForm::Load() {
    try {
        CreateHandle(CreateParams());
    } catch (const CreationAborted&) {
        startupAborted_ = true;
        return;
    } catch (const std::exception& error) {
        // No window, so no creation sequence either: reported like its errors, and the program ends.
        startupAborted_ = true;
        app_.HandleException(error);
        return;
    }
    created_ = true;
    StartupMark("window made");
    try {
        FormCreate();
    } catch (const std::exception& error) {
        app_.HandleException(error);
    }
}

void MainForm::FirstRead() {
    if (!package_.settingsStream) {
        package_.settingsStream = std::make_unique<MemoryStream>();
        package_.movieStream = std::make_unique<MemoryStream>();
        const uint8_t reserved[8] = {};
        package_.movieStream->Write(reserved, sizeof reserved);
    }
    try {
        PackageReadRequest request;
        request.kind = PackageRead::First;
        request.packagePath = options_.packagePath;
        request.routeToStreams = true;
        ReadPackage(package_, request);
    } catch (const std::exception& error) {
        // Damage the reader finds is shown once here; nothing is extracted yet, so nothing is left behind.
        FailStart(error.what(), kQuitPackageUnreadable);
        throw CreationAborted{};
    } catch (...) {
        FailStart("The package of this program cannot be read.", kQuitPackageUnreadable);
        throw CreationAborted{};
    }
    StartupMark("first read");
    std::vector<uint8_t>& bytes = package_.settingsStream->Bytes();
    PadSettingsStream(bytes);
    if (bytes.size() < kSettingsRecordSize) {
        FailStart("The settings of this program are missing.", kQuitSettingsMissing);
        throw CreationAborted{};
    }
    record_ = SettingsRecord::FromBytes(std::span<const uint8_t>(bytes.data(), kSettingsRecordSize));
}

forms::WindowParams MainForm::CreateParams() {
    forms::WindowParams params = DefaultParams(kMainWindowClass);
    params.background = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    params.style = kBorderlessFormStyle;
    FirstRead();
    surface_ = ChooseWindowSurface(record_, LayeredWindowsInUse);
    const WindowStyleChoice choice = ChooseWindowStyles(record_, LayeredWindowsInUse, params.style, params.exStyle);
    params.style = choice.style;
    params.exStyle = choice.exStyle;
    return params;
}

void MainForm::ProbeRead() {
    ::SetCurrentDirectoryA(ProgramFolder().c_str());
    PackageReadRequest request;
    request.kind = PackageRead::Probe;
    request.packagePath = options_.packagePath;
    ReadPackage(package_, request);
}

std::string MainForm::InstallerRead() {
    package_.playerInstallerPath.clear();
    PackageReadRequest request;
    request.kind = PackageRead::Installer;
    request.packagePath = options_.packagePath;
    request.routing.systemTempPath = SystemTempPath();
    ReadPackage(package_, request);
    return package_.playerInstallerPath;
}

void MainForm::XovExeAppProgress(TXovExeAppender&, const std::string&, int percentage, bool&) {
    if (progress_) {
        progress_->SetOverallPercent(percentage);
        app_.ProcessMessages();
    }
}

void MainForm::XovExeAppProgressFile(TXovExeAppender& sender, const std::string&, int percentage, bool&) {
    if (progress_) {
        lastItemPercent_ = ItemBarPercent(sender.CurrentSize(), percentage);
        progress_->SetItemPercent(lastItemPercent_);
        app_.ProcessMessages();
    }
}

bool MainForm::FilesRead() {
    temporaryFolderMutex_ = CreateFolderMutex(temporaryFolderPath_);
    package_.temporaryFolder = temporaryFolderPath_ + "\\";
    package_.ClearExtractionLists();

    // The progress window is made only when it shows: it is the one user of the common controls library, whose
    // loading would otherwise come before the first frame on every start.
    forms::TfrmProgress progress;
    const bool showProgress = record_.Get(fields::ShowProgress) == 1;
    if (showProgress) {
        progress.CreateForm(record_.Get(fields::Title));
        progress.SetMessage(record_.Get(fields::ProgressText));
        progress.ShowCentered(state_.MonitorRect);
        app_.ProcessMessages();
        if (FileSize(PackagePath()) < kProgressMinimumTimeBelow) {
            for (int i = 0; i < 10; ++i) {
                if (seams_.pause) {
                    seams_.pause->Pause(100);
                } else {
                    ::Sleep(100);
                }
                app_.ProcessMessages();
            }
        }
    }

    PackageReadRequest request;
    request.kind = PackageRead::Files;
    request.packagePath = options_.packagePath;
    request.routeToStreams = true;
    request.extractPath = package_.temporaryFolder;
    request.routing.extractPath = package_.temporaryFolder;
    request.routing.systemTempPath = SystemTempPath();
    request.routing.hookLibraryWanted =
        record_.Get(fields::BlockSystemKeys) != 0 || record_.Get(fields::FilterMessages) != 0;
    request.routing.createFolder = CreateFolderWithParents;
    if (showProgress) {
        progress_ = &progress;
        request.prepare = [this](TXovExeAppender& appender) {
            appender.OnProgress = [this](TXovExeAppender& sender, const std::string& name, int percentage,
                                         bool& abort) { XovExeAppProgress(sender, name, percentage, abort); };
            appender.OnProgressFile = [this](TXovExeAppender& sender, const std::string& name, int percentage,
                                             bool& abort) { XovExeAppProgressFile(sender, name, percentage, abort); };
        };
    }
    struct ProgressReset {
        forms::TfrmProgress*& progress;
        ~ProgressReset() { progress = nullptr; }
    } reset{progress_};
    ReadPackage(package_, request);
    return !progress.Cancelled();
}

void MainForm::MakeTopmost() {
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool MainForm::PasswordAccepted() {
    if (record_.Get(fields::PasswordRequired) != 1) {
        return true;
    }
    return desktop::RunPasswordCheck(Handle(), record_.Get(fields::PasswordHash), record_.Get(fields::DialogCaption),
                                     record_.Get(fields::PasswordPrompt), record_.Get(fields::WrongPasswordText));
}

void MainForm::FailStart(const std::string& reason, int quitCode) {
    startupFailed_ = true;
    app_.Terminate(quitCode);
    app_.HandleException(std::runtime_error(reason));
}

void MainForm::SetEnvironmentValues() {
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(Handle()));
    ::SetEnvironmentVariableA("SpindaraLocalDir_Engine", options_.exePath.c_str());
    ::SetEnvironmentVariableA("SpindaraEngine_ID", std::to_string(::GetCurrentProcessId()).c_str());
    ::SetEnvironmentVariableA("SpindaraEngine_WH", handle.c_str());
    ::SetEnvironmentVariableA(FileNamePart(options_.exePath).c_str(), handle.c_str());
    const std::string moviePath = workingFolder_ + "\\" + package_.mainMovieName;
    const std::string projector = ReadableNonEmptyFile(moviePath) ? SystemTempPath() : moviePath;
    ::SetEnvironmentVariableA("SpindaraLocalDir_Projector", projector.c_str());
    ::SetEnvironmentVariableA("SpindaraLocalDir_RootDir", package_.temporaryFolder.c_str());
    ::SetEnvironmentVariableA("SpindaraLocalDir_InitialDir", workingFolder_.c_str());
}

void MainForm::Show() {
    if ((!window_ || !window_->Serves(*this)) && (startupFailed_ || startupAborted_)) {
        return;
    }
    if (MakeMainWindow()) {
        window_->FormShow();
    }
}

bool MainForm::MakeMainWindow() {
    if (window_ && window_->Serves(*this)) {
        return true;
    }
    MovieHost* host = movie_->Host();
    if (!host || !HandleAllocated()) {
        return false;
    }
    window_ = std::make_unique<MainWindow>(*this, *host);
    // The key-state replacement answers from the keys this window passed to the movie.
    hooks::State().keyDownMap = &state_.KeyDownMap;
    hooks::State().mainWindow = Handle();
    return true;
}

void MainForm::FormCreate() {
    // Lists and counters start empty: a form made again after a failed start keeps nothing of the first one.
    state_.CloseEnabled = true;
    state_.PaintHistory = {12, 12, 12};
    state_.PaintCount = 0;
    package_.buttonImageMarkers.assign(kButtonImageCount, std::string());
    package_.audioFilePath.clear();
    package_.cursorFilePath.clear();
    package_.ClearExtractionLists();
    // The window exists already: Load made it, reading the settings record on the way.
    // A window that docks to an edge cannot keep the movie's aspect ratio.
    startupAborted_ = false;
    instanceMutex_.Reset();
    if (AnyDockingEdge(record_)) {
        record_.Set(fields::KeepAspectRatio, 0);
    }
    // Single instance: a second start hands over to the running one before any window of its own shows.
    const std::string applicationId = record_.Get(fields::ApplicationId);
    if (record_.Get(fields::SingleInstance) == 1) {
        win::UniqueMutex running(::OpenMutexA(SYNCHRONIZE, FALSE, applicationId.c_str()));
        if (running) {
            startupAborted_ = true;
            HWND identity = ::FindWindowA(forms::kIdentityClassName, applicationId.c_str());
            if (identity) {
                using AllowFunction = BOOL(WINAPI*)(DWORD);
                HMODULE user32 = ::GetModuleHandleA("user32.dll");
                auto allow = user32 ? reinterpret_cast<AllowFunction>(
                                          reinterpret_cast<void*>(::GetProcAddress(user32, "AllowSetForegroundWindow")))
                                    : nullptr;
                if (allow) {
                    DWORD processId = 0;
                    ::GetWindowThreadProcessId(identity, &processId);
                    allow(processId);
                }
                ::PostMessageA(identity, forms::kIdentityActivateMessage, 0, 0);
            }
            return;
        }
    }
    // The display area comes before anything that is sized or placed; the instance mutex marks this start.
    monitor_.Choose(*this);
    StartupMark("monitor chosen");
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    commandMode_ = options_.commandMode;
    instanceMutex_.Reset(::CreateMutexA(nullptr, TRUE, applicationId.c_str()));
    // The password is asked before the movie control exists, so a refused start leaves nothing to take down.
    startupFailed_ = false;
    if (!startupAborted_ && !PasswordAccepted()) {
        startupAborted_ = true;
        app_.Terminate(kQuitPasswordRefused);
    }
    if (startupAborted_) {
        startupFailed_ = true;
        return;
    }
    StartupMark("password");
    // Cursor, caption and the desktop's bounds.
    ::ShowCursor(record_.Get(fields::HideCursor) == 1 ? FALSE : TRUE);
    const std::string title = record_.Get(fields::Title);
    SetCaption(title);
    app_.SetTitle(title);
    state_.DesktopBounds.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    state_.DesktopBounds.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    state_.DesktopBounds.right = state_.DesktopBounds.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    state_.DesktopBounds.bottom = state_.DesktopBounds.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (record_.Get(fields::MovementMode) == 3) {
        state_.CurrentBouncingSpeed = record_.Get(fields::BouncingSpeed);
    }
    // The movie's header, read once: its frame rate here, its version for the control, its stage for the window.
    const std::vector<uint8_t>& movie = package_.movieStream->Bytes();
    state_.Header = movie.size() > 8 ? ReadMovieHeader(movie.data() + 8, movie.size() - 8) : MovieHeader{};
    state_.MovieFrameRate = movie.size() > 8 ? MovieFrameRateOf(state_.Header) : 12.0f;
    // A movie that is not a Flash movie would give a window of no size that nobody can see or close.
    if (!commandMode_ && !(movie.size() > 8 && IsFlashMovie(movie.data() + 8, movie.size() - 8))) {
        FailStart("The movie " + package_.mainMovieName + " in this program is not a Flash movie.",
                  kQuitPackageUnreadable);
        return;
    }
    // The layered window calls, looked up only where the window is layered.
    if (surface_ == WindowSurface::Layered) {
        HMODULE user32 = ::GetModuleHandleA("USER32.DLL");
        state_.SetLayeredWindowAttributesProc = reinterpret_cast<SetLayeredWindowAttributesFunction>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")));
        state_.UpdateLayeredWindowProc = reinterpret_cast<UpdateLayeredWindowFunction>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")));
    }
    // The movie control; without it the program ends. Its import patches go in before it loads any file.
    if (!movie_->Create(*this)) {
        startupFailed_ = true;
        app_.Terminate(kQuitNoMovieControl);
        return;
    }
    StartupMark("movie control made");
    seams_.importHooks->InstallPatches();
    StartupMark("import patches");
    if (record_.Get(fields::StayOnTop)) {
        MakeTopmost();
    }
    // Working and temporary folders: the files are read into the temporary folder below.
    bool stay = false;
    switch (record_.Get(fields::WorkingFolderMode)) {
        case 0:
            ProbeRead();
            stay = !package_.packageHasFiles;
            break;
        case 2:
            stay = true;
            break;
        default:
            stay = false;
            break;
    }
    MakeTemporaryFolder();
    if (!stay) {
        ::SetCurrentDirectoryA(temporaryFolderPath_.c_str());
    }
    workingFolder_ = stay ? CurrentDirectory() : temporaryFolderPath_;
    StartupMark("folders");
    // The control is set up on the window before the files are read: its own window first, then the main window's
    // procedures in front of it, then the colours (whose changes the control reports through those procedures).
    movie_->Activate(*this);
    if (MakeMainWindow()) {
        window_->InstallWindowProcedures();
    }
    movie_->SetUpColours(*this);
    StartupMark("movie control set up");
    // The files read; a closed progress window ends the sequence after it.
    if (!FilesRead()) {
        return;
    }
    StartupMark("files read");
    // Preferences, plug-ins and input hooks need the extracted files.
    LoadDefaultPreferences(record_);
    preferences_->Load();
    if (!commandMode_) {
        ::SetEnvironmentVariableA("SpindaraAppWindow", nullptr);
        seams_.plugins->Load();
    }
    if (seams_.startupEntry) {
        seams_.startupEntry->Apply(PreferenceValue(preference::kWindowsStartup) == 1);
    }
    if (PreferenceValue(preference::kAlwaysOnTop) == 1) {
        MakeTopmost();
    }
    if (seams_.sound && PreferenceValue(preference::kMute) == 1) {
        seams_.sound->SetMovieMuted(true);
    }
    // The movie's wave output is silenced by the sound replacement while "Mute" is 1.
    hooks::State().soundMuted = PreferenceValue(preference::kMute) == 1;
    seams_.inputHooks->Install();
    StartupMark("preferences, plug-ins, input hooks");
    // Starting the movie: the variables are set before it loads so that its first frame sees them.
    if (!startupAborted_) {
        if (commandMode_) {
            ::SetWindowPos(Handle(), nullptr, -32000, -32000, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            state_.DesktopWidth = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
            state_.DesktopHeight = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
            // The movie's commands reach the dispatcher from its first frame on.
            commands_ = std::make_unique<MovieCommands>(*this);
            if (!movie_->OnFSCommand) {
                movie_->OnFSCommand = [this](const std::wstring& command, const std::wstring& arguments) {
                    if (commands_) {
                        commands_->OnFSCommand(command, arguments);
                    }
                };
            }
            movie_->ConnectEvents();
            for (const auto& [name, value] : MovieVariables(options_.arguments)) {
                movie_->SetVariable(name, value);
            }
            movie_->Load(*this);
            StartupMark("movie loaded");
        }
        const int32_t quality = QualityFor(record_, surface_ == WindowSurface::Layered);
        if (quality >= 1 && quality <= 3) {
            movie_->SetQuality(quality);
        }
        // A region window stays hidden behind an empty region until its shape is painted.
        if (surface_ == WindowSurface::Region) {
            ::SetWindowRgn(Handle(), ::CreateRectRgn(0, 0, 0, 0), TRUE);
        }
        if (record_.Get(fields::LoopMovie)) {
            movie_->SetLoop(true);
        }
        if (record_.Get(fields::PlayOnStart)) {
            movie_->Play();
        }
        if (const auto command = BeforeShowCommandLine(record_.Get(fields::BeforeShowCommand))) {
            seams_.companions->Run(*command);
        }
    }
    // Environment values for companion programs, and the plug-ins' last word before the window shows.
    SetEnvironmentValues();
    docking_.Prepare();
    creationComplete_ = true;
    seams_.plugins->BeforeShow();
    StartupMark("creation complete");
}

const std::string& MainForm::MakeTemporaryFolder() {
    if (temporaryFolderPath_.empty()) {
        const TemporaryFolderChoice folder = CreateTemporaryFolder(SystemTempPath());
        temporaryFolderPath_ = folder.path;
        instanceSuffix_ = folder.instanceSuffix;
    }
    return temporaryFolderPath_;
}

void MainForm::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    // Nothing of the form is served to the movie's commands from here on.
    commands_.reset();
    struct ClearReference {
        MainForm* form;
        ~ClearReference() {
            if (mainFormInstance == form) {
                mainFormInstance = nullptr;
            }
        }
    } clear{this};

    state_.AreaFromMovie = true;
    instanceMutex_.Reset();
    seams_.plugins->Unload();
    if (startupFailed_) {
        return;
    }
    app_.ProcessMessages();
    RemoveExtractedItems(package_, [this] { app_.ProcessMessages(); });
    package_.ClearExtractionLists();
    seams_.inputHooks->Remove();
    if (movie_->UsesBundledEngine()) {
        // The bundled engine's file is in the folder while the engine is loaded: the movie control removes the
        // folder after it.
        ::SetCurrentDirectoryA(ProgramFolder().c_str());
    } else {
        RemoveTemporaryFolder(package_.temporaryFolder.empty() ? temporaryFolderPath_ : package_.temporaryFolder,
                              ProgramFolder());
    }
    temporaryFolderMutex_.Reset();
    package_.frameSchemeStream.reset();
    monitor_.FreeCloneWindows();
}

}  // namespace player
