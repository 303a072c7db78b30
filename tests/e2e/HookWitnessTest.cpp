// Packed players whose stand-in control plays sound, sets cursors over a button and polls the key state, so that the
// player's sound, cursor and key replacements show in its log; and WM_COPYDATA files at the size limits.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

// A 200 x 150 movie with a button over its top-left quarter and a sound; key 66 reads "big.txt" and reports "big".
std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(200, 150, 24.0, 8);
    movie.SetBackground({0x20, 0x40, 0x60, 255});
    swf::ShapeBuilder box;
    box.Rectangle(0, 0, 2000, 1500, box.AddFill({200, 30, 30, 255}));
    const uint16_t shape = movie.DefineShape(box);
    // DefineButton: id 10, one record for every state (hit included) showing the shape, no actions.
    movie.Tag(7, {10, 0, 0x0F, uint8_t(shape), uint8_t(shape >> 8), 1, 0, 0x00, 0x00, 0x00});
    // DefineSound: id 11, 8-bit mono PCM at 11 kHz, four samples; started by the first frame with 2000 loops.
    movie.Tag(14, {11, 0, 0x34, 4, 0, 0, 0, 200, 60, 200, 60});
    movie.Tag(15, {11, 0, 0x04, 0xD0, 0x07});
    movie.Place(1, 10);
    swf::ActionBuilder stop;
    stop.Stop();
    movie.Actions(stop);
    movie.ShowFrame();
    movie.Label("key66");
    swf::ActionBuilder read;
    read.LoadVariables("big.txt").Push("FSCommand:big").Push("big").GetVariable().GetUrl2(0);
    movie.Actions(read);
    movie.ShowFrame();
    return movie.Build(true);
}

// The byte sums of the buffers the control gave to waveOutWrite.
std::vector<unsigned long long> SoundSums(const std::string& log) {
    std::vector<unsigned long long> sums;
    const std::regex line("sound write \\d+ bytes sum (\\d+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        sums.push_back(std::stoull((*it)[1].str()));
    }
    return sums;
}

TEST(HookWitness, MutedSoundReachesTheDeviceAsZeroes) {
    struct Case {
        int soundMode;
        bool zeroed;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE("SoundMode " + std::to_string(c.soundMode));
        TestFolder folder;
        auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", {{"SoundMode", c.soundMode}}}}));
        ASSERT_TRUE(run.WaitForLog("sound write")) << run.Log();
        // The looped sound lasts about 0.7 s: a block per frame step; look at the first six.
        for (int i = 0; i < 50 && SoundSums(run.Log()).size() < 6; ++i) {
            Sleep(100);
        }
        std::vector<unsigned long long> sums = SoundSums(run.Log());
        ASSERT_GE(sums.size(), 6u) << run.Log();
        sums.resize(6);
        for (unsigned long long sum : sums) {
            EXPECT_EQ(sum == 0, c.zeroed) << run.Log();
        }
        EXPECT_EQ(run.Close(), 0u);
    }
}

// A 32 x 32 monochrome cursor file.
void WriteCursorFile(const std::string& path) {
    std::vector<uint8_t> f = {0, 0, 2, 0, 1, 0, 32, 32, 2, 0, 0, 0, 0, 0, 0x30, 1, 0, 0, 22, 0, 0, 0};
    const uint8_t header[40] = {40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 1, 0};
    f.insert(f.end(), header, header + 40);
    f.insert(f.end(), {0, 0, 0, 0, 255, 255, 255, 0});  // palette
    f.insert(f.end(), 128, 0x00);                       // colour mask: black
    f.insert(f.end(), 128, 0x00);                       // and mask: opaque
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

TEST(HookWitness, ACursorFileKeepsTheControlFromSettingTheCursor) {
    for (const bool cursorFile : {false, true}) {
        SCOPED_TRACE(cursorFile ? "with a cursor file" : "without a cursor file");
        TestFolder folder;
        nlohmann::json manifest = nlohmann::json::object();
        if (cursorFile) {
            WriteCursorFile(folder / "pointer.cur");
            manifest["files"] = {{{"path", folder / "pointer.cur"}, {"tag", "The Cursor File"}}};
        }
        auto run = StartPlayer(folder, PackPlayer(folder, Movie(), manifest));
        const HWND window = run.WaitForMainWindow();
        ASSERT_NE(window, nullptr) << run.Log();
        ASSERT_TRUE(run.WaitForLog("load stream")) << run.Log();
        PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
        ASSERT_TRUE(run.WaitForLog("cursor hand", 5000)) << run.Log();
        PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(180, 140));
        ASSERT_TRUE(run.WaitForLog("cursor arrow", 5000)) << run.Log();
        const std::string outcome = cursorFile ? " -> kept" : " -> set";
        EXPECT_NE(run.Log().find("cursor hand" + outcome), std::string::npos) << run.Log();
        EXPECT_NE(run.Log().find("cursor arrow" + outcome), std::string::npos) << run.Log();
        EXPECT_EQ(run.Close(), 0u);
    }
}

