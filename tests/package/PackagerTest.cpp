// The real packager program: build, inspect and extract round trips, the defaults of a movie-only manifest, and
// manifest errors that name their key.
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

#include "package/PackageWriter.h"
#include "package/PasswordHash.h"
#include "package/SettingsRecord.h"
#include "package/XovExeAppender.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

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

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Result {
    int exitCode;
    std::string output;  // standard output and standard error
};

// Runs the packager from another folder than the manifest's, so that relative paths must be resolved by it.
Result RunPackager(const std::string& arguments) {
    const std::string command = "cd / && '" PACKAGER_PATH "' " + arguments + " 2>&1";
    Result r{-1, ""};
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
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string Movie() {
    std::string movie = "FWS\x06";
    for (int i = 0; i < 3000; ++i) {
        movie += char(i % 7 + 'a');
    }
    return movie;
}

json Inspect(const fs::path& file) {
    const Result r = RunPackager("inspect " + Quote(file) + " --json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return json::parse(r.output);
}

}  // namespace

TEST(Packager, BuildInspectExtractRoundTrip) {
    TempFolder dir;
    const std::string projector = "MZ fake projector" + std::string(4000, '\x90');
    WriteFile(dir / "bin/projector.exe", projector);
    WriteFile(dir / "movie/movie.swf", Movie());
    WriteFile(dir / "movie/files/notes.txt", "notes");
    WriteFile(dir / "movie/files/deep.txt", std::string(500, 'd'));
    WriteFile(dir / "movie/files/vars.txt", "a=1&b=2");
    WriteFile(dir / "movie/tools.dll", "MZ dll");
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
    EXPECT_EQ(ReadFile(dir / "out.exe").substr(0, projector.size()), projector);

    const json j = Inspect(dir / "out.exe");
    ASSERT_EQ(j["sessions"].size(), 1u);
    const json& s = j["sessions"][0];
    EXPECT_EQ(s["name"], "RazAriva");
    EXPECT_EQ(s["form"], "relative");
    EXPECT_EQ(s["creator"], "test");
    const std::vector<std::array<std::string, 2>> expectedItems = {
        {"movie.swf", "Main Flash Movie"}, {"projector.ini", "Ini information"}, {"tools.dll", "."},
        {"stored.txt", "data\\"},          {"deep.txt", "sub\\deep\\"},          {"vars.txt", ":InMemoryFile:"}};
    ASSERT_EQ(s["items"].size(), expectedItems.size());
    for (size_t i = 0; i < expectedItems.size(); ++i) {
        EXPECT_EQ(s["items"][i]["name"], expectedItems[i][0]);
        EXPECT_EQ(s["items"][i]["tag"], expectedItems[i][1]);
    }
    EXPECT_EQ(s["items"][0]["size"], Movie().size());
    EXPECT_TRUE(s["items"][0]["compressed"].get<bool>());
    EXPECT_FALSE(s["items"][5]["compressed"].get<bool>());
    EXPECT_EQ(s["items"][4]["directory"], "C:\\rec\\");
    const json& settings = s["settings"];
    EXPECT_EQ(settings["Title"], "My movie \xC3\xA9");  // stored as the one Latin-1 byte E9
    EXPECT_EQ(settings["WindowWidth"], 800);
    EXPECT_EQ(settings["QualityByMode"], json({3, 3}));
    EXPECT_EQ(settings["BackgroundColor"], 0x302010);
    EXPECT_EQ(settings["Opaque"], 1);
    EXPECT_EQ(settings["PasswordHash"], package::PasswordHash("secret"));
    EXPECT_EQ(settings["PasswordRequired"], 1);
    EXPECT_EQ(settings["PluginList"], "ext:\x0btools.dll p1 p2\n");
    EXPECT_EQ(settings["SetupLabelFonts"]["lbMute"], json({{"Name", "Arial"}, {"Size", 9}, {"Style", 1}}));
    EXPECT_EQ(ReadFile(dir / "out.exe").find("secret"), std::string::npos) << "the password is stored in the clear";

    const Result extracted = RunPackager("extract " + Quote(dir / "out.exe") + " " + Quote(dir / "back"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(ReadFile(dir / "back/movie.swf"), Movie());
    EXPECT_EQ(ReadFile(dir / "back/data/stored.txt"), "notes");
    EXPECT_EQ(ReadFile(dir / "back/sub/deep/deep.txt"), std::string(500, 'd'));
    EXPECT_EQ(ReadFile(dir / "back/vars.txt"), "a=1&b=2");
    EXPECT_EQ(ReadFile(dir / "back/tools.dll"), "MZ dll");
    EXPECT_EQ(fs::file_size(dir / "back/projector.ini"), package::kSettingsRecordSize);
    // Item times are kept to the 100 ns of a FILETIME.
    const auto timeDifference =
        fs::last_write_time(dir / "back/movie.swf") - fs::last_write_time(dir / "movie/movie.swf");
    EXPECT_LT(std::chrono::abs(timeDifference), std::chrono::nanoseconds(100));

    // The player's own reader takes the record as the packager wrote it.
    package::TXovExeAppender reader;
    reader.SetUseCurrentExeOnExtract(false);
    reader.SetExeFile((dir / "out.exe").string());
    package::MemoryStream record;
    reader.OnExtractFile = [&](package::TXovExeAppender& a, std::string&, std::string&, bool& ignore) {
        ignore = a.CurrentTag() != "Ini information";
        if (!ignore) {
            a.SetTargetStream(&record);
        }
    };
    reader.Extract("RazAriva");
    const package::SettingsRecord r = package::SettingsRecord::FromBytes(record.Bytes());
    EXPECT_EQ(r.Get(package::fields::WindowWidth), 800);
    EXPECT_EQ(r.Get(package::fields::Title), "My movie \xE9");
    EXPECT_EQ(r.Get(package::fields::SetupLabelFonts, 6).name, "Arial");

    const Result text = RunPackager("inspect " + Quote(dir / "out.exe"));
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.output.find("BackgroundColor = 3153936 (0x00302010)"), std::string::npos) << text.output;
}

TEST(Packager, MovieOnlyManifestGetsTheDocumentedDefaults) {
    TempFolder dir;
    WriteFile(dir / "p.exe", "MZ");
    WriteFile(dir / "Intro.swf", Movie());
    WriteFile(dir / "m.json", R"({"movie": "Intro.swf"})");
    const Result built = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "o.exe") +
                                     " --projector " + Quote(dir / "p.exe"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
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
    EXPECT_EQ(Inspect(dir / "o.exe")["sessions"][0]["settings"], expected);
}

TEST(Packager, RefusesToWriteOverItsProjector) {
    TempFolder dir;
    WriteFile(dir / "p.exe", "MZ keep me");
    WriteFile(dir / "movie.swf", Movie());
    WriteFile(dir / "m.json", R"({"projector": "p.exe", "movie": "movie.swf"})");
    const Result r = RunPackager("build " + Quote(dir / "m.json") + " -o " + Quote(dir / "p.exe"));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("is one of the inputs"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(dir / "p.exe"), "MZ keep me");
}

TEST(Packager, HashPasswordPrintsTheSharedHash) {
    const Result r = RunPackager("hash-password ' secret'");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.substr(0, r.output.find(' ')), std::to_string(package::PasswordHash("secret")));
}

struct ManifestCase {
    const char* name;
    std::string manifest;  // "movie" and "projector" are added unless present
    std::string expected;
};

class ManifestErrors : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestErrors, NameTheKeyAndTheProblem) {
    TempFolder dir;
    WriteFile(dir / "p.exe", "MZ");
    WriteFile(dir / "movie.swf", Movie());
    json m = json::parse(GetParam().manifest);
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
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(GetParam().expected), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
}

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
        ManifestCase{"SettingsNotObject", R"({"settings": []})", "settings: expected an object, found array"}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.name); });

TEST(Packager, InspectListsEverySessionInFileOrderBehindTrailingBytes) {
    TempFolder dir;
    WriteFile(dir / "image.exe", "MZ image");
    package::PackageWriter writer;
    auto out = package::StdFileSystem::Instance().Create((dir / "two.exe").string());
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
    EXPECT_EQ(j["sessions"][1]["items"][0]["storedSize"].get<int>() < 200, true);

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
        ASSERT_EQ(bytes.compare(0, templates[i].size(), templates[i]), 0);
        packages[i] = bytes.substr(templates[i].size());
        EXPECT_EQ(Inspect(out)["template"], names[i]);
        EXPECT_NE(RunPackager("inspect " + Quote(out)).output.find(std::string("Template: ") + names[i]),
                  std::string::npos);
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_GT(packages[0].size(), 2000u);
    EXPECT_TRUE(packages[0] == packages[1]) << "the packages differ";
    EXPECT_NE(Inspect(dir / "out0.exe").dump().find("2023-11-14T22:13:20Z"), std::string::npos);
}
