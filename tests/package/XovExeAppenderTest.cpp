// Round trips through the package writer and the appender's reader, the session search, handlers and progress,
// and damaged packages that must end with a clear error and never read or write outside their bounds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "MemoryFileSystem.h"
#include "package/PackageFormat.h"
#include "package/PackageWriter.h"
#include "package/XovExeAppender.h"

using namespace package;
using package_test::MemoryFileSystem;

namespace {

// Paths in the in-memory file system; kOut carries the trailing backslash that expected output
// paths need, while the reader's extract path is set without it.
const std::string kImage = "C:\\in\\image.exe";
const std::string kPackage = "C:\\in\\packaged.exe";
const std::string kOut = "C:\\out\\";

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Nine symbols drawn from a seeded generator: the data compresses well and the same seed always
// gives the same bytes.
std::vector<uint8_t> Compressible(size_t size, unsigned seed) {
    std::vector<uint8_t> b(size);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size; ++i) {
        b[i] = uint8_t("abcdefgh "[rng() % 9]);
    }
    return b;
}

PackageItem Item(const std::string& name,
                 std::vector<uint8_t> bytes,
                 const std::string& tag = "",
                 uint64_t time = 0x01D9000012345678ULL) {
    PackageItem item;
    item.fileName = name;
    item.bytes = std::move(bytes);
    item.tag = tag;
    item.directory = "C:\\recorded\\";
    item.fileTime = time;
    return item;
}

// A package in the memory file system: image, then one session per entry.
struct SessionSpec {
    std::string name;
    std::vector<PackageItem> items;
    bool absolute = false;
};

void WritePackage(MemoryFileSystem& fs, const std::vector<SessionSpec>& sessions, size_t imageSize = 3000) {
    // iota on uint8_t wraps after 255; the image size, 3000 by default, is where the first item
    // starts, and tests below hard-code that offset.
    std::vector<uint8_t> image(imageSize);
    std::iota(image.begin(), image.end(), uint8_t(0));
    fs.files[kImage] = image;
    PackageWriter writer(fs);
    auto out = fs.Create(kPackage);
    writer.CopyImage(kImage, *out);
    for (const SessionSpec& s : sessions) {
        SessionOptions options;
        options.name = s.name;
        options.absoluteOffset = s.absolute;
        // Each session follows the previous one, so the last spec ends the file with its session
        // header.
        writer.AppendSession(*out, options, s.items);
    }
    out->Close();
}

struct Event {
    std::string kind;
    std::string name;
    int percentage;
};

// An appender over the memory file system reading kPackage, recording its progress events.
struct Reader {
    MemoryFileSystem& fs;
    TXovExeAppender appender;
    std::vector<Event> events;

    // Turning off the current executable makes the reader open kPackage; the extract path lacks a
    // trailing backslash, yet items land at kOut plus their name, so a separator is added.
    explicit Reader(MemoryFileSystem& f) : fs(f), appender(f) {
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile(kPackage);
        appender.SetExtractPath("C:\\out");
        // Whole-session progress is recorded as "all" and per-item progress as "item"; neither
        // handler sets the abort flag.
        appender.OnProgress = [this](TXovExeAppender&, const std::string& name, int p, bool&) {
            events.push_back({"all", name, p});
        };
        appender.OnProgressFile = [this](TXovExeAppender&, const std::string& name, int p, bool&) {
            events.push_back({"item", name, p});
        };
    }
};

// Only PackageError is caught, so any other exception fails the test; "(no error)" marks a normal
// return.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PackageError& e) {
        return e.what();
    }
    return "(no error)";
}

// Reseals a header after a test changed its bytes, so that only the intended damage remains.
void ResealItem(std::vector<uint8_t>& file, size_t pos) {
    // The checksum covers the header bytes before its own field and is written into that field, so
    // a test can change a field and still pass the check.
    WriteU32(&file[pos + kItemChecksum], Checksum(std::span(file).subspan(pos, kItemChecksum)));
}
void ResealSession(std::vector<uint8_t>& file, size_t pos) {
    WriteU32(&file[pos + kSessionChecksum], Checksum(std::span(file).subspan(pos, kSessionChecksum)));
}

}  // namespace

