// The movie control on the main form: its creation with the version check (and, when it is missing or too old, the
// author's installer or download offer), its set-up on the window, the movie's loading and its configuration. The
// only part that owns the control's host; the window borrows the host once the control exists.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/MessageDialog.h"
#include "player/BundledEngine.h"
#include "player/MovieHost.h"
#include "win/UniqueHandle.h"

namespace player {

class MainForm;

class MovieControl {
public:
    MovieControl();
    virtual ~MovieControl();
    MovieControl(const MovieControl&) = delete;
    MovieControl& operator=(const MovieControl&) = delete;

    // The steps of the form's creation. Tests replace them to run the creation without a control; every other step
    // does nothing while there is no control.
    // Creates the control; when it is missing or too old, makes the installer or download offer and, when there is
    // still no control after it, starts the engine bundled with the program. False when none of them gives a control.
    virtual bool Create(MainForm& form);
    // Activates the control with a window of its own on the form's window.
    void Activate(MainForm& form);
    // The background colour: the record's or the movie's, as the screen shows it.
    void SetUpColours(MainForm& form);
    // Connects the control's events; FSCommand then goes to OnFSCommand.
    void ConnectEvents();
    virtual void SetVariable(const std::string& name, const std::string& value);
    // Loads the movie from the package's movie stream (whose bytes the control then owns), then switches the control
    // to windowless with the window mode of the form's surface.
    virtual void Load(MainForm& form);
    virtual void SetQuality(int32_t quality);
    virtual void SetLoop(bool loop);
    virtual void Play();

    // The control's host; null until the control exists.
    MovieHost* Host() const { return movie_.get(); }
    // The installed player is 6 or later (file names escaped with "_" and two hex digits are accepted), or 8.
    bool Player6OrLater() const { return player6OrLater_; }
    bool IsPlayer8() const { return isPlayer8_; }
    // The control is the bundled engine, whose file stays in the temporary folder while it is loaded: the folder is
    // removed after it, when this part ends.
    bool UsesBundledEngine() const { return engine_ != nullptr; }

    // Where FSCommand events go once the events are connected.
    std::function<void(const std::wstring& command, const std::wstring& arguments)> OnFSCommand;
    // Shows the install and download questions and the error box; tests may answer without a window.
    forms::MessageDialogFunction ShowDialog = forms::ShowMessageDialog;

private:
    bool TryCreateControl(MainForm& form, IClassFactory* factory = nullptr);
    void HandleMissingPlayer(MainForm& form);
    bool StartBundledEngine(MainForm& form);
    void StopBundledEngine();
    void OfferInstaller(MainForm& form);
    void OfferDownload(MainForm& form);
    bool AskYesCancel(MainForm& form, const std::string& question);

    std::unique_ptr<MovieHost> movie_;
    // The bundled engine's module and file; they outlive the control made from it.
    std::unique_ptr<BundledEngine> engine_;
    std::string engineTemporaryFolder_;
    std::string engineProgramFolder_;
    bool player6OrLater_ = false;
    bool isPlayer8_ = false;
    bool eventsConnected_ = false;
    // The 10 x 10 bitmap that tells the nearest colour the screen shows, kept from set-up to loading.
    win::UniqueBitmap probeBitmap_;
    win::UniqueDc probeDc_;
    HGDIOBJ probePrevious_ = nullptr;
    bool oleInitialized_ = false;
};

}  // namespace player
