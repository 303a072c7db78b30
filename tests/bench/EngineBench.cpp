// A CPU-heavy ActionScript loop for the movie engine, to be measured in instructions with callgrind:
//   i = 0; sum = 0; o = {x: 0};
//   do { sum = sum + i * 2; o.x = o.x + 1; i++; } while (i < N);
//   trace(sum + " " + o.x);
// It prints the number of actions the loop ran, so instructions per action follow from callgrind's total.
//
//   engine_bench N                one run, for callgrind
//   engine_bench N --rounds R     wall time: runs of N iterations paired with runs of one iteration (the fixed cost
//                                 of start-up, parsing and built-ins), the time per loop action from their difference
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Paired.h"
#include "engine/display/Player.h"
#include "swf/SwfMovie.h"
#include "swf/SwfWriter.h"

namespace {

struct Asm {
    swf::ActionBuilder a;
    size_t ops = 0;  // actions written
    Asm& S(const std::string& s) {
        a.Push(s);
        ++ops;
        return *this;
    }
    Asm& N(double d) {
        a.PushNumber(d);
        ++ops;
        return *this;
    }
    Asm& Op(uint8_t code) {
        a.Op(code);
        ++ops;
        return *this;
    }
};

struct LoopMovie {
    std::shared_ptr<swf::Movie> movie;
    size_t loopOps;
};

LoopMovie BuildLoop(long iterations) {
    Asm setup;
    setup.S("i").N(0).Op(0x1D).S("sum").N(0).Op(0x1D);
    setup.S("o").S("x").N(0).N(1).Op(0x43).Op(0x1D);
    Asm loop;
    loop.S("sum").S("sum").Op(0x1C).S("i").Op(0x1C).N(2).Op(0x0C).Op(0x47).Op(0x1D);     // sum += i * 2
    loop.S("o").Op(0x1C).S("x").S("o").Op(0x1C).S("x").Op(0x4E).N(1).Op(0x47).Op(0x4F);  // o.x += 1
    loop.S("i").S("i").Op(0x1C).Op(0x50).Op(0x1D);                                       // i++
    loop.S("i").Op(0x1C).N(static_cast<double>(iterations)).Op(0x48);                    // i < N
    size_t loopOps = loop.ops + 1;                                                       // and the If
    swf::ActionBuilder code;
    for (auto* part : {&setup, &loop}) {
        auto bytes = part->a.Bytes();
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            code.Op(bytes[i]);
        }
    }
    code.If(static_cast<int16_t>(-static_cast<int>(loop.a.Size()) - 5));
    code.Push("sum").GetVariable().Push(" ").Op(0x47).Push("o").GetVariable().Push("x").Op(0x4E).Op(0x47).Op(0x26);

    swf::MovieWriter w(100, 100, 12, 8);
    w.Actions(code);
    w.ShowFrame();
    return {std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false))), loopOps};
}

void Play(const LoopMovie& movie, long iterations, bool quiet) {
    engine::Player player(movie.movie, [quiet](const std::string& s) {
        if (!quiet) {
            std::printf("trace: %s\n", s.c_str());
        }
    });
    player.GetVm().limits.maxActions = static_cast<uint64_t>(iterations) * movie.loopOps * 2 + 1000;
    player.Tick();
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    const int rounds = argc > 3 && std::string(argv[2]) == "--rounds" ? std::max(1, std::atoi(argv[3])) : 0;
    const LoopMovie movie = BuildLoop(iterations);
    const uint64_t loopActions = static_cast<uint64_t>(iterations) * movie.loopOps;
    if (rounds == 0) {
        Play(movie, iterations, false);
        std::printf("iterations %ld, actions in the loop %zu, loop actions %llu\n", iterations, movie.loopOps,
                    static_cast<unsigned long long>(loopActions));
        return 0;
    }
    // Each round's fixed cost is taken from its own one-iteration run.
    const LoopMovie once = BuildLoop(1);
    std::vector<double> loopMs, fixedMs, perAction;
    for (int round = 0; round < rounds; ++round) {
        double ms[2] = {};
        for (int phase = 0; phase < 2; ++phase) {
            const int which = (round % 2 == 0) == (phase == 0) ? 0 : 1;
            const bench::Stamp start = bench::Now();
            Play(which == 0 ? movie : once, which == 0 ? iterations : 1, true);
            ms[which] = (bench::Now().cpu - start.cpu) * 1e3;  // CPU time: the machine may be shared
        }
        loopMs.push_back(ms[0]);
        fixedMs.push_back(ms[1]);
        perAction.push_back((ms[0] - ms[1]) * 1e6 / double(loopActions));
    }
    std::printf("iterations %ld, loop actions %llu, %d paired rounds\n", iterations,
                static_cast<unsigned long long>(loopActions), rounds);
    bench::PrintSpread("N iterations (CPU)", bench::SpreadOf(loopMs), 1, "ms");
    bench::PrintSpread("one iteration, the fixed cost (CPU)", bench::SpreadOf(fixedMs), 1, "ms");
    bench::PrintSpread("per loop action (CPU)", bench::SpreadOf(perAction), 1, "ns");
    return 0;
}