TEST(PackageFormat, ChecksumAndMulDiv) {
    const uint8_t bytes[] = {1, 2, 3};
    // The accumulator starts at zero and becomes acc * 3 + byte for each byte: 1, then 5, then 18.
    EXPECT_EQ(Checksum(bytes), 18u);                                    // (1 * 3 + 2) * 3 + 3
    EXPECT_EQ(Checksum(std::vector<uint8_t>(100, 0xFF)), 0xB46DDE18u);  // 255 * (3^100 - 1) / 2, modulo 2^32

    // A session header laid out by hand from the format table; its checksum was worked out independently.
    uint8_t header[kSessionHeaderSize] = {0xA3, 0x61, 0x4A, 0x6A, 0xE1, 0xFC, 0xFF, 0xFF};  // magic, first item -799
    // Offsets 0x0C and 0x14 hold the item count and the total size, little-endian.
    header[0x0C] = 1;                                                                       // one item
    header[0x14] = 3;                                                                       // three bytes in all
    // The session name is a length byte, 8 here, followed by its characters.
    header[0x58] = 8;
    std::memcpy(&header[0x59], "RazAriva", 8);
    // These checksum and version bytes were computed elsewhere, so any change to Checksum or the
    // layout fails the validity check.
    const uint8_t checksumAndVersion[8] = {0x31, 0xC1, 0xD9, 0xAC, 0x0C, 0xBF, 0xF9, 0x8C};
    std::memcpy(&header[0xD4], checksumAndVersion, 8);
    ASSERT_TRUE(IsValidSessionHeader(header));
    const SessionHeader parsed = ParseSessionHeader(header, "hand-made");
    EXPECT_EQ(parsed.name, "RazAriva");
    EXPECT_EQ(parsed.itemCount, 1u);
    EXPECT_EQ(parsed.totalSize, 3u);
    // The first-item field is relative to the session header's position: 1000 + (-799) = 201.
    EXPECT_EQ(FirstItemPosition(parsed, 1000), 201);
    // One flipped bit in the stored checksum makes the header invalid.
    header[0xD4] ^= 1;
    EXPECT_FALSE(IsValidSessionHeader(header));

    EXPECT_EQ(MulDiv(100, 1, 3), 33);
    // Rounds to nearest: 200 / 3 is 66.67, giving 67.
    EXPECT_EQ(MulDiv(100, 2, 3), 67);
    EXPECT_EQ(MulDiv(100, 1, 200), 1);  // 0.5 rounds away from zero
    // A zero divisor gives -1 whatever the numerator, which is what an empty item reports as its
    // progress.
    EXPECT_EQ(MulDiv(100, 0, 0), -1);
    EXPECT_EQ(MulDiv(100, 5, 0), -1);
    EXPECT_EQ(MulDiv(100, 0xFFFFFFFFLL, 1), -1);  // does not fit
}

TEST(PackageFormat, SafeRelativePaths) {
    // "." and "x..y" pass because only a whole ".." component is refused; forward slashes are
    // separators too, so "a/../b" fails below.
    for (const char* good : {"a.txt", "data\\", "sub\\deep\\", ".", "x..y", "The Audio File", "a/b"}) {
        EXPECT_TRUE(IsSafeRelativePath(good)) << good;
    }
    // Rooted paths, drive letters with or without a backslash, and climbing components are all
    // refused.
    for (const char* bad : {"..\\x", "a\\..\\..\\x", "\\abs", "/abs", "C:\\x", "c:x", "..", "a/../b", "... \\x"}) {
        EXPECT_FALSE(IsSafeRelativePath(bad)) << bad;
    }
    // The rule for one file the player writes inside its folder.
    for (const char* good : {"a.txt", "x..y", "con1.txt", "console", "com10", "a b.txt", ".hidden", "\xE9t\xE9.txt"}) {
        EXPECT_TRUE(IsPlainFileName(good)) << good;
    }
    // The split literal "a\x01" "b" is needed: written together, \x01b would be read as a single
    // hex escape.
    for (const char* bad : {"",
                            ".",
                            "..",
                            "sub\\x.txt",
                            "a/b",
                            "CON",
                            "con.txt",
                            "Nul",
                            "aux .txt",
                            "COM1",
                            "lpt9.log",
                            "a*.txt",
                            "a?",
                            "a<b",
                            "a>b",
                            "a|b",
                            "a\"b",
                            "x.txt:ads",
                            "c:x",
                            "a\x01"
                            "b",
                            "trail.",
                            "trail "}) {
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    }
    // 255 characters are the longest name accepted.
    EXPECT_FALSE(IsPlainFileName(std::string(256, 'n')));
    EXPECT_TRUE(IsPlainFileName(std::string(255, 'n')));
    EXPECT_TRUE(IsRoleTag("WEXAL.SATELLITE:WTOOL.EXE"));
    EXPECT_TRUE(IsRoleTag(":ButtonStream:003"));
    EXPECT_FALSE(IsRoleTag("data\\"));
}

// Covers the storage-form boundary, raw below 109 bytes and zlib from 109, plus an item of random
// bytes that compresses poorly.
TEST(Appender, RoundTripWritesItemsRawOrCompressedWithTheirTimes) {
    MemoryFileSystem fs;
    std::mt19937 rng(7);
    std::vector<uint8_t> random(150000);
    for (auto& b : random) {
        b = uint8_t(rng());
    }
    // The empty item carries its own file time so times are checked apart from the default.
    const std::vector<PackageItem> items = {
        Item("empty.bin", {}, "", 0x01D0000000000001ULL), Item("raw108.bin", Compressible(108, 1)),
        Item("zip109.bin", Compressible(109, 2)), Item("big.txt", Compressible(200000, 3)), Item("random.bin", random)};
    WritePackage(fs, {{"RazAriva", items}});

    // The stored form: raw below 109 bytes, a zlib stream from 109 bytes.
    const std::vector<uint8_t>& file = fs.files[kPackage];
    // Items start right after the 3000-byte image and follow each other with no gap.
    size_t pos = 3000;
    for (const PackageItem& item : items) {
        ASSERT_TRUE(IsValidItemHeader(std::span(file).subspan(pos).first<kItemHeaderSize>()));
        const ItemHeader h = ParseItemHeader(std::span(file).subspan(pos).first<kItemHeaderSize>());
        EXPECT_EQ(h.fileName, item.fileName);
        // size is the extracted length; storedSize is the byte count that follows the header in
        // the file.
        EXPECT_EQ(h.size, item.bytes.size());
        if (item.bytes.size() < 109) {
            EXPECT_EQ(h.storedSize, h.size);
        } else {
            // 0x78 is the usual first byte of a zlib header, so the item was stored compressed.
            EXPECT_EQ(file[pos + kItemHeaderSize], 0x78) << "zlib header expected for " << item.fileName;
        }
        pos += kItemHeaderSize + h.storedSize;
    }
    // The single session header is the last thing in the file.
    EXPECT_EQ(pos + kSessionHeaderSize, file.size());

    Reader r(fs);
    r.appender.Extract("RazAriva");
    for (const PackageItem& item : items) {
        const std::string path = kOut + item.fileName;
        ASSERT_TRUE(fs.files.count(path)) << path;
        EXPECT_EQ(fs.files[path], item.bytes) << path;
        EXPECT_EQ(fs.times[path], item.fileTime) << path;
    }
    // An empty item reports -1 (multiply-divide by zero) before its copy.
    bool sawMinusOne = false;
    for (const Event& e : r.events) {
        sawMinusOne |= e.kind == "item" && e.name == "empty.bin" && e.percentage == -1;
    }
    EXPECT_TRUE(sawMinusOne);
    // The last event is the whole session reaching 100 %.
    EXPECT_EQ(r.events.back().kind, "all");
    EXPECT_EQ(r.events.back().percentage, 100);
    // After a full extract the bytes done equal the session's total.
    EXPECT_EQ(r.appender.BytesDone(), r.appender.SessionBytes());
}

