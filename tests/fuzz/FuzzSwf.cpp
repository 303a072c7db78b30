// libFuzzer target: a SWF file as the stand-in movie control gets it: parsed, played for a few frames with every
// action, and drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/SwfMovie.h"
#include "swf/SwfPlayer.h"
#include "swf/SwfRender.h"

namespace {

class QuietHost : public swf::PlayerHost {
public:
    void OnFsCommand(const std::string&, const std::string&) override {}
    std::optional<std::string> LoadText(const std::string&) override { return std::string("a=1&b=%41"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::ParseMovie({data, size}));
    } catch (const swf::FormatError&) {
        return 0;
    }
    QuietHost host;
    swf::MoviePlayer player(&host);
    player.Load(movie);
    std::vector<uint32_t> pixels(64 * 48);
    swf::Surface surface{pixels.data(), 64, 48, 64};
    swf::RenderOptions options;
    options.dest = {0, 0, 64, 48};
    options.clip = options.dest;
    options.view = swf::ViewMatrix(movie->stage, movie->stage, options.dest, swf::ScaleMode::kShowAll);
    for (int i = 0; i < 4; ++i) {
        player.Tick();
        swf::RenderDisplayList(*movie, player.Display(), surface, options);
    }
    return 0;
}
