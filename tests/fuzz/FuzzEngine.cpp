// libFuzzer target: a SWF file and a number of frames for the movie engine: the lenient parser, the timelines
// and the ActionScript machine together. The first byte chooses how many frames run (1 to 8).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/display/Player.h"
#include "swf/SwfMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    int frames = 1 + data[0] % 8;
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::ParseMovieLenient({data + 1, size - 1}));
    } catch (const swf::FormatError&) {
        return 0;
    }
    size_t traced = 0;
    engine::Player player(movie, [&traced](const std::string& s) { traced += s.size(); });
    // Smaller limits than a real player keeps: each input stays fast.
    player.GetVm().limits.maxActions = 200000;
    player.GetVm().limits.maxStringBytes = 1u << 20;
    player.GetVm().limits.maxArrayWork = 100000;
    for (int i = 0; i < frames; ++i) {
        player.Tick();
    }
    return 0;
}
