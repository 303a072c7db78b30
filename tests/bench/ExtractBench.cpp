// Extraction benchmark: a package of items of mixed content (text, binary records, incompressible media-like
// bytes; zlib keeps about 60 %) is extracted by the appender and, in the same rounds, by a plain loop that walks the
// item headers and inflates each stored item with zlib straight into its file. The two alternate; medians of the
// paired ratios of wall and CPU time, with the least and greatest, and the peak resident memory.
//
//     extract_bench [--items N] [--item-kb K] [--dir FOLDER] [--rounds R]
//
// 10,000 items of 4 KiB: --items 10000 --item-kb 4; 200 items of 1 MiB: --items 200 --item-kb 1024.
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Paired.h"
#include "package/PackageFiles.h"
#include "package/PackageFormat.h"
#include "package/PackageWriter.h"
#include "package/XovExeAppender.h"

namespace fs = std::filesystem;

namespace {

// Size of both the compressed-input buffer and the inflate output buffer, 64 KiB each.
constexpr size_t kBlock = 65536;

// The baseline: walk the item headers and inflate each stored item straight into its file.
void PlainInflate(const fs::path& package, uint64_t firstItem, uint32_t count, const fs::path& outDir) {
    std::FILE* in = std::fopen(package.c_str(), "rb");
    std::vector<uint8_t> input(kBlock);
    std::vector<uint8_t> output(kBlock);
    uint8_t header[package::kItemHeaderSize];
    uint64_t pos = firstItem;
    for (uint32_t i = 0; i < count; ++i) {
        // Seeking to each item's own offset keeps the walk right even when inflate reports
        // Z_STREAM_END before all storedSize bytes have been read.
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
        // Reads at most kBlock of this item's stored bytes per pass, so the next item's header is
        // never read as data.
        while (left > 0 && rc != Z_STREAM_END) {
            const size_t n = std::fread(input.data(), 1, size_t(std::min<uint64_t>(left, kBlock)), in);
            left -= n;
            z.next_in = input.data();
            z.avail_in = uInt(n);
            // Inflates again while the output buffer came back full, because zlib may hold more
            // output for the same input.
            do {
                z.next_out = output.data();
                z.avail_out = uInt(kBlock);
                rc = inflate(&z, Z_NO_FLUSH);
                std::fwrite(output.data(), 1, kBlock - z.avail_out, out);
            } while (z.avail_out == 0 && rc == Z_OK);
        }
        inflateEnd(&z);
        std::fclose(out);
        // For example, with a 2-byte image the first header starts at 2 and the second at 2 +
        // kItemHeaderSize + the first storedSize.
        pos += package::kItemHeaderSize + item.storedSize;
    }
    std::fclose(in);
}

std::vector<char> Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// sync writes back dirty pages from the previous round, so the timed run does not pay for earlier
// writes.
void FreshFolder(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    ::sync();
}

}  // namespace

// Defaults are 200 items of 1 MiB and 7 rounds. An unknown option, or an option without its value,
// prints the usage and returns 2.
int main(int argc, char** argv) {
    uint32_t count = 200;
    uint64_t itemKb = 1024;
    int rounds = 7;
    fs::path dir = fs::temp_directory_path() / "extract-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--items" && i + 1 < argc) {
            count = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--item-kb" && i + 1 < argc) {
            itemKb = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--items N] [--item-kb K] [--dir FOLDER] [--rounds R]\n", argv[0]);
            return 2;
        }
    }
    if (count == 0 || itemKb == 0) {
        std::fprintf(stderr, "items and their size must not be 0\n");
        return 2;
    }
    fs::remove_all(dir);
    fs::create_directories(dir / "src");
    // Turns KiB into bytes, for example 4 into 4096.
    const uint64_t itemBytes = itemKb << 10;

    std::vector<package::PackageItem> items;
    for (uint32_t i = 0; i < count; ++i) {
        const fs::path path = dir / "src" / ("item" + std::to_string(i) + ".dat");
        // Seeding with the index gives each item different bytes of the same mix.
        const std::vector<uint8_t> bytes = bench::MixedBytes(size_t(itemBytes), i);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        package::PackageItem item;
        item.sourcePath = path.string();
        item.fileName = path.filename().string();
        items.push_back(item);
    }
    // The image is just the two bytes "MZ", which is why the plain walk below starts its first
    // item at offset 2.
    std::ofstream(dir / "image.exe", std::ios::binary) << "MZ";
    package::SessionOptions options;
    options.name = "RazAriva";
    package::PackageWriter().Write((dir / "image.exe").string(), (dir / "package.exe").string(), options, items);
    // The sources are removed once packed; both extractions read only package.exe, and their
    // outputs are later checked against each other.
    fs::remove_all(dir / "src");
    const uint64_t packageSize = fs::file_size(dir / "package.exe");

    // Each run starts in an empty folder with the page cache written back.
    const bench::Side appender{"appender extract",
                               [&] {
                                   package::TXovExeAppender extractor;
                                   // Extraction is pointed at package.exe in the bench folder and
                                   // not at the running executable; Extract is given the same name
                                   // that the writer's options carry.
                                   extractor.SetUseCurrentExeOnExtract(false);
                                   extractor.SetExeFile((dir / "package.exe").string());
                                   extractor.SetExtractPath((dir / "out").string());
                                   extractor.Extract("RazAriva");
                               },
                               [&] { FreshFolder(dir / "out"); }};
    const bench::Side plain{"plain walk, inflate and write",
                            [&] { PlainInflate(dir / "package.exe", 2, count, dir / "plain"); },
                            [&] { FreshFolder(dir / "plain"); }};
    // Both sides run once per round, alternating which goes first; each side's prepare empties its
    // output folder outside the timing.
    const bench::PairedResult result = bench::RunPaired(rounds, appender, plain);

    // After the last round, every item the appender wrote must equal the plain walk's file byte
    // for byte. Otherwise the run exits with 1 and prints no figures.
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = "item" + std::to_string(i) + ".dat";
        if (Contents(dir / "out" / name) != Contents(dir / "plain" / name)) {
            std::fprintf(stderr, "outputs differ: %s\n", name.c_str());
            return 1;
        }
    }
    // On Linux ru_maxrss is in KiB, which is the unit printed below.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double mib = double(count) * double(itemBytes) / (1 << 20);
    std::printf("items: %u x %llu KiB, %.1f MiB in total, package %.1f MiB; %d paired rounds\n", count,
                (unsigned long long)itemKb, mib, double(packageSize) / (1 << 20), rounds);
    // The goal on the CPU ratio is shown only for items of at most 64 KiB.
    bench::Report(result, appender, plain, itemBytes <= (64 << 10) ? "<= 1.15" : "");
    // Throughput is the inverse of the wall time ratio, so the least throughput comes from the
    // greatest ratio. For example, a ratio of 1.05 gives 0.952. The 0.95 goal is shown only for
    // items larger than 64 KiB.
    std::printf("%-34s %10.3f    (min %.3f, max %.3f)%s\n", "throughput, appender / plain", 1 / result.ratio.median,
                1 / result.ratio.max, 1 / result.ratio.min, itemBytes > (64 << 10) ? "  goal >= 0.95" : "");
    std::printf("peak resident memory: %ld KiB\n", usage.ru_maxrss);
    fs::remove_all(dir);
    return 0;
}
