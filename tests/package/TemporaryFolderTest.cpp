// The temporary folder on real folders, mutexes and locked files, and the removal of what was extracted.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "TestFolder.h"
#include "package/PackageFormat.h"
#include "package/TemporaryFolder.h"
#include "win/UniqueHandle.h"

namespace {

using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::TestFolder;

// Adds the trailing backslash, since CreateTemporaryFolder appends the folder name straight to the
// base, as the missing-parent error text shows.
std::string Base(const TestFolder& folder) {
    return folder.Path() + "\\";
}

TEST(TemporaryFolder, FreshFolderIsNumberZero) {
    TestFolder temp;
    // Number 0 means the name without a digit; instanceSuffix is the name upper-cased after an
    // underscore.
    const package::TemporaryFolderChoice choice = package::CreateTemporaryFolder(Base(temp));
    EXPECT_EQ(choice.path, temp / "Sdr_Rt");
    EXPECT_EQ(choice.number, 0);
    EXPECT_EQ(choice.instanceSuffix, "_SDR_RT");
    EXPECT_TRUE(FolderExists(choice.path));
}

TEST(TemporaryFolder, StaleFolderIsEmptiedAndReused) {
    TestFolder temp;
    // A read-only file two folders down must still be removed when the stale folder is emptied.
    temp.WriteFile("Sdr_Rt\\old.txt", "left over");
    temp.WriteFile("Sdr_Rt\\deep\\er\\older.bin", "left over");
    SetFileAttributesA((temp / "Sdr_Rt\\deep\\er\\older.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    // No mutex and no open file, so the folder counts as free and is reused as number 0 after
    // being emptied.
    EXPECT_FALSE(package::TemporaryFolderInUse(temp / "Sdr_Rt"));
    const package::TemporaryFolderChoice choice = package::CreateTemporaryFolder(Base(temp));
    EXPECT_EQ(choice.path, temp / "Sdr_Rt");
    EXPECT_FALSE(FileExists(temp / "Sdr_Rt\\old.txt"));
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt\\deep"));
}

TEST(TemporaryFolder, FolderWithItsMutexIsSkipped) {
    TestFolder temp;
    temp.WriteFile("Sdr_Rt\\mine.txt", "in use");
    // Holding the folder's mutex alone marks it in use, with no file open.
    win::UniqueMutex held = package::CreateFolderMutex(temp / "Sdr_Rt");
    ASSERT_TRUE(held);
    EXPECT_TRUE(package::TemporaryFolderInUse(temp / "Sdr_Rt"));
    const package::TemporaryFolderChoice choice = package::CreateTemporaryFolder(Base(temp));
    // Number 1 gives Sdr_Rt1 and _SDR_RT1, and the folder in use keeps its file.
    EXPECT_EQ(choice.path, temp / "Sdr_Rt1");
    EXPECT_EQ(choice.number, 1);
    EXPECT_EQ(choice.instanceSuffix, "_SDR_RT1");
    EXPECT_TRUE(FileExists(temp / "Sdr_Rt\\mine.txt"));
    // The next one skips both.
    win::UniqueMutex held1 = package::CreateFolderMutex(choice.path);
    EXPECT_EQ(package::CreateTemporaryFolder(Base(temp)).path, temp / "Sdr_Rt2");
}

TEST(TemporaryFolder, LockedFileAtAnyDepthMeansInUse) {
    TestFolder temp;
    temp.WriteFile("Sdr_Rt\\a.txt", "free");
    temp.WriteFile("Sdr_Rt\\x\\y\\z.txt", "locked");
    // Sharing only reads denies deletion and writing to others, which is what marks the folder in
    // use; the file sits two folders below it.
    win::UniqueFile lock(CreateFileA((temp / "Sdr_Rt\\x\\y\\z.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(package::TemporaryFolderInUse(temp / "Sdr_Rt"));
    EXPECT_EQ(package::CreateTemporaryFolder(Base(temp)).path, temp / "Sdr_Rt1");
    EXPECT_TRUE(FileExists(temp / "Sdr_Rt\\a.txt")) << "a folder in use is not touched";
    // Closing the handle frees the folder again.
    lock.Reset();
    EXPECT_FALSE(package::TemporaryFolderInUse(temp / "Sdr_Rt"));
}

TEST(TemporaryFolder, FileInTheWayIsSkippedAndAMissingParentIsAnError) {
    TestFolder temp;
    // A plain file named Sdr_Rt occupies the name; it is skipped and left in place.
    temp.WriteFile("Sdr_Rt", "a file, not a folder");
    EXPECT_EQ(package::CreateTemporaryFolder(Base(temp)).path, temp / "Sdr_Rt1");
    EXPECT_TRUE(FileExists(temp / "Sdr_Rt"));
    // When the base folder does not exist, the error names the first folder tried and nothing is
    // created.
    try {
        package::CreateTemporaryFolder(temp / "missing\\");
        FAIL() << "no error";
    } catch (const package::PackageError& error) {
        EXPECT_EQ(std::string(error.what()), "Can't create dir " + (temp / "missing\\Sdr_Rt"));
    }
    EXPECT_FALSE(FolderExists(temp / "missing"));
}

// Counts the waits between delete attempts instead of sleeping; `onWait` runs at each one.
class CountedWaits {
public:
    // Installs a recorder as the retry wait and keeps the one it replaced; the destructor puts it
    // back, so the override lasts as long as the object.
    explicit CountedWaits(std::function<void(int)> onWait = nullptr) : onWait_(std::move(onWait)) {
        previous_ = package::SetRetryWait([this](DWORD delayMs) {
            // Each delay is recorded before onWait_ runs, so onWait_ gets the count of waits so
            // far, starting at 1.
            delays.push_back(delayMs);
            if (onWait_) {
                onWait_(static_cast<int>(delays.size()));
            }
        });
    }
    ~CountedWaits() { package::SetRetryWait(std::move(previous_)); }
    // Requested delays in milliseconds, in order; nothing actually sleeps.
    std::vector<DWORD> delays;

private:
    std::function<void(int)> onWait_;
    package::RetryWait previous_;
};

TEST(TemporaryFolder, RemovalTakesFilesThenFoldersDeepestFirst) {
    TestFolder temp;
    const std::string root = temp / "Sdr_Rt\\";
    package::PackageItems items;
    items.temporaryFolder = root;
    const char* files[] = {"data\\a.dat", "sub\\deep\\c.dat", "nest\\ed\\deeper\\e.dat", "d.dat"};
    for (const char* file : files) {
        temp.WriteFile(std::string("Sdr_Rt\\") + file, "x");
        items.extractedFiles.push_back(root + file);
    }
    temp.WriteFile("Sdr_Rt\\readme.txt", "untagged");
    items.rootFiles.push_back(root + "readme.txt");
    temp.WriteFile("Sdr_Rt\\tool\\wexals.ini", "[x]");
    items.satelliteIniEntries = {root + "tool\\", root + "tool\\wexals.ini"};
    temp.WriteFile("Sdr_Rt\\clock.exe", "MZ");
    items.satelliteTools.push_back({root + "clock.exe", "WEXAL.Clock"});
    // This tool file was never written; its delete must not be retried, as the empty delays show.
    items.satelliteTools.push_back({root + "never-written.exe", "WEXAL.Gone"});
    items.itemFolders = {"data\\", "sub\\deep\\", "nest\\ed\\deeper\\"};
    temp.WriteFile("Sdr_Rt\\sub\\foreign.txt", "not ours");

    int between = 0;
    // Installed before removal, so any retry would show up in delays.
    CountedWaits waits;
    package::RemoveExtractedItems(items, [&] { ++between; });
    EXPECT_TRUE(waits.delays.empty()) << "a file that is already gone is not retried";
    EXPECT_EQ(between, 4);
    EXPECT_FALSE(FolderExists(root + "data"));
    EXPECT_FALSE(FolderExists(root + "sub\\deep"));
    EXPECT_TRUE(FolderExists(root + "sub")) << "a folder with someone else's file stays";
    EXPECT_FALSE(FolderExists(root + "nest")) << "the parents of a nested tag folder go with it";
    EXPECT_FALSE(FolderExists(root + "tool"));
    EXPECT_FALSE(FileExists(root + "clock.exe"));
    EXPECT_FALSE(FileExists(root + "readme.txt"));

    // The foreign file and its folder are removed by hand so the temporary folder is empty for
    // RemoveTemporaryFolder.
    DeleteFileA((root + "sub\\foreign.txt").c_str());
    RemoveDirectoryA((root + "sub").c_str());
    package::RemoveTemporaryFolder(root, temp.Path());
    EXPECT_FALSE(FolderExists(temp / "Sdr_Rt"));
}

// DeleteFileWithRetries tries at most 22 times with a 111 ms wait between tries, so at most 21
// waits.
TEST(TemporaryFolder, LockedFileIsRetriedUntilReleasedOrTwentyTwoAttempts) {
    TestFolder temp;
    temp.WriteFile("tool.exe", "MZ");
    temp.WriteFile("held.exe", "MZ");
    // Opened with FILE_SHARE_READ only, so deleting fails until the handle is closed.
    auto lock = [&](const char* name) {
        return win::UniqueFile(
            CreateFileA((temp / name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    };
    {
        // Released at the third wait: the fourth attempt deletes it.
        win::UniqueFile held = lock("tool.exe");
        ASSERT_TRUE(held);
        CountedWaits waits([&](int count) {
            if (count == 3) {
                held.Reset();
            }
        });
        EXPECT_TRUE(package::DeleteFileWithRetries(temp / "tool.exe"));
        EXPECT_EQ(waits.delays, (std::vector<DWORD>{111, 111, 111}));
        EXPECT_FALSE(FileExists(temp / "tool.exe"));
    }
    {
        // Released at the last of the 21 waits: the 22nd attempt still comes and deletes it.
        temp.WriteFile("tool.exe", "MZ");
        win::UniqueFile held = lock("tool.exe");
        ASSERT_TRUE(held);
        CountedWaits waits([&](int count) {
            if (count == 21) {
                held.Reset();
            }
        });
        EXPECT_TRUE(package::DeleteFileWithRetries(temp / "tool.exe"));
        EXPECT_EQ(waits.delays.size(), 21u);
        EXPECT_FALSE(FileExists(temp / "tool.exe"));
    }
    {
        // Never released: 22 attempts, so 21 waits of 111 ms, and the file stays.
        win::UniqueFile held = lock("held.exe");
        ASSERT_TRUE(held);
        CountedWaits waits;
        EXPECT_FALSE(package::DeleteFileWithRetries(temp / "held.exe"));
        EXPECT_EQ(waits.delays, std::vector<DWORD>(21, 111));
        EXPECT_TRUE(FileExists(temp / "held.exe"));
    }
}

}  // namespace
