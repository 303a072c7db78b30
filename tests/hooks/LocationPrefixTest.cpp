// Location prefixes and "_xx" escapes, as the file functions (upper-cased names) and the URL function (names as
// given) pass them.
#include <gtest/gtest.h>

#include <string>

#include "hooks/LocationPrefix.h"

namespace {

class Folders : public hooks::LocationFolders {
public:
    std::string documents = "C:\\Users\\me\\Documents";
    std::string cdrom = "E:";
    std::string ProgramFolder() const override { return "C:\\Program Files\\Movie"; }
    std::string Documents() const override { return documents; }
    std::string ApplicationData() const override { return "C:\\Users\\me\\AppData"; }
    std::string TemporaryFolder() const override { return "C:\\Temp\\MovieTemp"; }
    std::string CdromDrive() const override { return cdrom; }
};

struct Case {
    const char* name;
    bool player6;
    bool resolved;
    const char* result;
};

TEST(LocationPrefix, EachPrefixInTableOrder) {
    const Folders folders;
    const Case cases[] = {
        {"file:///C:/x/local%/img/a.jpg", false, true, "C:\\Program Files\\Movie\\img\\a.jpg"},
        {"C:\\X\\LOCAL%\\IMG\\A.JPG", false, true, "C:\\Program Files\\Movie\\IMG\\A.JPG"},
        {"MYDOC%NOTES.TXT", false, true, "C:\\Users\\me\\Documents\\NOTES.TXT"},
        {"x/myappdata%/cfg.txt", false, true, "C:\\Users\\me\\AppData\\cfg.txt"},
        {"mysol%/a.sol", false, true, "C:\\Users\\me\\AppData\\Macromedia\\Flash Player\\localhost\\a.sol"},
        {"wtemp%/data.txt", false, true, "C:\\Temp\\MovieTemp\\data.txt"},
        {"CDROM%/DISC/A.JPG", false, true, "E:\\DISC\\A.JPG"},
        {"C:\\X\\INMEM%\\PHOTO.JPG", false, false, "\\PHOTO.JPG"},
        {"local%", false, true, "C:\\Program Files\\Movie\\"},
        // The first prefix in table order wins, not the earliest in the name.
        {"wtemp%/local%/a.txt", false, true, "C:\\Program Files\\Movie\\a.txt"},
        // No "%" after the word, or no prefix at all: unchanged.
        {"C:\\LOCAL\\A.TXT", false, false, "C:\\LOCAL\\A.TXT"},
        {"C:\\plain\\a.txt", false, false, "C:\\plain\\a.txt"},
        {"", false, false, ""},
        // "_25" stands for "%" with version 6 and later controls only.
        {"C:\\X\\LOCAL_25\\IMG_20ONE.JPG", true, true, "C:\\Program Files\\Movie\\IMG ONE.JPG"},
        {"C:\\X\\LOCAL_25\\IMG_20ONE.JPG", false, false, "C:\\X\\LOCAL_25\\IMG_20ONE.JPG"},
        // A malformed escape leaves the name undecoded: no "%", nothing resolved.
        {"C:\\X\\LOCAL_25\\A_ZZ.JPG", true, false, "C:\\X\\LOCAL_25\\A_ZZ.JPG"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(hooks::ResolveLocationPrefix(name, 0, c.player6, folders), c.resolved) << c.name;
        EXPECT_EQ(name, c.result) << c.name;
    }
}

TEST(LocationPrefix, EmptyFoldersLeaveTheRemainderAndStillCountAsResolved) {
    Folders folders;
    folders.documents.clear();
    folders.cdrom.clear();
    std::string name = "C:\\X\\MYDOC%/NOTES.TXT";
    EXPECT_TRUE(hooks::ResolveLocationPrefix(name, 0, false, folders));
    EXPECT_EQ(name, "\\NOTES.TXT");
    name = "cdrom%a.jpg";
    EXPECT_TRUE(hooks::ResolveLocationPrefix(name, 0, false, folders));
    EXPECT_EQ(name, "a.jpg");
}

TEST(LocationPrefix, SearchStartsAtTheGivenIndex) {
    const Folders folders;
    std::string name = "local%/a.txt";
    EXPECT_FALSE(hooks::ResolveLocationPrefix(name, 1, false, folders));
    EXPECT_EQ(name, "local%/a.txt");
    EXPECT_FALSE(hooks::ResolveLocationPrefix(name, 500, false, folders));
}

TEST(DecodeEscapedName, EscapesAndUtf8) {
    const Folders folders;
    struct Decode {
        const char* in;
        size_t start;
        std::string out;
    };
    const Decode cases[] = {
        {"a_20b", 0, "a b"},
        {"A_2fB_2F", 0, "A/B/"},
        {"_41_42", 2, "_41B"},  // characters before start stay as they are
        {"ab_4", 0, "ab_4"},    // "_" with fewer than two characters after it is copied
        {"ab_", 0, "ab_"},
        {"a_4g", 0, "a_4g"},                  // not a hexadecimal digit: the whole name stays
        {"ok_20then_zz", 0, "ok_20then_zz"},  // one malformed escape undoes the others too
        {"caf_c3_a9", 0, "caf\xE9"},          // two-byte UTF-8
        {"_e2_82_ac", 0, "?"},                // three-byte UTF-8 beyond 8 bits
        {"_c3", 0, "\xC3"},                   // a lead byte at the end stands for itself
        {"_e2_82", 0, "\xE2\x82"},
    };
    for (const Decode& c : cases) {
        EXPECT_EQ(hooks::DecodeEscapedName(c.in, c.start, folders), c.out) << c.in;
    }
    // Thousands of characters and escapes.
    std::string longName;
    for (int i = 0; i < 5000; ++i) {
        longName += "_41";
    }
    EXPECT_EQ(hooks::DecodeEscapedName(longName, 0, folders), std::string(5000, 'A'));
}

}  // namespace
