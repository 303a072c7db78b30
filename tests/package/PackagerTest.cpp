// The real packager program: build, inspect and extract round trips, the lossless settings round trip, editing a
// packed program, the defaults of a movie-only manifest, the player beside the packager, manifest errors that name
// their key, and damaged or odd input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <sys/stat.h>

#include "Resources.h"
#include "SettingsCatalog.h"
#include "package/PackageWriter.h"
#include "package/SettingsRecord.h"
#include "package/XovExeAppender.h"

using nlohmann::json;

// Entry point of the manifest fuzz target, linked into this test. ManifestFuzzSeedsRunCleanly
// calls it once for each seed file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The same kind of unique temporary folder as in the other tests, here handing out fs::path values
// for the packager command lines.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("packagertest-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Creates parent folders first, so nested inputs such as "movie/files/notes.txt" can be written in
// one call.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The packager's exit code and everything it printed, with standard error merged into the output.
struct Result {
    int exitCode;
    std::string output;  // standard output and standard error
};

// Runs the packager from another folder than the manifest's, so that relative paths must be resolved by it.
Result RunPackager(const std::string& arguments) {
    // Changes to the root folder first, so every path the manifest names must be resolved by the
    // packager against the manifest's own folder. Standard error is merged in so error messages
    // can be searched.
    const std::string command = "cd / && '" PACKAGER_PATH "' " + arguments + " 2>&1";
    Result r{-1, ""};
    // When popen fails, the result keeps exit code -1 and empty output.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return r;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        r.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // A process ended by a signal also gives -1, which no test expects.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Wraps a path in single quotes for the shell, so folders with blanks, such as "Space Trip.swf",
// stay one argument.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// The smallest file the packager takes as a Windows program: an MZ header pointing to a PE header of that machine,
// followed by a marker.
std::string FakePlayer(const std::string& marker, uint16_t machine = 0x014C) {
    // A 0x40-byte header whose field at 0x3C holds 0x40, so the PE header starts right after it.
    std::string image(0x40, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x40;
    // The PE signature, the machine in little-endian order, then 18 zero bytes before the optional
    // header's magic.
    std::string pe = std::string("PE\0\0", 4) + char(machine & 0xFF) + char(machine >> 8) + std::string(18, '\0');
    // The magic is written little-endian. Machine 0x8664 gets the value the width test pairs with
    // 64-bit images; any other machine gets the 32-bit one.
    pe += machine == 0x8664 ? std::string("\x0b\x02", 2) : std::string("\x0b\x01", 2);
    // The marker sits after padding at the very end. Tests search the packed output for it to tell
    // which player was taken, or compare the leading bytes with it.
    return image + pe + std::string(38, '\0') + marker;
}

// A small but complete program image: headers with room for more sections and one code section.
std::string MinimalProgram() {
    // The headers fill the first 0x200 bytes. The single section's raw data fills 0x200..0x3FF,
    // matching the 0x200 file alignment set below.
    std::string b(0x400, '\0');
    // Little-endian writers; put32 is two put16 calls, low half first.
    auto put16 = [&](size_t at, uint16_t v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, uint16_t(v));
        put16(at + 2, uint16_t(v >> 16));
    };
    b[0] = 'M';
    b[1] = 'Z';
    put32(0x3C, 0x40);
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(0x44, 0x014C);  // machine
    put16(0x46, 1);       // sections
    put16(0x54, 224);     // optional header size
    put16(0x56, 0x0102);
    const size_t opt = 0x58;
    put16(opt, 0x10B);
    put32(opt + 16, 0x1000);  // entry point
    put32(opt + 28, 0x400000);
    put32(opt + 32, 0x1000);  // section alignment
    put32(opt + 36, 0x200);   // file alignment
    put16(opt + 40, 4);
    put16(opt + 48, 4);
    put32(opt + 56, 0x2000);  // size of image
    put32(opt + 60, 0x200);   // size of headers
    put16(opt + 68, 2);       // GUI
    put32(opt + 92, 16);
    // The section table follows the 224-byte optional header whose size was set above.
    const size_t section = opt + 224;
    b.replace(section, 5, ".text");
    // The virtual size, address, raw size and raw offset place the section at RVA 0x1000, the
    // entry point, and at file offset 0x200.
    put32(section + 8, 0x10);
    put32(section + 12, 0x1000);
    put32(section + 16, 0x200);
    put32(section + 20, 0x200);
    put32(section + 36, 0x60000020);
    // One byte of code at the section's file offset. The icon test checks that 0x200..0x3FF are
    // unchanged after resources are added.
    b[0x200] = char(0xC3);
    return b;
}

// An icon file with one 16 x 16 32-bit image.
std::string IconFile() {
    // The bitmap is 40 header bytes, 16 x 16 pixels of 4 bytes (1024), then 16 rows of a 4-byte
    // mask (64): 1128 bytes in all.
    std::string image(40 + 16 * 16 * 4 + 16 * 4, '\0');
    // The height field holds 32 for 16 rows because an icon bitmap counts the colour and mask rows
    // together.
    image[0] = 40;
    image[4] = 16;
    image[8] = 32;
    image[12] = 1;
    image[14] = 32;
    // Every pixel gets the same bytes; the mask stays zero.
    for (size_t i = 40; i < 40 + 16 * 16 * 4; i += 4) {
        image[i + 1] = char(0x80);
        image[i + 2] = char(0xFF);
        image[i + 3] = char(0xFF);
    }
    // A 6-byte file header and one 16-byte directory entry. The entry's offset is 22 = 6 + 16,
    // exactly where the image begins, and its size is written little-endian.
    std::string ico("\0\0\1\0\1\0", 6);
    ico += std::string("\x10\x10\0\0\1\0\x20\0", 8);
    const uint32_t size = uint32_t(image.size());
    ico += std::string{char(size & 0xFF), char(size >> 8 & 0xFF), 0, 0, 22, 0, 0, 0};
    return ico + image;
}

// Four header bytes, then 3000 letters cycling through seven values. The data compresses well,
// which the round trip relies on when it expects the movie item to be compressed.
std::string Movie() {
    std::string movie = "FWS\x06";
    for (int i = 0; i < 3000; ++i) {
        movie += char(i % 7 + 'a');
    }
    return movie;
}

// A failed inspect is reported with its output. json::parse then throws on text that is not JSON,
// failing the test.
json Inspect(const fs::path& file) {
    const Result r = RunPackager("inspect " + Quote(file) + " --json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return json::parse(r.output);
}

// The settings record the player reads from a packed program.
package::SettingsRecord PlayerRecord(const fs::path& file) {
    package::TXovExeAppender reader;
    // Reads the given file, not the running test binary.
    reader.SetUseCurrentExeOnExtract(false);
    reader.SetExeFile(file.string());
    package::MemoryStream record;
    // Every item except the settings record is skipped. That one is sent into `record` instead of
    // a file, so nothing is written to disk.
    reader.OnExtractFile = [&](package::TXovExeAppender& a, std::string&, std::string&, bool& ignore) {
        ignore = a.CurrentTag() != "Ini information";
        if (!ignore) {
            a.SetTargetStream(&record);
        }
    };
    reader.Extract("RazAriva");
    return package::SettingsRecord::FromBytes(record.Bytes());
}

// Compares a's bytes with as many leading bytes of b. Callers pass records built the same way, so
// the two are compared whole.
bool SameRecord(const package::SettingsRecord& a, const package::SettingsRecord& b) {
    return std::equal(a.Bytes().begin(), a.Bytes().end(), b.Bytes().begin());
}

}  // namespace

// Builds from a manifest in a subfolder with a relative projector path. It checks what inspect
// reports, extracts everything, and reads the settings record with the player's own reader.
TEST(Packager, BuildInspectExtractRoundTrip) {
    TempFolder dir;
    const std::string projector = FakePlayer("fake projector" + std::string(4000, '\x90'));
    WriteFile(dir / "bin/projector.exe", projector);
    WriteFile(dir / "movie/movie.swf", Movie());
    WriteFile(dir / "movie/files/notes.txt", "notes");
    WriteFile(dir / "movie/files/deep.txt", std::string(500, 'd'));
    WriteFile(dir / "movie/files/vars.txt", "a=1&b=2");
    WriteFile(dir / "movie/tools.dll", "MZ dll");
    // The projector path is resolved from the manifest's folder, since the packager runs from the
    // root. The title is UTF-8 in the manifest.
    const json manifest = {{"projector", "../bin/projector.exe"},
                           {"movie", "movie.swf"},
                           {"settings",
                            {{"Title", "My movie \xC3\xA9"},
                             {"WindowWidth", 800},
                             {"QualityByMode", {3, 3}},
                             {"BackgroundColor", "#102030"},
                             {"Opaque", true},
                             {"SetupLabelFonts", {{"lbMute", {{"Name", "Arial"}, {"Size", 9}, {"Style", 1}}}}}}},
                           {"password", "  secret "},
                           {"plugins", {{{"prefix", "ext:"}, {"file", "tools.dll"}, {"parameter", "p1 p2"}}}},
                           {"files",
                            {{{"path", "files/notes.txt"}, {"name", "stored.txt"}, {"tag", "data\\"}},
                             {{"path", "files/deep.txt"}, {"tag", "sub\\deep\\"}, {"directory", "C:\\rec\\"}},
                             {{"path", "files/vars.txt"}, {"tag", ":InMemoryFile:"}}}},
                           {"creator", "test"}};
    WriteFile(dir / "movie/manifest.json", manifest.dump(2));

    const Result built = RunPackager("build " + Quote(dir / "movie/manifest.json") + " -o " + Quote(dir / "out.exe"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find("adding movie.swf"), std::string::npos) << built.output;
    // The output begins with the projector copied byte for byte; the package follows it.
    EXPECT_EQ(ReadFile(dir / "out.exe").substr(0, projector.size()), projector);

    const json j = Inspect(dir / "out.exe");
    ASSERT_EQ(j["sessions"].size(), 1u);
    const json& s = j["sessions"][0];
    EXPECT_EQ(s["name"], "RazAriva");
    EXPECT_EQ(s["form"], "relative");
    EXPECT_EQ(s["creator"], "test");
    // The expected item order: movie, the generated settings record, the plugin file with tag ".",
    // then the files in manifest order. The first file keeps its "name" override.
    const std::vector<std::array<std::string, 2>> expectedItems = {{"movie.swf", "Main Flash Movie"},
                                                                   {"settings-record.bin", "Ini information"},
                                                                   {"tools.dll", "."},
                                                                   {"stored.txt", "data\\"},
                                                                   {"deep.txt", "sub\\deep\\"},
                                                                   {"vars.txt", ":InMemoryFile:"}};
    ASSERT_EQ(s["items"].size(), expectedItems.size());
    for (size_t i = 0; i < expectedItems.size(); ++i) {
        EXPECT_EQ(s["items"][i]["name"], expectedItems[i][0]);
        EXPECT_EQ(s["items"][i]["tag"], expectedItems[i][1]);
    }
    // The movie is compressed, while the in-memory item is expected to be stored as is.
    EXPECT_EQ(s["items"][0]["size"], Movie().size());
    EXPECT_TRUE(s["items"][0]["compressed"].get<bool>());
    EXPECT_FALSE(s["items"][5]["compressed"].get<bool>());
    // The manifest's "directory" travels with the item and is reported back.
    EXPECT_EQ(s["items"][4]["directory"], "C:\\rec\\");
    const json& settings = s["settings"];
    EXPECT_EQ(settings["Title"], "My movie \xC3\xA9");  // stored as the one Latin-1 byte E9
    EXPECT_EQ(settings["WindowWidth"], 800);
    EXPECT_EQ(settings["QualityByMode"], json({3, 3}));
    EXPECT_EQ(settings["BackgroundColor"], "#102030");
    // The boolean true in the manifest is stored and shown as 1.
    EXPECT_EQ(settings["Opaque"], 1);
    EXPECT_EQ(settings["PasswordHash"], -1057843243);  // the hash of "secret", worked out independently
    EXPECT_EQ(settings["PasswordRequired"], 1);
    // The plugin entry is kept as one line of text built from the prefix, the file and the
    // parameter.
    EXPECT_EQ(settings["PluginList"], "ext:\x0btools.dll p1 p2\n");
    EXPECT_EQ(settings["SetupLabelFonts"]["lbMute"], json({{"Name", "Arial"}, {"Size", 9}, {"Style", 1}}));
    EXPECT_EQ(ReadFile(dir / "out.exe").find("secret"), std::string::npos) << "the password is stored in the clear";

    // Extraction maps tags to folders with this system's separators. "data\\" becomes back/data,
    // and the in-memory and "." items land in the root.
    const Result extracted = RunPackager("extract " + Quote(dir / "out.exe") + " " + Quote(dir / "back"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(ReadFile(dir / "back/movie.swf"), Movie());
    EXPECT_EQ(ReadFile(dir / "back/data/stored.txt"), "notes");
    EXPECT_EQ(ReadFile(dir / "back/sub/deep/deep.txt"), std::string(500, 'd'));
    EXPECT_EQ(ReadFile(dir / "back/vars.txt"), "a=1&b=2");
    EXPECT_EQ(ReadFile(dir / "back/tools.dll"), "MZ dll");
    // The settings record is extracted whole, exactly kSettingsRecordSize bytes.
    EXPECT_EQ(fs::file_size(dir / "back/settings-record.bin"), package::kSettingsRecordSize);
    // Item times are kept to the 100 ns of a FILETIME.
    const auto timeDifference =
        fs::last_write_time(dir / "back/movie.swf") - fs::last_write_time(dir / "movie/movie.swf");
    // Item times must survive within one FILETIME tick, not just to the second.
    EXPECT_LT(std::chrono::abs(timeDifference), std::chrono::nanoseconds(100));

    // The player's own reader takes the record as the packager wrote it.
    const package::SettingsRecord r = PlayerRecord(dir / "out.exe");
    // The title comes back as a single Latin-1 byte, while the manifest gave two UTF-8 bytes.
    EXPECT_EQ(r.Get(package::fields::WindowWidth), 800);
    EXPECT_EQ(r.Get(package::fields::Title), "My movie \xE9");
    // The test expects the lbMute font at block index 6.
    EXPECT_EQ(r.Get(package::fields::SetupLabelFonts, 6).name, "Arial");

    // Text inspect shows colours as quoted "#RRGGBB" values.
    const Result text = RunPackager("inspect " + Quote(dir / "out.exe"));
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.output.find("BackgroundColor = \"#102030\""), std::string::npos) << text.output;
}

// A manifest with only a movie must give a record equal to one built from the documented defaults
// below, with every other byte zero.
TEST(Packager, MovieOnlyManifestGetsTheDocumentedDefaults) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer(""));
    WriteFile(dir / "Intro.swf", Movie());
    WriteFile(dir / "m.json", R"({"movie": "Intro.swf"})");
    // The manifest names no projector, so it is given on the command line.
    const Result built = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "o.exe") +
                                     " --projector " + Quote(dir / "p.exe"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // Inspect shows the title and nothing else: every other field has its default.
    EXPECT_EQ(Inspect(dir / "o.exe")["sessions"][0]["settings"], json({{"Title", "Intro"}}));
    const package::SettingsRecord record = PlayerRecord(dir / "o.exe");
    // The title defaults to the movie's file name without its extension: "Intro.swf" gives
    // "Intro".
    const json expected = {{"UseLayeredWindow", 1},
                           {"PlayOnStart", 1},
                           {"LoopMovie", 1},
                           {"DragWithMovie", 1},
                           {"Title", "Intro"},
                           {"BackgroundColor", 0x1FFFFFFF},
                           {"QualityByMode", {2, 2}},
                           {"SoundMode", 1},
                           {"MidiMode", 1},
                           {"MouseInteractionMode", 1},
                           {"KeyboardInteractionMode", 1},
                           {"DisplayRightMode", 1},
                           {"MenuShowClose", 1},
                           {"NoFrame", 1},
                           {"MonitorNumber", 1},
                           {"VerticalPlacement", 2},
                           {"HorizontalPlacement", 2},
                           {"MenuTextClose", "Close"},
                           {"DefaultMouseInteraction", 1},
                           {"DefaultKeyboardInteraction", 1},
                           {"DefaultDisplayRight", 1},
                           {"PrimaryMonitor", 1}};
    package::SettingsRecord fromList;
    // Builds the expected record from the list. Strings go through Set, arrays element by element,
    // and plain numbers through SetNumber. Every field not listed keeps what a fresh record holds.
    for (const auto& [name, value] : expected.items()) {
        if (value.is_string()) {
            fromList.Set<std::string>(name, value.get<std::string>());
        } else if (value.is_array()) {
            for (size_t i = 0; i < value.size(); ++i) {
                fromList.SetNumber(name, value[i].get<int64_t>(), i);
            }
        } else {
            fromList.SetNumber(name, value.get<int64_t>());
        }
    }
    EXPECT_TRUE(SameRecord(record, fromList)) << "a field outside the documented list is not zero";
}

// The output path is the projector itself. The build must stop with exit code 2 before writing,
// leaving the projector intact.
TEST(Packager, RefusesToWriteOverItsProjector) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer("keep me"));
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf"})");
    const Result r = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "p.exe"));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("is one of the inputs"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(dir / "p.exe"), FakePlayer("keep me"));
}

