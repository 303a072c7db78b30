// The settings record against a fixture whose bytes are put at their offsets by hand, the password hash against
// values computed apart from this code, and the packager manual against the field table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "package/PasswordHash.h"
#include "package/SettingsRecord.h"

using namespace package;

namespace {

// Writes the listed bytes one after another from offset; operator[] does no bounds check, so every
// offset plus length must stay below the fixture's 50280 bytes.
void Put(std::vector<uint8_t>& b, size_t offset, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) {
        b[offset++] = v;
    }
}

// Copies only the text's characters, with no terminator; the zero that ends a shorter text comes
// from the zero-filled fixture.
void PutText(std::vector<uint8_t>& b, size_t offset, const std::string& text) {
    std::memcpy(&b[offset], text.data(), text.size());
}

std::vector<uint8_t> HandMadeFixture() {
    // Every byte not set below stays zero, which is also what a default record must hold, since
    // the write test compares its whole output with this fixture.
    std::vector<uint8_t> b(50280, 0);
    Put(b, 0, {1});                                                     // CustomSize
    // Numbers are little-endian: 0x20, 0x03 is 0x0320, that is 800; 0x58, 0x02 is 0x0258, that is
    // 600.
    Put(b, 4, {0x20, 0x03, 0x00, 0x00});                                // WindowWidth 800
    Put(b, 8, {0x58, 0x02, 0x00, 0x00});                                // WindowHeight 600
    // 0xFFFFFFFE read as a signed 32-bit value is -2, so the field must be read signed.
    Put(b, 16, {0xFE, 0xFF, 0xFF, 0xFF});                               // MovementMode -2
    PutText(b, 20, "My movie");                                         // Title
    std::memset(&b[1300], 'x', 1024);                                   // SetupMainText, full without a zero
    // Read little-endian these bytes give 0x1FFFFFFF, the value the write test sets with SetNumber
    // and the read test compares with kMovieBackgroundColor.
    Put(b, 4500, {0xFF, 0xFF, 0xFF, 0x1F});                             // BackgroundColor: keep the movie's
    Put(b, 4504, {3, 0, 0, 0, 2, 0, 0, 0});                             // QualityByMode [3, 2]
    Put(b, 6840, {0xFF, 0xFF, 0xFF, 0xFF});                             // PasswordHash -1
    // The explicit length keeps the two embedded zeros and the 'z' after them; built from the
    // plain literal the string would end at the first zero.
    PutText(b, 16596, std::string("ext:\x0btools.dll p1\n\0\0z", 21));  // PluginList with bytes after a zero
    // Element 49 of the four-byte array lies at 32984 + 196 = 33180; 0x10, 0x27 is 0x2710, that is
    // 10000.
    Put(b, 32984 + 4 * 49, {0x10, 0x27, 0, 0});                         // BlockedIds[49] = 10000
    // No zero in all 128 bytes, so the read has to stop at 127 characters on its own.
    std::memset(&b[33392], 'M', 128);                                   // MenuTextClose: 128 bytes, used as 127
    Put(b, 34032, {1});                                                 // TrayMenuOnLeftClick, between two menu texts
    // 34033 is not a multiple of four, so this text is read from an unaligned offset.
    PutText(b, 34033, "On top");                                        // MenuTextAlwaysOnTop at an odd offset
    // Within a font block the colour is at +0, the height at +4, the name at +8, the pitch at
    // +1032, the size at +1036 and the style at +1040; 00 00 FF 00 reads as 0x00FF0000.
    Put(b, 38764, {0x00, 0x00, 0xFF, 0x00});                            // font block 3 (lbSystemTray_Icon): colour
    Put(b, 38764 + 4, {0xF5, 0xFF, 0xFF, 0xFF});                        // height -11
    PutText(b, 38764 + 8, "Arial");                                     // name
    Put(b, 38764 + 1032, {2});                                          // pitch fixed
    Put(b, 38764 + 1036, {12, 0, 0, 0});                                // size
    Put(b, 38764 + 1040, {5});                                          // bold and underline
    // Exactly ten characters and no terminator; eleven are refused in the length test.
    PutText(b, 50192, "1.2.3.4567");                                    // VersionText: 10 characters, full
    Put(b, 50266, {1, 2, 3, 4});                                        // JoystickKeysF
    Put(b, 50276, {1});                                                 // RightButtonAsLeft, the last field
    return b;
}

}  // namespace

