// Runs the real listimages.exe on real folders and compares the list file byte for byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestProcess.h"

using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TestFolder;

namespace {

// The tool is expected next to the test executable, quoted in case the path holds spaces.
std::string ListImagesCommand() {
    return testing_support::Quote(testing_support::BinFolder() + "\\listimages.exe");
}

// One run of the tool: the files to create, whether they go into an image subfolder, and the exact
// bytes ~list.txt must hold afterwards.
struct ListCase {
    const char* name;
    std::vector<std::string> files;  // created (empty) inside the folder
    bool withImageFolder;
    std::string expectedList;
};

class ListImagesCases : public ::testing::TestWithParam<ListCase> {};

// The tool runs with the test folder as its working folder. When an image folder exists it changes
// into it, so names are read and the list is written there; otherwise both happen in the test
// folder itself.
TEST_P(ListImagesCases, WritesTheListByteForByte) {
    const ListCase& c = GetParam();
    TestFolder folder;
    const std::string dir = c.withImageFolder ? "image\\" : "";
    if (c.withImageFolder) {
        folder.MakeFolder("image");
    }
    for (const std::string& file : c.files) {
        // The content does not matter; only the names are listed.
        folder.WriteFile(dir + file, "x");
    }

    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut) << "pause must return when standard input is empty";
    EXPECT_EQ(result.exitCode, 0u) << result.errors;
    // Example, GroupOrderNotNameOrder: the marker group comes first, with its own line feed,
    // giving "m.ooooooooo\n". Then the png, gif and jpg names follow, joined by line feeds with
    // none after the last. The result is "c.png\nb.gif\na.jpg". MarkersOnly ends in "\n" because
    // only marker names are written.
    EXPECT_EQ(ReadFileBytes(folder / (dir + "~list.txt")), c.expectedList);
    EXPECT_TRUE(result.errors.empty()) << result.errors;
}

// Within a group the order is the directory search's; each case keeps one name per group where order matters
// across groups, or names that every file system lists alphabetically here.
INSTANTIATE_TEST_SUITE_P(
    Folders,
    ListImagesCases,
    ::testing::Values(ListCase{"PartExample", {"a.png", "b.png", "c.gif", "d.jpg"}, true, "a.png\nb.png\nc.gif\nd.jpg"},
                      ListCase{"OnlyJpeg", {"d.jpg", "e.jpg"}, true, "d.jpg\ne.jpg"},
                      ListCase{"NoMatches", {"readme.txt", "photo.bmp"}, true, ""},
                      ListCase{"MarkerThenImage", {"x.ooooooooo", "a.png"}, true, "x.ooooooooo\na.png"},
                      ListCase{"MarkersOnly", {"x.ooooooooo", "y.ooooooooo"}, true, "x.ooooooooo\ny.ooooooooo\n"},
                      ListCase{"GroupOrderNotNameOrder",
                               {"a.jpg", "b.gif", "c.png", "m.ooooooooo"},
                               true,
                               "m.ooooooooo\nc.png\nb.gif\na.jpg"},
                      ListCase{"OtherExtensionsIgnored", {"a.jpeg", "c.png.txt", "d.png", "e.gif.bak"}, true, "d.png"},
                      ListCase{"NoImageFolder", {"a.png", "b.gif"}, false, "a.png\nb.gif"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Both line endings are accepted, since the runtime's text mode may turn each line feed the tool
// prints into a carriage return and line feed.
TEST(ListImages, EchoesEveryNameAndDoesNotWaitInAnotherProgramsConsole) {
    TestFolder folder;
    folder.WriteFile("image\\x.ooooooooo", "");
    folder.WriteFile("image\\a.png", "");
    folder.WriteFile("image\\c.gif", "");
    // Started by another program (here, the test), the tool shares its console: no pause prompt, no wait for a key.
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(result.output == "x.ooooooooo\r\na.png\r\nc.gif\r\n" || result.output == "x.ooooooooo\na.png\nc.gif\n")
        << result.output;
}

// The tool's first open uses CREATE_ALWAYS, which truncates the old list before the groups are
// appended, so only the new name remains.
TEST(ListImages, EmptiesAnOldList) {
    TestFolder folder;
    folder.WriteFile("image\\~list.txt", "old content that must go\nmore\n");
    folder.WriteFile("image\\only.gif", "");
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(folder / "image\\~list.txt"), "only.gif");
}

// The tool creates the list file before searching, so an image folder with no matching names
// yields an empty file, not a missing one.
TEST(ListImages, NoMatchesLeavesAnEmptyList) {
    TestFolder folder;
    folder.MakeFolder("image");
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_TRUE(FileExists(folder / "image\\~list.txt"));
    EXPECT_EQ(ReadFileBytes(folder / "image\\~list.txt"), "");
    EXPECT_EQ(result.output.find(".png"), std::string::npos);
}

// The tool's first open fails on the folder, so it exits with 1 before any search. It prints the
// full path, followed by ": " and the system's message.
TEST(ListImages, AListFileThatCannotBeCreatedIsReportedWithPathAndReason) {
    TestFolder folder;
    // A folder with the list file's name cannot be opened as a file.
    folder.MakeFolder("image\\~list.txt");
    folder.WriteFile("image\\a.png", "");
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    ASSERT_TRUE(result.started);
    EXPECT_NE(result.exitCode, 0u);
    EXPECT_NE(result.errors.find("~list.txt"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("image"), std::string::npos) << "the full path is named: " << result.errors;
    EXPECT_NE(result.errors.find(": "), std::string::npos) << "the system's reason follows: " << result.errors;
    EXPECT_EQ(result.output.find("a.png"), std::string::npos) << "nothing is listed when the list cannot be written";
}

}  // namespace

// Arguments are handled before the tool changes folder or opens the list, so --help and --version
// leave no ~list.txt, and an unknown argument exits with 2. rfind with position 0 checks only for
// a prefix.
TEST(ListImages, AnswersHelpAndVersionWithoutTouchingTheFolder) {
    TestFolder folder;
    folder.MakeFolder("image");
    const auto help = RunProgram(ListImagesCommand() + " --help", folder.Path());
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.output.rfind("usage: listimages", 0), 0u) << help.output;
    EXPECT_FALSE(FileExists(folder / "image\\~list.txt"));
    const auto version = RunProgram(ListImagesCommand() + " --version", folder.Path());
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.output.rfind("listimages 1.0.0", 0), 0u) << version.output;
    const auto unknown = RunProgram(ListImagesCommand() + " --list", folder.Path());
    EXPECT_EQ(unknown.exitCode, 2u);
}