// Only the first word of the output is compared; the leading blank of the password must be trimmed
// before hashing.
TEST(Packager, HashPasswordPrintsTheSharedHash) {
    const Result r = RunPackager("hash-password ' secret'");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.substr(0, r.output.find(' ')), "-1057843243");  // blanks trimmed: the hash of "secret"
}

// One manifest that must fail: a test name, the manifest text, and a piece of the expected
// message.
struct ManifestCase {
    const char* name;
    std::string manifest;  // "movie" and "projector" are added unless present
    std::string expected;
};

class ManifestErrors : public ::testing::TestWithParam<ManifestCase> {};

// The manifest is parsed first so that the movie and projector can be added. When nlohmann throws
// out_of_range on a number it cannot hold, such as 1e400, the text is used as given instead. The
// projector and movie keys are spliced in after dropping the case's opening brace.
TEST_P(ManifestErrors, NameTheKeyAndTheProblem) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer(""));
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "text.txt", "not a program");
    json m;
    try {
        m = json::parse(GetParam().manifest);
    } catch (const json::out_of_range&) {
        // A number no JSON reader holds: the manifest is written as text.
        WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf", )" + GetParam().manifest.substr(1));
        const Result r = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "o.exe"));
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(GetParam().expected), std::string::npos) << r.output;
        return;
    }
    // Keys are added only when the case leaves them out. A case that sets "movie" to null then has
    // the key removed, which is how "MissingMovie" gets a manifest without a movie.
    if (!m.contains("movie")) {
        m["movie"] = "movie.swf";
    }
    if (!m.contains("projector")) {
        m["projector"] = "p.exe";
    }
    if (m["movie"].is_null()) {
        m.erase("movie");
    }
    WriteFile(dir / "m.json", m.dump());
    const Result r = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "o.exe"));
    // Every refused manifest exits with 2, and no output file may be left behind.
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(GetParam().expected), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
}

