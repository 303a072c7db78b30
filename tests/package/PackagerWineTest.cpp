// packager.exe under Wine: a build, inspect and extract round trip with Windows paths.
#include <gtest/gtest.h>

#include <string>

#include "TestFolder.h"
#include "TestProcess.h"

using testing_support::BinFolder;
using testing_support::Quote;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TestFolder;

TEST(PackagerExe, BuildInspectExtractRoundTrip) {
    TestFolder dir;
    const std::string packager = Quote(BinFolder() + "\\packager.exe");
    const std::string movie = "FWS\x06" + std::string(2000, 'm');
    // The smallest Windows program image the packager accepts as a player: MZ, then a PE header.
    std::string player(0x40, '\0');
    player[0] = 'M';
    player[1] = 'Z';
    player[0x3C] = 0x40;
    player += std::string("PE\0\0\x4c\x01", 6) + std::string(18, '\0') + std::string("\x0b\x01", 2) + "stand-in";
    dir.WriteFile("stand-in.exe", player);
    dir.WriteFile("work\\movie.swf", movie);
    dir.WriteFile("work\\files\\readme.txt", "read me");
    // Relative paths are taken from the manifest's folder, not from the working folder of the run.
    dir.WriteFile("work\\manifest.json",
                  R"({"movie": "movie.swf", "settings": {"Title": "Wine", "WindowWidth": 640},
                      "files": [{"path": "files\\readme.txt", "tag": "docs\\sub\\"}]})");

    const auto built = RunProgram(packager + " build " + Quote(dir / "work\\manifest.json") + " -o " +
                                      Quote(dir / "out.exe") + " --projector " + Quote(dir / "stand-in.exe"),
                                  dir.Path());
    ASSERT_EQ(built.exitCode, 0u) << built.output << built.errors;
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
    EXPECT_EQ(ReadFileBytes(dir / "back\\docs\\sub\\readme.txt"), "read me");

    const auto bad = RunProgram(packager + " build " + Quote(dir / "work\\manifest.json") + " -o " +
                                    Quote(dir / "bad.exe") + " --projector " + Quote(dir / "missing.exe"),
                                dir.Path());
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_NE(bad.errors.find("--projector: file not found"), std::string::npos) << bad.errors;

    // Extract refuses to overwrite, and prints Windows paths here.
    const auto again =
        RunProgram(packager + " extract " + Quote(dir / "out.exe") + " " + Quote(dir / "back"), dir.Path());
    EXPECT_EQ(again.exitCode, 1u);
    EXPECT_NE(again.errors.find("--force"), std::string::npos) << again.errors;
    EXPECT_NE(extracted.output.find("back\\docs\\sub\\readme.txt"), std::string::npos) << extracted.output;

    // set in place under Windows, where a file is replaced by a rename over it.
    const auto set = RunProgram(packager + " set " + Quote(dir / "out.exe") + " WindowWidth=800", dir.Path());
    ASSERT_EQ(set.exitCode, 0u) << set.errors;
    const auto after = RunProgram(packager + " inspect " + Quote(dir / "out.exe") + " --json", dir.Path());
    EXPECT_NE(after.output.find("\"WindowWidth\": 800"), std::string::npos) << after.output;
}
