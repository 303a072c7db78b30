// Replays every input kept from fuzzing (tests/fuzz/regressions) and the seed packages through the fuzz target
// bodies; under the sanitizers any out-of-bounds access or leak fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"

namespace {

// Lists the regular files in one regressions subfolder and skips its README. directory_iterator
// throws if the folder is absent, and the list is not sorted.
std::vector<std::filesystem::path> Inputs(const char* folder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(PROJECTOR_SOURCE_DIR) / "tests/fuzz/regressions" / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename() != "README") {
            files.push_back(entry.path());
        }
    }
    return files;
}

std::vector<uint8_t> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode, so zero bytes and line ends come through unchanged.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(FuzzRegressions, KeptInputsRunCleanly) {
    const auto packages = Inputs("package");
    const auto records = Inputs("record");
    // Fails the test if a folder is empty, so it cannot pass without replaying anything.
    EXPECT_FALSE(packages.empty());
    EXPECT_FALSE(records.empty());
    for (const auto& path : packages) {
        // Tags any failure raised while replaying with the input's file name.
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = Read(path);
        fuzz_targets::ExtractPackage(bytes.data(), bytes.size());
    }
    for (const auto& path : records) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = Read(path);
        fuzz_targets::ReadRecord(bytes.data(), bytes.size());
    }
}