// Each case is named by its first field, so a failure shows the case by name. Expected messages
// are matched as substrings, so some cases give only a prefix.
INSTANTIATE_TEST_SUITE_P(
    Packager,
    ManifestErrors,
    ::testing::Values(
        ManifestCase{"UnknownTopKey", R"({"setings": {}})", "setings: unknown field"},
        ManifestCase{"UnknownSetting", R"({"settings": {"Titel": "x"}})", "settings.Titel: unknown field"},
        ManifestCase{"IntOutOfRange", R"({"settings": {"WindowWidth": 5000000000}})",
                     "settings.WindowWidth: value 5000000000 out of range"},
        ManifestCase{"ByteOutOfRange", R"({"settings": {"Opaque": 256}})", "settings.Opaque: value 256 out of range"},
        ManifestCase{"MenuTextTooLong", R"({"settings": {"MenuTextClose": ")" + std::string(128, 'm') + R"("}})",
                     "settings.MenuTextClose: text of 128 characters is longer than its field (127)"},
        ManifestCase{"TextTooLong", R"({"settings": {"VersionText": "12345678901"}})",
                     "settings.VersionText: text of 11 characters is longer than its field (10)"},
        ManifestCase{"WrongType", R"({"settings": {"Title": 5}})", "settings.Title: expected a text, found number"},
        ManifestCase{"BadColour", R"({"settings": {"BackgroundColor": "#12345"}})",
                     "settings.BackgroundColor: colour must be an integer or \"#RRGGBB\""},
        ManifestCase{"ArrayTooLong", R"({"settings": {"QualityByMode": [1, 2, 3]}})",
                     "settings.QualityByMode: array of 3 entries is longer than its field (2)"},
        ManifestCase{"FontKey", R"({"settings": {"SetupLabelFonts": [{"Colour": 1}]}})",
                     "settings.SetupLabelFonts[0].Colour: unknown field"},
        ManifestCase{"MissingFile", R"({"files": [{"path": "nothere.txt"}]})", "files[0].path: file not found"},
        ManifestCase{"MissingMovie", R"({"movie": null})", "movie: missing"},
        ManifestCase{"MissingProjectorFile", R"({"projector": "none.exe"})", "projector: file not found"},
        ManifestCase{"FileKey", R"({"files": [{"path": "movie.swf", "tags": "x"}]})", "files[0].tags: unknown field"},
        ManifestCase{"UnsafeTag", R"({"files": [{"path": "movie.swf", "tag": "..\\up\\"}]})",
                     "files[0].tag: a folder tag must stay inside"},
        ManifestCase{"SessionTooLong", R"({"session": ")" + std::string(64, 's') + R"("})",
                     "session: text of 64 characters is longer than its field (63)"},
        ManifestCase{"KeyTooLong", R"({"key": ")" + std::string(24, 'k') + R"("})",
                     "key: text of 24 characters is longer than its field (23)"},
        ManifestCase{"PasswordTwice", R"({"password": "a", "settings": {"PasswordHash": 1}})",
                     "password: given together with settings.PasswordHash"},
        ManifestCase{"NotLatin1", R"({"settings": {"Title": "5 \u20ac"}})",
                     "settings.Title: character U+20AC cannot be stored in 8-bit (Latin-1) text"},
        ManifestCase{"SettingsNotObject", R"({"settings": []})", "settings: expected an object, found array"},
        ManifestCase{"MistypedSetting", R"({"settings": {"WindowWidht": 1}})",
                     "settings.WindowWidht: unknown field; did you mean WindowWidth"},
        ManifestCase{"NumberBeyondDouble", R"({"settings": {"WindowWidth": 1e400}})",
                     "settings.WindowWidth: number out of range"},
        ManifestCase{"NumberBeyondDoubleInArray", R"({"settings": {"QualityByMode": [1, -1e400]}})",
                     "settings.QualityByMode[1]: number out of range"},
        ManifestCase{"Fraction", R"({"settings": {"WindowWidth": 1.5}})",
                     "settings.WindowWidth: expected an integer, found 1.5"},
        ManifestCase{"HugeInteger", R"({"settings": {"WindowWidth": 123456789012345678901234}})",
                     "settings.WindowWidth: value"},
        // Names and tags the player could not write as one file inside its folder.
        ManifestCase{"NameWithBackslash", R"({"files": [{"path": "text.txt", "name": "sub\\x.txt"}]})",
                     "files[0].name: the player cannot write a file of this name"},
        ManifestCase{"NameWithSlash", R"({"files": [{"path": "text.txt", "name": "sub/x.txt"}]})",
                     "files[0].name: the player cannot write"},
        ManifestCase{"DeviceName", R"({"files": [{"path": "text.txt", "name": "CON"}]})",
                     "files[0].name: the player cannot write"},
        ManifestCase{"DeviceNameWithExtension", R"({"files": [{"path": "text.txt", "name": "lpt1.txt"}]})",
                     "files[0].name: the player cannot write"},
        ManifestCase{"Wildcards", R"({"files": [{"path": "text.txt", "name": "a*?<>|.txt"}]})",
                     "files[0].name: the player cannot write"},
        ManifestCase{"StreamSuffix", R"({"files": [{"path": "text.txt", "name": "x.txt:ads"}]})",
                     "files[0].name: the player cannot write"},
        ManifestCase{"ControlCharacter", R"({"files": [{"path": "text.txt", "name": "a\u0001b.txt"}]})",
                     "files[0].name: the player cannot write a file of this name: \"a\\x01b.txt\""},
        ManifestCase{"TrailingDot", R"({"files": [{"path": "text.txt", "name": "x."}]})",
                     "files[0].name: the player cannot write"},
        ManifestCase{"DeviceFolder", R"({"files": [{"path": "text.txt", "tag": "data\\nul\\"}]})",
                     "files[0].tag: the player cannot make a folder of this tag"},
        ManifestCase{"SameNameTwice",
                     R"({"files": [{"path": "text.txt", "tag": "d\\"}, {"path": "movie.swf", "name": "TEXT.txt",
                                    "tag": "D\\"}]})",
                     "files[1]: two items named \"TEXT.txt\" in tag \"D\\\" (also files[0]"},
        ManifestCase{"PlayerNotAProgram", R"({"projector": "text.txt"})", "projector: not a Windows program"},
        ManifestCase{"IconNotAnIcon", R"({"icon": "text.txt"})", "icon: not an icon file (.ico)"},
        ManifestCase{"IconMissing", R"({"icon": "none.ico"})", "icon: file not found"},
        ManifestCase{"VersionNotNumbers", R"({"version": {"file": "1.x"}})",
                     "version.file: a version is 1 to 4 numbers 0..65535 joined by dots"},
        ManifestCase{"VersionTooLong", R"({"version": {"file": "1.2.3.4.5"}})", "version.file: a version is"},
        ManifestCase{"VersionWithoutFile", R"({"version": {"company": "c"}})", "version.file: missing"},
        ManifestCase{"VersionKey", R"({"version": {"file": "1", "vendor": "c"}})", "version.vendor: unknown field"},
        ManifestCase{"MovieNotARegularFile", R"({"movie": "."})", "movie: not a regular file"}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.name); });

