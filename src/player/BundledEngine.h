// The movie engine the player carries inside itself, for machines where no movie control can be created: its module
// is written from the program's resources into the run's temporary folder, loaded as a library, and asked for its
// class object directly, with no registration.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "win/ComPtr.h"

namespace player {

// The engine module's resource in the program (RCDATA).
inline constexpr char kEngineResourceName[] = "ENGINEMODULE";
// Where the module goes, relative to the temporary folder: a name the control module lookup knows, in a folder of
// its own so that no packaged item of the same name collides with the loaded file.
inline constexpr char kEngineFolderName[] = "engine";
inline constexpr char kEngineFileName[] = "Flash.ocx";

class BundledEngine {
public:
    // Writes `module` into `temporaryFolder` (with or without a trailing backslash), loads it and takes its class
    // object for the movie control's class. Null, with nothing left behind, when any step fails; *result then says
    // why.
    static std::unique_ptr<BundledEngine> Start(const std::string& temporaryFolder,
                                                std::string_view module,
                                                HRESULT* result = nullptr);
    // The module bytes carried by this program; empty when it carries none.
    static std::string_view ProgramResource();

    // Releases the class object, unloads the module when it has no more objects, and deletes its file and folder.
    // A module that cannot be unloaded keeps its file until the next restart.
    ~BundledEngine();
    BundledEngine(const BundledEngine&) = delete;
    BundledEngine& operator=(const BundledEngine&) = delete;

    IClassFactory* Factory() const { return factory_.Get(); }
    HMODULE Module() const { return module_; }
    const std::string& Path() const { return path_; }

private:
    BundledEngine() = default;

    std::string folder_;
    std::string path_;
    HMODULE module_ = nullptr;
    win::ComPtr<IClassFactory> factory_;
};

// The loaded bundled engine's module while one is in use (null otherwise): the control module lookup prefers it.
HMODULE BundledEngineModule();

}  // namespace player
