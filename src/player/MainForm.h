// The main form: reads its package while its window is made, then runs the numbered creation sequence, and
// takes everything down again in a fixed order when the application ends.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Form.h"
#include "package/ItemRouting.h"
#include "package/SettingsRecord.h"
#include "package/XovExeAppender.h"
#include "player/FormParts.h"
#include "player/WindowSurface.h"
#include "win/UniqueHandle.h"

namespace forms {
class TfrmProgress;
}

namespace player {

// Process-wide values decided once before any form exists.
extern bool LayeredWindowsInUse;  // the system offers layered windows; the form's own choice is its Surface()
extern bool IsWindows95;
extern bool IsWindowsNT4;
extern UINT RunnerServerMessage;  // "OrvantaSRunnerSvrMessage"
void InitializeSystemValues();

// Quit codes the creation asks the application for.
inline constexpr int kQuitSettingsMissing = 1;
inline constexpr int kQuitPackageUnreadable = 2;
inline constexpr int kQuitNoMovieControl = 3;

struct StartupOptions {
    std::string exePath;                 // the running executable; empty: asked from the system
    std::string packagePath;             // the file whose package is read; empty: the running executable itself
    std::vector<std::string> arguments;  // command-line arguments after the program name
};

using SetLayeredWindowAttributesFunction = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
using UpdateLayeredWindowFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, void*, DWORD);

class MainForm : public forms::Form {
public:
    MainForm(forms::Application& application, FormParts& parts, StartupOptions options);
    ~MainForm() override;

    // The main form while it exists (null before and after).
    static MainForm* Current();

    // Makes the window (the window-parameter step reads the package first), then runs FormCreate. An error that
    // ends FormCreate is reported by the application.
    void Load();
    void FormCreate();
    void FormDestroy();
    // Showing the main form is the show sequence's business.
    void Show() override;

    // The installer read: extracts the movie player's installer item into the system temporary folder and returns
    // its full path (also kept as Package.playerInstallerPath); empty when the package holds none. Throws the
    // package reader's errors.
    std::string InstallerRead();

    // Progress of the files read (connected only when the record asks for the progress window).
    void XovExeAppProgress(package::TXovExeAppender& sender, const std::string& fileName, int percentage, bool& abort);
    void XovExeAppProgressFile(package::TXovExeAppender& sender,
                               const std::string& fileName,
                               int percentage,
                               bool& abort);

    forms::Application& App() const { return app_; }
    FormParts& Parts() const { return parts_; }
    const StartupOptions& Options() const { return options_; }
    std::string ProgramFolder() const;
    // How the window shows the movie: decided once from the record and the system when the window is made.
    WindowSurface Surface() const { return surface_; }

    // The settings record and what the reads of the package produced.
    package::SettingsRecord Record;
    package::PackageItems Package;
    std::string InstanceSuffix;
    std::string WorkingFolder;  // without a trailing backslash
    win::UniqueMutex TemporaryFolderMutex;

    // Start-up state.
    bool StartupAborted = false;
    bool StartupFailed = false;
    bool CommandMode = false;
    bool CloseEnabled = true;
    bool CreationComplete = false;
    bool AreaFromMovie = false;
    win::UniqueMutex InstanceMutex;

    // Display area (set by the monitor choice), desktop size and bounds.
    int32_t ChosenMonitor = -1;
    RECT MonitorRect{};
    RECT WorkRect{};
    int32_t DesktopWidth = 0;
    int32_t DesktopHeight = 0;
    RECT DesktopBounds{};

    uint32_t BackColor = 0;
    uint32_t KeyColor = 0;
    float MovieFrameRate = 12.0f;
    std::array<int32_t, 3> PaintHistory{};
    int32_t PaintCount = 0;
    int32_t CurrentBouncingSpeed = 0;
    SetLayeredWindowAttributesFunction SetLayeredWindowAttributesProc = nullptr;
    UpdateLayeredWindowFunction UpdateLayeredWindowProc = nullptr;

    // What the progress window showed last (kept for the test of the item bar).
    int LastItemPercent = -1;

private:
    // The window-parameter step: reads the package, then chooses class and styles.
    forms::WindowParams CreateParams();
    void FirstRead();
    void ProbeRead();
    // False when the user closed the progress window.
    bool FilesRead();
    void SetEnvironmentValues();
    void MakeTopmost();

    forms::Application& app_;
    FormParts& parts_;
    StartupOptions options_;
    forms::TfrmProgress* progress_ = nullptr;
    WindowSurface surface_ = WindowSurface::Opaque;
    bool created_ = false;
    bool destroyed_ = false;
    std::string temporaryFolderPath_;  // as created, without a trailing backslash
};

}  // namespace player
