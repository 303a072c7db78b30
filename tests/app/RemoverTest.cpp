// The remover on real files, INI files and registry keys, with its message boxes answered by the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlwapi.h>

#include <string>
#include <vector>

#include "TestFolder.h"
#include "app/Remover.h"
#include "win/UniqueHandle.h"

namespace {

using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::TestFolder;

// The whole key is deleted before and after each test, so earlier runs leave nothing behind.
constexpr char kTestKey[] = "Software\\ProjectorRemoverTest";

bool KeyExists(const std::string& path) {
    win::UniqueRegKey key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

// RegQueryValueExA with no buffer and no size only tests whether the value exists.
bool ValueExists(const std::string& path, const char* name) {
    win::UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return false;
    }
    return RegQueryValueExA(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void SetValue(const std::string& path, const char* name, const std::string& value) {
    win::UniqueRegKey key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
        ERROR_SUCCESS);
    // The size includes the terminating NUL, which a REG_SZ value stores.
    RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

// Records every dialog and answers with the next planned button.
struct ScriptedDialogs {
    std::vector<forms::MessageDialogSpec> shown;
    std::vector<int> answers;
    // The returned function points at this object, so the object must outlive every RunRemover
    // call that uses it. Assigning it in place, as the declined test does, keeps that pointer
    // valid.
    forms::MessageDialogFunction Function() {
        return [this](const forms::MessageDialogSpec& spec) {
            shown.push_back(spec);
            // Answers are used in the order the dialogs appear. Once they run out, each further
            // dialog gets IDCANCEL: with answers {IDYES}, a second dialog is cancelled.
            return shown.size() <= answers.size() ? answers[shown.size() - 1] : IDCANCEL;
        };
    }
};

class Remover : public ::testing::Test {
protected:
    // The program file is just a small text file, because the remover only names it in the batch
    // file and never starts it.
    void SetUp() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
        exePath = folder / "Movie Player.exe";
        folder.WriteFile("Movie Player.exe", "MZ stand-in");
    }
    void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey); }

    app::RemoverEnvironment Environment() {
        app::RemoverEnvironment environment;
        environment.exePath = exePath;
        environment.showDialog = dialogs.Function();
        // The batch file's path is recorded instead of starting it, and turning off folder
        // scheduling keeps the tests from adding restart-time deletions.
        environment.startBatch = [this](const std::string& path) { startedBatch = path; };
        environment.scheduleFolderRemoval = false;
        return environment;
    }

    TestFolder folder;
    std::string exePath;
    ScriptedDialogs dialogs;
    std::string startedBatch;
};

