// Files that exist only in memory (embedded in-memory items, files the movie's commands and plug-ins make), opened,
// read, positioned and measured through the replaced file functions as if they were on disk.
//
// One process-wide table in insertion order. Whole-name lookups take the last entry of a name (names can repeat after
// a rename), opening takes the first. Each entry has one read position, shared by every open of it and reset by each
// open. An open entry i is handed out as the 32-bit handle value -(i + 2), sign-extended to the handle width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hooks {

inline constexpr size_t kMaxVirtualFiles = 2000000;

// RenameVirtualFile's answers: the system's error codes for "done", "file not found" and "already exists".
inline constexpr uint32_t kRenameDone = 0;
inline constexpr uint32_t kRenameNoSuchFile = 2;
inline constexpr uint32_t kRenameAlreadyExists = 183;

// The handle value of entry `index` at the width of a handle on this platform.
intptr_t VirtualHandleFor(size_t index);
// The entry index a handle value stands for, when its low 32 bits say -(i + 2) with i below the table cap and the
// value is the sign extension of those bits. Says nothing about whether the entry exists.
std::optional<size_t> VirtualIndexOf(intptr_t handle);

class VirtualFileTable {
public:
    // The process's table holds kMaxVirtualFiles entries; tests may ask for fewer.
    explicit VirtualFileTable(size_t capacity = kMaxVirtualFiles)
        : capacity_(capacity < kMaxVirtualFiles ? capacity : kMaxVirtualFiles) {}

    // Replaces the content of the last entry of that name (its position goes back to 0), or appends a new entry;
    // a full table takes no new name.
    void Set(std::string_view name, std::vector<uint8_t> content);
    // The content of the last entry of that name.
    std::optional<std::vector<uint8_t>> Get(std::string_view name) const;
    // Renames the last entry of `oldName`, or removes it when `newName` is empty (the entries after it move down).
    uint32_t Rename(std::string_view oldName, std::string_view newName);
    // The first entry whose name equals the part of `path` after its last backslash or slash: its position is reset
    // and its handle returned.
    std::optional<intptr_t> Open(std::string_view path);

    // Operations on a virtual handle; each answers nothing when the handle names no entry of the table now, so that
    // the caller hands the call to the real function.
    // Copies up to `length` bytes from the entry's position and advances it; 0 bytes at or past the end, and for a
    // position before the start.
    std::optional<uint32_t> Read(intptr_t handle, void* buffer, uint32_t length);
    // Moves the position: method 0 from the start, 1 from the position, 2 from the end; any other method leaves it.
    // 32-bit arithmetic, as the handle's callers expect. Returns the new position.
    std::optional<int32_t> Seek(intptr_t handle, int32_t distance, uint32_t method);
    std::optional<uint32_t> Size(intptr_t handle) const;
    bool Contains(intptr_t handle) const;

    size_t Count() const;
    std::vector<std::string> Names() const;  // in table order
    // Held by the window procedure around its own Set: the lock is re-entrant.
    std::recursive_mutex& Lock() const { return lock_; }

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> content;
        int32_t position = 0;
    };
    // Index of the last entry whose name equals `name`, case ignored.
    std::optional<size_t> FindLast(std::string_view name) const;
    Entry* EntryOf(intptr_t handle);
    const Entry* EntryOf(intptr_t handle) const;

    size_t capacity_;
    mutable std::recursive_mutex lock_;
    std::vector<Entry> entries_;
};

// The process's table.
VirtualFileTable& VirtualFiles();

}  // namespace hooks
