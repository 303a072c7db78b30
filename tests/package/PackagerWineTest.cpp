// packager.exe under Wine: a build, inspect and extract round trip with Windows paths, and the icon and version
// information of a packed program read back through the system.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFolder.h"
#include "TestProcess.h"

using testing_support::BinFolder;
using testing_support::Quote;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TestFolder;

// Builds a packed program, inspects and extracts it, then checks the failure paths and an in-place
// change. Later steps reuse out.exe and the back folder made by earlier ones, so the order of the
// steps matters.
TEST(PackagerExe, BuildInspectExtractRoundTrip) {
    TestFolder dir;
    const std::string packager = Quote(BinFolder() + "\\packager.exe");
    // The movie is 2000 filler bytes after a four-byte header, so the byte-for-byte compare after
    // extract covers a long payload.
    const std::string movie = "FWS\x06" + std::string(2000, 'm');
    // The smallest Windows program image the packager accepts as a player: MZ, then a PE header.
    std::string player(0x40, '\0');
    player[0] = 'M';
    player[1] = 'Z';
    // Offset 0x3C holds e_lfanew, the offset of the PE signature; 0x40 puts the signature right
    // after this 64-byte stub.
    player[0x3C] = 0x40;
    // After "PE\0\0" come the machine field 0x14C and 18 zero bytes, so the magic 0x10B lands at
    // signature + 24. ProgramKindTest maps that machine and magic pair to a 32-bit Windows
    // program.
    player += std::string("PE\0\0\x4c\x01", 6) + std::string(18, '\0') + std::string("\x0b\x01", 2) + "stand-in";
    dir.WriteFile("stand-in.exe", player);
    dir.WriteFile("work\\movie.swf", movie);
    dir.WriteFile("work\\files\\readme.txt", "read me");
    // Relative paths are taken from the manifest's folder, not from the working folder of the run.
    dir.WriteFile("work\\manifest.json",
                  R"({"movie": "movie.swf", "settings": {"Title": "Wine", "WindowWidth": 640},
                      "files": [{"path": "files\\readme.txt", "tag": "docs\\sub\\"}]})");

    // The working folder is dir, not work, so finding movie.swf and files\readme.txt shows that
    // paths resolve against the manifest's folder.
    const auto built = RunProgram(packager + " build " + Quote(dir / "work\\manifest.json") + " -o " +
                                      Quote(dir / "out.exe") + " --projector " + Quote(dir / "stand-in.exe"),
                                  dir.Path());
    ASSERT_EQ(built.exitCode, 0u) << built.output << built.errors;
    // The packed file begins with the player's bytes unchanged.
    EXPECT_EQ(ReadFileBytes(dir / "out.exe").substr(0, player.size()), player);

    const auto inspected = RunProgram(packager + " inspect " + Quote(dir / "out.exe") + " --json", dir.Path());
    ASSERT_EQ(inspected.exitCode, 0u) << inspected.errors;
    EXPECT_NE(inspected.output.find("\"Title\": \"Wine\""), std::string::npos) << inspected.output;
    EXPECT_NE(inspected.output.find("\"WindowWidth\": 640"), std::string::npos);
    EXPECT_NE(inspected.output.find("\"tag\": \"docs\\\\sub\\\\\""), std::string::npos);

    const auto extracted =
        RunProgram(packager + " extract " + Quote(dir / "out.exe") + " " + Quote(dir / "back"), dir.Path());
    ASSERT_EQ(extracted.exitCode, 0u) << extracted.errors;
    EXPECT_EQ(ReadFileBytes(dir / "back\\movie.swf"), movie);
    // A tag that ends in a backslash acts as a folder: readme.txt keeps its name and lands under
    // back\docs\sub.
    EXPECT_EQ(ReadFileBytes(dir / "back\\docs\\sub\\readme.txt"), "read me");

    const auto bad = RunProgram(packager + " build " + Quote(dir / "work\\manifest.json") + " -o " +
                                    Quote(dir / "bad.exe") + " --projector " + Quote(dir / "missing.exe"),
                                dir.Path());
    // A missing --projector file gives exit code 2, which is separate from the code 1 used below
    // for a refused extract.
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_NE(bad.errors.find("--projector: file not found"), std::string::npos) << bad.errors;

    // Extract refuses to overwrite, and prints Windows paths here.
    const auto again =
        RunProgram(packager + " extract " + Quote(dir / "out.exe") + " " + Quote(dir / "back"), dir.Path());
    // The back folder already holds the first extract's files, so this second run must fail and
    // point to --force.
    EXPECT_EQ(again.exitCode, 1u);
    EXPECT_NE(again.errors.find("--force"), std::string::npos) << again.errors;
    // This reads the first extract's listing, not the refused one's.
    EXPECT_NE(extracted.output.find("back\\docs\\sub\\readme.txt"), std::string::npos) << extracted.output;

    // set in place under Windows, where a file is replaced by a rename over it.
    const auto set = RunProgram(packager + " set " + Quote(dir / "out.exe") + " WindowWidth=800", dir.Path());
    ASSERT_EQ(set.exitCode, 0u) << set.errors;
    // A fresh inspect reads the rewritten out.exe, so 800 shows the new value reached the file.
    const auto after = RunProgram(packager + " inspect " + Quote(dir / "out.exe") + " --json", dir.Path());
    EXPECT_NE(after.output.find("\"WindowWidth\": 800"), std::string::npos) << after.output;
}