// The first session uses absolute offsets and the second relative ones, and trailing bytes follow
// both. Inspect must find the sessions from the end and list them in file order.
TEST(Packager, InspectListsEverySessionInFileOrderBehindTrailingBytes) {
    TempFolder dir;
    WriteFile(dir / "image.exe", "MZ image");
    package::PackageWriter writer;
    auto out = package::StdFileSystem::Instance().Create((dir / "two.exe").string());
    // The image is copied once, then each AppendSession writes a session after it, and the
    // signature bytes are written last, after the packages.
    writer.CopyImage((dir / "image.exe").string(), *out);
    package::SessionOptions first;
    first.name = "First";
    first.absoluteOffset = true;
    package::PackageItem a;
    a.fileName = "a.txt";
    a.bytes = {'a'};
    writer.AppendSession(*out, first, {a});
    package::SessionOptions second;
    second.name = "RazAriva";
    package::PackageItem b;
    b.fileName = "b.txt";
    b.tag = "docs\\";
    b.bytes.assign(200, 'b');
    writer.AppendSession(*out, second, {b});
    out->Write("signature", 9);
    out->Close();

    const json j = Inspect(dir / "two.exe");
    ASSERT_EQ(j["sessions"].size(), 2u);
    EXPECT_EQ(j["sessions"][0]["name"], "First");
    EXPECT_EQ(j["sessions"][0]["form"], "absolute");
    EXPECT_EQ(j["sessions"][0]["items"][0]["name"], "a.txt");
    EXPECT_EQ(j["sessions"][1]["name"], "RazAriva");
    // 200 equal bytes must be stored smaller than 200, so the item is compressed.
    EXPECT_EQ(j["sessions"][1]["items"][0]["storedSize"].get<int>() < 200, true);

    // Extract writes the items of both sessions; "docs\\" becomes back/docs.
    const Result extracted = RunPackager("extract " + Quote(dir / "two.exe") + " " + Quote(dir / "back"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(ReadFile(dir / "back/a.txt"), "a");
    EXPECT_EQ(ReadFile(dir / "back/docs/b.txt"), std::string(200, 'b'));
}

// A 32-bit and a 64-bit template carry the same package: one manifest packed onto each gives the same bytes after
// the template, and inspect names each template's width. The settings record is made at packing time; a fixed
// SOURCE_DATE_EPOCH gives it the same time in both.
TEST(Packager, BothWidthsCarryTheSamePackage) {
    TempFolder dir;
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // Fills the image with 0x90 and points the header offset at 0x80. The machine goes at 0x84 and
    // the magic at 0x98 = 0x80 + 4 signature bytes + 20 file header bytes.
    auto pe = [](uint16_t machine, uint16_t magic, size_t size) {
        std::string b(size, '\x90');
        b[0] = 'M';
        b[1] = 'Z';
        b.replace(0x3C, 4, std::string("\x80\0\0\0", 4));
        b.replace(0x80, 4, std::string("PE\0\0", 4));
        b[0x84] = char(machine & 0xFF);
        b[0x85] = char(machine >> 8);
        b[0x98] = char(magic & 0xFF);
        b[0x99] = char(magic >> 8);
        return b;
    };
    // The two templates differ in length, so identical package bytes after each show that nothing
    // in the package depends on where it starts.
    const std::string templates[] = {pe(0x14C, 0x10B, 3000), pe(0x8664, 0x20B, 5123)};
    const char* names[] = {"32-bit Windows program (PE32, i386)", "64-bit Windows program (PE32+, x86-64)"};
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "data/notes.txt", std::string(300, 'n'));
    std::string packages[2];
    for (int i = 0; i < 2; ++i) {
        const std::string exe = "player" + std::to_string(i) + ".exe";
        WriteFile(dir / exe, templates[i]);
        const json manifest = {{"projector", exe},
                               {"movie", "movie.swf"},
                               {"settings", {{"Title", "Both"}, {"WindowWidth", 320}}},
                               {"files", {{{"path", "data/notes.txt"}, {"tag", "docs\\"}}}}};
        const fs::path manifestPath = dir / ("manifest" + std::to_string(i) + ".json");
        WriteFile(manifestPath, manifest.dump());
        const fs::path out = dir / ("out" + std::to_string(i) + ".exe");
        const Result built = RunPackager("build " + Quote(manifestPath) + " -o " + Quote(out));
        ASSERT_EQ(built.exitCode, 0) << built.output;
        const std::string bytes = ReadFile(out);
        // Each output must start with its template unchanged; everything after the template is the
        // package.
        ASSERT_EQ(bytes.compare(0, templates[i].size(), templates[i]), 0);
        packages[i] = bytes.substr(templates[i].size());
        EXPECT_EQ(Inspect(out)["template"], names[i]);
        EXPECT_NE(RunPackager("inspect " + Quote(out)).output.find(std::string("Template: ") + names[i]),
                  std::string::npos);
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    // More than 2000 bytes rules out two equally empty packages passing the comparison.
    EXPECT_GT(packages[0].size(), 2000u);
    EXPECT_TRUE(packages[0] == packages[1]) << "the packages differ";
    // Inspect shows the record time taken from SOURCE_DATE_EPOCH.
    EXPECT_NE(Inspect(dir / "out0.exe").dump().find("2023-11-14T22:13:20Z"), std::string::npos);
}

namespace {

// A settings object with every field away from the packager's default, and the record it must give.
json EveryFieldChanged(package::SettingsRecord& expected) {
    using package::FieldType;
    // n counts named fields only, giving each field its own value.
    json settings = json::object();
    int n = 0;
    for (const package::FieldInfo& f : package::kSettingsFields) {
        if (f.name.empty()) {
            continue;
        }
        const std::string name(f.name);
        ++n;
        switch (f.type) {
            case FieldType::Byte:
                // 2 + n % 250 stays within 2..251, inside a byte.
                settings[name] = 2 + n % 250;
                expected.SetNumber(name, 2 + n % 250);
                break;
            case FieldType::Int32: {
                // Colours both as a plain RGB value (shown "#RRGGBB") and as a value with high bits (a number).
                const int64_t value = n % 2 ? -1000 * n : 0x00102030 + n;
                settings[name] = value;
                expected.SetNumber(name, value);
                break;
            }
            case FieldType::Text: {
                // The text has é in UTF-8, cut to the field's length. The record holds it in
                // Latin-1, one byte shorter. For example, "Title" gives "t\xC3\xA9Title" (8 bytes)
                // in the manifest and "t\xE9Title" (7 bytes) in the record.
                const std::string text = ("t\xC3\xA9" + name).substr(0, package::SettingsRecord::MaxTextLength(f));
                settings[name] = text;
                expected.Set<std::string>(name, ("t\xE9" + name).substr(0, text.size() - 1));
                break;
            }
            case FieldType::Int32Array:
            case FieldType::ByteArray: {
                json values = json::array();
                // Element i of every array gets i + 7, so no element is 0.
                for (size_t i = 0; i < package::SettingsRecord::ElementCount(f); ++i) {
                    values.push_back(int(i) + 7);
                    expected.SetNumber(name, int(i) + 7, i);
                }
                settings[name] = values;
                break;
            }
            case FieldType::Stream: {
                // An explicit length of 19 keeps the text as written. The NUL and "tail" after it
                // check that bytes behind a NUL survive the round trip.
                const std::string list = std::string("ext:\x0btools.dll a b\n", 19) + '\0' + "tail";
                settings[name] = list;
                expected.Set(package::Field<FieldType::Stream>{f.offset, f.size},
                             std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
                break;
            }
            case FieldType::FontBlocks: {
                json fonts = json::array();
                // Each font block's colour and size depend on its index, so blocks cannot be
                // swapped unnoticed.
                for (size_t i = 0; i < package::kFontBlockCount; ++i) {
                    package::FontBlock font{int32_t(0x000A0B00 + i), -11, "Font" + std::to_string(i), 2,
                                            int32_t(8 + i),          3};
                    fonts.push_back({{"Color", font.color},
                                     {"Height", font.height},
                                     {"Name", font.name},
                                     {"Pitch", font.pitch},
                                     {"Size", font.size},
                                     {"Style", font.style}});
                    expected.Set(package::Field<FieldType::FontBlocks>{f.offset, f.size}, i, font);
                }
                settings[name] = fonts;
                break;
            }
            default:
                break;
        }
    }
    return settings;
}

std::string ReadRange(const fs::path& path, size_t from) {
    return ReadFile(path).substr(from);
}

}  // namespace

// Sets every field through a manifest and checks the record byte for byte. The settings object
// from inspect must then rebuild the same record, including zero values that differ from the
// defaults.
TEST(Packager, SettingsRoundTripThroughInspectIsByteIdentical) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer(""));
    WriteFile(dir / "movie.swf", Movie());
    package::SettingsRecord expected;
    const json settings = EveryFieldChanged(expected);
    WriteFile(dir / "first.json",
              json({{"projector", "p.exe"}, {"movie", "movie.swf"}, {"settings", settings}}).dump());
    const Result first = RunPackager("build " + Quote(dir / "first.json") + " -o " + Quote(dir / "first.exe"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const package::SettingsRecord written = PlayerRecord(dir / "first.exe");
    ASSERT_TRUE(SameRecord(written, expected)) << "the manifest did not set every field as given";
    // Each named field must differ from a fresh record's bytes; otherwise the round trip would not
    // prove that the field is carried.
    for (const package::FieldInfo& f : package::kSettingsFields) {
        if (!f.name.empty()) {
            const auto a = written.GetBytes(f.name);
            const package::SettingsRecord defaults = package::SettingsRecord();
            EXPECT_FALSE(std::equal(a.begin(), a.end(), defaults.GetBytes(f.name).begin())) << f.name;
        }
    }

    // inspect --json, its settings object pasted into a manifest with the same movie: the same record.
    const json inspected = Inspect(dir / "first.exe")["sessions"][0];
    // Every byte of this record belongs to some field, so inspect reports no leftover bytes.
    EXPECT_FALSE(inspected.contains("settingsBytesNotShown"));
    WriteFile(dir / "second.json",
              json({{"projector", "p.exe"}, {"movie", "movie.swf"}, {"settings", inspected["settings"]}}).dump());
    const Result second = RunPackager("build " + Quote(dir / "second.json") + " -o " + Quote(dir / "second.exe"));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(SameRecord(PlayerRecord(dir / "second.exe"), written));

    // Values equal to zero but not to the default come back too (NoFrame 0 stayed 1 before).
    WriteFile(dir / "zero.json", R"({"projector": "p.exe", "movie": "movie.swf",
                                     "settings": {"NoFrame": 0, "QualityByMode": [3, 0], "MenuTextClose": ""}})");
    ASSERT_EQ(RunPackager("build " + Quote(dir / "zero.json") + " -o " + Quote(dir / "zero.exe")).exitCode, 0);
    const json zero = Inspect(dir / "zero.exe")["sessions"][0]["settings"];
    // Inspect lists only fields that differ from the packager's defaults, plus the title. NoFrame
    // 0 and an empty MenuTextClose appear because their defaults are 1 and "Close".
    EXPECT_EQ(zero, json({{"Title", "movie"}, {"NoFrame", 0}, {"QualityByMode", {3, 0}}, {"MenuTextClose", ""}}));
}

// A record with bytes outside every field cannot be rebuilt from a manifest. Inspect must count
// those bytes.
TEST(Packager, InspectCountsRecordBytesNoManifestCanSet) {
    TempFolder dir;
    WriteFile(dir / "image.exe", FakePlayer(""));
    package::SettingsRecord record;
    record.Bytes()[4515] = 1;                                 // filler
    // Inside the title field's bytes but after its terminating zero, so it is not part of the
    // shown title.
    record.Bytes()[package::fields::Title.offset + 5] = 'x';  // after the end of the (empty) title
    package::PackageItem item;
    item.fileName = "settings-record.bin";
    item.tag = "Ini information";
    item.bytes.assign(record.Bytes().begin(), record.Bytes().end());
    package::SessionOptions options;
    options.name = "RazAriva";
    package::PackageWriter().Write((dir / "image.exe").string(), (dir / "odd.exe").string(), options, {item});
    EXPECT_EQ(Inspect(dir / "odd.exe")["sessions"][0]["settingsBytesNotShown"], 2);
    const Result text = RunPackager("inspect " + Quote(dir / "odd.exe"));
    EXPECT_NE(text.output.find("2 bytes of the record lie outside every field's value"), std::string::npos)
        << text.output;
}

// Set with --output writes a new file and leaves the original alone. Set without it edits in
// place. Refused values must leave the file unchanged, with no temporary files left behind.
TEST(Packager, SetChangesSettingsAndKeepsEverythingElse) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer("player"));
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "big.bin", std::string(200000, 'b'));
    WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf", "settings": {"Title": "Old"},
                                  "files": [{"path": "big.bin", "tag": "data\\"}]})");
    ASSERT_EQ(RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "a.exe")).exitCode, 0);
    const std::string before = ReadFile(dir / "a.exe");

    // To a new file: the original stays as it was.
    const Result copy = RunPackager("set " + Quote(dir / "a.exe") +
                                    " 'Title=New title' WindowWidth=640 BackgroundColor=#FF8800 "
                                    "QualityByMode=[3,3] NoFrame=0 --output " +
                                    Quote(dir / "b.exe"));
    ASSERT_EQ(copy.exitCode, 0) << copy.output;
    // Set reports each change as the old value, then "->", then the new one.
    EXPECT_NE(copy.output.find("WindowWidth: 0 -> 640"), std::string::npos) << copy.output;
    EXPECT_EQ(ReadFile(dir / "a.exe"), before);
    const package::SettingsRecord r = PlayerRecord(dir / "b.exe");
    EXPECT_EQ(r.Get(package::fields::Title), "New title");
    EXPECT_EQ(r.Get(package::fields::WindowWidth), 640);
    // "#FF8800" is stored with the red byte lowest: 0x0088FF.
    EXPECT_EQ(r.Get(package::fields::BackgroundColor), 0x0088FF);
    EXPECT_EQ(r.Get(package::fields::QualityByMode, 1), 3);
    EXPECT_EQ(r.Get(package::fields::NoFrame), 0);
    EXPECT_EQ(r.Get(package::fields::LoopMovie), 1) << "an untouched field changed";
    // The player and the movie are byte for byte the same; the other items read back whole.
    const size_t settingsItem = before.find("settings-record.bin") - 5;
    EXPECT_EQ(ReadFile(dir / "b.exe").substr(0, settingsItem), before.substr(0, settingsItem));
    ASSERT_EQ(RunPackager("extract " + Quote(dir / "b.exe") + " " + Quote(dir / "back")).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "back/data/big.bin"), std::string(200000, 'b'));
    EXPECT_EQ(ReadFile(dir / "back/movie.swf"), Movie());

    // In place, and refused values leave the program untouched.
    ASSERT_EQ(RunPackager("set " + Quote(dir / "a.exe") + " StayOnTop=1").exitCode, 0);
    EXPECT_EQ(PlayerRecord(dir / "a.exe").Get(package::fields::StayOnTop), 1);
    const std::string edited = ReadFile(dir / "a.exe");
    // Each bad value exits with 2 and names the problem, and the edited file is not touched.
    for (const auto& [arguments, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Opaque=256", "Opaque: value 256 out of range"},
             {"WindowWidht=5", "WindowWidht: unknown setting; did you mean WindowWidth"},
             {"BackgroundColor=#12345", "BackgroundColor: colour must be"},
             {"Title", "expected NAME=VALUE"}}) {
        const Result bad = RunPackager("set " + Quote(dir / "a.exe") + " " + arguments);
        EXPECT_EQ(bad.exitCode, 2) << arguments;
        EXPECT_NE(bad.output.find(expected), std::string::npos) << bad.output;
        EXPECT_EQ(ReadFile(dir / "a.exe"), edited) << arguments;
    }
    // Edits are written through a temporary file; none may remain afterwards.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

