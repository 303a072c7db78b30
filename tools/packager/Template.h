// The player a package is appended to: what kind of program a file is, and where the built player (the template)
// lies when the author names none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packager {

struct ProgramFacts {
    bool windowsProgram = false;  // an MZ image with a PE header
    uint16_t machine = 0;         // 0x014C x86, 0x8664 x86-64
    bool carriesPackage = false;  // a session header near the end: already a packed program
};

// Reads the file's headers. Throws package::PackageError when it cannot be read.
ProgramFacts ExamineProgram(const std::string& path);
std::string MachineName(uint16_t machine);  // "32-bit", "64-bit" or the number

// The built player of that width found from the packager's own folder, or empty; `looked` receives the paths
// tried, in order: projector.exe beside the packager (when its width matches), then the player of the build tree,
// build/windows/bin/projector.exe or build/windows64/bin/projector.exe, for a packager in build/<preset>/bin.
std::string FindTemplate(bool wide, std::vector<std::string>& looked);

}  // namespace packager