// The reader takes headers and stored bytes through one window of the package: items whose headers and data
// straddle its edges, raw and compressed side by side, some delivered to memory streams, all arrive whole.
TEST(Appender, ManyItemsAcrossTheReadWindowArriveWhole) {
    MemoryFileSystem fs;
    std::mt19937 rng(11);
    const size_t sizes[] = {0, 1, 108, 109, 795, 4096, 20000, 65536, 70001};
    std::vector<PackageItem> items;
    for (size_t i = 0; i < 90; ++i) {
        // Nine base sizes, each round of nine adding 37 bytes: item 10 has 1 + 37 = 38 bytes, item
        // 89 has 70001 + 9 * 37 = 70334.
        const size_t size = sizes[i % 9] + (i / 9) * 37;  // moves the items against the window's edges
        std::vector<uint8_t> bytes = Compressible(size, unsigned(i));
        // Even items are replaced by random bytes that compress poorly; odd ones keep their
        // compressible text.
        if (i % 2 == 0) {
            for (auto& b : bytes) {
                b = uint8_t(rng());
            }
        }
        items.push_back(Item("item" + std::to_string(i) + ".bin", bytes, "", 0x01D9000000000000ULL + i));
    }
    WritePackage(fs, {{"RazAriva", items}});

    Reader r(fs);
    std::map<std::string, std::unique_ptr<MemoryStream>> streams;
    size_t seen = 0;
    r.appender.OnExtractFile = [&](TXovExeAppender& sender, std::string& name, std::string&, bool&) {
        // Items 1, 5, 9 and so on up to 89 go to memory streams, 23 in all.
        if (seen++ % 4 == 1) {  // every size goes both ways over the 90 items
            streams[name] = std::make_unique<MemoryStream>();
            sender.SetTargetStream(streams[name].get());
        }
    };
    r.appender.Extract("RazAriva");
    ASSERT_EQ(streams.size(), 23u);
    for (const PackageItem& item : items) {
        const auto stream = streams.find(item.fileName);
        const std::string path = kOut + item.fileName;
        if (stream != streams.end()) {
            EXPECT_EQ(stream->second->Bytes(), item.bytes) << item.fileName;
            // An item sent to a stream produces no file.
            EXPECT_FALSE(fs.files.count(path)) << path;
        } else {
            ASSERT_TRUE(fs.files.count(path)) << path;
            EXPECT_EQ(fs.files[path], item.bytes) << path;
            EXPECT_EQ(fs.times[path], item.fileTime) << path;
        }
    }
    EXPECT_EQ(r.appender.BytesDone(), r.appender.SessionBytes());
}

TEST(Appender, ProgressIsRoundedPerBlockAndPerSession) {
    MemoryFileSystem fs;
    // a.bin is two full 65536-byte blocks plus 100 bytes, 131172 in all; b.bin adds 3 for a
    // session total of 131175.
    WritePackage(fs, {{"RazAriva", {Item("a.bin", Compressible(65536 * 2 + 100, 4)), Item("b.bin", {1, 2, 3})}}});
    Reader r(fs);
    r.appender.Extract("RazAriva");
    std::vector<int> item;
    std::vector<int> all;
    for (const Event& e : r.events) {
        (e.kind == "item" ? item : all).push_back(e.percentage);
    }
    // a.bin: 0, then after each 65536-byte block, the last block taking the rest; b.bin: 0 and 100.
    // 65536 / 131172 is 49.96 %, 131072 / 131172 is 99.92 %: rounded, not cut.
    EXPECT_EQ(item, (std::vector<int>{0, 50, 100, 100, 0, 100}));
    // Before and after each item; 131172 / 131175 is 99.998 %.
    EXPECT_EQ(all, (std::vector<int>{0, 100, 100, 100}));
}