// Set must edit the last session, even behind an absolute session and trailing bytes. It keeps
// every other item.
TEST(Packager, SetEditsTheLastSessionBehindAnEarlierOne) {
    TempFolder dir;
    WriteFile(dir / "image.exe", FakePlayer(""));
    package::PackageWriter writer;
    auto out = package::StdFileSystem::Instance().Create((dir / "two.exe").string());
    writer.CopyImage((dir / "image.exe").string(), *out);
    package::SessionOptions first;
    first.name = "Other";
    first.absoluteOffset = true;
    package::PackageItem a;
    a.fileName = "a.txt";
    a.bytes.assign(300, 'a');
    writer.AppendSession(*out, first, {a});
    package::SessionOptions second;
    second.name = "RazAriva";
    package::PackageItem settings;
    settings.fileName = "projector.ini";
    settings.tag = "Ini information";
    // A 100-byte record is accepted; after set the item holds a full kSettingsRecordSize record.
    settings.bytes.assign(100, 0);  // shorter than a record: the player pads it
    package::PackageItem b;
    b.fileName = "b.txt";
    b.bytes.assign(500, 'b');
    writer.AppendSession(*out, second, {settings, b});
    out->Write("trailing", 8);
    out->Close();

    ASSERT_EQ(RunPackager("set " + Quote(dir / "two.exe") + " Title=Edited").exitCode, 0);
    EXPECT_EQ(PlayerRecord(dir / "two.exe").Get(package::fields::Title), "Edited");
    const json j = Inspect(dir / "two.exe");
    ASSERT_EQ(j["sessions"].size(), 2u);
    EXPECT_EQ(j["sessions"][1]["items"][0]["size"], package::kSettingsRecordSize);
    ASSERT_EQ(RunPackager("extract " + Quote(dir / "two.exe") + " " + Quote(dir / "back")).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "back/a.txt"), std::string(300, 'a'));
    EXPECT_EQ(ReadFile(dir / "back/b.txt"), std::string(500, 'b'));
    EXPECT_EQ(ReadFile(dir / "two.exe").substr(fs::file_size(dir / "two.exe") - 8), "trailing");
}

