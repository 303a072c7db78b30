// The main form: reads its package while its window is made, then runs its creation sequence, and takes everything
// down again in a fixed order when the application ends. It owns its parts (the display area, the movie control, the
// window on screen) and the state they share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "forms/Form.h"
#include "package/ItemRouting.h"
#include "package/SettingsRecord.h"
#include "package/XovExeAppender.h"
#include "player/MonitorChoice.h"
#include "player/MovieCommands.h"
#include "player/MovieControl.h"
#include "player/MovieImportHooks.h"
#include "player/PartSeams.h"
#include "player/PlayerMenu.h"
#include "player/UserPreferences.h"
#include "player/WindowDocking.h"
#include "player/WindowDrag.h"
#include "player/WindowState.h"
#include "player/WindowSurface.h"
#include "win/UniqueHandle.h"

namespace forms {
class TfrmProgress;
}

namespace player {

class MainWindow;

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
inline constexpr int kQuitPasswordRefused = 4;  // three wrong passwords, or the prompt cancelled

struct StartupOptions {
    std::string exePath;                 // the running executable; empty: asked from the system
    std::string packagePath;             // the file whose package is read; empty: the running executable itself
    std::vector<std::string> arguments;  // command-line arguments after the program name
    bool commandMode = false;            // "/c": the window never shows
    int32_t requestedMonitor = -1;       // "/m:": 0 all monitors, N one of them, -1 none
};

class MainForm : public forms::Form {
public:
    // The form owns its parts; `seams` stands in for parts not built yet, and a test may lend its own movie control.
    MainForm(forms::Application& application,
             StartupOptions options,
             PartSeams seams = {},
             MovieControl* movieControl = nullptr);
    ~MainForm() override;

    // The main form while it exists (null before and after).
    static MainForm* Current();

    // Makes the window (the window-parameter step reads the package first), then runs FormCreate. An error that
    // ends FormCreate is reported by the application.
    void Load();
    void FormCreate();
    void FormDestroy();
    // Shows the window: the main window's show sequence (nothing when the start failed).
    void Show() override;

    // The installer read: extracts the movie player's installer item into the system temporary folder and returns
    // its full path (also kept as Package().playerInstallerPath); empty when the package holds none. Throws the
    // package reader's errors.
    std::string InstallerRead();

    // Progress of the files read (connected only when the record asks for the progress window).
    void XovExeAppProgress(package::TXovExeAppender& sender, const std::string& fileName, int percentage, bool& abort);
    void XovExeAppProgressFile(package::TXovExeAppender& sender,
                               const std::string& fileName,
                               int percentage,
                               bool& abort);

    forms::Application& App() const { return app_; }
    const StartupOptions& Options() const { return options_; }
    std::string ProgramFolder() const;
    // The file whose package is read: the one named in the options, else the running executable.
    const std::string& PackagePath() const;
    // How the window shows the movie: decided once from the record and the system when the window is made.
    WindowSurface Surface() const { return surface_; }

    // The form's data: the settings record (read while the window is made, then only read) and what the reads of
    // the package produced.
    const package::SettingsRecord& Record() const { return record_; }
    // The movie's commands change settings while it plays (movement, window rules).
    package::SettingsRecord& MutableRecord() { return record_; }
    package::PackageItems& Package() { return package_; }
    const package::PackageItems& Package() const { return package_; }
    const std::string& InstanceSuffix() const { return instanceSuffix_; }
    const std::string& WorkingFolder() const { return workingFolder_; }  // without a trailing backslash
    // This run's temporary folder (without a trailing backslash), made on first use: by the creation sequence's
    // folder step, or earlier by the movie control when it needs the folder for the bundled engine. Throws
    // PackageError when it cannot be made.
    const std::string& MakeTemporaryFolder();

    // How the start went: aborted (a second instance, a refused password), failed (nothing to take down but the
    // instance mutex and the plug-ins), started in command mode ("/c"), or complete.
    bool StartupAborted() const { return startupAborted_; }
    bool StartupFailed() const { return startupFailed_; }
    bool CommandMode() const { return commandMode_; }
    bool CreationComplete() const { return creationComplete_; }

    // The state the parts share.
    WindowState& State() { return state_; }
    const WindowState& State() const { return state_; }

    // The parts.
    MonitorChoice& Monitor() { return monitor_; }
    MovieControl& Movie() { return *movie_; }
    // The window on screen; null until the movie control is set up (or the window is first shown).
    MainWindow* Window() const { return window_.get(); }
    // The movie command interface, once the movie's events are connected.
    MovieCommands* Commands() const { return commands_.get(); }
    ImportHookSeam& ImportHooks() const { return *seams_.importHooks; }
    // Moving and sizing the window with the mouse, and docking it to a screen edge.
    WindowDrag& Drag() { return drag_; }
    WindowDocking& Docking() { return docking_; }
    // The user preferences, their dialog and menu toggles.
    UserPreferences& Preferences() { return *preferences_; }
    // The context menu (PopupMenu1), for the window's right clicks and the control's own menu.
    PlayerMenu& Menu() { return menu_; }

    // What the progress window showed last (kept for the test of the item bar).
    int LastItemPercent() const { return lastItemPercent_; }

private:
    // The window-parameter step: reads the package, then chooses class and styles.
    forms::WindowParams CreateParams();
    void FirstRead();
    void ProbeRead();
    // False when the user closed the progress window.
    bool FilesRead();
    void SetEnvironmentValues();
    void MakeTopmost();
    // The start-up password; false when it was refused (the program then ends with kQuitPasswordRefused).
    bool PasswordAccepted();
    // Ends a start whose package or movie cannot be played: the reason in a box, then the quit code.
    void FailStart(const std::string& reason, int quitCode);
    // Makes the main window for this form's window unless it is there already; false without a movie control.
    bool MakeMainWindow();

    forms::Application& app_;
    StartupOptions options_;
    PartSeams seams_;
    MovieImportHooks importHooks_{*this};  // the import hooks unless a test puts its own seam in
    forms::TfrmProgress* progress_ = nullptr;
    WindowSurface surface_ = WindowSurface::Opaque;
    bool created_ = false;
    bool destroyed_ = false;

    package::SettingsRecord record_;
    package::PackageItems package_;
    std::string instanceSuffix_;
    std::string workingFolder_;
    std::string temporaryFolderPath_;  // as created, without a trailing backslash
    win::UniqueMutex temporaryFolderMutex_;
    win::UniqueMutex instanceMutex_;
    bool startupAborted_ = false;
    bool startupFailed_ = false;
    bool commandMode_ = false;
    bool creationComplete_ = false;
    int lastItemPercent_ = -1;
    WindowState state_;

    // The parts, in the order they are made; the window goes first and the movie control after it.
    std::unique_ptr<UserPreferences> preferences_;
    MonitorChoice monitor_;
    std::unique_ptr<MovieControl> ownMovie_;
    MovieControl* movie_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MovieCommands> commands_;
    WindowDrag drag_{*this};
    WindowDocking docking_{*this};
    PlayerMenu menu_{*this};
};

}  // namespace player