TEST(Appender, SessionFoundBehindTrailingBytesOnlyWithinTheSearchWindow) {
    struct Case {
        size_t trailing;
        bool advanced;
        bool found;
    };
    // Each case gives the trailing bytes, whether advanced search is on, and whether the session
    // must be found: advanced search finds it behind 16383 bytes but not behind 20000, and without
    // it only a header at the very end is found.
    const Case cases[] = {{0, true, true},      {1, true, true},  {16383, true, true},
                          {20000, true, false}, {0, false, true}, {1, false, false}};
    for (const Case& c : cases) {
        MemoryFileSystem fs;
        WritePackage(fs, {{"RazAriva", {Item("a.txt", Bytes("hello"))}}});
        // 0x5A filler is appended after the session header.
        fs.files[kPackage].resize(fs.files[kPackage].size() + c.trailing, 0x5A);
        Reader r(fs);
        r.appender.SetAdvancedSessionSearch(c.advanced);
        const std::string error = ErrorOf([&] { r.appender.Extract("RazAriva"); });
        if (c.found) {
            EXPECT_EQ(error, "(no error)") << c.trailing;
            EXPECT_EQ(fs.Text(kOut + "a.txt"), "hello");
        } else {
            EXPECT_EQ(error, "Session not found on extract from " + kPackage) << c.trailing;
        }
    }
}

TEST(Appender, StepsBackThroughSessionsInBothForms) {
    for (bool absolute : {false, true}) {
        MemoryFileSystem fs;
        WritePackage(fs, {{"First", {Item("one.txt", Bytes("first session"))}, absolute},
                          {"RazAriva", {Item("two.txt", Compressible(500, 5))}, !absolute}});
        const std::vector<uint8_t>& file = fs.files[kPackage];
        // The last four bytes hold the last session's version, and that session uses the opposite
        // form: when the first is absolute, the last is relative.
        EXPECT_EQ(ReadU32(&file[file.size() - 4]), absolute ? kVersionRelative : kVersionAbsolute);

        Reader last(fs);
        // Only the named session's items are written.
        last.appender.Extract("RazAriva");
        EXPECT_TRUE(fs.files.count(kOut + "two.txt"));
        EXPECT_FALSE(fs.files.count(kOut + "one.txt"));

        fs.files.erase(kOut + "two.txt");
        Reader first(fs);
        // The reader steps back past the last session to reach the earlier one.
        first.appender.Extract("First");
        EXPECT_EQ(fs.Text(kOut + "one.txt"), "first session");
        EXPECT_FALSE(fs.files.count(kOut + "two.txt"));

        Reader absent(fs);
        // Session names are compared case-sensitively.
        EXPECT_EQ(ErrorOf([&] { absent.appender.Extract("razariva"); }),
                  "Session not found on extract from " + kPackage);
    }
}

TEST(Appender, EarlierSessionIsHeldToItsOwnHeader) {
    // Two sessions: "First" ends with its header, which the items of "RazAriva" follow.
    auto twoSessions = [](MemoryFileSystem& fs) -> std::vector<uint8_t>& {
        WritePackage(fs, {{"First", {Item("one.txt", Compressible(400, 12))}},
                          {"RazAriva", {Item("two.txt", Bytes("second session"))}}});
        return fs.files[kPackage];
    };
    {
        // Its item's stored size one byte into its session header.
        MemoryFileSystem fs;
        std::vector<uint8_t>& file = twoSessions(fs);
        // One extra byte makes the item reach into its own session's header; the reader bounds an
        // earlier session's items by that header even though more file follows.
        WriteU32(&file[3000 + kItemStoredSize], ReadU32(&file[3000 + kItemStoredSize]) + 1);
        ResealItem(file, 3000);
        Reader r(fs);
        EXPECT_EQ(ErrorOf([&] { r.appender.Extract("First"); }),
                  "Item \"one.txt\" (tag \"\") runs past the end of the package on extract from " + kPackage);
        EXPECT_FALSE(fs.files.count(kOut + "one.txt"));
    }
    {
        // A damaged earlier header is not a session, also under the advanced search; the last one still is.
        MemoryFileSystem fs;
        std::vector<uint8_t>& file = twoSessions(fs);
        // First's header starts right after its only item.
        const size_t header = 3000 + kItemHeaderSize + ReadU32(&file[3000 + kItemStoredSize]);
        ASSERT_TRUE(IsValidSessionHeader(std::span(file).subspan(header).first<kSessionHeaderSize>()));
        file[header + kSessionName + 1] ^= 0x20;  // "first": the checksum no longer matches
        Reader r(fs);
        r.appender.SetAdvancedSessionSearch(true);
        EXPECT_EQ(ErrorOf([&] { r.appender.Extract("First"); }), "Session not found on extract from " + kPackage);
        EXPECT_FALSE(fs.files.count(kOut + "one.txt"));
        // The same appender extracts again after a failed call.
        EXPECT_EQ(ErrorOf([&] { r.appender.Extract("RazAriva"); }), "(no error)");
        EXPECT_EQ(fs.Text(kOut + "two.txt"), "second session");
    }
}

