// The import scan over a module-sized window against a plain memchr pass over the same bytes, and the opening of a
// virtual file by name in a table of 10,000 entries. Medians of alternating rounds; prints the ratios.
//
//   hooks_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hooks/ImportScan.h"
#include "hooks/VirtualFileTable.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // A window like a control module's: code-like random bytes with a few stored addresses.
    const size_t windowSize = 3300000;
    std::vector<uint8_t> window(windowSize + 4096);
    std::mt19937 random(7);
    for (auto& b : window) {
        b = uint8_t(random());
    }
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
    std::vector<double> scan, plain;
    size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int phase = 0; phase < 2; ++phase) {
            const bool scanFirst = (r % 2 == 0) == (phase == 0);
            const auto start = Clock::now();
            if (scanFirst) {
                sink += hooks::ScanForAddresses(request, {&readable, 1}, [](uintptr_t, size_t) { return true; });
            } else {
                // The floor: one pass that looks at every byte for one value.
                const uint8_t* p = window.data();
                const uint8_t* end = p + windowSize;
                while ((p = static_cast<const uint8_t*>(std::memchr(p, 0x34, size_t(end - p)))) != nullptr) {
                    ++sink;
                    ++p;
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (scanFirst ? scan : plain).push_back(ms);
        }
    }
    std::printf("scan of %zu bytes: %.2f ms (min %.2f, max %.2f); memchr pass: %.2f ms; ratio %.2f\n", windowSize,
                Median(scan), *std::min_element(scan.begin(), scan.end()), *std::max_element(scan.begin(), scan.end()),
                Median(plain), Median(scan) / Median(plain));

    hooks::VirtualFileTable table;
    for (int i = 0; i < 10000; ++i) {
        table.Set("file" + std::to_string(i) + ".txt", std::vector<uint8_t>(16, 'x'));
    }
    std::vector<double> opens;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i) {
            sink += table.Open("C:\\movie\\FILE" + std::to_string(9999 - i) + ".TXT").has_value();
        }
        opens.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 100);
    }
    std::printf("open by name among 10,000 entries (near the end): %.1f us median\n", Median(opens));
    return sink == 42 ? 1 : 0;
}