// A copy of the packager in a build-tree layout must find the players relative to itself. It takes
// the 32-bit one by default and the 64-bit one with --64, for both quick and build.
TEST(Packager, QuickAndManifestWithoutPlayerTakeTheBuiltPlayerOfTheirWidth) {
    TempFolder dir;
    // A packager of a build tree: build/native/bin/packager beside build/windows{,64}/bin/projector.exe.
    fs::create_directories(dir / "build/native/bin");
    fs::copy_file(PACKAGER_PATH, dir / "build/native/bin/packager");
    WriteFile(dir / "build/windows/bin/projector.exe", FakePlayer("thirty-two"));
    WriteFile(dir / "build/windows64/bin/projector.exe", FakePlayer("sixty-four", 0x8664));
    WriteFile(dir / "movies/Space Trip.swf", Movie());
    const std::string packager = Quote(dir / "build/native/bin/packager");
    // Runs from the movies folder, so the relative movie and output names resolve there.
    auto run = [&](const std::string& arguments) {
        Result r{-1, ""};
        FILE* pipe =
            popen(("cd " + Quote(dir / "movies") + " && " + packager + " " + arguments + " 2>&1").c_str(), "r");
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            r.output.append(buffer.data(), n);
        }
        const int status = pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    };
    const Result quick = run("quick 'Space Trip.swf' -o trip.exe");
    ASSERT_EQ(quick.exitCode, 0) << quick.output;
    EXPECT_NE(ReadFile(dir / "movies/trip.exe").find("thirty-two"), std::string::npos);
    // Without --title, quick takes the movie's file name without its extension.
    EXPECT_EQ(PlayerRecord(dir / "movies/trip.exe").Get(package::fields::Title), "Space Trip");

    const Result wide = run("quick 'Space Trip.swf' --output trip64.exe --64 --title 'Wide trip'");
    ASSERT_EQ(wide.exitCode, 0) << wide.output;
    EXPECT_NE(ReadFile(dir / "movies/trip64.exe").find("sixty-four"), std::string::npos);
    EXPECT_EQ(PlayerRecord(dir / "movies/trip64.exe").Get(package::fields::Title), "Wide trip");

    WriteFile(dir / "movies/m.json", R"({"movie": "Space Trip.swf"})");
    ASSERT_EQ(run("build m.json -o built.exe --64").exitCode, 0);
    EXPECT_NE(ReadFile(dir / "movies/built.exe").find("sixty-four"), std::string::npos);

    // With the 64-bit player gone, --64 fails with exit code 2 instead of falling back to the
    // 32-bit one.
    fs::remove(dir / "build/windows64/bin/projector.exe");
    const Result missing = run("quick 'Space Trip.swf' -o none.exe --64");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("no built 64-bit player was found beside the packager"), std::string::npos)
        << missing.output;
    // A packed program is no player: quick refuses to pack onto one.
    const Result packed = run("quick 'Space Trip.swf' -o twice.exe --projector trip.exe");
    // trip.exe already carries a package, so it is refused as a projector.
    EXPECT_EQ(packed.exitCode, 2);
    EXPECT_NE(packed.output.find("is already a packed program"), std::string::npos) << packed.output;
}

