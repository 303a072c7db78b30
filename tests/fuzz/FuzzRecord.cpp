// libFuzzer target: a settings record item.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_targets::ReadRecord(data, size);
    return 0;
}
