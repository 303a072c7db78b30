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

std::string ListImagesCommand() {
    return testing_support::Quote(testing_support::BinFolder() + "\\listimages.exe");
}

struct ListCase {
    const char* name;
    std::vector<std::string> files;  // created (empty) inside the folder
    bool withImageFolder;
    std::string expectedList;
};

class ListImagesCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListImagesCases, WritesTheListByteForByte) {
    const ListCase& c = GetParam();
    TestFolder folder;
    const std::string dir = c.withImageFolder ? "image\\" : "";
    if (c.withImageFolder) {
        folder.MakeFolder("image");
    }
    for (const std::string& file : c.files) {
        folder.WriteFile(dir + file, "x");
    }

    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut) << "pause must return when standard input is empty";
    EXPECT_EQ(result.exitCode, 0u) << result.errors;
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

TEST(ListImages, EchoesEveryNameOnTheConsoleBeforeThePause) {
    TestFolder folder;
    folder.WriteFile("image\\x.ooooooooo", "");
    folder.WriteFile("image\\a.png", "");
    folder.WriteFile("image\\c.gif", "");
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    // The names come first, one a line, then whatever the system's pause prints.
    const std::string expectedStart = "x.ooooooooo\r\na.png\r\nc.gif\r\n";
    const std::string lfStart = "x.ooooooooo\na.png\nc.gif\n";
    EXPECT_TRUE(result.output.rfind(expectedStart, 0) == 0 || result.output.rfind(lfStart, 0) == 0) << result.output;
    EXPECT_GT(result.output.size(), expectedStart.size()) << "the pause prompt is missing";
}

TEST(ListImages, EmptiesAnOldList) {
    TestFolder folder;
    folder.WriteFile("image\\~list.txt", "old content that must go\nmore\n");
    folder.WriteFile("image\\only.gif", "");
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(folder / "image\\~list.txt"), "only.gif");
}

TEST(ListImages, NoMatchesLeavesAnEmptyListAndOnlyThePrompt) {
    TestFolder folder;
    folder.MakeFolder("image");
    const auto result = RunProgram(ListImagesCommand(), folder.Path());
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_TRUE(FileExists(folder / "image\\~list.txt"));
    EXPECT_EQ(ReadFileBytes(folder / "image\\~list.txt"), "");
    EXPECT_EQ(result.output.find(".png"), std::string::npos);
}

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
