// swfrun FILE.swf [--frames N] [--png OUT.png]: plays a movie without a window, prints what its scripts trace and
// can save the last frame as a PNG image of the stage's size.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Player.h"
#include "engine/render/Png.h"
#include "engine/render/StageRender.h"
#include "swf/SwfMovie.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: swfrun FILE.swf [--frames N] [--png OUT.png]\n");
    return 2;
}

}  // namespace

// The movie's own address (_url): a file URL of its absolute path, with what URLs do not carry escaped.
std::string FileUrl(const std::string& path) {
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).generic_string();
    if (ec) {
        full = path;
    }
    std::string url = "file://";
    if (full.empty() || full[0] != '/') {
        url += '/';
    }
    for (unsigned char ch : full) {
        if (std::isalnum(ch) || std::strchr("/-_.~:", ch)) {
            url += static_cast<char>(ch);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            url += hex;
        }
    }
    return url;
}

int main(int argc, char** argv) {
    std::string path;
    std::string png;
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
        } else if (a == "--png" && i + 1 < argc) {
            png = argv[++i];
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
    player.movieUrl = FileUrl(path);
    for (long i = 0; i < frames; ++i) {
        player.Tick();
    }
    std::fflush(stdout);
    if (!png.empty()) {
        // The stage's size in pixels, within what a picture of the frame needs.
        auto pixels = [](int32_t twips) { return static_cast<int>(std::clamp<int64_t>(twips / 20, 1, 4096)); };
        int width = pixels(movie->stage.xMax - movie->stage.xMin);
        int height = pixels(movie->stage.yMax - movie->stage.yMin);
        std::vector<uint8_t> file = engine::EncodePng(engine::RenderStageRgba(player, width, height), width, height);
        std::ofstream out(png, std::ios::binary);
        if (file.empty() ||
            !out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
            std::fprintf(stderr, "swfrun: cannot write %s\n", png.c_str());
            return 1;
        }
    }
    return 0;
}
