// Start-up under Wine: a packed player from its start to its first painted frame, against an empty Win32 window
// from its start to its first paint plus a plain extraction of the same package's items. The two alternate; the
// ratio is taken per round, and medians are printed with the least and greatest values, with the player's steps
// (from its start-up trace) so that the time can be placed. The same is done for the processor time of the two
// sides (the started process's own time at its first paint, plus the extraction's), which a busy machine's waiting
// for a core does not stretch.
//
//     startup_bench [--rounds N] [--items N] [--item-kb K] [--trace-log FILE]
//
// --trace-log appends each round's start-up trace of the player, as written, to FILE after a line "round N", and
// that of the empty window after "round N empty window": the steps on the performance counter's clock, to be laid
// beside a profile of the same run.
// The empty window is startup_empty_window.exe beside it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Paired.h"
#include "PlayerHarness.h"
#include "TestFolder.h"
#include "package/ItemRouting.h"
#include "package/Win32PackageFiles.h"
#include "package/XovExeAppender.h"
#include "swf/SwfWriter.h"

namespace {

using testing_support::TestFolder;

long long NowMicros() {
    LARGE_INTEGER now{}, frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return now.QuadPart / frequency.QuadPart * 1000000 +
           now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

// The calling thread's processor time (user and kernel), in microseconds.
long long ThreadCpuMicros() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<long long>((ticks(kernel) + ticks(user)) / 10);
}

struct TraceLine {
    long long micros = 0;
    long long cpuMicros = 0;
    std::string step;
};

// "<micros> <cpu micros> <step>" lines, in file order.
std::vector<TraceLine> ReadTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TraceLine entry;
        if (fields >> entry.micros >> entry.cpuMicros && std::getline(fields >> std::ws, entry.step)) {
            lines.push_back(std::move(entry));
        }
    }
    return lines;
}

// Looked for every 10 ms: the times come from the trace, so the polling only needs to be light, not quick, and
// leaves the machine's cores to the program being timed.
std::optional<TraceLine> WaitForStep(const std::string& path, const std::string& step, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (const TraceLine& line : ReadTrace(path)) {
            if (line.step == step) {
                return line;
            }
        }
        if (GetTickCount() - start > timeoutMs) {
            return std::nullopt;
        }
        Sleep(10);
    }
}

// Starts a program with its window's trace going to `trace`; null when it cannot start.
HANDLE StartTraced(const std::string& commandLine, const std::string& trace) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    SetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", trace.c_str());
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    SetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", nullptr);
    if (!started) {
        return nullptr;
    }
    CloseHandle(info.hThread);
    return info.hProcess;
}

