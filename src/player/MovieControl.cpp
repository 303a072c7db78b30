// The movie control on the main form: creation, the offers when it is missing, set-up, loading, configuration.
#include "player/MovieControl.h"

#include <shellapi.h>

#include <cstring>

#include "hooks/ImportHooks.h"
#include "package/SettingsRecord.h"
#include "package/TemporaryFolder.h"
#include "player/DownloadPage.h"
#include "player/MainForm.h"
#include "player/MainWindowMessages.h"
#include "player/PackageReader.h"
#include "player/PlayerInstallation.h"
#include "player/WindowSurface.h"
#include "win/ScopeGuards.h"
#include "win/TextConvert.h"

namespace player {

namespace fields = package::fields;

namespace {

// Shown when the movie control is missing or too old, the author offers neither an installer nor a download, and the
// bundled engine cannot start either.
constexpr char kNoPlayerText[] =
    "This program needs the Shockwave Flash player, which is not installed on this computer or is too old for "
    "this movie, and its built-in movie player cannot play it.";

COLORREF SwapRedBlue(uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

MovieControl::MovieControl() {
    oleInitialized_ = SUCCEEDED(::OleInitialize(nullptr));
}

MovieControl::~MovieControl() {
    // The control goes before the system's OLE support does, and the bundled engine's module after both.
    movie_.reset();
    if (oleInitialized_) {
        ::OleUninitialize();
    }
    StopBundledEngine();
}

void MovieControl::StopBundledEngine() {
    if (!engine_) {
        return;
    }
    engine_.reset();
    // The form left the folder to this part while the engine's file was in it.
    package::RemoveTemporaryFolder(engineTemporaryFolder_, engineProgramFolder_);
}

bool MovieControl::TryCreateControl(MainForm& form, IClassFactory* factory) {
    movie_.reset();
    eventsConnected_ = false;
    MovieHost::Callbacks callbacks;
    callbacks.fsCommand = [this](const std::wstring& command, const std::wstring& arguments) {
        if (OnFSCommand) {
            OnFSCommand(command, arguments);
        }
    };
    callbacks.invalidatedRect = [hwnd = form.Handle()] { ::SendMessageA(hwnd, msg::kFindFrameWindow, 0, 0); };
    movie_ = MovieHost::Create(form.Handle(), std::move(callbacks), nullptr, factory);
    if (!movie_) {
        return false;
    }
    const uint32_t version = static_cast<uint32_t>(movie_->FlashVersion());
    return (version >> 16) >= static_cast<uint32_t>(form.State().Header.Version & 0xFF);
}

bool MovieControl::Create(MainForm& form) {
    if (!TryCreateControl(form)) {
        HandleMissingPlayer(form);
    }
    return movie_ != nullptr;
}

bool MovieControl::AskYesCancel(MainForm& form, const std::string& question) {
    forms::MessageDialogSpec spec;
    spec.text = question;
    spec.caption = "Confirm";
    spec.type = MB_YESNO | MB_ICONQUESTION;
    spec.buttons = {{IDNO, "Cancel"}};
    spec.owner = form.Handle();
    return ShowDialog(spec) == IDYES;
}

void MovieControl::HandleMissingPlayer(MainForm& form) {
    movie_.reset();
    const bool offered =
        form.Record().Get(fields::OfferPlayerInstall) != 0 || form.Record().Get(fields::OfferPlayerDownload) != 0;
    if (form.Record().Get(fields::OfferPlayerInstall) != 0) {
        OfferInstaller(form);
    } else if (form.Record().Get(fields::OfferPlayerDownload) != 0) {
        OfferDownload(form);
    }
    // A control the offers brought (even one still too old) is used; else the engine that travels with the program.
    if (movie_ || StartBundledEngine(form)) {
        return;
    }
    if (!offered) {
        forms::MessageDialogSpec spec;
        spec.text = kNoPlayerText;
        spec.caption = "";
        spec.type = MB_OK;
        spec.owner = form.Handle();
        ShowDialog(spec);
    }
}

bool MovieControl::StartBundledEngine(MainForm& form) {
    std::string folder;
    try {
        folder = form.MakeTemporaryFolder();
    } catch (const std::exception&) {
        return false;  // nowhere to write the engine: the start ends as without it
    }
    engine_ = BundledEngine::Start(folder, BundledEngine::ProgramResource());
    if (engine_) {
        engineTemporaryFolder_ = folder;
        engineProgramFolder_ = form.ProgramFolder();
        // The version check applies to the engine as to any control, with the player version it implements: a
        // movie made for a later player is not handed to it.
        if (!TryCreateControl(form, engine_->Factory())) {
            movie_.reset();
        }
    }
    if (!movie_) {
        // The start ends here: the engine goes, and the folder made for it (still empty) with it.
        engine_.reset();
        ::RemoveDirectoryA(folder.c_str());
        return false;
    }
    return true;
}

void MovieControl::OfferInstaller(MainForm& form) {
    const std::string question =
        FormatPrompt(form.Record().Get(fields::InstallPrompt), form.State().Header.Version & 0xFF);
    if (!AskYesCancel(form, question)) {
        return;
    }
    try {
        PackageReadRequest request;
        request.kind = package::PackageRead::Installer;
        request.packagePath = form.PackagePath();
        request.routing.systemTempPath = package::SystemTempPath();
        request.routeToStreams = true;
        request.extractPath = request.routing.systemTempPath;
        ReadPackage(form.Package(), request);
    } catch (const std::exception&) {
        // An unreadable package leaves no installer to run; the run below then fails and the retry decides.
    }
    RunAndWait(form.Package().playerInstallerPath, "", SW_SHOWNORMAL);
    ::Sleep(1111);
    TryCreateControl(form);
}

void MovieControl::OfferDownload(MainForm& form) {
    const std::string question =
        FormatPrompt(form.Record().Get(fields::DownloadPrompt), form.State().Header.Version & 0xFF);
    if (!AskYesCancel(form, question)) {
        return;
    }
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

void MovieControl::Activate(MainForm& form) {
    if (!movie_) {
        return;
    }
    movie_->PutString(dispid::kWMode, L"Transparent");
    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    movie_->ActivateWindowed(client);
}

void MovieControl::SetUpColours(MainForm& form) {
    if (!movie_) {
        return;
    }
    WindowState& state = form.State();
    const bool opaque = form.Surface() == WindowSurface::Opaque;
    const uint32_t movieColor = form.Surface() == WindowSurface::Layered ? 0 : state.Header.BackColor;
    state.BackColor = SwapRedBlue(movieColor) & 0xFFFFFF;
    const int32_t recordColor = form.Record().Get(fields::BackgroundColor);
    if (recordColor != package::kMovieBackgroundColor) {
        state.BackColor = static_cast<uint32_t>(recordColor);
    }
    if (form.StartupFailed()) {
        return;
    }
    // The nearest colour the screen shows: set it into a 32-bit bitmap and read it back.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    win::WindowDc windowDc(form.Handle());
    probeBitmap_.Reset(::CreateDIBSection(windowDc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    probeDc_.Reset(::CreateCompatibleDC(windowDc.Get()));
    if (!probeBitmap_ || !probeDc_) {
        return;
    }
    probePrevious_ = ::SelectObject(probeDc_.Get(), probeBitmap_.Get());
    state.BackColor = ::GetNearestColor(windowDc.Get(), state.BackColor);
    ::SetPixel(probeDc_.Get(), 2, 2, state.BackColor);
    if (!opaque) {
        movie_->PutInt(dispid::kBackgroundColor, static_cast<int32_t>(::GetPixel(probeDc_.Get(), 2, 2)));
    }
}

void MovieControl::ConnectEvents() {
    if (movie_ && !eventsConnected_) {
        eventsConnected_ = SUCCEEDED(movie_->ConnectEvents());
    }
}

void MovieControl::SetVariable(const std::string& name, const std::string& value) {
    if (movie_) {
        movie_->SetVariable(win::AnsiToWide(name), win::AnsiToWide(value));
    }
}

void MovieControl::Load(MainForm& form) {
    if (!movie_) {
        return;
    }
    WindowState& state = form.State();
    hooks::State().temporaryFolder = form.Package().temporaryFolder;
    hooks::State().cursorLocked = !form.Package().cursorFilePath.empty();
    // The movie goes to the control from one movable memory block: the load header, then the SWF bytes.
    std::vector<uint8_t>& movie = form.Package().movieStream->Bytes();
    const uint32_t swfLength = static_cast<uint32_t>(movie.size() - 8);
    const uint32_t loadHeader[2] = {0x55665566, swfLength};
    std::memcpy(movie.data(), loadHeader, sizeof loadHeader);
    win::UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, movie.size()));
    if (block) {
        if (void* target = ::GlobalLock(block.Get())) {
            std::memcpy(target, movie.data(), movie.size());
            ::GlobalUnlock(block.Get());
            movie_->LoadFromGlobal(block.Get());
        }
    }
    std::vector<uint8_t>().swap(movie);  // the movie's bytes are the control's now

    const int32_t version = movie_->FlashVersion();
    player6OrLater_ = version >= 0x60000;
    hooks::State().player6OrLater = player6OrLater_;
    isPlayer8_ = (static_cast<uint32_t>(version) & 0xFFFF0000u) == 0x80000u;

    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    if (probeDc_) {
        movie_->DrawContent(probeDc_.Get(), client);
        state.BackColor = ::GetPixel(probeDc_.Get(), 2, 2) & 0xFFFFFF;
    }
    state.KeyColor = SwapRedBlue(state.BackColor);
    movie_->ActivateWindowless(client);
    movie_->PutBool(dispid::kMenu, true);
    const bool opaque = form.Surface() == WindowSurface::Opaque;
    movie_->PutString(dispid::kWMode, opaque ? L"Opaque" : L"Transparent");
    if (!opaque) {
        movie_->PutInt(dispid::kBackgroundColor, static_cast<int32_t>(state.BackColor));
    }
    if (probeDc_) {
        ::SelectObject(probeDc_.Get(), probePrevious_);
    }
    probeDc_.Reset();
    probeBitmap_.Reset();
}

void MovieControl::SetQuality(int32_t quality) {
    if (!movie_) {
        return;
    }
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

void MovieControl::SetLoop(bool loop) {
    if (movie_) {
        movie_->PutBool(dispid::kLoop, loop);
    }
}

void MovieControl::Play() {
    if (movie_) {
        movie_->Play();
    }
}

}  // namespace player
