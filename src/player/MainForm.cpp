// The main form: reads its package while its window is made, then runs the numbered creation sequence, and
// takes everything down again in a fixed order when the application ends.
#include "player/MainForm.h"

#include <cstdlib>
#include <ctime>

#include "forms/IdentityForm.h"
#include "forms/ProgressForm.h"
#include "package/TemporaryFolder.h"
#include "player/MainFormLogic.h"
#include "player/MovieHeader.h"
#include "player/PackageReader.h"
#include "player/Preferences.h"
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

void PendingFormParts::ChooseDisplayArea(MainForm& form) {
    form.ChosenMonitor = -1;
    form.MonitorRect = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &form.WorkRect, 0)) {
        form.WorkRect = form.MonitorRect;
    }
}

bool PendingFormParts::RunPasswordPrompt(MainForm& form) {
    return form.Record.Get(fields::PasswordRequired) != 1;
}

LRESULT CALLBACK SplashWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

MainForm::MainForm(forms::Application& application, FormParts& parts, StartupOptions options)
    : app_(application), parts_(parts), options_(std::move(options)) {
    if (options_.exePath.empty()) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        options_.exePath = path;
    }
    mainFormInstance = this;
}

MainForm::~MainForm() {
    if (created_ && !destroyed_) {
        FormDestroy();
    }
    DestroyHandle();
    if (mainFormInstance == this) {
        mainFormInstance = nullptr;
    }
}

std::string MainForm::ProgramFolder() const {
    return FolderPart(options_.exePath);
}

void MainForm::Load() {
    try {
        CreateHandle(CreateParams());
    } catch (const CreationAborted&) {
        StartupAborted = true;
        return;
    } catch (const std::exception& error) {
        // No window, so no creation sequence either: reported like its errors, and the program ends.
        StartupAborted = true;
        app_.HandleException(error);
        return;
    }
    created_ = true;
    try {
        FormCreate();
    } catch (const std::exception& error) {
        app_.HandleException(error);
    }
}

void MainForm::FirstRead() {
    if (!Package.settingsStream) {
        Package.settingsStream = std::make_unique<MemoryStream>();
        Package.movieStream = std::make_unique<MemoryStream>();
        const uint8_t reserved[8] = {};
        Package.movieStream->Write(reserved, sizeof reserved);
    }
    try {
        PackageReadRequest request;
        request.kind = PackageRead::First;
        request.packagePath = options_.packagePath;
        request.routeToStreams = true;
        ReadPackage(Package, request);
    } catch (...) {
        StartupFailed = true;
        app_.Terminate(kQuitPackageUnreadable);
    }
    std::vector<uint8_t>& bytes = Package.settingsStream->Bytes();
    PadSettingsStream(bytes);
    if (bytes.size() < kSettingsRecordSize) {
        StartupFailed = true;
        app_.Terminate(kQuitSettingsMissing);
        throw CreationAborted{};
    }
    Record = SettingsRecord::FromBytes(std::span<const uint8_t>(bytes.data(), kSettingsRecordSize));
}

forms::WindowParams MainForm::CreateParams() {
    forms::WindowParams params = DefaultParams(kMainWindowClass);
    params.background = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    params.style = kBorderlessFormStyle;
    FirstRead();
    surface_ = ChooseWindowSurface(Record, LayeredWindowsInUse);
    const WindowStyleChoice choice = ChooseWindowStyles(Record, LayeredWindowsInUse, params.style, params.exStyle);
    params.style = choice.style;
    params.exStyle = choice.exStyle;
    return params;
}

void MainForm::ProbeRead() {
    ::SetCurrentDirectoryA(ProgramFolder().c_str());
    PackageReadRequest request;
    request.kind = PackageRead::Probe;
    request.packagePath = options_.packagePath;
    ReadPackage(Package, request);
}

