// Routing of embedded items by tag for the four reads of the package.
#include <gtest/gtest.h>

#include "package/ItemRouting.h"
#include "package/PackageFormat.h"

namespace {

using package::ItemRouter;
using package::PackageItems;
using package::PackageRead;

struct Routed {
    package::RoutedItem item;
    std::string fileName;
    std::string directory;
};

class FilesRead : public ::testing::Test {
protected:
    // The folder path ends in a backslash. Every expected path below joins a tag or a name
    // straight onto it without adding a separator, so dropping that backslash would change every
    // expectation.
    FilesRead() { items.temporaryFolder = "C:\\T\\Sdr_Rt\\"; }

    // Builds a router for the Files read over this fixture's items. The extract path and the
    // temporary folder are the same string, so root items land in temporaryFolder. hookWanted
    // decides whether the "ActiveX DLL" item is written or only has its path recorded.
    ItemRouter Router(bool hookWanted = false) {
        ItemRouter::Options options;
        options.extractPath = items.temporaryFolder;
        options.systemTempPath = "C:\\T\\";
        options.hookLibraryWanted = hookWanted;
        // Folders are only recorded here, never made on disk. The tests read `created` to see
        // which folders the router asked for, and in what order.
        options.createFolder = [this](const std::string& path) { created.push_back(path); };
        return ItemRouter(PackageRead::Files, items, options);
    }
    // Starts the name and directory as the reader would: the stored item name and the temporary
    // folder. Route then rewrites both in place, so the returned Routed shows the routing decision
    // and the final name and folder together.
    Routed Route(ItemRouter& router, const std::string& tag, const std::string& name) {
        Routed r{{}, name, items.temporaryFolder};
        r.item = router.Route(tag, r.fileName, r.directory);
        return r;
    }

