// Examining players and finding the built one.
#include "Template.h"

#include <filesystem>

#include "package/PackageFiles.h"
#include "package/PackageFormat.h"
#include "package/XovExeAppender.h"

namespace packager {

namespace fs = std::filesystem;

namespace {

// PE machine values for x86 and x86-64; FindTemplate compares a candidate's machine with the one
// its width asks for.
constexpr uint16_t kMachineX86 = 0x014C;
constexpr uint16_t kMachineX64 = 0x8664;

}  // namespace

ProgramFacts ExamineProgram(const std::string& path) {
    std::unique_ptr<package::ByteSource> source = package::StdFileSystem::Instance().OpenRead(path);
    ProgramFacts facts;
    uint8_t dos[64] = {};
    // The 64-byte DOS header must be read in full and start with "MZ"; its offset 0x3C holds where
    // the PE signature lies.
    if (source->ReadAt(0, dos, sizeof(dos)) == sizeof(dos) && dos[0] == 'M' && dos[1] == 'Z') {
        const uint32_t peOffset = package::ReadU32(dos + 0x3C);
        uint8_t pe[26] = {};
        // The 26 bytes cover the "PE\0\0" signature, the file header (machine at bytes 4-5) and
        // the optional header's magic at 24-25, all little-endian.
        if (source->ReadAt(peOffset, pe, sizeof(pe)) == sizeof(pe) && pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 &&
            pe[3] == 0) {
            const uint16_t optionalMagic = uint16_t(pe[24] | pe[25] << 8);
            facts.windowsProgram = optionalMagic == 0x10B || optionalMagic == 0x20B;
            // The machine is kept even when the magic is neither 0x10B (PE32) nor 0x20B (PE32+).
            facts.machine = uint16_t(pe[4] | pe[5] << 8);
        }
    }
    // Checked even when no PE header was found.
    facts.carriesPackage = package::FindLastSessionHeader(*source) >= 0;
    return facts;
}

std::string MachineName(uint16_t machine) {
    if (machine == kMachineX86) {
        return "32-bit";
    }
    if (machine == kMachineX64) {
        return "64-bit";
    }
    // Other machines show in decimal: 0xAA64 gives "machine 43620".
    return "machine " + std::to_string(machine);
}

std::string FindTemplate(bool wide, std::vector<std::string>& looked) {
    const uint16_t wanted = wide ? kMachineX64 : kMachineX86;
    const std::string self = package::StdFileSystem::Instance().CurrentExecutablePath();
    if (self.empty()) {
        return "";
    }
    const fs::path folder = fs::path(self).parent_path();
    std::vector<fs::path> candidates = {folder / "projector.exe"};
    // A packager of the build tree (build/<preset>/bin) takes the player of the Windows preset of that width.
    if (folder.filename() == "bin") {
        candidates.push_back(folder.parent_path().parent_path() / (wide ? "windows64" : "windows") / "bin" /
                             "projector.exe");
    }
    for (const fs::path& candidate : candidates) {
        const std::string path = candidate.lexically_normal().string();
        // Missing candidates are recorded too, so the caller can list every path tried.
        looked.push_back(path);
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
        try {
            const ProgramFacts facts = ExamineProgram(path);
            // A program that already carries a package is passed over.
            if (facts.windowsProgram && facts.machine == wanted && !facts.carriesPackage) {
                return path;
            }
        } catch (const package::PackageError&) {
        }
    }
    return "";
}

}  // namespace packager