namespace {

// An icon file with one 16 x 16 32-bit image.
std::string IconFile() {
    // A 40-byte bitmap header, then 16 x 16 pixels of 4 bytes, then a 1-bit mask of 16 rows padded
    // to 4 bytes each: 40 + 1024 + 64 = 1128 bytes.
    std::string image(40 + 16 * 16 * 4 + 16 * 4, '\0');
    image[0] = 40;
    image[4] = 16;
    // The height is 32, twice the 16 rows, because an icon bitmap counts the colour rows and the
    // mask rows together.
    image[8] = 32;
    image[12] = 1;
    image[14] = 32;
    for (size_t i = 40; i < 40 + 16 * 16 * 4; i += 4) {
        // Pixels are stored blue, green, red, alpha, so setting the third and fourth bytes gives
        // opaque red; the all-zero mask leaves every pixel shown.
        image[i + 2] = char(0xFF);
        image[i + 3] = char(0xFF);
    }
    // 1128 is 0x468, so the size bytes written are 0x68 and 0x04 with the upper two left at zero;
    // this holds only for images under 64 KiB.
    const uint32_t size = uint32_t(image.size());
    // 22 equals the 14 + 8 bytes placed before the image, so it is the image's offset in the file.
    return std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14) +
           std::string{char(size & 0xFF), char(size >> 8 & 0xFF), 0, 0, 22, 0, 0, 0} + image;
}

// Looks up one named string in the version block; on failure it returns "<missing>", so the
// EXPECT_EQ calls print a mismatch instead of reading a null pointer.
std::string VersionString(const std::vector<char>& block, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) {
        return "<missing>";
    }
    return value;
}

}  // namespace

// Packs the real projector.exe with an icon and version details, then reads them back through the
// Windows version and resource APIs.
TEST(PackagerExe, PackedPlayerCarriesIconAndVersionAndStillPlaysItsPackage) {
    TestFolder dir;
    const std::string packager = Quote(BinFolder() + "\\packager.exe");
    dir.WriteFile("movie.swf", "FWS\x06" + std::string(2000, 'm'));
    dir.WriteFile("app.ico", IconFile());
    dir.WriteFile("manifest.json", R"({"movie": "movie.swf", "icon": "app.ico", "settings": {"Title": "Iconed"},
        "version": {"file": "1.2.3.4", "product": "5.6", "company": "Example Ltd", "copyright": "(c) 2026"}})");
    const auto built =
        RunProgram(packager + " build " + Quote(dir / "manifest.json") + " -o " + Quote(dir / "iconed.exe") +
                       " --projector " + Quote(BinFolder() + "\\projector.exe"),
                   dir.Path());
    ASSERT_EQ(built.exitCode, 0u) << built.output << built.errors;
    const std::string out = dir / "iconed.exe";

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(out.c_str(), &ignored);
    // A size of 0 means the system found no version resource in the file.
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(out.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(VersionString(block, "CompanyName"), "Example Ltd");
    // The description comes from the manifest's Title setting, not from the version object.
    EXPECT_EQ(VersionString(block, "FileDescription"), "Iconed");
    EXPECT_EQ(VersionString(block, "LegalCopyright"), "(c) 2026");
    EXPECT_EQ(VersionString(block, "FileVersion"), "1.2.3.4");

    // As a data file, the program's resources are mapped without running its code.
    HMODULE module = LoadLibraryExA(out.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // The icon group loads as an icon; the player's own resource is still there.
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));
    ASSERT_NE(group, nullptr);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
    // Picks from the group directory the id of the icon that best fits 16 x 16, which is then
    // looked up as an RT_ICON (type 3) resource.
    const int iconId = LookupIconIdFromDirectoryEx(directory, TRUE, 16, 16, LR_DEFAULTCOLOR);
    HRSRC iconResource = FindResourceA(module, MAKEINTRESOURCEA(iconId), MAKEINTRESOURCEA(3));
    ASSERT_NE(iconResource, nullptr);
    // 0x00030000 is the format version the API expects; a null icon means the stored image did not
    // parse.
    HICON icon =
        CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(module, iconResource))),
                                 SizeofResource(module, iconResource), TRUE, 0x00030000, 16, 16, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr);
    if (icon) {
        DestroyIcon(icon);
    }
    // Type 10 is RT_RCDATA.
    EXPECT_NE(FindResourceA(module, "SUCCESSSWF", MAKEINTRESOURCEA(10)), nullptr);
    FreeLibrary(module);

    // The package is still read from the end of the file.
    const auto inspected = RunProgram(packager + " inspect " + Quote(out) + " --json", dir.Path());
    ASSERT_EQ(inspected.exitCode, 0u) << inspected.errors;
    EXPECT_NE(inspected.output.find("\"Title\": \"Iconed\""), std::string::npos) << inspected.output;
}