TEST(Appender, HandlersRouteSkipAndRedirect) {
    MemoryFileSystem fs;
    const std::vector<uint8_t> big = Compressible(70000, 6);
    WritePackage(fs, {{"RazAriva",
                       {Item("skip.bin", big, "data\\"), Item("mem.txt", Bytes("in memory"), ":InMemoryFile:"),
                        Item("Moved.TXT", Compressible(300, 7)), Item("plain.txt", Bytes("plain"))}}});
    Reader r(fs);
    MemoryStream memory;
    std::vector<uint64_t> bytesDoneAtStart;
    r.appender.OnExtractFile = [&](TXovExeAppender& a, std::string& fileName, std::string& directory, bool& ignore) {
        // BytesDone at the start of each item: 0, then 70000 after the skipped item, 70009 after
        // the 9-byte memory item, 70309 after the 300-byte moved one.
        bytesDoneAtStart.push_back(a.BytesDone());
        EXPECT_EQ(directory, "C:\\out");  // the extraction path wins over the recorded directory
        EXPECT_EQ(a.CurrentDirectory(), "C:\\recorded\\");
        // The target stream starts out null for every item, even after an earlier item set one.
        EXPECT_EQ(a.TargetStream(), nullptr);
        if (a.CurrentTag() == "data\\") {
            ignore = true;
        } else if (a.CurrentTag() == ":InMemoryFile:") {
            a.SetTargetStream(&memory);
        } else if (fileName == "Moved.TXT") {
            fileName = "moved.txt";
            directory = "D:\\elsewhere";
        }
    };
    r.appender.Extract("RazAriva");
    EXPECT_EQ(bytesDoneAtStart, (std::vector<uint64_t>{0, 70000, 70009, 70309}));  // skipped bytes count as done
    EXPECT_FALSE(fs.files.count(kOut + "skip.bin"));
    EXPECT_EQ(memory.Text(), "in memory");
    EXPECT_FALSE(fs.files.count(kOut + "mem.txt"));
    // The changed name and directory are joined with a backslash.
    EXPECT_EQ(fs.files["D:\\elsewhere\\moved.txt"], Compressible(300, 7));
    EXPECT_EQ(fs.Text(kOut + "plain.txt"), "plain");
}

TEST(Appender, WithoutExtractPathTheRecordedDirectoryIsUsed) {
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva", {Item("a.txt", Bytes("x"))}}});
    Reader r(fs);
    // An empty extract path makes the recorded directory the destination.
    r.appender.SetExtractPath("");
    r.appender.Extract("RazAriva");
    EXPECT_TRUE(fs.files.count("C:\\recorded\\a.txt"));
}

TEST(Appender, ReadsTheRunningExecutableByDefault) {
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva", {Item("a.txt", Bytes("x"))}}});
    // The default reader opens the file at the file system's executablePath, so the package is
    // copied there; an extract path with a trailing backslash gives the same output paths.
    fs.files[fs.executablePath] = fs.files[kPackage];
    TXovExeAppender appender(fs);
    appender.SetExtractPath("C:\\out\\");
    appender.Extract("RazAriva");
    EXPECT_TRUE(fs.files.count(kOut + "a.txt"));
}

TEST(Appender, AbortDeletesThePartlyWrittenFileOnly) {
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva",
                       {Item("done.txt", Bytes("kept")), Item("partial.bin", Compressible(200000, 8)),
                        Item("never.txt", Bytes("never"))}}});
    Reader r(fs);
    bool sawPartial = false;
    r.appender.OnProgressFile = [&](TXovExeAppender& a, const std::string& name, int, bool& abort) {
        // After the first 65536-byte block the partial file exists at that length; setting abort
        // then stops extraction, the partial file is deleted, the finished item stays and later
        // items are never written.
        if (name == "partial.bin" && a.ItemBytesDone() == 65536) {
            sawPartial = fs.files.at(kOut + "partial.bin").size() == 65536;
            abort = true;
        }
    };
    r.appender.Extract("RazAriva");
    EXPECT_TRUE(sawPartial);
    EXPECT_EQ(fs.Text(kOut + "done.txt"), "kept");
    EXPECT_FALSE(fs.files.count(kOut + "partial.bin"));
    EXPECT_FALSE(fs.files.count(kOut + "never.txt"));
}

// No items means no handler call and no progress event, not even 0 %.
TEST(Appender, EmptySessionFiresNothing) {
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva", {}}});
    Reader r(fs);
    bool fired = false;
    r.appender.OnExtractFile = [&](TXovExeAppender&, std::string&, std::string&, bool&) { fired = true; };
    r.appender.Extract("RazAriva");
    EXPECT_FALSE(fired);
    EXPECT_TRUE(r.events.empty());
}

TEST(Appender, LengthLimitsOfNamesAndWriterTexts) {
    MemoryFileSystem fs;
    const std::string name63(63, 'n');
    // 63 characters is the longest session name.
    WritePackage(fs, {{name63, {Item("a.txt", Bytes("x"))}}});
    Reader r(fs);
    r.appender.Extract(name63);
    EXPECT_TRUE(fs.files.count(kOut + "a.txt"));
    EXPECT_EQ(ErrorOf([&] { r.appender.Extract(std::string(64, 'n')); }), "Session name too long");
    // Checked before the file is opened.
    r.appender.SetExeFile("C:\\missing.exe");
    EXPECT_EQ(ErrorOf([&] { r.appender.Extract(std::string(64, 'n')); }), "Session name too long");
    EXPECT_EQ(ErrorOf([&] { WritePackage(fs, {{std::string(64, 'n'), {}}}); }), "Session name too long");

    TXovExeAppender a(fs);
    // Longest accepted lengths: key 23, creator 63, user 35; a refused key leaves the previous one
    // in place.
    EXPECT_EQ(ErrorOf([&] { a.SetKey(std::string(23, 'k')); }), "(no error)");
    EXPECT_EQ(ErrorOf([&] { a.SetKey(std::string(24, 'k')); }), "Key too long");
    EXPECT_EQ(a.Key(), std::string(23, 'k'));
    EXPECT_EQ(ErrorOf([&] { a.SetCreator(std::string(63, 'c')); }), "(no error)");
    EXPECT_EQ(ErrorOf([&] { a.SetCreator(std::string(64, 'c')); }), "Creator name too long");
    EXPECT_EQ(ErrorOf([&] { a.SetUser(std::string(35, 'u')); }), "(no error)");
    EXPECT_EQ(ErrorOf([&] { a.SetUser(std::string(36, 'u')); }), "User name too long");
}

