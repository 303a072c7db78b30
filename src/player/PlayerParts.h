// The player's own implementation of the main form's steps that are built so far: the display area, and the movie
// control's creation (with the version check and the installer or download offer), set-up, loading and
// configuration. Steps of parts not built yet keep PendingFormParts' behaviour.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/MessageDialog.h"
#include "player/CloneForm.h"
#include "player/FormParts.h"
#include "player/MainWindow.h"
#include "player/Monitors.h"
#include "player/MovieHeader.h"
#include "player/MovieHost.h"
#include "win/UniqueHandle.h"

namespace player {

// Installed player is 6 or later: file names escaped with "_" and two hex digits are accepted.
extern bool Player6OrLater;

class PlayerFormParts : public PendingFormParts {
public:
    PlayerFormParts();
    ~PlayerFormParts() override;

    void ChooseDisplayArea(MainForm& form) override;
    void FreeCloneWindows(MainForm& form) override;
    bool CreateMovieControl(MainForm& form) override;
    void SetUpMovieControl(MainForm& form) override;
    void ConnectCommandDispatcher(MainForm& form) override;
    void SetMovieVariable(MainForm& form, const std::string& name, const std::string& value) override;
    void LoadMovie(MainForm& form) override;
    void InstallImportPatches(MainForm& form) override;
    void SetMovieQuality(MainForm& form, int32_t quality) override;
    void SetMovieLoop(MainForm& form, bool loop) override;
    void PlayMovie(MainForm& form) override;
    // The window on screen (ShowSequence.cpp, WindowProcedure.cpp, PlayerPartsShow.cpp).
    void RunShowSequence(MainForm& form) override;
    void LoadPreferences(MainForm& form) override;
    int Preference(const std::string& name) override;
    MainWindow* Window() const { return window_.get(); }
    // Steps of parts not built yet that the window calls; replaced by those parts (or by tests).
    void SetShowHooks(ShowHooks& hooks) { hooks_ = &hooks; }

    // Releases the control before the window it is sited on goes away.
    void ReleaseMovieControl();

    MovieHost* Movie() const { return movie_.get(); }
    const MovieHeader& Header() const { return header_; }
    bool IsPlayer8() const { return isPlayer8_; }
    const MonitorTable& Monitors() const { return monitors_; }
    const std::vector<std::unique_ptr<TfrmClone>>& CloneWindows() const { return clones_; }

    // Where FSCommand events go once the dispatcher is connected.
    std::function<void(const std::wstring& command, const std::wstring& arguments)> OnFSCommand;
    // Shows the install and download questions and the error box; tests may answer without a window.
    forms::MessageDialogFunction ShowDialog = forms::ShowMessageDialog;

private:
    bool TryCreateControl(MainForm& form);
    void HandleMissingPlayer(MainForm& form);
    void OfferInstaller(MainForm& form);
    void OfferDownload(MainForm& form);
    bool AskYesCancel(MainForm& form, const std::string& question);
    void InstallMainWindow(MainForm& form);

    std::unique_ptr<MovieHost> movie_;
    MovieHeader header_;
    bool isPlayer8_ = false;
    bool eventsConnected_ = false;
    MonitorTable monitors_;
    std::vector<std::unique_ptr<TfrmClone>> clones_;
    // The 10 x 10 bitmap that tells the nearest colour the screen shows, kept from set-up to configuration.
    win::UniqueBitmap probeBitmap_;
    win::UniqueDc probeDc_;
    HGDIOBJ probePrevious_ = nullptr;
    bool oleInitialized_ = false;
    ShowHooks defaultHooks_;
    ShowHooks* hooks_ = &defaultHooks_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace player