// A movie without SWF header bytes is still packed; the packager warns and exits with 0.
TEST(Packager, MovieThatIsNoSwfIsPackedWithAWarning) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer(""));
    WriteFile(dir / "notes.txt", "plain text");
    const Result r = RunPackager("quick " + Quote(dir / "notes.txt") + " -o " + Quote(dir / "o.exe") + " --projector " +
                                 Quote(dir / "p.exe"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("warning: the movie"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("does not start like a SWF file"), std::string::npos) << r.output;
}

TEST(Packager, ReadsOnlyRegularFilesAndSaysWhatIsWrong) {
    TempFolder dir;
    WriteFile(dir / "bare.exe", FakePlayer(""));
    const Result bare = RunPackager("inspect " + Quote(dir / "bare.exe"));
    // An image without a package exits with 1, and the message does not mention extract.
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_NE(bare.output.find("carries no package"), std::string::npos) << bare.output;
    EXPECT_EQ(bare.output.find("on extract"), std::string::npos) << bare.output;

    // A FIFO must be refused with exit code 1 by checking the file type, without opening it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const Result fifo = RunPackager("inspect " + Quote(dir / "fifo"));  // would block on open before
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_NE(fifo.output.find("not a regular file"), std::string::npos) << fifo.output;

    // A missing input passes on the system's error text.
    const Result missing = RunPackager("inspect " + Quote(dir / "nodir/x.exe"));
    EXPECT_NE(missing.output.find("No such file or directory"), std::string::npos) << missing.output;
    WriteFile(dir / "movie.swf", Movie());
    // An output folder that does not exist gives exit code 1 with the system's error text.
    const Result unwritable = RunPackager("quick " + Quote(dir / "movie.swf") + " -o " + Quote(dir / "nodir/x.exe") +
                                          " --projector " + Quote(dir / "bare.exe"));
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.output.find("No such file or directory"), std::string::npos) << unwritable.output;
}

// A settings item with no bytes is read as an all-zero record. Inspect shows the title and every
// field whose zero differs from the packager's default, and must not trip a sanitizer.
TEST(Packager, InspectTakesAnEmptySettingsItem) {
    TempFolder dir;
    WriteFile(dir / "image.exe", FakePlayer(""));
    package::PackageItem empty;
    empty.fileName = "settings-record.bin";
    empty.tag = "Ini information";
    package::PackageItem movie;
    movie.fileName = "movie.swf";
    movie.tag = "Main Flash Movie";
    movie.bytes = {'F', 'W', 'S'};
    package::SessionOptions options;
    options.name = "RazAriva";
    package::PackageWriter().Write((dir / "image.exe").string(), (dir / "empty.exe").string(), options, {movie, empty});
    const Result r = RunPackager("inspect " + Quote(dir / "empty.exe") + " --json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    EXPECT_EQ(json::parse(r.output)["sessions"][0]["settings"], json({{"Title", ""},
                                                                      {"NoFrame", 0},
                                                                      {"UseLayeredWindow", 0},
                                                                      {"PlayOnStart", 0},
                                                                      {"LoopMovie", 0},
                                                                      {"DragWithMovie", 0},
                                                                      {"QualityByMode", {0, 0}},
                                                                      {"BackgroundColor", "#000000"},
                                                                      {"HorizontalPlacement", 0},
                                                                      {"VerticalPlacement", 0},
                                                                      {"MonitorNumber", 0},
                                                                      {"PrimaryMonitor", 0},
                                                                      {"MouseInteractionMode", 0},
                                                                      {"KeyboardInteractionMode", 0},
                                                                      {"DisplayRightMode", 0},
                                                                      {"SoundMode", 0},
                                                                      {"MidiMode", 0},
                                                                      {"DefaultMouseInteraction", 0},
                                                                      {"DefaultKeyboardInteraction", 0},
                                                                      {"DefaultDisplayRight", 0},
                                                                      {"MenuShowClose", 0},
                                                                      {"MenuTextClose", ""}}));
}