TEST(Appender, AppendWritesFilesWithTagsAndWriterFields) {
    MemoryFileSystem fs;
    fs.files["C:\\src\\movie.swf"] = Compressible(1000, 9);
    fs.files["C:\\src\\skip.txt"] = Bytes("skip");
    fs.files["C:\\src\\readme.txt"] = Bytes("readme");
    fs.times["C:\\src\\readme.txt"] = 0x01D5000000000000ULL;
    fs.files[kImage] = Bytes("MZ image");
    TXovExeAppender writer(fs);
    writer.SetExeFile(kImage);
    writer.SetOutFile(kPackage);
    writer.SetFiles({"C:\\src\\movie.swf", "C:\\src\\skip.txt", "C:\\src\\readme.txt"});
    writer.SetTags({"Main Flash Movie", "", "docs\\"});
    writer.SetCreator("creator");
    writer.SetKey(std::string(23, 'k'));
    writer.SetUser(std::string(35, 'u'));
    std::vector<std::string> scanned;
    // Called with each source file and its size before it is stored; setting ignore leaves the
    // file out of the package.
    writer.OnScanFile = [&](TXovExeAppender&, const std::string& name, bool& ignore, uint32_t& size) {
        scanned.push_back(name + ":" + std::to_string(size));
        ignore = name.ends_with("skip.txt");
    };
    writer.Append("RazAriva");
    EXPECT_EQ(scanned.size(), 3u);
    EXPECT_EQ(scanned[0], "C:\\src\\movie.swf:1000");

    const std::vector<uint8_t>& file = fs.files[kPackage];
    const SessionHeader h =
        ParseSessionHeader(std::span(file).subspan(file.size() - kSessionHeaderSize).first<kSessionHeaderSize>(), "");
    EXPECT_EQ(h.creator, "creator");
    EXPECT_EQ(h.key, std::string(23, 'k'));
    EXPECT_EQ(h.user, std::string(35, 'u'));
    EXPECT_EQ(h.itemCount, 2u);
    // Two items were stored: 1000 bytes of movie and 6 of readme give 1006.
    EXPECT_EQ(h.totalSize, 1006u);

    Reader r(fs);
    std::vector<std::string> seen;
    r.appender.OnExtractFile = [&](TXovExeAppender& a, std::string& name, std::string&, bool&) {
        seen.push_back(a.CurrentTag() + "|" + a.CurrentDirectory() + "|" + name);
    };
    r.appender.Extract("RazAriva");
    // The recorded directory is the source file's folder with its backslash, and each item keeps
    // its tag.
    EXPECT_EQ(seen, (std::vector<std::string>{"Main Flash Movie|C:\\src\\|movie.swf", "docs\\|C:\\src\\|readme.txt"}));
    // The source file's time goes through to the extracted file.
    EXPECT_EQ(fs.times[kOut + "readme.txt"], 0x01D5000000000000ULL);
}

TEST(Appender, CreatorKeyAndUserAreasAreNeverRequiredToBeValid) {
    // Other writers may divide the 60 bytes at 0x98 differently; the reader uses only the session name.
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva", {Item("a.txt", Bytes("x"))}}});
    std::vector<uint8_t>& file = fs.files[kPackage];
    const size_t sessionPos = file.size() - kSessionHeaderSize;
    // Both areas are resealed, so only their contents differ from a valid header.
    std::fill(file.begin() + long(sessionPos + kSessionCreator), file.begin() + long(sessionPos + kSessionName), 0xFF);
    std::fill(file.begin() + long(sessionPos + kSessionKey), file.begin() + long(sessionPos + kSessionChecksum), 0xEE);
    ResealSession(file, sessionPos);
    Reader r(fs);
    r.appender.Extract("RazAriva");
    EXPECT_EQ(fs.Text(kOut + "a.txt"), "x");
}

TEST(Appender, FirstItemFoundByForwardScanAfterStrayBytes) {
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva", {Item("a.txt", Bytes("after stray bytes")), Item("b.txt", Bytes("second"))}}});
    std::vector<uint8_t>& file = fs.files[kPackage];
    // Insert stray bytes (with a false magic) before the first item and point the session at them.
    std::vector<uint8_t> stray(1500, 0x11);
    // Neither false magic may stop the scan; the real first item follows the 1500 stray bytes at
    // 4500.
    WriteU32(&stray[0], kMagic);
    WriteU32(&stray[900], kMagic);
    file.insert(file.begin() + 3000, stray.begin(), stray.end());
    const size_t sessionPos = file.size() - kSessionHeaderSize;
    // The first-item field is relative to the session header and negative here, stored as its
    // two's-complement uint32.
    WriteU32(&file[sessionPos + kSessionFirstItem], uint32_t(int32_t(3000) - int32_t(sessionPos)));
    ResealSession(file, sessionPos);

    Reader r(fs);
    // The default reader scans forward from the pointed offset to the first real item header.
    r.appender.Extract("RazAriva");
    EXPECT_EQ(fs.Text(kOut + "a.txt"), "after stray bytes");
    EXPECT_EQ(fs.Text(kOut + "b.txt"), "second");

    Reader strict(fs);
    // With advanced search off, a missing header at the pointed offset is an error.
    strict.appender.SetAdvancedSessionSearch(false);
    EXPECT_EQ(ErrorOf([&] { strict.appender.Extract("RazAriva"); }),
              "File prefix format error on extract from " + kPackage);
}

