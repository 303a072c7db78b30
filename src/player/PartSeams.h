// Seams for parts of the player that are not built yet but that the main form or its window already calls. Each seam
// has only the calls made today, and its default does nothing; tests put recorders in. A part, once built, becomes a
// class of its own owned by the form, and its seam goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace player {

// Plug-ins: loaded once the files are read (not in command mode), told before the window shows, unloaded first
// when the form goes away.
class PluginSeam {
public:
    virtual ~PluginSeam() = default;
    virtual void Load() {}
    virtual void BeforeShow() {}
    virtual void Unload() {}
};

// Companion programs: the command line the record asks to run before the window shows.
class CompanionSeam {
public:
    virtual ~CompanionSeam() = default;
    virtual void Run(const std::string& /*commandLine*/) {}
};

// The input hook library: installed once the preferences are known, removed when the form goes away.
class InputHookSeam {
public:
    virtual ~InputHookSeam() = default;
    virtual void Install() {}
    virtual void Remove() {}
};

// The import patches of the movie control and the in-memory file table they serve: the patches go in right after
// the control is created; the files are handed over when the window first shows and when another program sends
// one (WM_COPYDATA of kind kCopiedFileKind).
class ImportHookSeam {
public:
    virtual ~ImportHookSeam() = default;
    virtual void InstallPatches() {}
    virtual void SetFile(const std::string& /*name*/, const std::vector<uint8_t>& /*content*/) {}
};

// What the desktop preferences switch on in parts not built yet, one seam each: the tray icon, the desktop
// shortcut, the entry that starts the program at log-on, and the sound (the movie's mute state and the background
// MIDI/audio).
class TraySeam {
public:
    virtual ~TraySeam() = default;
    virtual void MoveToTray() {}
    virtual void RemoveIcon() {}
};
class DesktopIconSeam {
public:
    virtual ~DesktopIconSeam() = default;
    virtual void Apply(bool /*present*/) {}
};
class StartupEntrySeam {
public:
    virtual ~StartupEntrySeam() = default;
    virtual void Apply(bool /*present*/) {}
};
class SoundSeam {
public:
    virtual ~SoundSeam() = default;
    virtual void SetMovieMuted(bool /*muted*/) {}
    virtual void SetBackgroundAudio(bool /*playing*/) {}
};

// The start-up sequence's pauses: the progress window stays up for a minimum time, in steps between which its
// messages are handled. Null: the thread sleeps; tests count the steps instead of timing them.
class PauseSeam {
public:
    virtual ~PauseSeam() = default;
    virtual void Pause(uint32_t /*milliseconds*/) {}
};

// The seams a form is made with; a null member means the do-nothing default.
struct PartSeams {
    PluginSeam* plugins = nullptr;
    CompanionSeam* companions = nullptr;
    InputHookSeam* inputHooks = nullptr;
    ImportHookSeam* importHooks = nullptr;
    TraySeam* tray = nullptr;
    DesktopIconSeam* desktopIcon = nullptr;
    StartupEntrySeam* startupEntry = nullptr;
    SoundSeam* sound = nullptr;
    PauseSeam* pause = nullptr;
};

}  // namespace player