std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(550, 400, 12.0, 8);
    swf::ShapeBuilder box;
    box.Rectangle(0, 0, 11000, 8000, box.AddFill({0, 128, 255, 255}));
    movie.Place(1, movie.DefineShape(box));
    movie.ShowFrame();
    return movie.Build(true);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    int items = 20;
    size_t itemKb = 64;
    std::string traceLog;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--items") {
            items = std::max(0, std::atoi(argv[i + 1]));
        } else if (a == "--item-kb") {
            itemKb = size_t(std::max(1, std::atoi(argv[i + 1])));
        } else if (a == "--trace-log") {
            traceLog = argv[i + 1];
        }
    }
    TestFolder folder;
    nlohmann::json manifest;
    manifest["settings"] = {{"WorkingFolderMode", 1}};
    manifest["files"] = nlohmann::json::array();
    for (int i = 0; i < items; ++i) {
        const std::vector<uint8_t> bytes = bench::MixedBytes(itemKb << 10, uint64_t(i));
        const std::string name = "item" + std::to_string(i) + ".dat";
        folder.WriteFile("items\\" + name, std::string(bytes.begin(), bytes.end()));
        manifest["files"].push_back({{"path", folder / ("items\\" + name)}, {"name", name}});
    }
    const std::string exe = e2e::PackPlayer(folder, Movie(), manifest);
    const std::string emptyWindow = testing_support::BinFolder() + "\\startup_empty_window.exe";
    const std::string trace = folder / "trace.txt";
    const std::string out = folder / "out";
    CreateDirectoryA(out.c_str(), nullptr);

    std::map<std::string, std::vector<double>> steps, stepCpu;  // player steps: ms after the start, CPU ms
    std::vector<std::string> stepOrder;
    std::vector<double> playerMs, emptyMs, extractMs, baselineMs, ratios;
    std::vector<double> playerCpu, emptyCpu, extractCpu, cpuRatios;
    std::vector<double> emptyEntryMs, emptyEntryCpu;  // the empty window's process start, to place the player's
    bool failed = false;
    // The stand-in control's call log stays off: it is test equipment, not part of a player's start.
    SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", nullptr);
    auto runPlayer = [&](double& cpu) {
        DeleteFileA(trace.c_str());
        const long long start = NowMicros();
        e2e::PlayerRun run;
        run.process = StartTraced("\"" + exe + "\"", trace);
        if (!run.process) {
            failed = true;
            return 0.0;
        }
        run.processId = GetProcessId(run.process);
        const std::optional<TraceLine> painted = WaitForStep(trace, "first paint", 30000);
        run.Close();
        if (!painted) {
            failed = true;
            return 0.0;
        }
        if (!traceLog.empty()) {
            std::ofstream log(traceLog, std::ios::app);
            log << "round " << playerMs.size() + 1 << "\n";
            for (const TraceLine& line : ReadTrace(trace)) {
                log << line.micros << ' ' << line.cpuMicros << ' ' << line.step << '\n';
            }
        }
        for (const TraceLine& line : ReadTrace(trace)) {
            if (!steps.count(line.step)) {
                stepOrder.push_back(line.step);
            }
            steps[line.step].push_back(double(line.micros - start) / 1000);
            stepCpu[line.step].push_back(double(line.cpuMicros) / 1000);
        }
        cpu = double(painted->cpuMicros) / 1000;
        return double(painted->micros - start) / 1000;
    };
    auto runBaseline = [&] {
        DeleteFileA(trace.c_str());
        const long long start = NowMicros();
        HANDLE process = StartTraced("\"" + emptyWindow + "\" \"" + trace + "\"", trace);
        if (!process) {
            failed = true;
            return;
        }
        const std::optional<TraceLine> painted = WaitForStep(trace, "first paint", 30000);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
        const long long extractStart = NowMicros();
        const long long extractCpuStart = ThreadCpuMicros();
        package::TXovExeAppender appender(package::Win32FileSystem::Instance());
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile(exe);
        appender.SetExtractPath(out);
        appender.Extract(package::kPlayerSessionName);
        const long long extracted = NowMicros();
        const long long extractedCpu = ThreadCpuMicros();
        if (!painted) {
            failed = true;
            return;
        }
        emptyMs.push_back(double(painted->micros - start) / 1000);
        extractMs.push_back(double(extracted - extractStart) / 1000);
        baselineMs.push_back(emptyMs.back() + extractMs.back());
        emptyCpu.push_back(double(painted->cpuMicros) / 1000);
        if (!traceLog.empty()) {
            std::ofstream log(traceLog, std::ios::app);
            log << "round " << emptyMs.size() << " empty window\n";
            for (const TraceLine& line : ReadTrace(trace)) {
                log << line.micros << ' ' << line.cpuMicros << ' ' << line.step << '\n';
            }
        }
        for (const TraceLine& line : ReadTrace(trace)) {
            if (line.step == "entry") {
                emptyEntryMs.push_back(double(line.micros - start) / 1000);
                emptyEntryCpu.push_back(double(line.cpuMicros) / 1000);
            }
        }
        extractCpu.push_back(double(extractedCpu - extractCpuStart) / 1000);
    };
    for (int round = 0; round < rounds && !failed; ++round) {
        double player = 0, cpu = 0;
        if (round % 2 == 0) {
            player = runPlayer(cpu);
            runBaseline();
        } else {
            runBaseline();
            player = runPlayer(cpu);
        }
        if (!failed) {
            playerMs.push_back(player);
            ratios.push_back(player / baselineMs.back());
            playerCpu.push_back(cpu);
            const double baselineCpu = emptyCpu.back() + extractCpu.back();
            cpuRatios.push_back(baselineCpu > 0 ? cpu / baselineCpu : 0);
        }
    }
    if (failed) {
        std::fprintf(stderr, "a run did not reach its first paint\n");
        return 1;
    }
    const auto print = [](const char* name, const std::vector<double>& values) {
        const bench::Spread s = bench::SpreadOf(values);
        std::printf("%-44s %9.1f ms (min %.1f, max %.1f)\n", name, s.median, s.min, s.max);
    };
    std::printf("package: movie 550x400 and %d items of %zu KiB; %d paired rounds\n", items, itemKb, rounds);
    print("player, start to first painted frame", playerMs);
    print("empty window, start to first paint", emptyMs);
    print("  of which start to its entry", emptyEntryMs);
    print("plain extraction of the package", extractMs);
    print("empty window + extraction", baselineMs);
    bench::PrintRatio("paired ratio", bench::SpreadOf(ratios), "<= 1.1");
    print("CPU: player to first painted frame", playerCpu);
    print("CPU: empty window to first paint", emptyCpu);
    print("  of which start to its entry", emptyEntryCpu);
    print("CPU: plain extraction", extractCpu);
    bench::PrintRatio("paired CPU ratio", bench::SpreadOf(cpuRatios), "<= 1.1");
    std::printf("player steps, ms after the start and the process's CPU ms (medians):\n");
    double previous = 0, previousCpu = 0;
    for (const std::string& step : stepOrder) {
        const double at = bench::SpreadOf(steps[step]).median;
        const double cpu = bench::SpreadOf(stepCpu[step]).median;
        std::printf("  %-40s %9.1f  (+%6.1f)  cpu %7.1f  (+%6.1f)\n", step.c_str(), at, at - previous, cpu,
                    cpu - previousCpu);
        previous = at;
        previousCpu = cpu;
    }
    return 0;
}