// Damaged packages: each ends with its error, writes nothing outside the target and leaves no partial file. The
// package holds a compressed item, a raw one and a compressed last item right before the session header.
struct Damage {
    const char* what;
    // Receives the package bytes, the first item's offset (3000) and the session header's offset
    // taken before the damage.
    std::function<void(std::vector<uint8_t>& file, size_t firstItem, size_t session)> apply;
    std::string expected;  // a part of the error text
};

// Lets googletest print a Damage by its description.
void PrintTo(const Damage& damage, std::ostream* os) {
    *os << damage.what;
}

// Built once; the test writes these items and compares extracted files against the same bytes.
const std::vector<PackageItem>& DamagedPackageItems() {
    static const std::vector<PackageItem> items = {Item("first.txt", Compressible(5000, 10)),
                                                   Item("second.txt", Bytes("raw")),
                                                   Item("third.txt", Compressible(300, 11))};
    return items;
}

// Runs EndsWithAClearError once for each Damage value.
class DamagedPackage : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedPackage, EndsWithAClearError) {
    MemoryFileSystem fs;
    WritePackage(fs, {{"RazAriva", DamagedPackageItems()}});
    std::vector<uint8_t>& file = fs.files[kPackage];
    GetParam().apply(file, 3000, file.size() - kSessionHeaderSize);
    Reader r(fs);
    r.appender.SetAdvancedSessionSearch(true);
    const std::string error = ErrorOf([&] { r.appender.Extract("RazAriva"); });
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    // Only whole items before the damage may have been written; the last item never is.
    for (const auto& [path, bytes] : fs.files) {
        // Any path other than the image, the package and the first two items is a file that should
        // not exist.
        if (path == kImage || path == kPackage) {
            continue;
        }
        if (path == kOut + "first.txt") {
            EXPECT_EQ(bytes, DamagedPackageItems()[0].bytes);
        } else if (path == kOut + "second.txt") {
            EXPECT_EQ(bytes, DamagedPackageItems()[1].bytes);
        } else {
            ADD_FAILURE() << "unexpected file " << path;
        }
    }
}

size_t NextItem(const std::vector<uint8_t>& file, size_t item) {
    // The next header follows this one's stored bytes.
    return item + kItemHeaderSize + ReadU32(&file[item + kItemStoredSize]);
}
size_t SecondItem(const std::vector<uint8_t>& file, size_t firstItem) {
    return NextItem(file, firstItem);
}
size_t ThirdItem(const std::vector<uint8_t>& file, size_t firstItem) {
    return NextItem(file, NextItem(file, firstItem));
}

void SetItemText(std::vector<uint8_t>& file, size_t item, size_t offset, const std::string& text) {
    // Writes a length-prefixed text of up to 255 bytes and reseals, so the checksum passes and
    // only the name or tag is wrong.
    WriteShortString(&file[item + offset], 255, text);
    ResealItem(file, item);
}

// Cuts the last item's stored bytes to `keep` (a truthful stored size, a shorter stream); the session header moves
// back with them and its offset to the first item is mended.
void CutLastItem(std::vector<uint8_t>& file, size_t item, size_t keep) {
    const size_t stored = ReadU32(&file[item + kItemStoredSize]);
    const size_t data = item + kItemHeaderSize;
    // Stored bytes from keep onward are erased, pulling the session header forward by stored minus
    // keep bytes.
    file.erase(file.begin() + long(data + keep), file.begin() + long(data + stored));
    WriteU32(&file[item + kItemStoredSize], uint32_t(keep));
    ResealItem(file, item);
    const size_t session = file.size() - kSessionHeaderSize;
    // The session header moved, so its relative offset to the item at 3000 is recomputed.
    WriteU32(&file[session + kSessionFirstItem], uint32_t(int32_t(3000) - int32_t(session)));
    ResealSession(file, session);
}

// The zlib stream of the last item cut inside its Adler-32 trailer, right before it, inside the deflate data, after
// its two-byte header, and to nothing: the bytes delivered may be complete, but the stream is not.
std::vector<Damage> CutStreams() {
    std::vector<Damage> cuts;
    // Static so the c_str pointers kept in each Damage stay valid after this function returns.
    static const std::string names[] = {"1 byte",
                                        "2 bytes",
                                        "3 bytes",
                                        "4 bytes (the whole trailer)",
                                        "5 bytes",
                                        "8 bytes",
                                        "all but the 2-byte header",
                                        "all bytes"};
    // Positive entries cut that many bytes from the end; the last two are negated counts kept from
    // the start: -2 keeps 2 bytes, -0 keeps none.
    const int fromEnd[] = {1, 2, 3, 4, 5, 8, -2, -0};
    for (size_t i = 0; i < std::size(fromEnd); ++i) {
        const int n = fromEnd[i];
        // Indexes 6 and 7 are the counts to keep.
        const bool keepFromStart = i >= 6;
        cuts.push_back(Damage{names[i].c_str(),
                              [n, keepFromStart](auto& f, size_t first, size_t) {
                                  const size_t third = ThirdItem(f, first);
                                  const size_t stored = ReadU32(&f[third + kItemStoredSize]);
                                  CutLastItem(f, third, keepFromStart ? size_t(-n) : stored - size_t(n));
                              },
                              "Extract error on C:\\out\\third.txt"});
    }
    return cuts;
}

