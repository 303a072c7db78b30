// The player's import hooks as a part of the main form: the patches of the movie control, the URL library and the
// shell utility library, the context menu edit, and the in-memory files handed to the movie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/PartSeams.h"

namespace player {

class MainForm;

class MovieImportHooks : public ImportHookSeam {
public:
    explicit MovieImportHooks(const MainForm& form) : form_(form) {}
    // Right after the control exists and before it loads any file: from then on every file, URL, sound, cursor,
    // key and menu call it makes goes through the replacements.
    void InstallPatches() override;
    void SetFile(const std::string& name, const std::vector<uint8_t>& content) override;

private:
    const MainForm& form_;
};

}  // namespace player
