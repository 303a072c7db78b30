// The scan behind each patch set: every byte offset of a module's window is read as a pointer-sized value (4 bytes in
// a 32-bit program, 8 in a 64-bit one), and each value equal to the real address of a replaced function is handed to
// the patcher, until the set's limit. Memory is only read inside the ranges the caller found readable; the caller
// writes the patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace hooks {

inline constexpr uintptr_t kScanPageSize = 4096;

struct AddressRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;  // one past the last byte
};

// The end of a module's scan window: base + size, pulled back to just below the program's own image when that starts
// strictly inside the window, so that the program's own copies of the addresses are never patched. `width` is the
// size of a stored address.
uintptr_t ScanWindowEnd(uintptr_t moduleBase, size_t windowSize, uintptr_t programBase, size_t width);

struct ScanRequest {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    std::span<const uintptr_t> targets;  // the real addresses looked for
    size_t limit = 0;                    // the scan stops after this many patches
    size_t width = sizeof(uintptr_t);    // bytes per stored address: 4 or 8
};

// Called for a match at `at` of targets[target]; returns false when the value could not be written (the scan then
// goes on after the page that holds the value, as for unreadable memory).
using PatchWriter = std::function<bool(uintptr_t at, size_t target)>;

// Scans `request`'s window. `readable` lists the committed, readable ranges, sorted and not overlapping; a value that
// does not lie wholly inside them makes the scan go on at the start of the page after the one that holds its last
// byte. Returns the number of patches written.
size_t ScanForAddresses(const ScanRequest& request, std::span<const AddressRange> readable, const PatchWriter& write);

}  // namespace hooks
