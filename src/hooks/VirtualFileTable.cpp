// The in-memory file table behind the replaced file functions.
#include "hooks/VirtualFileTable.h"

#include <algorithm>
#include <cstring>

namespace hooks {

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Case-insensitive for ASCII letters only: "Data.TXT" matches "data.txt", but bytes above 0x7F
// must be equal.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace

// Entry 5 gives -7, so handles run down from -2 as indexes grow.
intptr_t VirtualHandleFor(size_t index) {
    // -(i + 2) in 32 bits, then widened with its sign: 0xFFFFFFFE for entry 0 is -2 at every width.
    const int32_t value = int32_t(-int64_t(index) - 2);
    return intptr_t(value);
}

// Inverse of VirtualHandleFor: -7 gives 5. Handle -1 and positive handles give negative indexes
// and are rejected, as are indexes of kMaxVirtualFiles or more.
std::optional<size_t> VirtualIndexOf(intptr_t handle) {
    const int32_t low = int32_t(uint32_t(uintptr_t(handle)));
    if (intptr_t(low) != handle) {
        return std::nullopt;  // on a 64-bit platform, upper bits that are not the sign of the low half
    }
    const int64_t index = -int64_t(low) - 2;
    if (index < 0 || index >= int64_t(kMaxVirtualFiles)) {
        return std::nullopt;
    }
    return size_t(index);
}

// Called only with lock_ held. Searching from the end returns the highest index with the name,
// whereas Open, searching from the front, returns the lowest.
std::optional<size_t> VirtualFileTable::FindLast(std::string_view name) const {
    for (size_t i = entries_.size(); i-- > 0;) {
        if (SameName(entries_[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

// An existing entry is reused in place, keeping its index and therefore its handle; its name's
// case and content are replaced and its position returns to 0. A new name past capacity_ is
// dropped without notice.
void VirtualFileTable::Set(std::string_view name, std::vector<uint8_t> content) {
    std::lock_guard guard(lock_);
    std::optional<size_t> found = FindLast(name);
    if (!found) {
        if (entries_.size() >= capacity_) {
            return;
        }
        entries_.emplace_back();
        found = entries_.size() - 1;
    }
    Entry& entry = entries_[*found];
    entry.name.assign(name);
    entry.position = 0;
    entry.content = std::move(content);
}

std::optional<std::vector<uint8_t>> VirtualFileTable::Get(std::string_view name) const {
    std::lock_guard guard(lock_);
    const std::optional<size_t> found = FindLast(name);
    if (!found) {
        return std::nullopt;
    }
    // Returns a copy, so the caller's bytes stay valid after the lock is released.
    return entries_[*found].content;
}

uint32_t VirtualFileTable::Rename(std::string_view oldName, std::string_view newName) {
    std::lock_guard guard(lock_);
    const std::optional<size_t> found = FindLast(oldName);
    // A new name that differs only in case counts as already existing: renaming "a.txt" to "A.TXT"
    // returns kRenameAlreadyExists.
    if (found && SameName(oldName, newName)) {
        return kRenameAlreadyExists;
    }
    if (!found) {
        return kRenameNoSuchFile;
    }
    if (!newName.empty()) {
        entries_[*found].name.assign(newName);
    } else {
        // An empty new name deletes the entry, and every later entry moves down one index, so a
        // handle made earlier now designates the entry that took its slot.
        entries_.erase(entries_.begin() + ptrdiff_t(*found));
    }
    return kRenameDone;
}

std::optional<intptr_t> VirtualFileTable::Open(std::string_view path) {
    // The table is read under the lock too: another thread's append may move the entries.
    std::lock_guard guard(lock_);
    if (entries_.empty()) {
        return std::nullopt;
    }
    // Only the last path component is matched: "C:\x\vars.txt" and "x/vars.txt" both look for
    // "vars.txt".
    const size_t cut = path.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (SameName(entries_[i].name, name)) {
            // Each open rewinds the entry, and all handles to one entry share this single
            // position.
            entries_[i].position = 0;
            return VirtualHandleFor(i);
        }
    }
    return std::nullopt;
}

// Called with lock_ held; an index past the current entries yields null.
VirtualFileTable::Entry* VirtualFileTable::EntryOf(intptr_t handle) {
    const std::optional<size_t> index = VirtualIndexOf(handle);
    if (!index || *index >= entries_.size()) {
        return nullptr;
    }
    return &entries_[*index];
}

const VirtualFileTable::Entry* VirtualFileTable::EntryOf(intptr_t handle) const {
    return const_cast<VirtualFileTable*>(this)->EntryOf(handle);
}

std::optional<uint32_t> VirtualFileTable::Read(intptr_t handle, void* buffer, uint32_t length) {
    std::lock_guard guard(lock_);
    Entry* entry = EntryOf(handle);
    if (!entry) {
        return std::nullopt;
    }
    const int64_t size = int64_t(entry->content.size());
    // Nullopt comes back only for a handle that is not virtual. At or past the end, at a negative
    // position, or for a zero length, 0 bytes are read.
    if (entry->position < 0 || entry->position >= size || length == 0) {
        return 0u;
    }
    // With size 10, position 6 and length 8, 4 bytes are copied and the position becomes 10, so
    // the next read returns 0.
    const uint32_t count = uint32_t(std::min<int64_t>(size - entry->position, length));
    std::memcpy(buffer, entry->content.data() + entry->position, count);
    entry->position = int32_t(int64_t(entry->position) + count);
    return count;
}

std::optional<int32_t> VirtualFileTable::Seek(intptr_t handle, int32_t distance, uint32_t method) {
    std::lock_guard guard(lock_);
    Entry* entry = EntryOf(handle);
    if (!entry) {
        return std::nullopt;
    }
    // Wrapping 32-bit sums: a position that wraps below zero reads nothing.
    auto add = [](int64_t base, int32_t delta) { return int32_t(uint32_t(uint64_t(base) + uint64_t(int64_t(delta)))); };
    // Methods 0, 1 and 2 count from the start, the current position and the end; any other method
    // leaves the position unchanged. Nothing is clamped: on 10 bytes, -4 from the end gives 6, and
    // +5 gives 15.
    switch (method) {
        case 0:
            entry->position = distance;
            break;
        case 1:
            entry->position = add(entry->position, distance);
            break;
        case 2:
            entry->position = add(int64_t(entry->content.size()), distance);
            break;
        default:
            break;
    }
    return entry->position;
}

std::optional<uint32_t> VirtualFileTable::Size(intptr_t handle) const {
    std::lock_guard guard(lock_);
    const Entry* entry = EntryOf(handle);
    if (!entry) {
        return std::nullopt;
    }
    // The size is cut to 32 bits.
    return uint32_t(entry->content.size());
}

bool VirtualFileTable::Contains(intptr_t handle) const {
    std::lock_guard guard(lock_);
    return EntryOf(handle) != nullptr;
}

size_t VirtualFileTable::Count() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

std::vector<std::string> VirtualFileTable::Names() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) {
        names.push_back(e.name);
    }
    return names;
}

VirtualFileTable& VirtualFiles() {
    // Built on the first call; C++ runs this initialization once even when callers race.
    static VirtualFileTable table;
    return table;
}

}  // namespace hooks
