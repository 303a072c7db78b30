// The scan for stored function addresses over a buffer standing in for a module: every byte offset, both address
// widths, the limit, unreadable and unwritable pages, and the window pulled back before the program's own image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "hooks/ImportScan.h"

namespace {

using hooks::AddressRange;
using hooks::kScanPageSize;

// A page-aligned buffer of `pages` pages.
struct Module {
    explicit Module(size_t pages) : storage((pages + 1) * kScanPageSize, 0x90) {
        const uintptr_t raw = reinterpret_cast<uintptr_t>(storage.data());
        base = (raw + kScanPageSize - 1) & ~(kScanPageSize - 1);
        size = pages * kScanPageSize;
    }
    void Put(size_t offset, uint64_t value, size_t width) {
        std::memcpy(reinterpret_cast<void*>(base + offset), &value, width);
    }
    std::vector<uint8_t> storage;
    uintptr_t base = 0;
    size_t size = 0;
};

std::vector<size_t> Scan(const Module& m,
                         const std::vector<uintptr_t>& targets,
                         size_t width,
                         size_t limit,
                         const std::vector<AddressRange>& readable,
                         std::vector<size_t> refuse = {}) {
    hooks::ScanRequest request;
    request.begin = m.base;
    request.end = m.base + m.size;
    request.targets = targets;
    request.limit = limit;
    request.width = width;
    std::vector<size_t> found;
    hooks::ScanForAddresses(request, readable, [&](uintptr_t at, size_t target) {
        const size_t offset = at - m.base;
        for (size_t r : refuse) {
            if (r == offset) {
                return false;
            }
        }
        found.push_back(offset);
        EXPECT_LT(target, targets.size());
        return true;
    });
    return found;
}

TEST(ImportScan, EveryByteOffsetAtBothWidths) {
    // A 32-bit program stores 4-byte addresses only.
    for (size_t width : {size_t(4), size_t(8)}) {
        if (width > sizeof(uintptr_t)) {
            continue;
        }
        Module m(4);
        const uint64_t a = width == 8 ? 0x00007FF812345678ull : 0x7C801234u;
        const uint64_t b = width == 8 ? 0x00007FF8ABCDEF01ull : 0x77D10203u;
        m.Put(3, a, width);     // unaligned
        m.Put(4093, b, width);  // across a page border inside one readable range
        m.Put(9000, a, width);
        m.Put(m.size - width, b, width);  // the last whole value of the window
        const std::vector<AddressRange> all{{m.base, m.base + m.size}};
        EXPECT_EQ(Scan(m, {uintptr_t(a), uintptr_t(b)}, width, 15, all),
                  (std::vector<size_t>{3, 4093, 9000, m.size - width}))
            << width;
        // The limit stops the scan.
        EXPECT_EQ(Scan(m, {uintptr_t(a), uintptr_t(b)}, width, 2, all), (std::vector<size_t>{3, 4093})) << width;
    }
}

TEST(ImportScan, OnlyTheLowHalfCountsAtWidthFour) {
    Module m(1);
    m.Put(100, 0x11223344u, 4);
    const std::vector<AddressRange> all{{m.base, m.base + m.size}};
    EXPECT_EQ(Scan(m, {uintptr_t(0x11223344u)}, 4, 5, all), std::vector<size_t>{100});
    if (sizeof(uintptr_t) == 8) {
        // At width eight the upper half must match too.
        EXPECT_TRUE(Scan(m, {uintptr_t(0x11223344u)}, 8, 5, all).empty());
    }
}

TEST(ImportScan, UnreadablePagesAreSkippedAndAFailedWriteSkipsItsPage) {
    Module m(5);
    const uint32_t v = 0xDEADBEEF;
    for (size_t offset : {size_t(10), size_t(4096 + 20), size_t(2 * 4096 + 30), size_t(2 * 4096 + 50),
                          size_t(3 * 4096 + 40), size_t(4 * 4096 - 2)}) {
        m.Put(offset, v, 4);
    }
    // Page 1 unreadable; pages 0, 2, 3, 4 readable (3 and 4 as adjacent ranges, which count as one).
    const std::vector<AddressRange> readable{{m.base, m.base + 4096},
                                             {m.base + 2 * 4096, m.base + 3 * 4096},
                                             {m.base + 3 * 4096, m.base + 4 * 4096},
                                             {m.base + 4 * 4096, m.base + 5 * 4096}};
    EXPECT_EQ(Scan(m, {v}, 4, 15, readable),
              (std::vector<size_t>{10, 2 * 4096 + 30, 2 * 4096 + 50, 3 * 4096 + 40, 4 * 4096 - 2}));
    // A value that cannot be written makes the scan go on at the next page: 2*4096+50 is passed over.
    EXPECT_EQ(Scan(m, {v}, 4, 15, readable, {2 * 4096 + 30}), (std::vector<size_t>{10, 3 * 4096 + 40, 4 * 4096 - 2}));
    // A value running from a readable page into an unreadable one is not read.
    m.Put(4096 - 2, v, 4);
    EXPECT_EQ(Scan(m, {v}, 4, 15, {{m.base, m.base + 4096}}), std::vector<size_t>{10});
    EXPECT_TRUE(Scan(m, {v}, 4, 15, {}).empty());
}

// Targets that differ in their low byte are found through a later byte of the value: offsets next to the start and
// end of readable ranges must still be seen, and values that run into unreadable memory must not.
TEST(ImportScan, SearchThroughALaterByteKeepsTheRangeBorders) {
    Module m(4);
    const uint32_t a = 0x7C80BE01, b = 0x7C80BE02;
    m.Put(4096 * 2, a, 4);      // first byte of a readable range
    m.Put(4096 * 3 - 4, b, 4);  // last whole value of that range
    m.Put(4096 - 4, a, 4);      // runs past the end of a readable range: not read
    m.Put(5, b, 4);
    const std::vector<AddressRange> readable{{m.base, m.base + 4096 - 2}, {m.base + 2 * 4096, m.base + 3 * 4096}};
    EXPECT_EQ(Scan(m, {a, b}, 4, 15, readable), (std::vector<size_t>{5, 2 * 4096, 3 * 4096 - 4}));
}

// Against the plain reading of every offset: random bytes full of partial matches (the searched byte without the rest
// of the value), many targets whose searched bytes differ, values planted at every position within and across
// sixteen-byte blocks and page borders.
TEST(ImportScan, FindsWhatReadingEveryOffsetFinds) {
    for (size_t width : {size_t(4), size_t(8)}) {
        if (width > sizeof(uintptr_t)) {
            continue;
        }
        Module m(6);
        std::mt19937 random{static_cast<unsigned>(width)};
        std::vector<uintptr_t> targets;
        for (uint64_t i = 0; i < 9; ++i) {
            // Every byte that is neither 0x00 nor 0xFF takes four values or more among the targets.
            const uint64_t value = width == 8
                                       ? (0x7Cull + i % 4) << 40 | (0xF0ull + i % 5) << 32 | (0x10 + i) << 24 |
                                             (0x20 + i % 6) << 16 | (0x30 + i % 7) << 8 | (0x40 + i)
                                       : (0x70 + i % 4) << 24 | (0x80 + i % 5) << 16 | (0x20 + i % 6) << 8 | (0x40 + i);
            targets.push_back(uintptr_t(value));
        }
        auto* bytes = reinterpret_cast<uint8_t*>(m.base);
        // Mostly the targets' own bytes, so that most offsets look like a start of one of them.
        for (size_t i = 0; i < m.size; ++i) {
            const uint64_t t = targets[random() % targets.size()];
            bytes[i] = random() % 4 ? uint8_t(t >> (8 * (random() % width))) : uint8_t(random());
        }
        for (size_t offset = 0; offset + width <= m.size; offset += 1 + random() % 37) {
            m.Put(offset, targets[random() % targets.size()], width);
        }
        // Page 1 unreadable; the last two ranges meet, so values across their border count.
        const std::vector<AddressRange> readable{
            {m.base, m.base + 4096}, {m.base + 2 * 4096, m.base + 4 * 4096}, {m.base + 4 * 4096, m.base + 6 * 4096}};
        std::vector<size_t> expected;
        for (const AddressRange r :
             {AddressRange{m.base, m.base + 4096}, AddressRange{m.base + 2 * 4096, m.base + m.size}}) {
            for (uintptr_t at = r.begin; at + width <= r.end; ++at) {
                uint64_t value = 0;
                std::memcpy(&value, reinterpret_cast<const void*>(at), width);
                if (std::find(targets.begin(), targets.end(), uintptr_t(value)) != targets.end() &&
                    (width == 8 || value <= UINT32_MAX)) {
                    expected.push_back(at - m.base);
                }
            }
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_GT(expected.size(), 200u) << width;
        EXPECT_EQ(Scan(m, targets, width, 100000, readable), expected) << width;
        EXPECT_EQ(Scan(m, targets, width, 50, readable), std::vector<size_t>(expected.begin(), expected.begin() + 50))
            << width;
    }
}

TEST(ImportScan, WindowStopsBeforeTheProgramsOwnImage) {
    EXPECT_EQ(hooks::ScanWindowEnd(0x10000000, 3300000, 0x10100000, 4), 0x10100000u - 4);
    EXPECT_EQ(hooks::ScanWindowEnd(0x10000000, 3300000, 0x10100000, 8), 0x10100000u - 8);
    EXPECT_EQ(hooks::ScanWindowEnd(0x10000000, 3300000, 0x00400000, 4), 0x10000000u + 3300000);
    EXPECT_EQ(hooks::ScanWindowEnd(0x10000000, 3300000, 0x10000000, 4), 0x10000000u + 3300000);  // not strictly after
    EXPECT_EQ(hooks::ScanWindowEnd(0x10000000, 3300000, 0x10000000 + 3300000, 4), 0x10000000u + 3300000);
    EXPECT_EQ(hooks::ScanWindowEnd(UINTPTR_MAX - 100, 3300000, 0x400000, 4), UINTPTR_MAX);  // no wrap-around
}

}  // namespace
