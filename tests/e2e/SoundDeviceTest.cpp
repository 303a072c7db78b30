// A packed player whose movie starts a sound, with a wave device whose writes land in a file: what reaches the
// device is the movie's samples as 44.1 kHz 16-bit stereo.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestFolder.h"
#include "swf/SwfWriter.h"

namespace {

using e2e::PackPlayer;
using e2e::StartPlayer;
using testing_support::TestFolder;

// The sound's samples: 16-bit mono at 44.1 kHz, a ramp that no silence or format change could imitate.
std::vector<int16_t> Samples() {
    std::vector<int16_t> s;
    for (int i = 0; i < 600; ++i) {
        s.push_back(static_cast<int16_t>((i * 97) % 4000 - 2000));
    }
    return s;
}

std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(100, 100, 12.0, 8);
    const std::vector<int16_t> samples = Samples();
    const uint32_t count = static_cast<uint32_t>(samples.size());
    // DefineSound 1: little-endian PCM, 44 kHz, 16-bit, mono; StartSound 1 without options.
    std::vector<uint8_t> sound = {1, 0, 0x3E, uint8_t(count), uint8_t(count >> 8), 0, 0};
    for (int16_t v : samples) {
        sound.push_back(uint8_t(v));
        sound.push_back(uint8_t(uint16_t(v) >> 8));
    }
    movie.Tag(14, sound);
    movie.Tag(15, {1, 0, 0});
    swf::ActionBuilder stop;
    stop.Stop();
    movie.Actions(stop);
    movie.ShowFrame();
    return movie.Build(true);
}

// The test runs with HOME set to a folder of its own, named at build time (see CMakeLists.txt): Wine's sound driver
// reads ALSA's configuration from the home of the process that opens the device, so the player started from here
// finds there one default device that writes raw samples to a file.
TEST(SoundDevice, AStartedSoundReachesTheWaveDeviceAsStereoPcm) {
    const std::string home = PROJECTOR_SOUND_HOME;
    std::string homeDos = "Z:" + home;
    std::replace(homeDos.begin(), homeDos.end(), '/', '\\');
    CreateDirectoryA(homeDos.c_str(), nullptr);
    const std::string config =
        "pcm.!default { type file; slave.pcm \"null\"; file \"" + std::string(home) + "/OUT.raw\"; format \"raw\" }\n";
    const std::string outPath = homeDos + "\\OUT.raw";
    DeleteFileA(outPath.c_str());
    {
        HANDLE f = CreateFileA((homeDos + "\\.asoundrc").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, config.data(), DWORD(config.size()), &written, nullptr);
        CloseHandle(f);
    }
    TestFolder folder;
    auto run = StartPlayer(folder, PackPlayer(folder, Movie(), {{"settings", {{"SoundMode", 1}}}}));

    ASSERT_TRUE(run.WaitForLog("sound write", 10000)) << run.Log();
    EXPECT_EQ(run.Log().find("no device"), std::string::npos) << run.Log();
    std::string expected;  // as bytes of the file
    for (int16_t v : Samples()) {
        for (int side = 0; side < 2; ++side) {
            expected.push_back(static_cast<char>(v & 0xFF));
            expected.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    std::string written;
    for (int i = 0; i < 100; ++i) {
        written = testing_support::FileExists(outPath) ? testing_support::ReadFileBytes(outPath) : "";
        if (std::search(written.begin(), written.end(), expected.begin(), expected.end()) != written.end()) {
            break;
        }
        Sleep(100);
    }
    EXPECT_NE(std::search(written.begin(), written.end(), expected.begin(), expected.end()), written.end())
        << written.size() << " bytes written; log:\n"
        << run.Log();
    EXPECT_EQ(run.Close(), 0u);
}

}  // namespace
