// The package reader and writer on real files of the platform: the C library's files natively, Win32 files
// under Windows (shared opening, SetFileTime).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "package/PackageWriter.h"
#include "package/XovExeAppender.h"

#ifdef _WIN32
#include <windows.h>

#include "package/Win32PackageFiles.h"
#endif

using namespace package;

namespace {

// Tests use the platform's own file system: Win32 handles under Windows, the standard one
// elsewhere.
FileSystem& PlatformFileSystem() {
#ifdef _WIN32
    return Win32FileSystem::Instance();
#else
    return StdFileSystem::Instance();
#endif
}

// Each instance gets its own folder under the system temp path, named with a random number so
// concurrent runs do not collide.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("pkgtest-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    // An error_code overload is used so that a failed cleanup cannot throw from the destructor.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // The path as the package code takes it: backslashes on Windows.
    std::string operator/(const std::string& name) const { return (path_ / name).make_preferred().string(); }
    std::string Path() const { return std::filesystem::path(path_).make_preferred().string(); }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fixed seed makes every call with the same size return the same text, so the extracted file can
// be compared with a fresh call. The 17 characters include a newline.
std::string Pattern(size_t size) {
    std::string s(size, ' ');
    std::mt19937 rng(3);
    for (char& c : s) {
        c = "0123456789abcdef\n"[rng() % 17];
    }
    return s;
}

}  // namespace

// Packs a large and a small file, extracts them, and checks bytes and times. It then checks that
// an aborted item leaves no file and that a failed create ends the extraction with an error.
TEST(PackageFiles, RoundTripOnDiskKeepsBytesAndTimes) {
    TempFolder dir;
    FileSystem& fs = PlatformFileSystem();
    WriteFile(dir / "image.exe", "MZ" + std::string(5000, '\0'));
    WriteFile(dir / "big.txt", Pattern(300000));
    WriteFile(dir / "small.txt", "small");
    std::filesystem::create_directories(dir / "out");

    // A FILETIME counts 100 ns ticks, so 10000000 ticks make one second.
    const uint64_t time = 0x01D9A1B2C3D4E5F0ULL - (0x01D9A1B2C3D4E5F0ULL % 10000000);  // whole seconds
    std::vector<PackageItem> items(2);
    items[0].sourcePath = dir / "big.txt";
    items[0].fileName = "big.txt";
    items[0].fileTime = time;
    // The small item has no fileTime. The check below expects the source file's time instead,
    // compared in whole seconds.
    items[1].sourcePath = dir / "small.txt";
    items[1].fileName = "small.txt";
    SessionOptions options;
    options.name = "RazAriva";
    int progressCalls = 0;
    // Progress must be reported at least twice, and done must never exceed total.
    PackageWriter(fs).Write(dir / "image.exe", dir / "packaged.exe", options, items,
                            [&](const std::string&, uint64_t done, uint64_t total) {
                                ++progressCalls;
                                EXPECT_LE(done, total);
                            });
    EXPECT_GE(progressCalls, 2);

    TXovExeAppender appender(fs);
    // Reads the named package rather than the running test program.
    appender.SetUseCurrentExeOnExtract(false);
    appender.SetExeFile(dir / "packaged.exe");
    appender.SetExtractPath(dir / "out");
    appender.Extract("RazAriva");
    EXPECT_EQ(ReadFile(dir / "out/big.txt"), Pattern(300000));
    EXPECT_EQ(ReadFile(dir / "out/small.txt"), "small");
    EXPECT_EQ(fs.LastWriteTime(dir / "out/big.txt"), time);
    EXPECT_EQ(fs.LastWriteTime(dir / "out/small.txt") / 10000000, fs.LastWriteTime(dir / "small.txt") / 10000000);

    // An abort in the middle of the big item removes its file from the disk.
    std::filesystem::remove(dir / "out/big.txt");
    // Aborts as soon as any byte of the current item has been written. The half-written big.txt is
    // expected to be removed, not left partial.
    appender.OnProgressFile = [](TXovExeAppender& a, const std::string&, int, bool& abort) {
        abort = a.ItemBytesDone() > 0;
    };
    appender.Extract("RazAriva");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/big.txt"));

    // A file that cannot be created ends the extraction with that error.
    appender.OnProgressFile = nullptr;
    // The item files cannot be created in a folder that does not exist, so Extract must throw
    // instead of skipping them.
    appender.SetExtractPath(dir / "missing-folder");
    EXPECT_THROW(appender.Extract("RazAriva"), PackageError);
}

#ifdef _WIN32
// Only under Windows: another handle keeps the package open for reading and writing, and
// extraction must still open it.
TEST(PackageFiles, PackageIsReadWhileAnotherProcessHasItOpenForWriting) {
    TempFolder dir;
    FileSystem& fs = PlatformFileSystem();
    WriteFile(dir / "image.exe", "MZ");
    SessionOptions options;
    options.name = "RazAriva";
    PackageItem item;
    item.fileName = "a.txt";
    item.bytes = {'a'};
    PackageWriter(fs).Write(dir / "image.exe", dir / "packaged.exe", options, {item});

    const std::string path = dir / "packaged.exe";
    // This handle shares both read and write. The reader's open must allow sharing with a writer,
    // or extraction would fail with a sharing error.
    HANDLE writer = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    TXovExeAppender appender(fs);
    appender.SetUseCurrentExeOnExtract(false);
    appender.SetExeFile(path);
    appender.SetExtractPath(dir.Path());
    EXPECT_NO_THROW(appender.Extract("RazAriva"));
    ::CloseHandle(writer);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "a");
}
#endif
