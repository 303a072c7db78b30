// The removal list's lines, the order they are carried out in, the batch file's text and the texts' section.
#include <gtest/gtest.h>

#include "app/RemovalList.h"

namespace {

using app::RegistryRoot;
using app::RemovalKind;

// A line is a one-letter tag, a colon and a payload, and the tag is case-insensitive ("d:" gives a
// folder).
TEST(RemovalLine, FilesFoldersAndIniEntries) {
    auto folder = app::ParseRemovalLine("d:C:\\Apps\\Movie");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind, RemovalKind::Folder);
    EXPECT_EQ(folder->path, "C:\\Apps\\Movie");
    auto file = app::ParseRemovalLine("F:C:\\Apps\\Movie\\a b.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, RemovalKind::File);
    EXPECT_EQ(file->path, "C:\\Apps\\Movie\\a b.txt");

    // An I: payload is split at bars into the INI file, the section and the key.
    auto ini = app::ParseRemovalLine("I:c:\\x.ini|Sect|Key");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->kind, RemovalKind::IniValue);
    EXPECT_EQ(ini->path, "c:\\x.ini");
    EXPECT_EQ(ini->section, "Sect");
    EXPECT_EQ(ini->key, "Key");
    // Each of these lines gives no action: a missing INI part, an unknown tag, a missing colon, an
    // empty line, a comment line, or an empty path.
    for (const char* inert : {"I:c:\\x.ini|Sect", "I:|Sect|Key", "I:c:\\x.ini||Key", "I:", "X:whatever", "F", "",
                              "; comment", "F:", "D:"}) {
        EXPECT_FALSE(app::ParseRemovalLine(inert)) << inert;
    }
}

// R: lines take a case-insensitive root name and turn slashes into backslashes. The first bar
// starts the value name, so later bars stay in it ("a|b"). A bar with nothing after it still means
// the whole key.
TEST(RemovalLine, RegistryKeysAndValues) {
    struct Case {
        const char* line;
        RemovalKind kind;
        RegistryRoot root;
        const char* keyPath;
        const char* value;
    } cases[] = {
        {"R:HKEY_CURRENT_USER/Software/A/B", RemovalKind::RegistryKey, RegistryRoot::CurrentUser, "Software\\A\\B", ""},
        {"r:hkey_current_user/Software/A|V", RemovalKind::RegistryValue, RegistryRoot::CurrentUser, "Software\\A", "V"},
        {"R:HKEY_CURRENT_USER/Software/A|", RemovalKind::RegistryKey, RegistryRoot::CurrentUser, "Software\\A", ""},
        {"R:HKEY_LOCAL_MACHINE/Software/X|a|b", RemovalKind::RegistryValue, RegistryRoot::LocalMachine, "Software\\X",
         "a|b"},
        {"R:Hkey_Classes_Root/.xyz", RemovalKind::RegistryKey, RegistryRoot::ClassesRoot, ".xyz", ""},
        {"R:HKEY_USERS/S-1/Soft", RemovalKind::RegistryKey, RegistryRoot::Users, "S-1\\Soft", ""},
        {"R:HKEY_CURRENT_CONFIG/Soft", RemovalKind::RegistryKey, RegistryRoot::CurrentConfig, "Soft", ""},
        {"R:HKEY_DYN_DATA/Soft", RemovalKind::RegistryKey, RegistryRoot::DynData, "Soft", ""},
    };
    for (const Case& c : cases) {
        auto action = app::ParseRemovalLine(c.line);
        ASSERT_TRUE(action) << c.line;
        EXPECT_EQ(action->kind, c.kind) << c.line;
        EXPECT_EQ(action->root, c.root) << c.line;
        EXPECT_EQ(action->keyPath, c.keyPath) << c.line;
        EXPECT_EQ(action->valueName, c.value) << c.line;
    }
    // No effect: a leading bar, an unknown root, and keys that are not what the line names (the root itself, or
    // a path that would have to be cut short).
    const std::string longPath = "R:HKEY_CURRENT_USER/" + std::string(256, 'k');
    // The key path after the root may be 255 characters long; 256 makes the line inert.
    const std::string longestPath = "R:HKEY_CURRENT_USER/" + std::string(255, 'k');
    for (const std::string& inert :
         {std::string("R:|X"), std::string("R:HKEY_NOWHERE/Software/A"), std::string("R:HKEY_CURRENT_USER"),
          std::string("R:HKEY_CURRENT_USER/"), std::string("R:HKEY_CURRENT_USER|Value"), longPath}) {
        EXPECT_FALSE(app::ParseRemovalLine(inert)) << inert;
    }
    EXPECT_TRUE(app::ParseRemovalLine(longestPath));
}

