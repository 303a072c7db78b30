// The player's own implementation of the main form's display-area and movie-control steps.
#include "player/PlayerParts.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "hooks/ImportHooks.h"
#include "hooks/MenuHook.h"
#include "package/SettingsRecord.h"
#include "package/TemporaryFolder.h"
#include "player/DownloadPage.h"
#include "player/MainForm.h"
#include "player/MainWindowMessages.h"
#include "player/PackageReader.h"
#include "player/PlayerSupport.h"
#include "player/Preferences.h"
#include "win/ScopeGuards.h"
#include "win/TextConvert.h"

namespace player {

// LoadMovie sets this from the control's reported version and copies it into the hooks' state.
bool Player6OrLater = false;

namespace fields = package::fields;

namespace {

// Shown when the movie control is missing or too old and the author offers neither an installer nor a download.
constexpr char kNoPlayerText[] =
    "This program needs the Shockwave Flash player, which is not installed on this computer or is too old for "
    "this movie.";

// Swaps the low and high bytes, keeps the middle one and drops the top byte: 0x00112233 becomes
// 0x00332211. It is used in both directions between colour orders.
COLORREF SwapRedBlue(uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Picks the package to read again for the installer: the form's package path first, else its exe
// path, else this process's own file.
std::string PackagePath(const MainForm& form) {
    if (!form.Options().packagePath.empty()) {
        return form.Options().packagePath;
    }
    if (!form.Options().exePath.empty()) {
        return form.Options().exePath;
    }
    char path[MAX_PATH * 2] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// Both slash kinds end a folder. A path with neither is returned whole, and a path that ends in a
// slash yields "".
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a movie embedded as an RCDATA resource of this executable. A missing or unloadable
// resource gives "", and WriteUniqueTempFile then stores an empty file.
std::string ConfirmationMovie() {
    HRSRC resource = ::FindResourceA(nullptr, "SUCCESSSWF", MAKEINTRESOURCEA(10));  // RCDATA
    if (!resource) {
        return {};
    }
    HGLOBAL loaded = ::LoadResource(nullptr, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) {
        return {};
    }
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(nullptr, resource));
}

}  // namespace

PlayerFormParts::PlayerFormParts() {
    // Only a successful initialization is balanced by OleUninitialize in the destructor.
    oleInitialized_ = SUCCEEDED(::OleInitialize(nullptr));
}

PlayerFormParts::~PlayerFormParts() {
    // The replacements stay in force; they no longer read this window's keys.
    hooks::State().mainWindow = nullptr;
    hooks::State().keyDownMap = nullptr;
    // The control is released before OleUninitialize, so no COM object of it is left when OLE
    // goes.
    ReleaseMovieControl();
    if (oleInitialized_) {
        ::OleUninitialize();
    }
}

void PlayerFormParts::ReleaseMovieControl() {
    // Clearing eventsConnected_ lets ConnectCommandDispatcher connect again to a later control.
    movie_.reset();
    eventsConnected_ = false;
}

// Reads the three monitor settings from the record and lets player::ChooseDisplayArea pick the
// area, telling it whether the system is Windows 95 or NT 4. It then copies the monitor and work
// rectangles to the form and builds one clone window per planned clone.
void PlayerFormParts::ChooseDisplayArea(MainForm& form) {
    Win32MonitorSystem system(form.Handle(), form.App().Title());
    DisplaySettings settings;
    settings.monitorMode = form.Record.Get(fields::MonitorMode);
    settings.monitorNumber = form.Record.Get(fields::MonitorNumber);
    settings.primaryMonitor = form.Record.Get(fields::PrimaryMonitor);
    const DisplayChoice choice =
        player::ChooseDisplayArea(form.Options().arguments, settings, IsWindows95 || IsWindowsNT4, system, monitors_);
    form.ChosenMonitor = choice.area.chosenMonitor;
    form.MonitorRect = {choice.area.monitorRect.left, choice.area.monitorRect.top, choice.area.monitorRect.right,
                        choice.area.monitorRect.bottom};
    form.WorkRect = {choice.area.workRect.left, choice.area.workRect.top, choice.area.workRect.right,
                     choice.area.workRect.bottom};
    // Old clones are destroyed before new ones are made, so a repeated call does not leave
    // duplicates.
    clones_.clear();
    for (const CloneWindowPlan& plan : choice.clones) {
        const RECT bounds{plan.bounds.left, plan.bounds.top, plan.bounds.right, plan.bounds.bottom};
        clones_.push_back(std::make_unique<TfrmClone>(form.Handle(), form.BackColor, plan.tag, bounds));
    }
}

void PlayerFormParts::FreeCloneWindows(MainForm&) {
    clones_.clear();
}

// Each attempt starts over: any previous control is dropped, and its events must be connected
// again.
bool PlayerFormParts::TryCreateControl(MainForm& form) {
    movie_.reset();
    eventsConnected_ = false;
    MovieHost::Callbacks callbacks;
    // OnFSCommand is read when a command arrives, so it may be set after the control is created.
    callbacks.fsCommand = [this](const std::wstring& command, const std::wstring& arguments) {
        if (OnFSCommand) {
            OnFSCommand(command, arguments);
        }
    };
    callbacks.invalidatedRect = [hwnd = form.Handle()] { ::SendMessageA(hwnd, msg::kFindFrameWindow, 0, 0); };
    movie_ = MovieHost::Create(form.Handle(), std::move(callbacks));
    if (!movie_) {
        return false;
    }
    // The high 16 bits of the control's version are compared with the low byte of the header's
    // Version. A control reporting 0x00090000 gives 9, which passes for a header version of 8 but
    // not for 10. A control that is too old stays in movie_ while false is returned.
    const uint32_t version = static_cast<uint32_t>(movie_->FlashVersion());
    return (version >> 16) >= static_cast<uint32_t>(header_.Version & 0xFF);
}

bool PlayerFormParts::CreateMovieControl(MainForm& form) {
    const std::vector<uint8_t>& movie = form.Package.movieStream->Bytes();
    // The header is read after the first 8 stream bytes, which LoadMovie later overwrites. A
    // stream of 8 bytes or fewer gives a default header.
    header_ = movie.size() > 8 ? ReadMovieHeader(movie.data() + 8, movie.size() - 8) : MovieHeader{};
    if (!TryCreateControl(form)) {
        HandleMissingPlayer(form);
    }
    // The result says whether any control exists once the offers are done.
    return movie_ != nullptr;
}

bool PlayerFormParts::AskYesCancel(MainForm& form, const std::string& question) {
    forms::MessageDialogSpec spec;
    spec.text = question;
    spec.caption = "Confirm";
    spec.type = MB_YESNO | MB_ICONQUESTION;
    // The No button is captioned "Cancel". Only Yes returns true, so closing the dialog also
    // declines.
    spec.buttons = {{IDNO, "Cancel"}};
    spec.owner = form.Handle();
    return ShowDialog(spec) == IDYES;
}

void PlayerFormParts::HandleMissingPlayer(MainForm& form) {
    // The too-old control is dropped before anything is offered. The installer offer goes before
    // the download offer; with neither, only the message is shown.
    movie_.reset();
    if (form.Record.Get(fields::OfferPlayerInstall) != 0) {
        OfferInstaller(form);
    } else if (form.Record.Get(fields::OfferPlayerDownload) != 0) {
        OfferDownload(form);
    } else {
        forms::MessageDialogSpec spec;
        spec.text = kNoPlayerText;
        spec.caption = "";
        spec.type = MB_OK;
        spec.owner = form.Handle();
        ShowDialog(spec);
    }
}

void PlayerFormParts::OfferInstaller(MainForm& form) {
    const std::string question = FormatPrompt(form.Record.Get(fields::InstallPrompt), header_.Version & 0xFF);
    if (!AskYesCancel(form, question)) {
        return;
    }
    // The installer is read as its own kind of package read, routed into the streams and extracted
    // to the system temporary folder.
    try {
        PackageReadRequest request;
        request.kind = package::PackageRead::Installer;
        request.packagePath = PackagePath(form);
        request.routing.systemTempPath = package::SystemTempPath();
        request.routeToStreams = true;
        request.extractPath = request.routing.systemTempPath;
        ReadPackage(form.Package, request);
    } catch (const std::exception&) {
        // An unreadable package leaves no installer to run; the run below then fails and the retry decides.
    }
    // Runs whatever playerInstallerPath the read left and ignores the exit code. After a pause,
    // one more creation attempt decides the outcome.
    RunAndWait(form.Package.playerInstallerPath, "", SW_SHOWNORMAL);
    ::Sleep(1111);
    TryCreateControl(form);
}

void PlayerFormParts::OfferDownload(MainForm& form) {
    const std::string question = FormatPrompt(form.Record.Get(fields::DownloadPrompt), header_.Version & 0xFF);
    if (!AskYesCancel(form, question)) {
        return;
    }
    // The confirmation movie is written first so the page can name its file. Both writes reuse an
    // existing temporary file that has identical content.
    const std::string moviePath = WriteUniqueTempFile("Success%d.swf", ConfirmationMovie());
    const std::string pagePath =
        WriteUniqueTempFile("InstTheLatestFlashActiveX%d.htm", BuildDownloadPage(FileNameOf(moviePath)));
    const std::string parameter = BrowserParameter(pagePath);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = "iexplore.exe";
    info.lpParameters = parameter.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExA(&info) || !info.hProcess) {
        return;
    }
    win::UniqueKernelHandle browser(info.hProcess);
    // Every 2 seconds, messages are handled. The loop stops when the browser has exited or a
    // control of a sufficient version can be created.
    for (;;) {
        ::Sleep(2000);
        ProcessPendingMessages();
        if (::WaitForSingleObject(browser.Get(), 50) != WAIT_TIMEOUT) {
            break;
        }
        if (TryCreateControl(form)) {
            break;
        }
    }
}

void PlayerFormParts::SetUpMovieControl(MainForm& form) {
    if (!movie_) {
        return;
    }
    movie_->PutString(dispid::kWMode, L"Transparent");
    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    movie_->ActivateWindowed(client);
    InstallMainWindow(form);

    const bool opaque = form.Surface() == WindowSurface::Opaque;
    // A layered window uses colour 0 instead of the header's colour. Any record colour other than
    // kMovieBackgroundColor overrides both and is taken as stored.
    const uint32_t movieColor = form.Surface() == WindowSurface::Layered ? 0 : header_.BackColor;
    form.BackColor = SwapRedBlue(movieColor) & 0xFFFFFF;
    const int32_t recordColor = form.Record.Get(fields::BackgroundColor);
    if (recordColor != package::kMovieBackgroundColor) {
        form.BackColor = static_cast<uint32_t>(recordColor);
    }
    // A failed start-up skips the probe, so LoadMovie finds no probeDc_ and keeps BackColor as set
    // here.
    if (form.StartupFailed) {
        return;
    }
    // The nearest colour the screen shows: set it into a 32-bit bitmap and read it back.
    BITMAPINFO info{};
    // The 10 by 10, 32-bit DIB only needs its pixel at (2,2). It stays selected into probeDc_
    // until LoadMovie draws the movie into it and frees both.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    win::WindowDc windowDc(form.Handle());
    probeBitmap_.Reset(::CreateDIBSection(windowDc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    probeDc_.Reset(::CreateCompatibleDC(windowDc.Get()));
    if (!probeBitmap_ || !probeDc_) {
        return;
    }
    probePrevious_ = ::SelectObject(probeDc_.Get(), probeBitmap_.Get());
    // GetNearestColor maps the colour to one the window's device can show. The pixel read back
    // from the DIB is what the control gets as its background.
    form.BackColor = ::GetNearestColor(windowDc.Get(), form.BackColor);
    ::SetPixel(probeDc_.Get(), 2, 2, form.BackColor);
    if (!opaque) {
        movie_->PutInt(dispid::kBackgroundColor, static_cast<int32_t>(::GetPixel(probeDc_.Get(), 2, 2)));
    }
}

void PlayerFormParts::ConnectCommandDispatcher(MainForm&) {
    if (movie_ && !eventsConnected_) {
        // Connects at most once per control. A failure leaves the flag false, so a later call
        // tries again.
        eventsConnected_ = SUCCEEDED(movie_->ConnectEvents());
    }
}

void PlayerFormParts::SetMovieVariable(MainForm&, const std::string& name, const std::string& value) {
    if (movie_) {
        // The name and value are converted from the system code page to wide text for the control.
        movie_->SetVariable(win::AnsiToWide(name), win::AnsiToWide(value));
    }
}

namespace {

// The context menu's settings, asked each time the control shows its menu.
hooks::MenuEditInput MenuSettings(const MainForm& form) {
    // Built each time the control shows its menu, so it reads the record and preferences as they
    // are then. Unlike PlayerMenu::Input, any nonzero flag shows an item.
    const package::SettingsRecord& r = form.Record;
    hooks::MenuEditInput input;
    input.displayRightMode = r.Get(fields::DisplayRightMode);
    // Uses the same clamp as the player menu: at most size/4 four-byte ids, and none for a
    // negative count.
    const int32_t blocked = std::clamp<int32_t>(r.Get(fields::BlockedIdCount), 0, fields::BlockedIds.size / 4);
    for (int32_t i = 0; i < blocked; ++i) {
        input.blockedIds.push_back(r.Get(fields::BlockedIds, size_t(i)));
    }
    hooks::BuiltInSettings s;
    s.showSetup = r.Get(fields::MenuShowSetup) != 0;
    s.showAlwaysOnTop = r.Get(fields::MenuShowAlwaysOnTop) != 0;
    s.showSound = r.Get(fields::MenuShowSound) != 0;
    s.showMidi = r.Get(fields::MenuShowMidi) != 0;
    s.showStartup = r.Get(fields::MenuShowStartup) != 0;
    s.showMinimize = r.Get(fields::MenuShowMinimize) != 0;
    s.showMaximize = r.Get(fields::MenuShowMaximize) != 0;
    s.showClose = r.Get(fields::MenuShowClose) != 0;
    s.setup = r.Get(fields::MenuTextSetup);
    s.alwaysOnTop = r.Get(fields::MenuTextAlwaysOnTop);
    s.sound = r.Get(fields::MenuTextSound);
    s.midi = r.Get(fields::MenuTextMidi);
    s.startup = r.Get(fields::MenuTextStartup);
    s.minimize = r.Get(fields::MenuTextMinimize);
    s.maximize = r.Get(fields::MenuTextMaximize);
    s.restore = r.Get(fields::MenuTextRestore);
    s.close = r.Get(fields::MenuTextClose);
    s.alwaysOnTopOn = PreferenceValue(preference::kAlwaysOnTop) == 1;
    s.soundOn = PreferenceValue(preference::kMute) == 0;
    s.midiOn = PreferenceValue("AudioMute") == 0;
    s.startupOn = PreferenceValue("WindowsStartup") == 1;
    // Only the maximized state is checked here, not full screen.
    s.maximizedOrFullScreen = form.HandleAllocated() && ::IsZoomed(form.Handle());
    input.builtIns = hooks::BuiltInItems(s);
    return input;
}

}  // namespace

void PlayerFormParts::InstallImportPatches(MainForm& form) {
    // The lambda keeps a reference to the form, so the form must outlive the menu editor's calls.
    hooks::InstallMenuEditor([&form] { return MenuSettings(form); }, RunnerServerMessage);
    // Right after the control exists and before it loads any file: from then on every file, URL, sound, cursor and
    // key call it makes goes through the replacements.
    hooks::PatchFlashModule(FindFlashModule());
    hooks::PatchUrlLibrary();
    hooks::PatchShellUtilityLibrary();
}

void PlayerFormParts::LoadMovie(MainForm& form) {
    if (!movie_) {
        return;
    }
    // The hooks get the package's temporary folder, and whether a cursor file was given, before
    // the movie is loaded.
    hooks::State().temporaryFolder = form.Package.temporaryFolder;
    hooks::State().cursorLocked = !form.Package.cursorFilePath.empty();
    // The movie goes to the control from one movable memory block: the load header, then the SWF bytes.
    std::vector<uint8_t>& movie = form.Package.movieStream->Bytes();
    // The first 8 stream bytes are replaced by two 32-bit values, a constant and the SWF length. A
    // 1,000-byte stream, for example, carries 992 SWF bytes.
    const uint32_t swfLength = static_cast<uint32_t>(movie.size() - 8);
    const uint32_t loadHeader[2] = {0x55665566, swfLength};
    std::memcpy(movie.data(), loadHeader, sizeof loadHeader);
    // The whole stream, header included, is copied into a movable global block that the control
    // loads from.
    win::UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, movie.size()));
    if (block) {
        if (void* target = ::GlobalLock(block.Get())) {
            std::memcpy(target, movie.data(), movie.size());
            ::GlobalUnlock(block.Get());
            movie_->LoadFromGlobal(block.Get());
        }
    }
    // Swapping with an empty vector frees the stream's memory, even when no block could be made.
    std::vector<uint8_t>().swap(movie);  // the movie's bytes are the control's now

    const int32_t version = movie_->FlashVersion();
    // A version of 0x00060000 or above counts as 6 or later. isPlayer8_ matches only a high word
    // of exactly 8.
    Player6OrLater = version >= 0x60000;
    hooks::State().player6OrLater = Player6OrLater;
    isPlayer8_ = (static_cast<uint32_t>(version) & 0xFFFF0000u) == 0x80000u;

    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    // With the probe kept from SetUpMovieControl, the drawn movie's colour at (2,2) becomes
    // BackColor. KeyColor is its byte-swapped form.
    if (probeDc_) {
        movie_->DrawContent(probeDc_.Get(), client);
        form.BackColor = ::GetPixel(probeDc_.Get(), 2, 2) & 0xFFFFFF;
    }
    form.KeyColor = SwapRedBlue(form.BackColor);
    // Windowless activation replaces the windowed one from SetUpMovieControl. An opaque surface
    // uses Opaque mode; the others stay transparent and get the chosen background.
    movie_->ActivateWindowless(client);
    movie_->PutBool(dispid::kMenu, true);
    const bool opaque = form.Surface() == WindowSurface::Opaque;
    movie_->PutString(dispid::kWMode, opaque ? L"Opaque" : L"Transparent");
    if (!opaque) {
        movie_->PutInt(dispid::kBackgroundColor, static_cast<int32_t>(form.BackColor));
    }
    if (probeDc_) {
        ::SelectObject(probeDc_.Get(), probePrevious_);
    }
    probeDc_.Reset();
    probeBitmap_.Reset();
}

void PlayerFormParts::SetMovieQuality(MainForm&, int32_t quality) {
    if (!movie_) {
        return;
    }
    // Qualities 1 and 3 go through kQuality as 0 and 1, and quality 2 through kQuality2 as text.
    // Any other value leaves the control's quality unchanged.
    switch (quality) {
        case 1:
            movie_->PutInt(dispid::kQuality, 0);
            break;
        case 2:
            movie_->PutString(dispid::kQuality2, L"Medium");
            break;
        case 3:
            movie_->PutInt(dispid::kQuality, 1);
            break;
        default:
            break;
    }
}

void PlayerFormParts::SetMovieLoop(MainForm&, bool loop) {
    if (movie_) {
        movie_->PutBool(dispid::kLoop, loop);
    }
}

void PlayerFormParts::PlayMovie(MainForm&) {
    if (movie_) {
        movie_->Play();
    }
}

}  // namespace player
