// The template's architecture read from its headers, including headers that are cut short or point past the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "package/ProgramKind.h"

namespace {

using package::ProgramKind;

// A DOS stub whose e_lfanew points at `peAt`, then "PE\0\0", the machine, and the optional header's magic.
std::vector<uint8_t> Image(uint32_t peAt, uint16_t machine, uint16_t magic, size_t size = 512) {
    // Every byte not written below stays zero, so the headers' other fields read as zero.
    std::vector<uint8_t> b(size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    for (int i = 0; i < 4; ++i) {
        // e_lfanew is stored little-endian at 0x3C.
        b[0x3C + i] = uint8_t(peAt >> (8 * i));
    }
    // Writes past the buffer's end are dropped, which lets a small size cut the headers at a
    // chosen byte.
    auto put = [&](size_t at, uint8_t v) {
        if (at < b.size()) {
            b[at] = v;
        }
    };
    put(peAt, 'P');
    put(peAt + 1, 'E');
    put(peAt + 4, uint8_t(machine));
    put(peAt + 5, uint8_t(machine >> 8));
    // The magic sits at signature + 24: the 4 signature bytes, then the 20-byte file header.
    put(peAt + 24, uint8_t(magic));
    put(peAt + 25, uint8_t(magic >> 8));
    return b;
}

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ProgramKind expected;
};

TEST(ProgramKind, ReadsTheHeaders) {
    std::vector<uint8_t> notMz = Image(0x80, 0x14C, 0x10B);
    notMz[0] = 'Z';
    std::vector<uint8_t> noSignature = Image(0x80, 0x14C, 0x10B);
    // 0x81 holds the 'E' of the signature placed at 0x80.
    noSignature[0x81] = 'X';
    const Case cases[] = {
        {"i386 PE32", Image(0x80, 0x14C, 0x10B), ProgramKind::Windows32},
        {"x86-64 PE32+", Image(0x80, 0x8664, 0x20B), ProgramKind::Windows64},
        {"ARM64 PE32+", Image(0x80, 0xAA64, 0x20B), ProgramKind::WindowsOther},
        {"i386 with a PE32+ magic", Image(0x80, 0x14C, 0x20B), ProgramKind::WindowsOther},
        {"no MZ", notMz, ProgramKind::NotWindows},
        {"no PE signature", noSignature, ProgramKind::NotWindows},
        {"text file", std::vector<uint8_t>(100, 'a'), ProgramKind::NotWindows},
        {"empty", {}, ProgramKind::NotWindows},
        {"stub only", std::vector<uint8_t>{'M', 'Z'}, ProgramKind::NotWindows},
        // The magic's last byte is the file's last byte: still whole.
        {"headers end at the file's end", Image(0x80, 0x8664, 0x20B, 0x80 + 26), ProgramKind::Windows64},
        {"magic cut by one byte", Image(0x80, 0x8664, 0x20B, 0x80 + 25), ProgramKind::NotWindows},
        {"e_lfanew far past the end", Image(0xFFFFFFF0u, 0x14C, 0x10B), ProgramKind::NotWindows},
    };
    for (const Case& c : cases) {
        // c.what names the failing case, since every case fails on this same line.
        EXPECT_EQ(package::ProgramKindOf(c.bytes), c.expected) << c.what;
    }
}

// Only the 32-bit and 64-bit names are pinned here.
TEST(ProgramKind, NamesTheWidth) {
    EXPECT_STREQ(package::ProgramKindName(ProgramKind::Windows32), "32-bit Windows program (PE32, i386)");
    EXPECT_STREQ(package::ProgramKindName(ProgramKind::Windows64), "64-bit Windows program (PE32+, x86-64)");
}

}  // namespace