// Lines may end in CRLF, LF or a lone CR, and unparsable lines are dropped. The list comes back
// reversed: six lines minus "nonsense" give five actions, with the last line's registry key first.
TEST(RemovalList, RunsFromTheLastLineToTheFirst) {
    const auto actions = app::ParseRemovalList(
        "D:C:\\M\r\nF:C:\\M\\a.txt\r\nnonsense\r\nF:C:\\M\\b.txt\nI:C:\\M\\x.ini|S|K\rR:HKEY_USERS/A");
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0].kind, RemovalKind::RegistryKey);
    EXPECT_EQ(actions[1].kind, RemovalKind::IniValue);
    EXPECT_EQ(actions[2].path, "C:\\M\\b.txt");
    EXPECT_EQ(actions[3].path, "C:\\M\\a.txt");
    EXPECT_EQ(actions[4].kind, RemovalKind::Folder);
    EXPECT_TRUE(app::ParseRemovalList("").empty());
    // A blank line in the middle counts, but no empty line follows the final LF: "a", "" and "b"
    // make three.
    EXPECT_EQ(app::SplitLines("a\r\n\r\nb\n").size(), 3u);
}

// The label loop retries deleting the program until it is gone, because it cannot be deleted while
// the program still runs; only then does the batch file delete itself.
TEST(SelfRemovalBatch, FourExactLines) {
    EXPECT_EQ(app::BuildSelfRemovalBatch("C:\\Apps\\Movie\\movie.exe", "C:\\Apps\\Movie\\KPB1A.bat"),
              ":f\r\n"
              "del \"C:\\Apps\\Movie\\movie.exe\r\n"
              "if exist \"C:\\Apps\\Movie\\movie.exe\" goto f\r\n"
              "del \"C:\\Apps\\Movie\\KPB1A.bat\r\n");
    // A percent sign in a folder name must not start a variable reference.
    EXPECT_EQ(app::BuildSelfRemovalBatch("C:\\100%\\m.exe", "C:\\100%\\K.bat"),
              ":f\r\ndel \"C:\\100%%\\m.exe\r\nif exist \"C:\\100%%\\m.exe\" goto f\r\ndel \"C:\\100%%\\K.bat\r\n");
}

// The section is the file name cut before its first ".exe", found without regard to case. A ".exe"
// that appears only in a folder name, or no ".exe" at all, gives "".
TEST(RemoverSection, NameCutBeforeTheFirstExe) {
    EXPECT_EQ(app::RemoverSection("C:\\Apps\\My Movie.exe"), "My Movie");
    EXPECT_EQ(app::RemoverSection("C:\\Apps\\Movie.EXE"), "Movie");
    EXPECT_EQ(app::RemoverSection("C:\\Apps\\a.exe.b.exe"), "a");
    EXPECT_EQ(app::RemoverSection("C:\\Apps.exe\\Movie.bin"), "");
    EXPECT_EQ(app::RemoverSection("Movie"), "");
    EXPECT_EQ(app::UpperCase("/uNinstall"), "/UNINSTALL");
}

}  // namespace