// Run backwards, the list goes as follows. The missing file, folder and INI fail quietly, and the
// HKEY_NOWHERE line is dropped when parsed. The key A goes together with its subkeys B and C, and
// only the value Gone is removed. "keep" is tried while c.txt still exists, so it stays. Then
// b.txt, a.txt, "sub" and finally "app" go. A failing line never stops the lines after it.
TEST_F(Remover, ListWithAllFourActionsRunsBackwardsThenWritesTheBatchFile) {
    folder.WriteFile("app\\a.txt", "a");
    folder.WriteFile("app\\sub\\b.txt", "b");
    folder.WriteFile("keep\\c.txt", "c");
    folder.WriteFile("x.ini", "[Sect]\r\nKey=value\r\nOther=1\r\n");
    SetValue(std::string(kTestKey) + "\\A\\B\\C", "v", "1");
    SetValue(std::string(kTestKey) + "\\V", "Gone", "1");
    SetValue(std::string(kTestKey) + "\\V", "Stays", "1");

    const std::string list =
        "D:" + (folder / "app") + "\r\n" +  // runs last: the folder is empty by then
        "D:" + (folder / "app\\sub") + "\r\n" + "F:" + (folder / "app\\sub\\b.txt") + "\r\n" +
        "F:" + (folder / "app\\a.txt") + "\r\n" + "F:" + (folder / "keep\\c.txt") + "\r\n" + "D:" + (folder / "keep") +
        "\r\n" +  // runs before its file is deleted: stays
        "I:" + (folder / "x.ini") + "|Sect|Key\r\n" + "R:hkey_current_user/Software/ProjectorRemoverTest/A\r\n" +
        "R:HKEY_CURRENT_USER/Software/ProjectorRemoverTest/V|Gone\r\n" +
        "R:HKEY_NOWHERE/Software/ProjectorRemoverTest/V\r\n" +
        "R:HKEY_CURRENT_USER/Software/ProjectorRemoverTest/Missing|V\r\n" +
        "R:HKEY_CURRENT_USER/Software/ProjectorRemoverTest/Missing/Deeper\r\n" + "I:" + (folder / "no folder\\y.ini") +
        "|S|K\r\n" + "D:" + (folder / "no such folder") + "\r\n" + "F:" + (folder / "no such file") + "\r\n";
    folder.WriteFile("remove.lst", list);

    dialogs.answers = {IDYES, IDOK};
    app::RunRemover(app::ParseCommandLine({"/uninstall", folder / "remove.lst"}), Environment());

    EXPECT_FALSE(FolderExists(folder / "app"));
    EXPECT_TRUE(FolderExists(folder / "keep"));
    EXPECT_FALSE(FileExists(folder / "keep\\c.txt"));
    const std::string ini = testing_support::ReadFileBytes(folder / "x.ini");
    // Removing an INI entry leaves the key with an empty value ("Key=") instead of deleting the
    // line, and the other keys are untouched.
    EXPECT_NE(ini.find("Key=\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Other=1"), std::string::npos) << ini;
    EXPECT_FALSE(KeyExists(std::string(kTestKey) + "\\A"));
    EXPECT_FALSE(ValueExists(std::string(kTestKey) + "\\V", "Gone"));
    EXPECT_TRUE(ValueExists(std::string(kTestKey) + "\\V", "Stays"));
    EXPECT_FALSE(FolderExists(folder / "no folder")) << "a failed line creates nothing";

    ASSERT_FALSE(startedBatch.empty());
    // The batch file is created in the program's folder, with a name that starts with "KPB" and
    // ends in ".bat".
    EXPECT_EQ(startedBatch.substr(0, folder.Path().size() + 4), folder.Path() + "\\KPB");
    EXPECT_EQ(startedBatch.substr(startedBatch.size() - 4), ".bat");
    EXPECT_EQ(testing_support::ReadFileBytes(startedBatch),
              ":f\r\ndel \"" + exePath + "\r\nif exist \"" + exePath + "\" goto f\r\ndel \"" + startedBatch + "\r\n");
    // The unique name's placeholder file is gone; only the batch file was added.
    WIN32_FIND_DATAA found;
    // Exactly one KPB file must be found.
    win::UniqueFind find(FindFirstFileA((folder / "KPB*").c_str(), &found));
    ASSERT_TRUE(find);
    EXPECT_FALSE(FindNextFileA(find.Get(), &found));

    ASSERT_EQ(dialogs.shown.size(), 2u);
    const forms::MessageDialogSpec& ask = dialogs.shown[0];
    EXPECT_EQ(ask.text, "Are you sure you want to remove %2 from your machine?");
    EXPECT_EQ(ask.caption, "Uninstall Confirmation");
    // The button set and the icon are checked separately, through their masks.
    EXPECT_EQ(ask.type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(ask.type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    ASSERT_EQ(ask.buttons.size(), 2u);
    EXPECT_EQ(ask.buttons[0].caption, "&Yes");
    EXPECT_EQ(ask.buttons[1].caption, "&No");
    const forms::MessageDialogSpec& done = dialogs.shown[1];
    EXPECT_EQ(done.text, "Uninstall completed successfully");
    EXPECT_EQ(done.caption, "Uninstall Complete");
    EXPECT_EQ(done.type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    ASSERT_EQ(done.buttons.size(), 1u);
    EXPECT_EQ(done.buttons[0].caption, "&OK");
}

// No and Cancel both decline. Each round starts with fresh dialogs and checks that no batch file
// was started.
TEST_F(Remover, DeclinedConfirmationTouchesNothing) {
    folder.WriteFile("a.txt", "a");
    folder.WriteFile("remove.lst", "F:" + (folder / "a.txt"));
    for (int answer : {IDNO, IDCANCEL}) {
        dialogs = {};
        dialogs.answers = {answer};
        app::RunRemover(app::ParseCommandLine({"/UNINSTALL", folder / "remove.lst"}), Environment());
        EXPECT_TRUE(FileExists(folder / "a.txt"));
        EXPECT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(startedBatch.empty());
    }
}

// Texts are read from HKCU\Software\Orvanta\<section>, and values that are not set fall back to
// defaults, so No stays "&No". The section is deleted before the checks, because the texts are
// already read by then.
TEST_F(Remover, TextsComeFromTheSectionNamedAfterTheProgram) {
    const std::string section = "Software\\Orvanta\\Movie Player";
    SetValue(section, "lblUninstallConfirmationInfo", "Weg damit?");
    SetValue(section, "lblUninstallConfirmationYes", "&Ja");
    SetValue(section, "lblUninstallSuccessOK", "&Gut");
    const app::RemoverTexts texts = app::ReadRemoverTexts("Movie Player");
    SHDeleteKeyA(HKEY_CURRENT_USER, section.c_str());
    EXPECT_EQ(texts.confirmationInfo, "Weg damit?");
    EXPECT_EQ(texts.confirmationYes, "&Ja");
    EXPECT_EQ(texts.confirmationNo, "&No");
    EXPECT_EQ(texts.confirmationTitle, "Uninstall Confirmation");
    EXPECT_EQ(texts.successOk, "&Gut");
    EXPECT_EQ(texts.successTitle, "Uninstall Complete");
    // A section key that does not exist gives the defaults; the base key is created when missing.
    EXPECT_EQ(app::ReadRemoverTexts("No Such Program").confirmationYes, "&Yes");
    EXPECT_TRUE(KeyExists("Software\\Orvanta"));
}

// A path without ".exe" gives the section "", so the texts come from the base key itself. The
// value is deleted before the check, so that it cannot reach other tests.
TEST_F(Remover, NameWithoutExeReadsTheBaseKey) {
    SetValue("Software\\Orvanta", "lblUninstallSuccessTitle", "Base title");
    const app::RemoverTexts texts = app::ReadRemoverTexts(app::RemoverSection("C:\\x\\player.bin"));
    win::UniqueRegKey key;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orvanta", 0, KEY_SET_VALUE, key.Put());
    RegDeleteValueA(key.Get(), "lblUninstallSuccessTitle");
    EXPECT_EQ(texts.successTitle, "Base title");
}

// The confirmation is still shown. Then reading the list throws a runtime_error whose message
// names the file, and neither the completion box nor a batch file follows.
TEST_F(Remover, MissingListFileIsReportedAndNothingElseHappens) {
    dialogs.answers = {IDYES, IDOK};
    try {
        app::RunRemover(app::ParseCommandLine({"/UNINSTALL", folder / "missing.lst"}), Environment());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing.lst"), std::string::npos) << error.what();
    }
    EXPECT_EQ(dialogs.shown.size(), 1u) << "no completion box";
    EXPECT_TRUE(startedBatch.empty());
    WIN32_FIND_DATAA found;
    win::UniqueFind find(FindFirstFileA((folder / "KPB*").c_str(), &found));
    EXPECT_FALSE(find) << "no batch file";
}

// Even an empty list reaches the batch step. The program's folder does not exist, so the batch
// file cannot be written and the remover throws after the confirmation alone.
TEST_F(Remover, UnwritableBatchFolderIsReported) {
    folder.WriteFile("remove.lst", "");
    exePath = folder / "gone\\Movie Player.exe";  // a folder that does not exist
    dialogs.answers = {IDYES, IDOK};
    EXPECT_THROW(app::RunRemover(app::ParseCommandLine({"/UNINSTALL", folder / "remove.lst"}), Environment()),
                 std::runtime_error);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(startedBatch.empty());
}

// In the /deleteexe form, the two handles are passed as decimal numbers and closed after Yes.
// GetHandleInformation fails on a closed handle. No list is run, and there is no completion box
// and no batch file.
TEST_F(Remover, DeleteExeFormClosesTheTwoHandlesAfterConfirmation) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD flags = 0;
    dialogs.answers = {IDYES};
    app::RunRemover(app::ParseCommandLine({"/UNINSTALL", "/deleteexe", "C:\\whatever.exe",
                                           std::to_string(reinterpret_cast<uintptr_t>(first)),
                                           std::to_string(reinterpret_cast<uintptr_t>(second))}),
                    Environment());
    EXPECT_FALSE(GetHandleInformation(first, &flags));
    EXPECT_FALSE(GetHandleInformation(second, &flags));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(startedBatch.empty());
}

}  // namespace
