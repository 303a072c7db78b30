// Extraction benchmark: a package of mixed compressible files (200 MB by default) is extracted by the appender
// and, in the same run, by a plain zlib inflate-and-write loop over the same stored items. Prints the throughput
// ratio (appender / plain) and the peak resident memory of the process.
//
//     extract_bench [--total-mb 200] [--item-mb 10] [--dir FOLDER] [--rounds 2] [--only-extract]
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "package/PackageFiles.h"
#include "package/PackageFormat.h"
#include "package/PackageWriter.h"
#include "package/XovExeAppender.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlock = 65536;

// Content of three kinds, so that the package holds what movies usually carry: text, structured binary records
// and some incompressible bytes (already compressed media).
void WriteSample(const fs::path& path, uint64_t size, unsigned seed) {
    static const char* const kWords[] = {"movie ", "frame ", "window ",  "player ", "skin ", "button ", "the ",
                                         "of ",    "and ",   "caption ", "sound ",  "12 ",   "345 ",    "\n"};
    std::mt19937_64 rng(seed);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<char> block(1 << 20);
    uint64_t written = 0;
    int kind = int(seed % 3);
    while (written < size) {
        size_t n = 0;
        while (n < block.size()) {
            if (kind == 0) {
                const char* w = kWords[rng() % 14];
                while (*w && n < block.size()) {
                    block[n++] = *w++;
                }
            } else if (kind == 1) {
                const uint64_t r = rng();
                const char record[16] = {'R', 'E', 'C', 0, char(r & 7),       0, 0, 0, char(r >> 8 & 3), 1,
                                         2,   3,   0,   0, char(r >> 16 & 1), 0};
                for (size_t i = 0; i < sizeof(record) && n < block.size(); ++i) {
                    block[n++] = record[i];
                }
            } else {
                // Mostly text with one random stretch in eight.
                const bool random = rng() % 8 == 0;
                for (int i = 0; i < 4096 && n < block.size(); ++i) {
                    block[n++] = random ? char(rng()) : "lorem ipsum dolor sit amet "[i % 27];
                }
            }
        }
        const size_t take = size_t(std::min<uint64_t>(block.size(), size - written));
        std::fwrite(block.data(), 1, take, f);
        written += take;
    }
    std::fclose(f);
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The baseline: walk the item headers and inflate each stored item straight into its file.
void PlainInflate(const fs::path& package, uint64_t firstItem, uint32_t count, const fs::path& outDir) {
    std::FILE* in = std::fopen(package.c_str(), "rb");
    std::vector<uint8_t> input(kBlock);
    std::vector<uint8_t> output(kBlock);
    uint8_t header[package::kItemHeaderSize];
    uint64_t pos = firstItem;
    for (uint32_t i = 0; i < count; ++i) {
        fseeko(in, off_t(pos), SEEK_SET);
        if (std::fread(header, 1, sizeof(header), in) != sizeof(header)) {
            std::exit(2);
        }
        const package::ItemHeader item = package::ParseItemHeader(header);
        std::FILE* out = std::fopen((outDir / item.fileName).c_str(), "wb");
        z_stream z{};
        inflateInit(&z);
        uint64_t left = item.storedSize;
        int rc = Z_OK;
        while (left > 0 && rc != Z_STREAM_END) {
            const size_t n = std::fread(input.data(), 1, size_t(std::min<uint64_t>(left, kBlock)), in);
            left -= n;
            z.next_in = input.data();
            z.avail_in = uInt(n);
            do {
                z.next_out = output.data();
                z.avail_out = uInt(kBlock);
                rc = inflate(&z, Z_NO_FLUSH);
                std::fwrite(output.data(), 1, kBlock - z.avail_out, out);
            } while (z.avail_out == 0 && rc == Z_OK);
        }
        inflateEnd(&z);
        std::fclose(out);
        pos += package::kItemHeaderSize + item.storedSize;
    }
    std::fclose(in);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t totalMb = 200;
    uint64_t itemMb = 10;
    int rounds = 2;
    bool onlyExtract = false;
    fs::path dir = fs::temp_directory_path() / "extract-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--total-mb" && i + 1 < argc) {
            totalMb = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--item-mb" && i + 1 < argc) {
            itemMb = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--only-extract") {
            onlyExtract = true;
        } else {
            std::fprintf(stderr, "usage: %s [--total-mb N] [--item-mb N] [--dir D] [--rounds N] [--only-extract]\n",
                         argv[0]);
            return 2;
        }
    }
    fs::remove_all(dir);
    fs::create_directories(dir / "src");
    const uint64_t itemBytes = itemMb << 20;
    const uint32_t count = uint32_t((totalMb + itemMb - 1) / itemMb);

    std::vector<package::PackageItem> items;
    for (uint32_t i = 0; i < count; ++i) {
        const fs::path path = dir / "src" / ("item" + std::to_string(i) + ".dat");
        WriteSample(path, std::min<uint64_t>(itemBytes, (totalMb << 20) - uint64_t(i) * itemBytes), i);
        package::PackageItem item;
        item.sourcePath = path.string();
        item.fileName = path.filename().string();
        items.push_back(item);
    }
    {
        std::FILE* image = std::fopen((dir / "image.exe").c_str(), "wb");
        std::fputs("MZ", image);
        std::fclose(image);
    }
    package::SessionOptions options;
    options.name = "RazAriva";
    package::PackageWriter().Write((dir / "image.exe").string(), (dir / "package.exe").string(), options, items);
    fs::remove_all(dir / "src");
    const uint64_t packageSize = fs::file_size(dir / "package.exe");

    double bestExtract = 1e9;
    double bestPlain = 1e9;
    // Each phase starts with the page cache written back, and the phases alternate their order, so that neither
    // pays for the other's writes.
    auto timeExtract = [&] {
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        package::TXovExeAppender appender;
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile((dir / "package.exe").string());
        appender.SetExtractPath((dir / "out").string());
        appender.Extract("RazAriva");
        bestExtract = std::min(bestExtract, Seconds(start));
    };
    auto timePlain = [&] {
        fs::remove_all(dir / "plain");
        fs::create_directories(dir / "plain");
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        PlainInflate(dir / "package.exe", 2, count, dir / "plain");
        bestPlain = std::min(bestPlain, Seconds(start));
    };
    for (int round = 0; round < rounds; ++round) {
        if (onlyExtract) {
            timeExtract();
        } else if (round % 2 == 0) {
            timeExtract();
            timePlain();
        } else {
            timePlain();
            timeExtract();
        }
    }
    if (!onlyExtract) {
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = "item" + std::to_string(i) + ".dat";
            if (fs::file_size(dir / "out" / name) != fs::file_size(dir / "plain" / name)) {
                std::fprintf(stderr, "outputs differ: %s\n", name.c_str());
                return 1;
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double mb = double(totalMb);
    std::printf("items: %u x %llu MiB, %llu MiB in total, package %.1f MiB\n", count, (unsigned long long)itemMb,
                (unsigned long long)totalMb, double(packageSize) / (1 << 20));
    std::printf("appender extract: %.3f s (%.0f MiB/s)\n", bestExtract, mb / bestExtract);
    if (!onlyExtract) {
        std::printf("plain inflate+write: %.3f s (%.0f MiB/s)\n", bestPlain, mb / bestPlain);
        std::printf("throughput ratio (appender / plain): %.3f\n", bestPlain / bestExtract);
    }
    std::printf("peak resident memory: %ld KiB\n", usage.ru_maxrss);
    fs::remove_all(dir);
    return 0;
}
