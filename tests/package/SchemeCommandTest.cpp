// The packager's scheme command: a description and its picture files become a skin file or border scheme that
// our reader reads back; descriptions at fault are refused with the field named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "SchemeCommand.h"
#include "skin/SchemeFile.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SchemeCommand : public ::testing::Test {
protected:
    // The folder name joins the run's random seed and the test's name, so each test writes into,
    // and TearDown removes, a folder of its own.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("scheme-command-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        Write("frame.bmp", skin::EncodeBitmapFile(skin::Image(4, 10, 0xFF112233)));
        Write("back.jpg", skin::EncodeJpeg(skin::Image(8, 8, 0xFF445566)));
        Write("close.ico", skin::EncodeIconFile({skin::Image(14, 14, 0xFFFF0000)}));
        // Begins with JPEG marker bytes but stops after six bytes; the damaged-JPEG case uses it.
        Write("broken.jpg", skin::Bytes{0xFF, 0xD8, 0xFF, 0xC0, 1, 2});
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any read.
    void Write(const std::string& name, const skin::Bytes& bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A complete, valid description: all six pictures, a colour, a tolerance and three button
    // slots, each slot backed by a different file kind.
    static json Description() {
        return json{{"pictures",
                     {{"background", "back.jpg"},
                      {"cornerTop", "frame.bmp"},
                      {"cornerBottom", "frame.bmp"},
                      {"edgeTop", "frame.bmp"},
                      {"edgeBottom", "frame.bmp"},
                      {"edgeSide", "frame.bmp"}}},
                    {"transparentColor", "#FF0080"},
                    {"tolerance", 0x030303},
                    {"transparent", true},
                    {"buttons", {{"6", "frame.bmp"}, {"7", "back.jpg"}, {"11", "close.ico"}}}};
    }

    fs::path dir_;
};

TEST_F(SchemeCommand, WritesASkinFileOurReaderReadsBack) {
    // "bsk" asks for a skin file, which holds the border scheme and then the button entries.
    // ReadSkinFile hands these to its two callbacks.
    const skin::Bytes file = packager::BuildScheme(Description(), dir_, "bsk");
    skin::ByteStream stream(file);
    std::vector<skin::PictureData> pictures;
    skin::SchemeValues values;
    std::map<size_t, skin::ButtonEntry> slots;
    skin::ReadSkinFile(
        stream,
        [&](skin::ByteStream& s) {
            skin::ReadBorderScheme(
                s, [&](skin::SchemePicture, const skin::PictureData& p) { pictures.push_back(p); }, values);
        },
        [&](size_t slot, const skin::ButtonEntry& e) { slots[slot] = e; });
    ASSERT_EQ(pictures.size(), 6u);
    // Picture 0 is expected to be the background from back.jpg and picture 1 a frame.bmp picture,
    // so only the first is JPEG.
    EXPECT_TRUE(pictures[0].jpeg);
    EXPECT_FALSE(pictures[1].jpeg);
    // For #FF0080, red 0xFF goes to the lowest byte and blue 0x80 to the third byte, giving
    // 0x008000FF.
    EXPECT_EQ(values.transparentColor, 0x008000FFu) << "#RRGGBB is stored as $00BBGGRR";
    EXPECT_EQ(values.tolerance, 0x030303u);
    EXPECT_EQ(values.transparent, true);
    ASSERT_EQ(slots.size(), 3u);
    // The class name follows the file kind: .bmp gives TBitmap, .jpg gives TJPEGImage and .ico
    // gives TIcon.
    EXPECT_EQ(slots[6].className, "TBitmap");
    EXPECT_EQ(slots[7].className, "TJPEGImage");
    EXPECT_EQ(slots[11].className, "TIcon");

    // The same description without buttons as a border scheme: the bare block.
    json bsc = Description();
    bsc.erase("buttons");
    const skin::Bytes scheme = packager::BuildScheme(bsc, dir_, "bsc");
    skin::ByteStream s(scheme);
    pictures.clear();
    skin::ReadBorderScheme(
        s, [&](skin::SchemePicture, const skin::PictureData& p) { pictures.push_back(p); }, values);
    EXPECT_EQ(pictures.size(), 6u);
    // Reading stops exactly at the end of the data, so the scheme file has nothing after the
    // scheme block.
    EXPECT_EQ(s.Position(), scheme.size());
}

// Each case changes a fresh copy of the valid description in one way. The build must throw
// runtime_error, and its message must name the field, with nested keys written as a dotted path.
TEST_F(SchemeCommand, RefusesDescriptionsAtFault) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* field;  // named in the message
    } cases[] = {
        {"missing picture", [](json& d) { d["pictures"].erase("edgeSide"); }, "pictures.edgeSide"},
        {"unknown picture", [](json& d) { d["pictures"]["corner"] = "frame.bmp"; }, "pictures.corner"},
        {"unknown field", [](json& d) { d["colour"] = 1; }, "colour"},
        {"no such file", [](json& d) { d["pictures"]["edgeTop"] = "none.bmp"; }, "pictures.edgeTop"},
        {"damaged JPEG", [](json& d) { d["pictures"]["background"] = "broken.jpg"; }, "pictures.background"},
        {"icon as frame", [](json& d) { d["pictures"]["edgeTop"] = "close.ico"; }, "pictures.edgeTop"},
        {"bad colour", [](json& d) { d["transparentColor"] = "#12345"; }, "transparentColor"},
        {"slot 12", [](json& d) { d["buttons"]["12"] = "frame.bmp"; }, "buttons.12"},
        {"slot name", [](json& d) { d["buttons"]["1x"] = "frame.bmp"; }, "buttons.1x"},
        {"version 1", [](json& d) { d["version"] = 1; }, "version"},
        {"kind", [](json& d) { d["kind"] = "bmp"; }, "kind"},
    };
    for (const Case& c : cases) {
        json d = Description();
        c.change(d);
        try {
            packager::BuildScheme(d, dir_, "bsk");
            // Reached only when BuildScheme returned, meaning the fault was accepted.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // The unchanged description still has buttons, which the "bsc" kind refuses.
    EXPECT_THROW(packager::BuildScheme(Description(), dir_, "bsc"), std::runtime_error) << "buttons in a .bsc";
}

}  // namespace
