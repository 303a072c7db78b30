// The bodies of the fuzz targets, shared by the libFuzzer programs and the test that replays kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz_targets {

// The bytes are a packaged executable: every session name tried is extracted into memory, with the advanced search
// on and off. Returns how many of these extractions ended without an error.
int ExtractPackage(const uint8_t* data, size_t size);
// The bytes are a settings record item: every field is read, written back and read again.
void ReadRecord(const uint8_t* data, size_t size);

}  // namespace fuzz_targets
