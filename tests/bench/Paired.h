// What every benchmark shares: runs of the measured code paired with runs of its baseline in the same rounds,
// alternating which of the two goes first, and medians with the least and the greatest value; and test data of
// the compressibility real packages have.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// Seconds of wall time and of the process's CPU time (user and system, so also the kernel's work for its files).
struct Stamp {
    std::chrono::steady_clock::time_point wall;
    double cpu;
};

inline double ProcessCpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime); };
    return (ticks(kernel) + ticks(user)) * 1e-7;
#else
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
#endif
}

inline Stamp Now() {
    return {std::chrono::steady_clock::now(), ProcessCpuSeconds()};
}

// One side of a comparison: prepare runs untimed before each timed run.
struct Side {
    Side(std::string sideName, std::function<void()> timed, std::function<void()> untimed = {})
        : name(std::move(sideName)), run(std::move(timed)), prepare(std::move(untimed)) {}
    std::string name;
    std::function<void()> run;
    std::function<void()> prepare;
};

struct PairedResult {
    Spread measured, baseline, ratio;  // wall seconds; ratio = measured / baseline of the same round
    Spread measuredCpu, baselineCpu, cpuRatio;
};

// Runs both sides once per round, the first side first in even rounds and second in odd ones, so that drift of
// the machine (other processes, caches, the page cache's write-back) lands on both. The ratios are taken per
// round before their median is taken.
inline PairedResult RunPaired(int rounds, const Side& measured, const Side& baseline) {
    std::vector<double> wall[2], cpu[2], ratio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        double roundWall[2] = {}, roundCpu[2] = {};
        for (int phase = 0; phase < 2; ++phase) {
            const int which = (round % 2 == 0) == (phase == 0) ? 0 : 1;
            const Side& side = which == 0 ? measured : baseline;
            if (side.prepare) {
                side.prepare();
            }
            const Stamp start = Now();
            side.run();
            const Stamp end = Now();
            roundWall[which] = std::chrono::duration<double>(end.wall - start.wall).count();
            roundCpu[which] = end.cpu - start.cpu;
        }
        for (int i = 0; i < 2; ++i) {
            wall[i].push_back(roundWall[i]);
            cpu[i].push_back(roundCpu[i]);
        }
        ratio.push_back(roundWall[1] > 0 ? roundWall[0] / roundWall[1] : 0);
        cpuRatio.push_back(roundCpu[1] > 0 ? roundCpu[0] / roundCpu[1] : 0);
    }
    return {SpreadOf(wall[0]), SpreadOf(wall[1]), SpreadOf(ratio),
            SpreadOf(cpu[0]),  SpreadOf(cpu[1]),  SpreadOf(cpuRatio)};
}

// "name: 1.234 ms (min 1.200, max 1.400)" with the values scaled (1e3 for milliseconds).
inline void PrintSpread(const char* name, const Spread& s, double scale, const char* unit) {
    std::printf("%-34s %10.3f %s (min %.3f, max %.3f)\n", name, s.median * scale, unit, s.min * scale, s.max * scale);
}

inline void PrintRatio(const char* name, const Spread& s, const char* goal) {
    std::printf("%-34s %10.3f    (min %.3f, max %.3f)%s%s\n", name, s.median, s.min, s.max, goal[0] ? "  goal " : "",
                goal);
}

// Prints both sides' wall and CPU times and the paired ratios of each; the goal stands beside the CPU ratio, the
// figure that holds on a machine shared with other work (a run the scheduler interrupts loses wall time only).
inline void Report(const PairedResult& r, const Side& measured, const Side& baseline, const char* goal) {
    PrintSpread((measured.name + " (wall)").c_str(), r.measured, 1e3, "ms");
    PrintSpread((baseline.name + " (wall)").c_str(), r.baseline, 1e3, "ms");
    PrintSpread((measured.name + " (CPU)").c_str(), r.measuredCpu, 1e3, "ms");
    PrintSpread((baseline.name + " (CPU)").c_str(), r.baselineCpu, 1e3, "ms");
    PrintRatio("paired ratio, wall", r.ratio, "");
    PrintRatio("paired ratio, CPU", r.cpuRatio, goal);
}

// Bytes of the mix packages carry, compressing to about 60 % with zlib: running text, structured binary records
// and incompressible stretches like the already compressed media (pictures, sound) movies bring, in runs of
// 1 KiB, so that even a small item holds a mix.
inline std::vector<uint8_t> MixedBytes(size_t size, uint64_t seed) {
    static const char* const kWords[] = {"movie",  "frame", "window",  "player", "skin",   "button", "the",   "of",
                                         "and",    "to",    "sound",   "level",  "score",  "name",   "image", "a",
                                         "player", "menu",  "caption", "text",   "level1", "<item",  "/>",    "="};
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 1);
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const size_t end = std::min(size, out.size() + 1024);
        switch (rng() % 8) {
            case 0:
            case 1:
            case 2: {  // text
                while (out.size() < end) {
                    const char* w = kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
                    while (*w && out.size() < end) {
                        out.push_back(uint8_t(*w++));
                    }
                    if (out.size() < end) {
                        out.push_back(rng() % 12 == 0 ? '\n' : ' ');
                    }
                }
                break;
            }
            case 3:
            case 4: {  // records: a tag, small counters, coordinates and a float-like field
                uint32_t counter = uint32_t(rng());
                while (out.size() < end) {
                    const uint64_t r = rng();
                    const uint8_t record[16] = {'R',
                                                'C',
                                                uint8_t(counter),
                                                uint8_t(counter >> 8),
                                                uint8_t(r & 0x3F),
                                                0,
                                                uint8_t(r >> 8 & 0x1F),
                                                0,
                                                0,
                                                0,
                                                0x80,
                                                uint8_t(0x3F + (r >> 16 & 1)),
                                                uint8_t(r >> 24),
                                                0,
                                                0xFF,
                                                0xFF};
                    ++counter;
                    for (size_t i = 0; i < sizeof(record) && out.size() < end; ++i) {
                        out.push_back(record[i]);
                    }
                }
                break;
            }
            default:  // media: random bytes
                while (out.size() < end) {
                    out.push_back(uint8_t(rng()));
                }
                break;
        }
    }
    return out;
}

}  // namespace bench
