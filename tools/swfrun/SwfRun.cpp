// swfrun FILE.swf [--frames N]: plays a movie without a window and prints what its scripts trace.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Player.h"
#include "swf/SwfMovie.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: swfrun FILE.swf [--frames N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    long frames = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frames < 0 || frames > 1000000) {
                std::fprintf(stderr, "swfrun: --frames needs a number from 0 to 1000000\n");
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            return Usage();
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "swfrun: unknown option %s\n", a.c_str());
            return Usage();
        } else if (path.empty()) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty()) {
        return Usage();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swfrun: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::ParseMovieLenient(data));
    } catch (const swf::FormatError& e) {
        std::fprintf(stderr, "swfrun: %s: %s\n", path.c_str(), e.what());
        return 1;
    }
    engine::Player player(movie, [](std::string text) {
        // A carriage return in traced text starts a new line.
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    });
    for (long i = 0; i < frames; ++i) {
        player.Tick();
    }
    std::fflush(stdout);
    return 0;
}
