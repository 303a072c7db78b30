// What every patch installer needs of the process's memory: where a module's image may be read, and how big it is.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hooks/ImportScan.h"

namespace hooks {

// The committed, readable ranges of [begin, end), from the system's memory map.
std::vector<AddressRange> ReadableRanges(uintptr_t begin, uintptr_t end);

// The size of a loaded module's image, from its headers.
size_t ImageSize(HMODULE module);

}  // namespace hooks