std::string DamageName(const ::testing::TestParamInfo<Damage>& info) {
    std::string name = info.param.what;
    for (char& c : name) {
        // googletest accepts only letters, digits and underscores in parameter names.
        if (!isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(ZlibStreamCut, DamagedPackage, ::testing::ValuesIn(CutStreams()), DamageName);

INSTANTIATE_TEST_SUITE_P(
    Package,
    DamagedPackage,
    ::testing::Values(
        Damage{"stored size past the end",
               [](auto& f, size_t first, size_t) {
                   // A stored size far beyond the file's length.
                   WriteU32(&f[first + kItemStoredSize], 0x7FFFFFF0);
                   ResealItem(f, first);
               },
               "\"first.txt\" (tag \"\") runs past the end of the package"},
        Damage{"last item one byte into the session header",
               [](auto& f, size_t first, size_t) {
                   const size_t third = ThirdItem(f, first);
                   // The last item now reaches one byte into the session header.
                   WriteU32(&f[third + kItemStoredSize], ReadU32(&f[third + kItemStoredSize]) + 1);
                   ResealItem(f, third);
               },
               "\"third.txt\" (tag \"\") runs past the end of the package"},
        Damage{"wrong Adler-32 trailer", [](auto& f, size_t first, size_t s) { f[s - 1] ^= 0x01; },
               "Extract error on C:\\out\\third.txt"},
        Damage{"item count the file cannot hold",
               [](auto& f, size_t, size_t s) {
                   // 0xFFFFFFFF items cannot fit before the header; the error shows the count in
                   // decimal.
                   WriteU32(&f[s + kSessionItemCount], 0xFFFFFFFF);
                   ResealSession(f, s);
               },
               "Item count 4294967295 is more than the package can hold"},
        Damage{"zlib stream inflating to more bytes than the size",
               [](auto& f, size_t first, size_t) {
                   // The stream inflates to 5000 bytes; a recorded size of 4999 is too small, and
                   // 5001 below is too large.
                   WriteU32(&f[first + kItemSize], 4999);
                   ResealItem(f, first);
               },
               "Extract error on C:\\out\\first.txt"},
        Damage{"zlib stream inflating to fewer bytes than the size",
               [](auto& f, size_t first, size_t) {
                   WriteU32(&f[first + kItemSize], 5001);
                   ResealItem(f, first);
               },
               "Extract error on C:\\out\\first.txt"},
        Damage{"broken zlib data", [](auto& f, size_t first, size_t) { f[first + kItemHeaderSize + 40] ^= 0xFF; },
               "Extract error on C:\\out\\first.txt"},
        Damage{"raw item whose stored size differs",
               [](auto& f, size_t first, size_t) {
                   const size_t second = SecondItem(f, first);
                   // The raw item holds 3 bytes; a stored size of 2 no longer equals its size.
                   WriteU32(&f[second + kItemStoredSize], 2);
                   ResealItem(f, second);
               },
               "\"second.txt\" (tag \"\") has a stored size that does not match"},
        Damage{"session name length byte larger than its field",
               [](auto& f, size_t, size_t s) {
                   // A length byte of 200 exceeds the room in the session name field.
                   f[s + kSessionName] = 200;
                   ResealSession(f, s);
               },
               "session name longer than its field"},
        Damage{"session pointing after itself",
               [](auto& f, size_t, size_t s) {
                   // A positive offset of 16 points into the header itself instead of before it.
                   WriteU32(&f[s + kSessionFirstItem], 16);
                   ResealSession(f, s);
               },
               "Session header points outside the file"},
        Damage{"second item header damaged, not searched past",
               [](auto& f, size_t first, size_t) { f[SecondItem(f, first) + 10] ^= 1; },
               "File prefix format error on extract from C:\\in\\packaged.exe"},
        Damage{
            "name climbing out of the target folder",
            [](auto& f, size_t first, size_t) { SetItemText(f, SecondItem(f, first), kItemFileName, "..\\evil.txt"); },
            "Item \"..\\evil.txt\" (tag \"\") would be written outside the target folder"},
        Damage{"absolute name",
               [](auto& f, size_t first, size_t) { SetItemText(f, SecondItem(f, first), kItemFileName, "\\evil.txt"); },
               "would be written outside the target folder"},
        Damage{"drive letter in the name",
               [](auto& f, size_t first, size_t) { SetItemText(f, SecondItem(f, first), kItemFileName, "C:evil.txt"); },
               "would be written outside the target folder"},
        Damage{"tag climbing out of the temporary folder",
               [](auto& f, size_t first, size_t) { SetItemText(f, SecondItem(f, first), kItemTag, "sub\\..\\..\\"); },
               "(tag \"sub\\..\\..\\\") would be written outside the target folder"}),
    DamageName);
