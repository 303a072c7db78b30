// Packed players whose movie reads variable files through the player's import hooks: an in-memory item, a file
// beside the program ("local%"), an extracted file in the temporary folder ("wtemp%"), "EngineVars.txt", and a
// name that matches nothing. The movie reports each value with an FSCommand; the stand-in control's log shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

struct Load {
    std::string url;
    std::string command;   // the FSCommand that reports the value
    std::string variable;  // the variable the file sets
};

// Frame 1 shows; frame 2 loads each file and sends the variable it sets back as an FSCommand.
std::vector<uint8_t> ReadingMovie(const std::vector<Load>& loads) {
    swf::MovieWriter movie(200, 150, 24.0, 8);
    movie.SetBackground({0x20, 0x40, 0x60, 255});
    movie.ShowFrame();
    swf::ActionBuilder actions;
    for (const Load& load : loads) {
        actions.LoadVariables(load.url);
        actions.Push("FSCommand:" + load.command).Push(load.variable).GetVariable().GetUrl2(0);
    }
    actions.Push("FSCommand:done").Push("").GetUrl2(0);
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(true);
}

TEST(VirtualFiles, TheMovieReadsInMemoryLocalTemporaryAndEngineFiles) {
    TestFolder folder;
    std::ofstream(folder / "memvars.txt", std::ios::binary) << "mem=from+memory";
    std::ofstream(folder / "tempvars.txt", std::ios::binary) << "temp=from+temp";
    std::ofstream(folder / "localvars.txt", std::ios::binary) << "local=beside+the+program";
    std::ofstream(folder / "escaped vars.txt", std::ios::binary) << "escaped=decoded";
    nlohmann::json manifest = {
        {"files",
         {{{"path", folder / "memvars.txt"}, {"tag", ":InMemoryFile:"}}, {{"path", folder / "tempvars.txt"}}}}};
    const std::string exe = PackPlayer(folder,
                                       ReadingMovie({{"inmem%/memvars.txt", "mem", "mem"},
                                                     {"C:\\any\\folder\\MEMVARS.TXT", "mem2", "mem"},
                                                     {"local%/localvars.txt", "local", "local"},
                                                     {"wtemp%/tempvars.txt", "temp", "temp"},
                                                     {"EngineVars.txt", "EnginePresent", "EnginePresent"},
                                                     {"C:\\x\\local_25\\escaped_20vars.txt", "escaped", "escaped"},
                                                     {"no-such-vars.txt", "missing", "missing"}}),
                                       manifest);
    auto run = StartPlayer(folder, exe);
    ASSERT_TRUE(run.WaitForLog("event FSCommand(\"done\"")) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("event FSCommand(\"mem\", \"from memory\")"), std::string::npos) << log;
    // Any folder before the in-memory file's name finds it: 15 bytes read, not a missing file.
    EXPECT_NE(log.find("MEMVARS.TXT\" -> 15 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("event FSCommand(\"local\", \"beside the program\")"), std::string::npos) << log;
    EXPECT_NE(log.find("event FSCommand(\"temp\", \"from temp\")"), std::string::npos) << log;
    EXPECT_NE(log.find("event FSCommand(\"EnginePresent\", \"1\")"), std::string::npos) << log;
    // A version 6 or later control writes "%" and spaces as "_25" and "_20": decoded, then redirected.
    EXPECT_NE(log.find("event FSCommand(\"escaped\", \"decoded\")"), std::string::npos) << log;
    // A name that is neither a prefix nor a virtual file reaches the disk and fails there as a missing file.
    EXPECT_NE(log.find("no-such-vars.txt\" -> error 2"), std::string::npos) << log;
    // The file set nothing: the variable is still undefined.
    EXPECT_NE(log.find("event FSCommand(\"missing\", \"undefined\")"), std::string::npos) << log;
    EXPECT_EQ(run.Close(), 0u);
}

}  // namespace