TEST(Packager, ExtractWritesEverythingOrNothingAndOverwritesOnlyWithForce) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer(""));
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "one.txt", std::string(1000, '1'));
    WriteFile(dir / "two.txt", std::string(1000, '2'));
    WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf",
                                  "files": [{"path": "one.txt"}, {"path": "two.txt", "tag": "sub\\"}]})");
    ASSERT_EQ(RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "good.exe")).exitCode, 0);

    // The last item's zlib stream damaged: the items before it must not appear either.
    std::string damaged = ReadFile(dir / "good.exe");
    const json j = Inspect(dir / "good.exe")["sessions"][0];
    // The items are movie, settings, one and two, so item 3 is the last one. Its stored data ends
    // where the session header begins, so subtracting its stored size gives where the data starts.
    const size_t lastData = j["headerOffset"].get<size_t>() - j["items"][3]["storedSize"].get<size_t>();
    // Two bytes a little way into the last item's stored data are flipped, so its decompression
    // fails.
    damaged[lastData + 4] = char(damaged[lastData + 4] ^ 0x55);
    damaged[lastData + 5] = char(damaged[lastData + 5] ^ 0x55);
    WriteFile(dir / "bad.exe", damaged);
    const Result bad = RunPackager("extract " + Quote(dir / "bad.exe") + " " + Quote(dir / "out"));
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_NE(bad.output.find("nothing was extracted"), std::string::npos) << bad.output;
    // Every item is checked before any file is written, so not even the output folder is created.
    EXPECT_FALSE(fs::exists(dir / "out"));

    // Into a folder that holds one of the files: refused as a whole without --force.
    WriteFile(dir / "out/one.txt", "mine");
    WriteFile(dir / "out/keep.txt", "keep");
    // One existing file refuses the whole extraction: no other item is written either.
    const Result refused = RunPackager("extract " + Quote(dir / "good.exe") + " " + Quote(dir / "out"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("give --force to overwrite"), std::string::npos) << refused.output;
    EXPECT_EQ(ReadFile(dir / "out/one.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir / "out/movie.swf"));
    const Result forced = RunPackager("extract " + Quote(dir / "good.exe") + " " + Quote(dir / "out") + " --force");
    ASSERT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(ReadFile(dir / "out/one.txt"), std::string(1000, '1'));
    EXPECT_EQ(ReadFile(dir / "out/sub/two.txt"), std::string(1000, '2'));
    // --force overwrites only packaged names; other files in the folder stay.
    EXPECT_EQ(ReadFile(dir / "out/keep.txt"), "keep");
    // Paths are printed with this system's separators.
    EXPECT_NE(forced.output.find((dir / "out/sub/two.txt").string()), std::string::npos) << forced.output;
    // No backslash may appear in the output, even for items with folder tags.
    EXPECT_EQ(forced.output.find('\\'), std::string::npos) << forced.output;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

// The build fails after the player has been copied into a temporary file. The previous output must
// stay and the temporary file must be removed.
TEST(Packager, FailedBuildKeepsThePreviousOutput) {
    TempFolder dir;
    WriteFile(dir / "p.exe", FakePlayer(""));
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "out.exe", "previous program");
    // A sparse file over 4 GiB: the writer refuses it after the player has been copied.
    std::ofstream(dir / "huge.bin").close();
    // resize_file makes the file sparse, so 4 GiB + 10 bytes take almost no disk space.
    fs::resize_file(dir / "huge.bin", (uint64_t(1) << 32) + 10);
    WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf", "files": [{"path": "huge.bin"}]})");
    const Result r = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "out.exe"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("too large"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(dir / "out.exe"), "previous program");
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

// The general help names every command, and each command's help starts with "packager <command>".
// The SWF writer answers --help and --version in the same way.
TEST(Packager, EveryCommandHasHelpAndEveryOptionALongForm) {
    const Result help = RunPackager("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"quick", "build", "set", "settings", "inspect", "extract", "hash-password"}) {
        EXPECT_NE(help.output.find(std::string("packager ") + command), std::string::npos) << command;
        const Result r = RunPackager(std::string(command) + " --help");
        EXPECT_EQ(r.exitCode, 0) << command;
        // rfind with position 0 matches only at the start, so this checks that the help begins
        // with the command's usage.
        EXPECT_EQ(r.output.rfind(std::string("packager ") + command, 0), 0u) << r.output;
    }
    EXPECT_NE(RunPackager("build --help").output.find("-o, --output"), std::string::npos);
    EXPECT_EQ(RunPackager("--version").output, "packager 1.0.0\n");
    // The SWF writer's command line tool answers the same way.
    for (const char* option : {" --help", " --version"}) {
        FILE* pipe = popen((std::string("'" SWFGEN_PATH "'") + option + " 2>&1").c_str(), "r");
        std::array<char, 4096> buffer{};
        const std::string text(buffer.data(), fread(buffer.data(), 1, buffer.size(), pipe));
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option << ": " << text;
        // option[3] is 'h' for " --help" and 'v' for " --version", which picks the expected first
        // line.
        EXPECT_EQ(text.rfind(option[3] == 'h' ? "usage: swfgen" : "swfgen 1.0.0", 0), 0u) << text;
    }
    const Result unknown = RunPackager("inspect --jsn x");
    EXPECT_EQ(unknown.exitCode, 2);
    // A mistyped option exits with 2 and is named.
    EXPECT_NE(unknown.output.find("unknown option --jsn"), std::string::npos) << unknown.output;
}

// Every named field has help, and the catalog holds exactly one entry per named field. The
// settings command groups fields and suggests close names for a mistyped one.
TEST(Packager, SettingsListsEveryFieldByGroupAndSuggestsNames) {
    for (const package::FieldInfo& f : package::kSettingsFields) {
        if (!f.name.empty()) {
            EXPECT_NE(packager::FindHelp(f.name), nullptr) << f.name << " has no meaning in the catalog";
        }
    }
    EXPECT_EQ(packager::SettingsCatalog().size(),
              size_t(std::count_if(std::begin(package::kSettingsFields), std::end(package::kSettingsFields),
                                   [](const package::FieldInfo& f) { return !f.name.empty(); })));
    const Result all = RunPackager("settings");
    ASSERT_EQ(all.exitCode, 0);
    for (const char* group : {"[window]", "[transparency]", "[menu]", "[sound]", "[start-up]"}) {
        EXPECT_NE(all.output.find(group), std::string::npos) << group;
    }
    EXPECT_NE(all.output.find("  NoFrame  int32, default 1"), std::string::npos) << all.output;
    const Result one = RunPackager("settings BackgroundColor");
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_NE(one.output.find("group transparency"), std::string::npos) << one.output;
    const Result near = RunPackager("settings Titel");
    EXPECT_EQ(near.exitCode, 2);
    EXPECT_NE(near.output.find("did you mean Title?"), std::string::npos) << near.output;
    // A name far from every field gives no suggestions.
    EXPECT_EQ(packager::CloseNames("zzzzzzzzzzzz"), std::vector<std::string>{});
}

TEST(Packager, ManifestFuzzSeedsRunCleanly) {
    size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(PROJECTOR_SOURCE_DIR "/tests/fuzz/seeds/manifest")) {
        const std::string bytes = ReadFile(entry.path());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    // At least three seeds must exist, so an empty or missing folder cannot pass unnoticed.
    EXPECT_GE(replayed, 3u);
}

// Adds an icon and version information to the image before the package. The package must still be
// found from the end, and the code section must stay unchanged.
TEST(Packager, IconAndVersionGoIntoTheImageAndThePackageStaysAtTheEnd) {
    TempFolder dir;
    WriteFile(dir / "p.exe", MinimalProgram());
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "app.ico", IconFile());
    WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf", "icon": "app.ico",
        "version": {"file": "1.2.3.4", "company": "Example Ltd", "copyright": "\u00a9 2026"}})");
    const Result built = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "o.exe"));
    ASSERT_EQ(built.exitCode, 0) << built.output;

    // The package is found from the end as before; the image before it carries the new resources.
    EXPECT_EQ(PlayerRecord(dir / "o.exe").Get(package::fields::Title), "movie");
    const std::string out = ReadFile(dir / "o.exe");
    // The first item's header bytes mark where the image ends. Everything before them is the image
    // with its new resources.
    const size_t imageSize = out.find(std::string("\xA3\x61\x4A\x6A\x09movie.swf", 14));  // the first item
    ASSERT_NE(imageSize, std::string::npos);
    const std::vector<uint8_t> image(out.begin(), out.begin() + long(imageSize));
    // The list names each resource by type, id and language, followed by its size in bytes.
    const std::vector<std::string> resources = packager::ListResources(image);
    // The icon resource holds only the image, without the 22 bytes of file header and directory
    // entry.
    const size_t iconSize = IconFile().size() - 22;
    EXPECT_EQ(resources, (std::vector<std::string>{"3/1/1033 " + std::to_string(iconSize), "14/1/1033 20",
                                                   "16/1/1033 " + std::to_string(packager::VersionResource([] {
                                                                                     // Expected version contents: the product version
                                                                                     // follows the file version, and the description and
                                                                                     // product name follow the title "movie".
                                                                                     packager::VersionInfo v;
                                                                                     v.fileVersionText = "1.2.3.4";
                                                                                     v.productVersionText = "1.2.3.4";
                                                                                     v.company = "Example Ltd";
                                                                                     v.description = "movie";
                                                                                     v.copyright = "\xC2\xA9 2026";
                                                                                     v.productName = "movie";
                                                                                     return v;
                                                                                 }())
                                                                                     .size())}));
    // The code section is where it was, byte for byte.
    EXPECT_EQ(out.substr(0x200, 0x200), MinimalProgram().substr(0x200, 0x200));
    const std::string version(out.begin(), out.begin() + long(imageSize));
    // The company name must appear in the image as 16-bit characters.
    const std::u16string company = u"Example Ltd";
    EXPECT_NE(version.find(std::string(reinterpret_cast<const char*>(company.data()), company.size() * 2)),
              std::string::npos);

    // quick does the same from the command line.
    const Result quick = RunPackager("quick " + Quote(dir / "movie.swf") + " -o " + Quote(dir / "q.exe") +
                                     " --projector " + Quote(dir / "p.exe") + " --icon " + Quote(dir / "app.ico") +
                                     " --file-version 2.0 --company Example");
    ASSERT_EQ(quick.exitCode, 0) << quick.output;
    // --file-version 2.0 must also reach the image; the test looks for its binary form.
    EXPECT_NE(ReadFile(dir / "q.exe").find(std::string("\x00\x00\x02\x00", 4)), std::string::npos);
}
