// libFuzzer target: a packaged executable extracted into memory.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_targets::ExtractPackage(data, size);
    return 0;
}