// Reads go through three forms: a typed fields:: constant, a field name with an explicit type, and
// an extra index for array fields.
TEST(SettingsRecord, ReadsTheHandMadeFixture) {
    const SettingsRecord r = SettingsRecord::FromBytes(HandMadeFixture());
    EXPECT_EQ(r.Get(fields::CustomSize), 1);
    EXPECT_EQ(r.Get(fields::WindowWidth), 800);
    // Lookup by name needs the template type to match the field's type; asking int32 of a byte
    // field throws, as the length test shows.
    EXPECT_EQ(r.Get<int32_t>("WindowHeight"), 600);
    EXPECT_EQ(r.Get(fields::MovementMode), -2);
    EXPECT_EQ(r.Get(fields::Title), "My movie");
    // A text that fills its whole 1024-byte field comes back at full length even without a
    // terminator.
    EXPECT_EQ(r.Get<std::string>("SetupMainText"), std::string(1024, 'x'));
    EXPECT_EQ(r.Get(fields::BackgroundColor), kMovieBackgroundColor);
    EXPECT_EQ(r.Get(fields::QualityByMode, 0), 3);
    EXPECT_EQ(r.Get(fields::QualityByMode, 1), 2);
    EXPECT_EQ(r.Get(fields::PasswordHash), -1);
    EXPECT_EQ(r.Get(fields::BlockedIds, 49), 10000);
    // The 128-byte field yields only its first 127 bytes as text.
    EXPECT_EQ(r.Get(fields::MenuTextClose), std::string(127, 'M'));
    EXPECT_EQ(r.Get(fields::TrayMenuOnLeftClick), 1);
    EXPECT_EQ(r.Get(fields::MenuTextAlwaysOnTop), "On top");
    EXPECT_EQ(r.Get(fields::VersionText), "1.2.3.4567");
    EXPECT_EQ(r.Get(fields::JoystickKeysF, 3), 4);
    EXPECT_EQ(r.Get<uint8_t>("RightButtonAsLeft"), 1);

    const FontBlock font = r.Get(fields::SetupLabelFonts, 3);
    EXPECT_EQ(font.color, 0x00FF0000);
    EXPECT_EQ(font.height, -11);
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.pitch, 2);
    EXPECT_EQ(font.size, 12);
    EXPECT_EQ(font.style, 5);
    EXPECT_EQ(kFontBlockLabels[3], "lbSystemTray_Icon");
    // Block 4 was left at zero, so its name reads as empty.
    EXPECT_EQ(r.Get(fields::SetupLabelFonts, 4).name, "");

    const auto plugins = r.Get(fields::PluginList);
    // The plugin list is not cut at its first zero: all 16384 bytes of its field are returned.
    ASSERT_EQ(plugins.size(), 16384u);
    EXPECT_EQ(std::string(plugins.begin(), plugins.begin() + 21), std::string("ext:\x0btools.dll p1\n\0\0z", 21));
    // GetNumber reads byte fields and array elements alike by name, returning a plain number.
    EXPECT_EQ(r.GetNumber("QualityByMode", 1), 2);
    EXPECT_EQ(r.GetNumber("CustomSize"), 1);
}

