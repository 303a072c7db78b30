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
#include "player/Monitors.h"
#include "player/MovieHeader.h"
#include "player/MovieHost.h"
#include "player/WindowProcedure.h"
#include "win/UniqueHandle.h"

namespace player {

// Installed player is 6 or later: file names escaped with "_" and two hex digits are accepted.
extern bool Player6OrLater;

class PlayerFormParts : public PendingFormParts {
public:
    PlayerFormParts();
    ~PlayerFormParts() override;

    void ChooseDisplayArea(TfrmMain& form) override;
    void FreeCloneWindows(TfrmMain& form) override;
    bool CreateMovieControl(TfrmMain& form) override;
    void SetUpMovieControl(TfrmMain& form) override;
    void ConnectCommandDispatcher(TfrmMain& form) override;
    void SetMovieVariable(TfrmMain& form, const std::string& name, const std::string& value) override;
    void LoadMovie(TfrmMain& form) override;
    void SetMovieQuality(TfrmMain& form, int32_t quality) override;
    void SetMovieLoop(TfrmMain& form, bool loop) override;
    void PlayMovie(TfrmMain& form) override;
    // The window on screen (ShowSequence.cpp, WindowProcedure.cpp, PlayerPartsShow.cpp).
    void RunShowSequence(TfrmMain& form) override;
    void LoadPreferences(TfrmMain& form) override;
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
    bool TryCreateControl(TfrmMain& form);
    void HandleMissingPlayer(TfrmMain& form);
    void OfferInstaller(TfrmMain& form);
    void OfferDownload(TfrmMain& form);
    bool AskYesCancel(TfrmMain& form, const std::string& question);
    void InstallMainWindow(TfrmMain& form);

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
