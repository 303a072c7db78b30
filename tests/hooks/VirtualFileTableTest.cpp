// The in-memory file table: lookups by last and first match, the shared position, renames and removal, the handle
// values at both handle widths, and reads and seeks that must never leave the content.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hooks/VirtualFileTable.h"

namespace {

using hooks::VirtualFileTable;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Reads with a claimed length that may be far larger than the buffer: the contents here are small, and a read copies
// no more than the content holds.
std::string ReadAll(VirtualFileTable& table, intptr_t handle, uint32_t length) {
    std::string out(256, '\0');
    const auto count = table.Read(handle, out.data(), length);
    EXPECT_TRUE(count.has_value());
    out.resize(count.value_or(0));
    return out;
}

TEST(VirtualFileTable, HandlesAreMinusIndexMinusTwoAtEveryWidth) {
    EXPECT_EQ(hooks::VirtualHandleFor(0), intptr_t(-2));
    EXPECT_EQ(hooks::VirtualHandleFor(1), intptr_t(-3));
    EXPECT_EQ(hooks::VirtualHandleFor(1999999), intptr_t(-2000001));
    EXPECT_EQ(uint32_t(uintptr_t(hooks::VirtualHandleFor(0))), 0xFFFFFFFEu);
    EXPECT_EQ(hooks::VirtualIndexOf(-2), 0u);
    EXPECT_EQ(hooks::VirtualIndexOf(-2000001), 1999999u);
    EXPECT_FALSE(hooks::VirtualIndexOf(-1));  // INVALID_HANDLE_VALUE is a real handle
    EXPECT_FALSE(hooks::VirtualIndexOf(-2000002));
    EXPECT_FALSE(hooks::VirtualIndexOf(0));
    EXPECT_FALSE(hooks::VirtualIndexOf(0x1234));
    if (sizeof(intptr_t) == 8) {
        // The 32-bit value without its sign extension is not a virtual handle on a 64-bit platform.
        EXPECT_FALSE(hooks::VirtualIndexOf(intptr_t(uintptr_t(0xFFFFFFFEu))));
    }
}

TEST(VirtualFileTable, OpenFindsTheFirstEntryByFileNameAndLookupsTheLast) {
    VirtualFileTable table;
    EXPECT_FALSE(table.Open("photo.jpg"));
    table.Set("photo.jpg", Bytes("first"));
    table.Set("other.txt", Bytes("other"));
    EXPECT_EQ(table.Open("C:\\anything\\PHOTO.JPG"), hooks::VirtualHandleFor(0));
    EXPECT_EQ(table.Open("file:///x/y/photo.jpg"), hooks::VirtualHandleFor(0));
    EXPECT_EQ(table.Open("Other.Txt"), hooks::VirtualHandleFor(1));
    EXPECT_FALSE(table.Open("C:\\photo.jpg\\missing.jpg"));
    // After a rename two entries share a name: Set and Get take the last, Open the first.
    table.Set("b.txt", Bytes("b"));
    EXPECT_EQ(table.Rename("other.txt", "B.TXT"), hooks::kRenameDone);
    table.Set("b.txt", Bytes("changed"));
    EXPECT_EQ(table.Get("b.txt"), Bytes("changed"));
    EXPECT_EQ(table.Open("b.txt"), hooks::VirtualHandleFor(1));
    EXPECT_EQ(ReadAll(table, *table.Open("b.txt"), 100), "other");
    EXPECT_EQ(table.Names(), (std::vector<std::string>{"photo.jpg", "B.TXT", "b.txt"}));
}

TEST(VirtualFileTable, OneSharedPositionResetByEachOpen) {
    VirtualFileTable table;
    std::string forty(40, 'x');
    for (int i = 0; i < 40; ++i) {
        forty[i] = char('a' + i % 26);
    }
    table.Set("a.bin", Bytes(forty));
    const intptr_t first = *table.Open("a.bin");
    EXPECT_EQ(table.Seek(first, 30, 0), 30);
    EXPECT_EQ(ReadAll(table, first, 100), forty.substr(30));  // 10 bytes, position 40
    EXPECT_EQ(table.Seek(first, 0, 1), 40);
    EXPECT_EQ(ReadAll(table, first, 1), "");
    EXPECT_EQ(table.Seek(first, 10, 2), 50);  // past the end is allowed; reads give 0 bytes
    EXPECT_EQ(ReadAll(table, first, 5), "");
    const intptr_t second = *table.Open("a.bin");  // rewinds the one position
    EXPECT_EQ(second, first);
    EXPECT_EQ(ReadAll(table, first, 3), "abc");
    EXPECT_EQ(ReadAll(table, second, 3), "def");
    EXPECT_EQ(ReadAll(table, first, 0), "");
    EXPECT_EQ(table.Size(first), 40u);
    EXPECT_EQ(table.Seek(first, 7, 9), 6);  // an unknown method leaves the position
}

TEST(VirtualFileTable, ReadsNeverLeaveTheContent) {
    VirtualFileTable table;
    table.Set("v.txt", Bytes("0123456789"));
    const intptr_t h = *table.Open("v.txt");
    struct Seek {
        int32_t distance;
        uint32_t method;
        int32_t position;
        const char* read;
    };
    const Seek cases[] = {
        {-5, 0, -5, ""},                  // before the start: nothing, never the bytes before the content
        {-20, 2, -10, ""},                // from the end to before the start
        {0x7FFFFFFF, 0, 0x7FFFFFFF, ""},  // huge
        {3, 0, 3, "3456789"},             //
        {INT32_MIN, 2, INT32_MIN + 10, ""},
    };
    for (const Seek& c : cases) {
        EXPECT_EQ(table.Seek(h, c.distance, c.method), c.position) << c.distance;
        EXPECT_EQ(ReadAll(table, h, 0xFFFFFFFFu >> 1), c.read) << c.distance;
    }
    // Wrapping 32-bit arithmetic from a huge position: no overflow, a negative position reads nothing.
    table.Seek(h, 0x7FFFFFFF, 0);
    EXPECT_EQ(table.Seek(h, 0x7FFFFFFF, 1), -2);
    EXPECT_EQ(ReadAll(table, h, 10), "");
}

TEST(VirtualFileTable, HandlesOutsideTheTableGoToTheRealFunction) {
    VirtualFileTable table;
    table.Set("a", Bytes("a"));
    char buffer[4];
    for (intptr_t h : {intptr_t(-1), intptr_t(-3), intptr_t(0), intptr_t(12), intptr_t(-2000001)}) {
        EXPECT_FALSE(table.Read(h, buffer, 4)) << h;
        EXPECT_FALSE(table.Seek(h, 0, 0)) << h;
        EXPECT_FALSE(table.Size(h)) << h;
        EXPECT_FALSE(table.Contains(h)) << h;
    }
    EXPECT_TRUE(table.Contains(-2));
}

TEST(VirtualFileTable, RenameAnswersAndRemoval) {
    VirtualFileTable table;
    table.Set("a.txt", Bytes("A"));
    table.Set("b.txt", Bytes("B"));
    table.Set("c.txt", Bytes("C"));
    EXPECT_EQ(table.Rename("a.txt", "A.TXT"), hooks::kRenameAlreadyExists);
    EXPECT_EQ(table.Rename("missing.txt", "x.txt"), hooks::kRenameNoSuchFile);
    EXPECT_EQ(table.Rename("missing.txt", ""), hooks::kRenameNoSuchFile);
    EXPECT_EQ(table.Rename("a.txt", ""), hooks::kRenameDone);  // removing the first keeps the others in order
    EXPECT_EQ(table.Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(table.Get("c.txt"), Bytes("C"));
    // The handle of the entry after the removed one now denotes the entry below it.
    EXPECT_EQ(ReadAll(table, hooks::VirtualHandleFor(0), 5), "B");
    EXPECT_FALSE(table.Contains(hooks::VirtualHandleFor(2)));
    EXPECT_EQ(table.Rename("b.txt", "c.txt"), hooks::kRenameDone);  // two entries named c.txt
    EXPECT_EQ(table.Names(), (std::vector<std::string>{"c.txt", "c.txt"}));
    EXPECT_FALSE(table.Get("b.txt"));
}

TEST(VirtualFileTable, LockIsReentrant) {
    VirtualFileTable table;
    std::lock_guard outer(table.Lock());
    table.Set("inside.txt", Bytes("x"));
    EXPECT_EQ(table.Count(), 1u);
}

TEST(VirtualFileTable, FullTableTakesNoNewNameButStillReplaces) {
    VirtualFileTable table(3);
    for (const char* name : {"a", "b", "c"}) {
        table.Set(name, {});
    }
    table.Set("one-more", Bytes("x"));
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_FALSE(table.Get("one-more"));
    table.Set("C", Bytes("replaced"));
    EXPECT_EQ(table.Get("c"), Bytes("replaced"));
    EXPECT_EQ(table.Names(), (std::vector<std::string>{"a", "b", "C"}));
}

}  // namespace