// Starts from a default record, sets the fixture's fields and demands identical bytes, so writing
// and reading must share one layout.
TEST(SettingsRecord, WritesTheSameBytesAsTheFixture) {
    SettingsRecord r;
    r.Set(fields::CustomSize, 1);
    r.Set(fields::WindowWidth, 800);
    r.Set<int32_t>("WindowHeight", 600);
    r.Set(fields::MovementMode, -2);
    r.Set<std::string>("Title", "My movie");
    r.Set(fields::SetupMainText, std::string(1024, 'x'));
    r.SetNumber("BackgroundColor", 0x1FFFFFFF);
    r.Set(fields::QualityByMode, 0, 3);
    r.SetNumber("QualityByMode", 2, 1);
    // SetNumber takes a 64-bit value and accepts 0xFFFFFFFF for an int32 field, storing FF FF FF
    // FF, which reads back as -1; 0x100000000 is refused in the length test.
    r.SetNumber("PasswordHash", 0xFFFFFFFFLL);
    const std::string plugins("ext:\x0btools.dll p1\n\0\0z", 21);
    // Only 21 bytes are passed; the rest of the 16384-byte field stays zero, as in the fixture.
    r.Set(fields::PluginList, std::span(reinterpret_cast<const uint8_t*>(plugins.data()), plugins.size()));
    r.Set(fields::BlockedIds, 49, 10000);
    r.Set(fields::MenuTextClose, std::string(127, 'M'));
    r.Set(fields::TrayMenuOnLeftClick, 1);
    r.Set(fields::MenuTextAlwaysOnTop, "On top");
    FontBlock font{0x00FF0000, -11, "Arial", 2, 12, 5};
    r.Set(fields::SetupLabelFonts, 3, font);
    r.Set(fields::VersionText, "1.2.3.4567");
    // The uint8_t cast of i + 1 selects the byte-valued Set for the byte array.
    for (uint8_t i = 0; i < 4; ++i) {
        r.Set(fields::JoystickKeysF, i, uint8_t(i + 1));
    }
    r.Set<uint8_t>("RightButtonAsLeft", 1);

    std::vector<uint8_t> expected = HandMadeFixture();
    // Writing a 127-character menu text puts a zero in its 128th byte, whereas the fixture filled
    // all 128 with 'M'.
    expected[33392 + 127] = 0;  // a written menu text keeps its terminator
    const auto bytes = r.Bytes();
    // Byte-by-byte comparison names the offset of a mismatch; ASSERT stops at the first one.
    for (size_t i = 0; i < kSettingsRecordSize; ++i) {
        ASSERT_EQ(bytes[i], expected[i]) << "offset " << i;
    }
}

TEST(SettingsRecord, PadsShortItemsCutsLongOnesAndRefusesWhatDoesNotFit) {
    const std::vector<uint8_t> shortItem = {1, 1, 1};
    // Three bytes cover PlayOnStart but not WindowWidth at offset 4, which is zero-filled and
    // reads 0.
    const SettingsRecord padded = SettingsRecord::FromBytes(shortItem);
    EXPECT_EQ(padded.Get(fields::PlayOnStart), 1);
    EXPECT_EQ(padded.Get(fields::WindowWidth), 0);
    std::vector<uint8_t> longItem(60000, 0);
    // Offset 50276 lies inside the record and is read; 50280 lies past it and has no effect.
    longItem[50276] = 7;
    longItem[50280] = 9;
    EXPECT_EQ(SettingsRecord::FromBytes(longItem).Get(fields::RightButtonAsLeft), 7);
    // An empty item (its data() is null) gives the all-zero record.
    const SettingsRecord empty = SettingsRecord::FromBytes(std::span<const uint8_t>());
    EXPECT_TRUE(std::all_of(empty.Bytes().begin(), empty.Bytes().end(), [](uint8_t b) { return b == 0; }));

    SettingsRecord r;
    // Too-long texts throw std::length_error instead of being cut; VersionText fits 10 characters
    // but not 11.
    EXPECT_THROW(r.Set(fields::Title, std::string(1025, 'a')), std::length_error);
    EXPECT_THROW(r.Set(fields::MenuTextSetup, std::string(128, 'a')), std::length_error);
    EXPECT_THROW(r.Set(fields::VersionText, std::string(11, 'a')), std::length_error);
    // Type mismatches and unknown names throw std::invalid_argument; an index past QualityByMode's
    // two elements throws std::out_of_range, as does a number too large for its field.
    EXPECT_THROW(r.Get<int32_t>("CustomSize"), std::invalid_argument);  // a byte field
    EXPECT_THROW(r.Get<int32_t>("NoSuchField"), std::invalid_argument);
    EXPECT_THROW(r.Get(fields::QualityByMode, 2), std::out_of_range);
    EXPECT_THROW(r.SetNumber("Opaque", 256), std::out_of_range);
    EXPECT_THROW(r.SetNumber("WindowWidth", 0x100000000LL), std::out_of_range);
    // Find gives null for the empty name even though the field table holds unnamed entries.
    EXPECT_EQ(SettingsRecord::Find(""), nullptr);
}

