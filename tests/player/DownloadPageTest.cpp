// The download page text, the numbered file names and the module name candidates.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/DownloadPage.h"
#include "player/FlashModule.h"

namespace {

// The page is compared as one string, so each CRLF and each space, including the absent ones
// before codebase and before WIDTH, must stay as it is; the given name appears only as the movie
// value.
TEST(DownloadPage, PiecesFollowEachOtherExactly) {
    const std::string page = player::BuildDownloadPage("Success1.swf");
    const std::string expected =
        std::string("<HTML>\r\n<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\"codebase=\"") +
        player::kPlayerCabAddress +
        "#version=77,0,99,0\"WIDTH=\"550\" HEIGHT=\"400\" id=\"success loading flash\"><PARAM NAME=movie "
        "VALUE=\"Success1.swf\"> <PARAM NAME=quality VALUE=high>\r\n<PARAM NAME=bgcolor VALUE=#FFFFFF>\r\n"
        "</OBJECT></HTML>";
    EXPECT_EQ(page, expected);
}

TEST(DownloadPage, NamesAndBrowserParameter) {
    EXPECT_EQ(player::NumberedName("Success%d.swf", 2), "Success2.swf");
    EXPECT_EQ(player::NumberedName("InstTheLatestFlashActiveX%d.htm", 13), "InstTheLatestFlashActiveX13.htm");
    // Only a path containing a space comes back wrapped in double quotes.
    EXPECT_EQ(player::BrowserParameter("C:\\Temp\\a.htm"), "C:\\Temp\\a.htm");
    EXPECT_EQ(player::BrowserParameter("C:\\Documents and Settings\\a.htm"), "\"C:\\Documents and Settings\\a.htm\"");
}

TEST(FlashModule, CandidateOrder) {
    const auto& names = player::FlashModuleCandidates();
    // 1 bare name, 11 numbered ones (8 to 18), then 26 letters and 100 r-suffixes for each of
    // those 11 numbers; the letter block runs z to a with the number changing fastest, so index 12
    // + 286 - 1 is Flash18a.
    ASSERT_EQ(names.size(), 1u + 11u + 26u * 11u + 100u * 11u);
    EXPECT_EQ(names[0], "Flash.ocx");
    EXPECT_EQ(names[1], "Flash8.ocx");
    EXPECT_EQ(names[11], "Flash18.ocx");
    EXPECT_EQ(names[12], "Flash8z.ocx");
    EXPECT_EQ(names[13], "Flash9z.ocx");
    EXPECT_EQ(names[23], "Flash8y.ocx");
    EXPECT_EQ(names[12 + 26 * 11 - 1], "Flash18a.ocx");
    EXPECT_EQ(names[12 + 26 * 11], "Flash8r99.ocx");
    EXPECT_EQ(names.back(), "Flash18r0.ocx");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Flash10r5.ocx"), 1);
}

}  // namespace

namespace {

// The version 9 fills only the first integer conversion, keeping its flags and width (%03d gives
// 009); %% becomes %, while later conversions, %s, %n and a lone trailing % stay as written.
TEST(FormatPrompt, PutsTheVersionIntoTheFirstIntegerConversionOnly) {
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"This movie needs player %d. Install it?", "This movie needs player 9. Install it?"},
        {"Version %03d, 100%% sure", "Version 009, 100% sure"},
        {"%x/%X/%5i|", "9/%X/%5i|"},
        {"%s and %n are not read", "%s and %n are not read"},
        {"%ld", "9"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player::FormatPrompt(c.format, 9), c.expected) << c.format;
    }
}

}  // namespace