std::string MainForm::InstallerRead() {
    Package.playerInstallerPath.clear();
    PackageReadRequest request;
    request.kind = PackageRead::Installer;
    request.packagePath = options_.packagePath;
    request.routing.systemTempPath = SystemTempPath();
    ReadPackage(Package, request);
    return Package.playerInstallerPath;
}

void MainForm::XovExeAppProgress(TXovExeAppender&, const std::string&, int percentage, bool&) {
    if (progress_) {
        progress_->SetOverallPercent(percentage);
        app_.ProcessMessages();
    }
}

void MainForm::XovExeAppProgressFile(TXovExeAppender& sender, const std::string&, int percentage, bool&) {
    if (progress_) {
        LastItemPercent = ItemBarPercent(sender.CurrentSize(), percentage);
        progress_->SetItemPercent(LastItemPercent);
        app_.ProcessMessages();
    }
}

bool MainForm::FilesRead() {
    TemporaryFolderMutex = CreateFolderMutex(temporaryFolderPath_);
    Package.temporaryFolder = temporaryFolderPath_ + "\\";
    Package.ClearExtractionLists();

    forms::TfrmProgress progress;
    progress.CreateForm(Record.Get(fields::Title));
    const bool showProgress = Record.Get(fields::ShowProgress) == 1;
    const std::string packagePath = options_.packagePath.empty() ? options_.exePath : options_.packagePath;
    if (showProgress) {
        progress.SetMessage(Record.Get(fields::ProgressText));
        progress.ShowCentered(MonitorRect);
        app_.ProcessMessages();
        if (FileSize(packagePath) < kProgressMinimumTimeBelow) {
            for (int i = 0; i < 10; ++i) {
                ::Sleep(100);
                app_.ProcessMessages();
            }
        }
    }

    PackageReadRequest request;
    request.kind = PackageRead::Files;
    request.packagePath = options_.packagePath;
    request.routeToStreams = true;
    request.extractPath = Package.temporaryFolder;
    request.routing.extractPath = Package.temporaryFolder;
    request.routing.systemTempPath = SystemTempPath();
    request.routing.hookLibraryWanted =
        Record.Get(fields::BlockSystemKeys) != 0 || Record.Get(fields::FilterMessages) != 0;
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
    ReadPackage(Package, request);
    return !progress.Cancelled();
}

void MainForm::MakeTopmost() {
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainForm::SetEnvironmentValues() {
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(Handle()));
    ::SetEnvironmentVariableA("SpindaraLocalDir_Engine", options_.exePath.c_str());
    ::SetEnvironmentVariableA("SpindaraEngine_ID", std::to_string(::GetCurrentProcessId()).c_str());
    ::SetEnvironmentVariableA("SpindaraEngine_WH", handle.c_str());
    ::SetEnvironmentVariableA(FileNamePart(options_.exePath).c_str(), handle.c_str());
    const std::string moviePath = WorkingFolder + "\\" + Package.mainMovieName;
    const std::string projector = ReadableNonEmptyFile(moviePath) ? SystemTempPath() : moviePath;
    ::SetEnvironmentVariableA("SpindaraLocalDir_Projector", projector.c_str());
    ::SetEnvironmentVariableA("SpindaraLocalDir_RootDir", Package.temporaryFolder.c_str());
    ::SetEnvironmentVariableA("SpindaraLocalDir_InitialDir", WorkingFolder.c_str());
}

void MainForm::Show() {
    parts_.RunShowSequence(*this);
}