TEST(PasswordHash, MatchesIndependentlyComputedValuesAndTrimsBlanks) {
    // Values from a separate implementation of the documented algorithm with the default constants.
    EXPECT_EQ(PasswordHash(""), -297215465);
    EXPECT_EQ(PasswordHash("secret"), -1057843243);
    // The hash is case-sensitive: "Secret" differs from "secret".
    EXPECT_EQ(PasswordHash("Secret"), -122335994);
    // Leading spaces and a trailing tab are trimmed before hashing, giving the value of "secret".
    EXPECT_EQ(PasswordHash("  secret\t"), -1057843243);
    // A byte above 0x7F, which a signed char holds as a negative value, must still hash to the
    // independently computed result.
    EXPECT_EQ(PasswordHash("p\xe4ss"), -1340000963);
    PasswordHashConstants other;
    other.seed = 1;
    // Changing only the seed must change the result, so the constants passed in are really used.
    EXPECT_NE(PasswordHash("secret", other), PasswordHash("secret"));
}

// The section "Settings record fields" of docs/packager.md lists every field as "| `Name` | offset | size | type |
// meaning |"; the list must be the table.
TEST(SettingsRecord, ManualListsExactlyTheFieldTable) {
    // The PROJECTOR_SOURCE_DIR macro gives the source tree's root, so the manual is found whatever
    // the working directory.
    std::ifstream in(PROJECTOR_SOURCE_DIR "/docs/packager.md");
    ASSERT_TRUE(in) << "docs/packager.md not found";
    std::map<std::string, std::string> documented;
    std::string line;
    bool inFieldSection = false;
    while (std::getline(in, line)) {
        // Every level-two heading resets the flag, so rows are read only between that heading and
        // the next one.
        if (line.starts_with("## ")) {
            inFieldSection = line == "## Settings record fields";
        }
        // Header and separator rows do not begin with a back-quoted name, so only field rows pass.
        if (!inFieldSection || !line.starts_with("| `")) {
            continue;
        }
        std::vector<std::string> cells;
        // Dropping the leading bar makes the name the first cell; getline yields no empty cell
        // after the closing bar.
        std::stringstream ss(line.substr(1));
        std::string cell;
        while (std::getline(ss, cell, '|')) {
            // Only spaces are trimmed; a cell of nothing but spaces becomes empty.
            const size_t a = cell.find_first_not_of(' ');
            const size_t b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        }
        ASSERT_GE(cells.size(), 5u) << line;
        ASSERT_TRUE(cells[0].size() > 2) << line;
        // Strips the back-quotes: "`WindowWidth`" becomes "WindowWidth".
        const std::string name = cells[0].substr(1, cells[0].size() - 2);
        EXPECT_FALSE(cells[4].empty()) << "no meaning given for " << name;
        // Stores "offset size type", for example "4 4 int32"; a name seen twice makes emplace
        // return false.
        EXPECT_TRUE(documented.emplace(name, cells[1] + " " + cells[2] + " " + cells[3]).second) << "twice: " << name;
    }
    // Indexed by the numeric value of f.type, so this list must follow the order of that enum's
    // values.
    const char* typeNames[] = {"byte", "int32", "text", "int32 array", "byte array", "bytes", "font blocks"};
    size_t fieldCount = 0;
    for (const FieldInfo& f : kSettingsFields) {
        if (f.name.empty()) {
            continue;
        }
        ++fieldCount;
        const std::string expected =
            std::to_string(f.offset) + " " + std::to_string(f.size) + " " + typeNames[static_cast<int>(f.type)];
        auto it = documented.find(std::string(f.name));
        ASSERT_NE(it, documented.end()) << "not documented: " << f.name;
        EXPECT_EQ(it->second, expected) << f.name;
    }
    // Every named field was found above, so a larger map means the manual has rows whose names the
    // table lacks.
    EXPECT_EQ(documented.size(), fieldCount) << "the manual lists fields the table does not have";
}
