// Start-up under Wine: a packed player from its start to its first painted frame, against an empty Win32 window
// from its start to its first paint plus a plain extraction of the same package's items. The two alternate; the
// ratio is taken per round, and medians are printed with the least and greatest values, with the player's steps
// (from its start-up trace) so that the time can be placed.
//
//     startup_bench [--rounds N] [--items N] [--item-kb K]
//
// The empty window is startup_empty_window.exe beside it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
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

// "<micros> <step>" lines; the steps in file order.
std::vector<std::pair<long long, std::string>> ReadTrace(const std::string& path) {
    std::vector<std::pair<long long, std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long micros = 0;
        std::string step;
        if (fields >> micros && std::getline(fields >> std::ws, step)) {
            lines.emplace_back(micros, step);
        }
    }
    return lines;
}

long long WaitForStep(const std::string& path, const std::string& step, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (const auto& [micros, name] : ReadTrace(path)) {
            if (name == step) {
                return micros;
            }
        }
        if (GetTickCount() - start > timeoutMs) {
            return -1;
        }
        Sleep(1);
    }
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
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--items") {
            items = std::max(0, std::atoi(argv[i + 1]));
        } else if (a == "--item-kb") {
            itemKb = size_t(std::max(1, std::atoi(argv[i + 1])));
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

    std::map<std::string, std::vector<double>> steps;  // player steps, ms after the start
    std::vector<std::string> stepOrder;
    std::vector<double> playerMs, emptyMs, extractMs, baselineMs, ratios;
    bool failed = false;
    auto runPlayer = [&] {
        DeleteFileA(trace.c_str());
        SetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", trace.c_str());
        const long long start = NowMicros();
        e2e::PlayerRun run = e2e::StartPlayer(folder, exe);
        SetEnvironmentVariableA("PROJECTOR_STARTUP_TRACE", nullptr);
        const long long painted = WaitForStep(trace, "first paint", 30000);
        run.Close();
        if (painted < 0) {
            failed = true;
            return 0.0;
        }
        for (const auto& [micros, step] : ReadTrace(trace)) {
            if (!steps.count(step)) {
                stepOrder.push_back(step);
            }
            steps[step].push_back(double(micros - start) / 1000);
        }
        return double(painted - start) / 1000;
    };
    auto runBaseline = [&] {
        DeleteFileA(trace.c_str());
        const std::string line = "\"" + emptyWindow + "\" \"" + trace + "\"";
        std::vector<char> commandLine(line.begin(), line.end());
        commandLine.push_back('\0');
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        const long long start = NowMicros();
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info)) {
            failed = true;
            return;
        }
        const long long painted = WaitForStep(trace, "first paint", 30000);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        const long long extractStart = NowMicros();
        package::TXovExeAppender appender(package::Win32FileSystem::Instance());
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile(exe);
        appender.SetExtractPath(out);
        appender.Extract(package::kPlayerSessionName);
        const long long extracted = NowMicros();
        if (painted < 0) {
            failed = true;
            return;
        }
        emptyMs.push_back(double(painted - start) / 1000);
        extractMs.push_back(double(extracted - extractStart) / 1000);
        baselineMs.push_back(emptyMs.back() + extractMs.back());
    };
    for (int round = 0; round < rounds && !failed; ++round) {
        double player = 0;
        if (round % 2 == 0) {
            player = runPlayer();
            runBaseline();
        } else {
            runBaseline();
            player = runPlayer();
        }
        if (!failed) {
            playerMs.push_back(player);
            ratios.push_back(player / baselineMs.back());
        }
    }
    if (failed) {
        std::fprintf(stderr, "a run did not reach its first paint\n");
        return 1;
    }
    const auto print = [](const char* name, const std::vector<double>& values) {
        const bench::Spread s = bench::SpreadOf(values);
        std::printf("%-40s %9.1f ms (min %.1f, max %.1f)\n", name, s.median, s.min, s.max);
    };
    std::printf("package: movie 550x400 and %d items of %zu KiB; %d paired rounds\n", items, itemKb, rounds);
    print("player, start to first painted frame", playerMs);
    print("empty window, start to first paint", emptyMs);
    print("plain extraction of the package", extractMs);
    print("empty window + extraction", baselineMs);
    bench::PrintRatio("paired ratio", bench::SpreadOf(ratios), "<= 1.1");
    std::printf("player steps, ms after the start (median):\n");
    double previous = 0;
    for (const std::string& step : stepOrder) {
        const double at = bench::SpreadOf(steps[step]).median;
        std::printf("  %-40s %9.1f  (+%.1f)\n", step.c_str(), at, at - previous);
        previous = at;
    }
    return 0;
}