void MainForm::FormCreate() {
    // Lists and counters start empty: a form made again after a failed start keeps nothing of the first one.
    CloseEnabled = true;
    PaintHistory = {12, 12, 12};
    PaintCount = 0;
    parts_.CreateCloneWindowList(*this);
    parts_.ReplaceApplicationWindowProc(*this);
    Package.buttonImageMarkers.assign(kButtonImageCount, std::string());
    Package.audioFilePath.clear();
    Package.cursorFilePath.clear();
    Package.ClearExtractionLists();
    // The window exists already: Load made it, reading the settings record on the way.
    // A window that docks to an edge cannot keep the movie's aspect ratio.
    StartupAborted = false;
    InstanceMutex.Reset();
    if (AnyDockingEdge(Record)) {
        Record.Set(fields::KeepAspectRatio, 0);
    }
    // Single instance: a second start hands over to the running one before any window of its own shows.
    const std::string applicationId = Record.Get(fields::ApplicationId);
    if (Record.Get(fields::SingleInstance) == 1) {
        win::UniqueMutex running(::OpenMutexA(SYNCHRONIZE, FALSE, applicationId.c_str()));
        if (running) {
            StartupAborted = true;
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
    parts_.ChooseDisplayArea(*this);
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CommandMode = !options_.arguments.empty() && options_.arguments[0].size() == 2 && options_.arguments[0][0] == '/' &&
                  (options_.arguments[0][1] == 'c' || options_.arguments[0][1] == 'C');
    InstanceMutex.Reset(::CreateMutexA(nullptr, TRUE, applicationId.c_str()));
    // The password is asked before the movie control exists, so a refused start leaves nothing to take down.
    StartupFailed = false;
    if (!StartupAborted && !parts_.RunPasswordPrompt(*this)) {
        StartupAborted = true;
    }
    parts_.SetJoystickStates(*this, Record.Get(fields::Joystick1Disabled) != 0,
                             Record.Get(fields::Joystick2Disabled) != 0);
    if (StartupAborted) {
        StartupFailed = true;
        return;
    }
    // Cursor, caption and the desktop's bounds.
    ::ShowCursor(Record.Get(fields::HideCursor) == 1 ? FALSE : TRUE);
    const std::string title = Record.Get(fields::Title);
    SetCaption(title);
    app_.SetTitle(title);
    DesktopBounds.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    DesktopBounds.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    DesktopBounds.right = DesktopBounds.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    DesktopBounds.bottom = DesktopBounds.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (Record.Get(fields::MovementMode) == 3) {
        CurrentBouncingSpeed = Record.Get(fields::BouncingSpeed);
    }
    // The movie's frame rate from its header.
    MovieFrameRate = 12.0f;
    const std::vector<uint8_t>& movie = Package.movieStream->Bytes();
    if (movie.size() > 8) {
        const MovieHeader header = ReadMovieHeader(movie.data() + 8, movie.size() - 8);
        MovieFrameRate = MovieFrameRateOf(header);
    }
    // The layered window calls, looked up only where the window is layered.
    if (surface_ == WindowSurface::Layered) {
        HMODULE user32 = ::GetModuleHandleA("USER32.DLL");
        SetLayeredWindowAttributesProc = reinterpret_cast<SetLayeredWindowAttributesFunction>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")));
        UpdateLayeredWindowProc = reinterpret_cast<UpdateLayeredWindowFunction>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "UpdateLayeredWindow")));
    }
    // The movie control; without it the program ends. Its import patches go in before it loads any file.
    if (!parts_.CreateMovieControl(*this)) {
        StartupFailed = true;
        app_.Terminate(kQuitNoMovieControl);
        return;
    }
    parts_.InstallImportPatches(*this);
    parts_.InstallDrawingHooks(*this);
    if (Record.Get(fields::StayOnTop)) {
        MakeTopmost();
    }
    // Working and temporary folders: the files are read into the temporary folder below.
    bool stay = false;
    switch (Record.Get(fields::WorkingFolderMode)) {
        case 0:
            ProbeRead();
            stay = !Package.packageHasFiles;
            break;
        case 2:
            stay = true;
            break;
        default:
            stay = false;
            break;
    }
    const TemporaryFolderChoice folder = CreateTemporaryFolder(SystemTempPath());
    temporaryFolderPath_ = folder.path;
    InstanceSuffix = folder.instanceSuffix;
    if (!stay) {
        ::SetCurrentDirectoryA(temporaryFolderPath_.c_str());
    }
    WorkingFolder = stay ? CurrentDirectory() : temporaryFolderPath_;
    // The control is set up on the window (window mode, colours) before the files are read.
    parts_.SetUpMovieControl(*this);
    // The files read; a closed progress window ends the sequence after it.
    if (!FilesRead()) {
        return;
    }
    // Preferences, plug-ins and input hooks need the extracted files.
    parts_.PrepareSatelliteTools(*this);
    parts_.LoadPreferences(*this);
    if (!CommandMode) {
        ::SetEnvironmentVariableA("SpindaraAppWindow", nullptr);
        parts_.LoadPlugins(*this);
    }
    parts_.ApplyStartupPreference(*this);
    if (parts_.Preference(preference::kAlwaysOnTop) == 1) {
        MakeTopmost();
    }
    if (parts_.Preference(preference::kMute) == 1) {
        parts_.MuteWaveVolume(*this);
    }
    parts_.InstallInputHooks(*this);
    // Starting the movie: the variables are set before it loads so that its first frame sees them.
    if (!StartupAborted) {
        if (CommandMode) {
            ::SetWindowPos(Handle(), nullptr, -32000, -32000, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            DesktopWidth = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
            DesktopHeight = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
            parts_.ConnectCommandDispatcher(*this);
            if (!Record.Get(fields::SplashImage).empty()) {
                parts_.ShowSplash(*this);
            }
            for (const auto& [name, value] : MovieVariables(options_.arguments)) {
                parts_.SetMovieVariable(*this, name, value);
            }
            parts_.LoadMovie(*this);
        }
        const int32_t quality = QualityFor(Record, surface_ == WindowSurface::Layered);
        if (quality >= 1 && quality <= 3) {
            parts_.SetMovieQuality(*this, quality);
        }
        // A region window stays hidden behind an empty region until its shape is painted.
        if (surface_ == WindowSurface::Region) {
            ::SetWindowRgn(Handle(), ::CreateRectRgn(0, 0, 0, 0), TRUE);
        }
        if (Record.Get(fields::LoopMovie)) {
            parts_.SetMovieLoop(*this, true);
        }
        if (Record.Get(fields::PlayOnStart)) {
            parts_.PlayMovie(*this);
        }
        if (const auto command = BeforeShowCommandLine(Record.Get(fields::BeforeShowCommand))) {
            parts_.RunCompanion(*this, *command);
        }
    }
    // Environment values for companion programs, docking, and the plug-ins' last word before the window shows.
    SetEnvironmentValues();
    parts_.SetUpDocking(*this);
    CreationComplete = true;
    parts_.CallPluginsBeforeShow(*this);
}

void MainForm::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    struct ClearReference {
        MainForm* form;
        ~ClearReference() {
            if (mainFormInstance == form) {
                mainFormInstance = nullptr;
            }
        }
    } clear{this};

    AreaFromMovie = true;
    InstanceMutex.Reset();
    parts_.UnloadPlugins(*this);
    if (StartupFailed) {
        return;
    }
    parts_.RestoreDisplayMode(*this);
    parts_.StopBackgroundAudio(*this);
    app_.ProcessMessages();
    parts_.FreeWindowRects(*this);
    parts_.FreeDrawingBitmaps(*this);
    parts_.RemoveTrayIcon(*this);
    RemoveExtractedItems(Package, [this] { app_.ProcessMessages(); });
    Package.ClearExtractionLists();
    parts_.RemoveInputHooks(*this);
    RemoveTemporaryFolder(Package.temporaryFolder.empty() ? temporaryFolderPath_ : Package.temporaryFolder,
                          ProgramFolder());
    TemporaryFolderMutex.Reset();
    Package.frameSchemeStream.reset();
    parts_.FreeCloneWindows(*this);
}

}  // namespace player
