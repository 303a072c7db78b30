// Replays the fuzz targets' seed inputs (tests/fuzz/seeds) through the target bodies: under the sanitizers of the
// native build any out-of-bounds access or leak fails the test, and the seed packages, which are well formed, must
// also extract as their names say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"

namespace {

const std::filesystem::path kSeeds = std::filesystem::path(PROJECTOR_SOURCE_DIR) / "tests/fuzz/seeds";

std::vector<uint8_t> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path.string();
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzSeeds, PackagesExtractAsTheirNamesSay) {
    // Sessions "RazAriva" and "A", each with the advanced search on and off.
    const struct {
        const char* file;
        int completed;
    } seeds[] = {
        // "RazAriva" with an absolute offset to a false item header: only the advanced search finds the real one.
        {"seed-absolute-multiblock", 1},
        {"seed-trailing", 1},      // "RazAriva" behind trailing bytes: only the advanced search finds it
        {"seed-two-sessions", 4},  // "A" then "RazAriva"
    };
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSeeds / "package")) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(count, std::size(seeds)) << "a seed package without an expectation here";
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.file);
        const std::vector<uint8_t> bytes = Read(kSeeds / "package" / seed.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(fuzz_targets::ExtractPackage(bytes.data(), bytes.size()), seed.completed);
    }
}

TEST(FuzzSeeds, RecordsRunCleanly) {
    for (const char* file : {"seed-record", "seed-short"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = Read(kSeeds / "record" / file);
        ASSERT_FALSE(bytes.empty());
        fuzz_targets::ReadRecord(bytes.data(), bytes.size());
    }
}

}  // namespace