    PackageItems items;
    std::vector<std::string> created;
};

// Tags act as folders under the temporary folder and names are lowercased. "data\\" gives
// "C:\\T\\Sdr_Rt\\data\\". "sub\\deep" gets a backslash added for the directory, but `created` and
// itemFolders keep it as tagged. Both "" and "." stay in the root.
TEST_F(FilesRead, TaggedItemsLandInTheirFoldersAndAreRecorded) {
    ItemRouter router = Router();
    Routed root = Route(router, "", "Readme.TXT");
    EXPECT_FALSE(root.item.ignore);
    EXPECT_EQ(root.item.target, nullptr);
    EXPECT_EQ(root.fileName, "readme.txt");
    EXPECT_EQ(root.directory, "C:\\T\\Sdr_Rt\\");

    // Two items with the same tag: the second must not add the folder again. itemFolders and
    // `created` each hold "data\\" once.
    Routed data = Route(router, "data\\", "A.dat");
    EXPECT_EQ(data.directory, "C:\\T\\Sdr_Rt\\data\\");
    Routed data2 = Route(router, "data\\", "b.dat");
    Routed deep = Route(router, "sub\\deep", "c.dat");
    EXPECT_EQ(deep.directory, "C:\\T\\Sdr_Rt\\sub\\deep\\");
    Routed dot = Route(router, ".", "d.dat");
    EXPECT_EQ(dot.directory, "C:\\T\\Sdr_Rt\\");

    // Only real folder tags are listed, each once and in the order first seen. The untagged item
    // and the "." item add nothing.
    EXPECT_EQ(items.itemFolders, (std::vector<std::string>{"data\\", "sub\\deep"}));
    EXPECT_EQ(created, (std::vector<std::string>{"C:\\T\\Sdr_Rt\\data\\", "C:\\T\\Sdr_Rt\\sub\\deep"}));
    EXPECT_EQ(items.extractedFiles,
              (std::vector<std::string>{"C:\\T\\Sdr_Rt\\data\\a.dat", "C:\\T\\Sdr_Rt\\data\\b.dat",
                                        "C:\\T\\Sdr_Rt\\sub\\deep\\c.dat", "C:\\T\\Sdr_Rt\\d.dat"}))
        << "an untagged item is not recorded";
    // The untagged item goes to rootFiles instead of extractedFiles.
    EXPECT_EQ(items.rootFiles, (std::vector<std::string>{"C:\\T\\Sdr_Rt\\readme.txt"})) << "but removed at the end";
}

// Role tags are matched by exact text. The settings and movie items are skipped in this read. The
// audio and cursor items are written to the root with their lowercased paths remembered in items.
TEST_F(FilesRead, RoleItemsSatellitesAndTheirSettings) {
    ItemRouter router = Router(false);
    EXPECT_TRUE(Route(router, "Ini information", "x.ini").item.ignore);
    EXPECT_TRUE(Route(router, "Main Flash Movie", "m.swf").item.ignore);
    Routed hook = Route(router, "ActiveX DLL", "AxDll.dll");
    EXPECT_TRUE(hook.item.ignore) << "hook library only when keys or messages are filtered";
    // The hook path is remembered even when the item is not written.
    EXPECT_EQ(items.hookLibraryPath, "C:\\T\\Sdr_Rt\\axdll.dll");
    Routed audio = Route(router, "The Audio File", "Loop.MID");
    EXPECT_FALSE(audio.item.ignore);
    EXPECT_EQ(items.audioFilePath, "C:\\T\\Sdr_Rt\\loop.mid");
    Route(router, "The Cursor File", "Hand.cur");
    EXPECT_EQ(items.cursorFilePath, "C:\\T\\Sdr_Rt\\hand.cur");

    // A tag starting "WEXAL." marks a satellite tool. It is written to the root and recorded with
    // both its full path and its tag, and it does not go into extractedFiles.
    Routed tool = Route(router, "WEXAL.Clock", "Clock.EXE");
    EXPECT_FALSE(tool.item.ignore);
    EXPECT_EQ(tool.directory, "C:\\T\\Sdr_Rt\\");
    ASSERT_EQ(items.satelliteTools.size(), 1u);
    EXPECT_EQ(items.satelliteTools[0].path, "C:\\T\\Sdr_Rt\\clock.exe");
    EXPECT_EQ(items.satelliteTools[0].tag, "WEXAL.Clock");

    // An untagged "X.wexals.ini" is renamed "wexals.ini" and placed in a folder named from X,
    // lowercased. For example, "Tool.WEXALS.INI" becomes folder "C:\\T\\Sdr_Rt\\tool" and name
    // "wexals.ini". Both the folder (with a trailing backslash) and the file path are recorded,
    // and the folder is created.
    Routed ini = Route(router, "", "Tool.WEXALS.INI");
    EXPECT_EQ(ini.fileName, "wexals.ini");
    EXPECT_EQ(ini.directory, "C:\\T\\Sdr_Rt\\tool");
    EXPECT_EQ(items.satelliteIniEntries,
              (std::vector<std::string>{"C:\\T\\Sdr_Rt\\tool\\", "C:\\T\\Sdr_Rt\\tool\\wexals.ini"}));
    EXPECT_EQ(created.back(), "C:\\T\\Sdr_Rt\\tool");
    // Exactly ".wexals.ini" is too short to name a folder; a name that would climb out is not written at all.
    EXPECT_EQ(Route(router, "", ".wexals.ini").fileName, ".wexals.ini");
    // Here the folder part would be "..", so the item is dropped instead of being written outside
    // the temporary folder.
    EXPECT_TRUE(Route(router, "", "...wexals.ini").item.ignore);

    // Only the audio and cursor files count as extracted files. Role items, satellites and the
    // ignored hook library are kept in their own lists or skipped.
    EXPECT_EQ(items.extractedFiles, (std::vector<std::string>{"C:\\T\\Sdr_Rt\\loop.mid", "C:\\T\\Sdr_Rt\\hand.cur"}))
        << "the ignored hook library is not recorded";
}

// With hookLibraryWanted set, the same item is written and counted like any other extracted file.
TEST_F(FilesRead, HookLibraryIsWrittenWhenWanted) {
    ItemRouter router = Router(true);
    Routed hook = Route(router, "ActiveX DLL", "AxDll.dll");
    EXPECT_FALSE(hook.item.ignore);
    EXPECT_EQ(items.extractedFiles, (std::vector<std::string>{"C:\\T\\Sdr_Rt\\axdll.dll"}));
}

// Tags written between colons name virtual items. Their target is a stream owned by PackageItems,
// and no file or folder is touched, as the final checks on extractedFiles and `created` show.
TEST_F(FilesRead, VirtualItemsStayInMemory) {
    ItemRouter router = Router();
    Routed scheme = Route(router, ":FrameScheme:", "Wood.BSC");
    ASSERT_NE(scheme.item.target, nullptr);
    EXPECT_EQ(scheme.item.target, items.frameSchemeStream.get());
    // The extension is kept lowercased so the stream can later be read as the right image type.
    EXPECT_EQ(items.frameSchemeExtension, ".bsc");

    Routed file = Route(router, ":InMemoryFile:", "Data.TXT");
    ASSERT_EQ(items.inMemoryFiles.size(), 1u);
    EXPECT_EQ(items.inMemoryFiles[0].name, "data.txt");
    EXPECT_EQ(file.item.target, items.inMemoryFiles[0].stream.get());

    // The three digits after ":ButtonStream:" are an index. Index 7 grows the stream list to 8
    // entries. The marker list is sized to 12 at once, and only routed indices are marked
    // "UserBMP".
    Routed button = Route(router, ":ButtonStream:007", "close.bmp");
    ASSERT_EQ(items.buttonImageStreams.size(), 8u);
    EXPECT_EQ(button.item.target, items.buttonImageStreams[7].get());
    ASSERT_EQ(items.buttonImageMarkers.size(), 12u);
    EXPECT_EQ(items.buttonImageMarkers[7], "UserBMP");
    EXPECT_EQ(items.buttonImageMarkers[6], "");
    // Index 11 is the highest accepted and fills the stream list to its 12 entries.
    Route(router, ":ButtonStream:011", "last.bmp");
    EXPECT_EQ(items.buttonImageStreams.size(), 12u);

    // An index past 11, a negative one or one that is not a number throws PackageError instead of
    // growing the lists.
    EXPECT_THROW(Route(router, ":ButtonStream:012", "x.bmp"), package::PackageError);
    EXPECT_THROW(Route(router, ":ButtonStream:-01", "x.bmp"), package::PackageError);
    EXPECT_THROW(Route(router, ":ButtonStream:abc", "x.bmp"), package::PackageError);
    EXPECT_TRUE(items.extractedFiles.empty());
    EXPECT_TRUE(created.empty());
}

// The First read fills only the preset movie and settings streams; every other item is ignored.
// mainMovieName keeps the stored case, unlike the lowercased names of the Files read.
TEST(OtherReads, FirstProbeAndInstaller) {
    PackageItems items;
    items.settingsStream = std::make_unique<package::MemoryStream>();
    items.movieStream = std::make_unique<package::MemoryStream>();
    ItemRouter first(PackageRead::First, items, {});
    std::string name = "Intro.SWF";
    std::string dir = "C:\\Build\\";
    EXPECT_EQ(first.Route("Main Flash Movie", name, dir).target, items.movieStream.get());
    EXPECT_EQ(items.mainMovieName, "Intro.SWF");
    EXPECT_EQ(first.Route("Ini information", name, dir).target, items.settingsStream.get());
    EXPECT_TRUE(first.Route("data\\", name, dir).ignore);

    // The Probe read writes nothing: every item is ignored. packageHasFiles becomes true only for
    // tags that would put a file on disk in the Files read.
    struct ProbeCase {
        const char* tag;
        bool hasFiles;
    } probes[] = {{"", false},
                  {"Ini information", false},
                  {"Main Flash Movie", false},
                  {":FrameScheme:", false},
                  {":InMemoryFile:", false},
                  {":ButtonStream:001", false},
                  {"data\\", true},
                  {"WEXAL.x", true},
                  {"The Audio File", true}};
    // Each case uses a fresh PackageItems, so a flag set by one tag cannot leak into the next
    // case.
    for (const ProbeCase& c : probes) {
        PackageItems probed;
        ItemRouter probe(PackageRead::Probe, probed, {});
        std::string n = "a";
        std::string d;
        EXPECT_TRUE(probe.Route(c.tag, n, d).ignore);
        EXPECT_EQ(probed.packageHasFiles, c.hasFiles) << c.tag;
    }

    // The Installer read takes only the player installer. Its directory is rewritten to
    // systemTempPath, and the installer path is recorded with the name's original case.
    ItemRouter::Options options;
    options.systemTempPath = "C:\\T\\";
    ItemRouter installer(PackageRead::Installer, items, options);
    std::string setup = "Setup.exe";
    std::string where = "C:\\Build\\";
    EXPECT_TRUE(installer.Route("The Audio File", setup, where).ignore);
    EXPECT_FALSE(installer.Route("Flash ActiveX Installer", setup, where).ignore);
    EXPECT_EQ(where, "C:\\T\\");
    EXPECT_EQ(items.playerInstallerPath, "C:\\T\\Setup.exe");
}

// Items of up to 500000 bytes report 100 whatever progress is passed. Larger items report the
// given percent unchanged.
TEST(ProgressRules, SmallItemsJumpToFull) {
    EXPECT_EQ(package::ItemBarPercent(500000, 0), 100);
    EXPECT_EQ(package::ItemBarPercent(500001, 0), 0);
    EXPECT_EQ(package::ItemBarPercent(500001, 42), 42);
}

}  // namespace