// Keys posted to the player never change the system's key state; the control's polling still sees them held while
// the player's key map has them down.
TEST(HookWitness, TheKeyMapAnswersTheControlsKeyPolling) {
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", {{"DefaultKeyboardInteraction", 1}}}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("load stream")) << run.Log();
    PostMessageA(window, WM_KEYDOWN, 'Q', 0);
    EXPECT_TRUE(run.WaitForLog("keys down 81\r\n", 5000)) << run.Log();
    PostMessageA(window, WM_KEYUP, 'Q', 0xC0000001);
    EXPECT_TRUE(run.WaitForLog("keys down\r\n", 5000)) << run.Log();
    EXPECT_EQ(run.Close(), 0u);
}

std::vector<uint8_t> CopiedFile(const std::string& name, const std::string& data) {
    std::vector<uint8_t> bytes;
    const auto put32 = [&bytes](size_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(uint8_t(v >> (8 * i)));
        }
    };
    put32(name.size());
    bytes.insert(bytes.end(), name.begin(), name.end());
    put32(data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The player's answer, or -1 when the message could not be delivered in time.
LRESULT SendCopy(HWND window, const std::vector<uint8_t>& bytes, UINT timeoutMs = 30000) {
    COPYDATASTRUCT data{};
    data.dwData = 111;
    data.cbData = DWORD(bytes.size());
    data.lpData = bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data());
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, timeoutMs,
                             &result)) {
        return -1;
    }
    return LRESULT(result);
}

// Key 66 makes the movie read "big.txt" and report its variable "big".
bool MovieReads(const e2e::PlayerRun& run, HWND window, const std::string& value) {
    const size_t before = run.Log().size();
    PostMessageA(window, WM_KEYDOWN, 'B', 0);
    PostMessageA(window, WM_KEYUP, 'B', 0xC0000001);
    const std::string expected = "event FSCommand(\"big\", \"" + value + "\")";
    for (int i = 0; i < 100; ++i) {
        if (run.Log().find(expected, before) != std::string::npos) {
            return true;
        }
        Sleep(100);
    }
    return false;
}

// An empty or cut-short payload is refused (0). A 64 MB file is stored whole (1) and read by the movie; where the
// system cannot carry a message that large between programs, the send fails and the player goes on unharmed.
TEST(HookWitness, CopiedFilesAtTheLimits) {
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", {{"DefaultKeyboardInteraction", 1}}}}));
    const HWND window = run.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitForLog("load stream")) << run.Log();
    EXPECT_EQ(SendCopy(window, {}), 0);
    std::vector<uint8_t> cut = CopiedFile("big.txt", "big=cut");
    cut.pop_back();
    EXPECT_EQ(SendCopy(window, cut), 0);
    std::string big = "big=yes&pad=";
    big.resize(64u << 20, 'x');
    const DWORD start = GetTickCount();
    const LRESULT bigResult = SendCopy(window, CopiedFile("big.txt", big));
    std::printf("64 MB WM_COPYDATA: result %d, error %lu, %lu ms\n", int(bigResult), GetLastError(),
                GetTickCount() - start);
    if (bigResult == 1) {
        EXPECT_TRUE(MovieReads(run, window, "yes")) << run.Log().substr(0, 4000);
    } else {
        EXPECT_EQ(bigResult, -1);
    }
    EXPECT_EQ(SendCopy(window, CopiedFile("big.txt", "big=small")), 1);
    EXPECT_TRUE(MovieReads(run, window, "small")) << run.Log().substr(0, 4000);
    EXPECT_EQ(run.Close(), 0u);
}

}  // namespace
