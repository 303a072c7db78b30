// The import scan over a module-sized window against a plain memchr pass over the same bytes, and the opening of a
// virtual file by name in a table of 10,000 entries. Paired rounds; prints medians with the least
// and greatest values and the paired ratio.
//
//   hooks_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Paired.h"
#include "hooks/ImportScan.h"
#include "hooks/VirtualFileTable.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // A window like a control module's: code and data of mixed kinds (text, tables, dense bytes).
    const size_t windowSize = 3300000;
    std::vector<uint8_t> window = bench::MixedBytes(windowSize + 4096, 7);
    std::vector<uintptr_t> targets;
    for (int i = 0; i < 15; ++i) {
        targets.push_back(uintptr_t(0x00007FF800000000ull + 0x1000u * i + 0x1234u) & UINTPTR_MAX);
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(window.data());
    const hooks::AddressRange readable{base, base + window.size()};
    hooks::ScanRequest request;
    request.begin = base;
    request.end = base + windowSize;
    request.targets = targets;
    request.limit = 15;  // never reached: the whole window is read
    size_t sink = 0;
    const bench::Side scan{
        "scan of the window", [&] {
            sink += hooks::ScanForAddresses(request, {&readable, 1}, [](uintptr_t, size_t) { return true; });
        }};
    // The floor: one pass that looks at every byte for one value.
    const bench::Side plain{
        "one memchr pass", [&] {
            const uint8_t* p = window.data();
            const uint8_t* end = p + windowSize;
            while ((p = static_cast<const uint8_t*>(std::memchr(p, 0x34, size_t(end - p)))) != nullptr) {
                ++sink;
                ++p;
            }
        }};
    std::printf("window of %zu bytes, %d paired rounds\n", windowSize, rounds);
    bench::Report(bench::RunPaired(rounds, scan, plain), scan, plain, "< 3");

    hooks::VirtualFileTable table;
    for (int i = 0; i < 10000; ++i) {
        table.Set("file" + std::to_string(i) + ".txt", std::vector<uint8_t>(16, 'x'));
    }
    std::vector<double> opens;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            sink += table.Open("C:\\movie\\FILE" + std::to_string(9999 - i) + ".TXT").has_value();
        }
        opens.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        100);
    }
    bench::PrintSpread("open by name among 10,000 entries", bench::SpreadOf(opens), 1, "us");
    return sink == 42 ? 1 : 0;
}
