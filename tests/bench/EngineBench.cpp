// A CPU-heavy ActionScript loop for the movie engine, to be measured in instructions with callgrind:
//   i = 0; sum = 0; o = {x: 0};
//   do { sum = sum + i * 2; o.x = o.x + 1; i++; } while (i < N);
//   trace(sum + " " + o.x);
// It prints the number of actions the loop ran, so instructions per action follow from callgrind's total.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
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
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    engine::Player player(movie, [](const std::string& s) { std::printf("trace: %s\n", s.c_str()); });
    player.GetVm().limits.maxActions = static_cast<uint64_t>(iterations) * loopOps * 2 + 1000;
    player.Tick();
    std::printf("iterations %ld, actions in the loop %zu, loop actions %llu\n", iterations, loopOps,
                static_cast<unsigned long long>(iterations) * loopOps);
    return 0;
}
