// 100,000 movie commands through the platform-free parser and dispatch tables, against a loop of the same number of
// std::string copies of the same texts. Medians of alternating rounds; prints the ratio.
//
//   commands_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "NullServices.h"
#include "commands/CommandDispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // A mix of what movies send: prefixed and named commands, numbers and variable names, queries with answers.
    const std::vector<std::pair<std::string, std::string>> mix = {
        {"exec", "wcommand:rur.win.setxy:10,20"},
        {"rur.win.setwh", "300,200"},
        {"getworkarea", "done,left,top,right,bottom"},
        {"exec", "wcommand:setcaption:My movie"},
        {"rur.win.getrect", "l,t,r,b"},
        {"setmovement", "bouncing,5"},
        {"exec", "wcommandw:messagebeep:48"},
        {"moveplayerby", "px,py"},
        {"zaziziva", "razariva.getpos x,y"},
        {"nosuchcommand", "1,2,3"},
    };
    std::vector<std::pair<std::string, std::string>> calls;
    for (size_t i = 0; i < 100000; ++i) {
        calls.push_back(mix[i % mix.size()]);
    }
    commands_test::NullServices services;
    services.variableValue = "12";
    commands::CommandDispatcher dispatcher(services);
    std::vector<double> dispatch, copies;
    size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int phase = 0; phase < 2; ++phase) {
            const bool dispatchFirst = (r % 2 == 0) == (phase == 0);
            const auto start = Clock::now();
            if (dispatchFirst) {
                for (const auto& [command, arguments] : calls) {
                    dispatcher.HandleMovieCommand(command, arguments);
                }
                sink += static_cast<size_t>(services.bounds.left);
            } else {
                // The floor: each command and its arguments copied once, as the event hands them over.
                for (const auto& [command, arguments] : calls) {
                    std::string c = command;
                    std::string a = arguments;
                    sink += c.size() + a.size();
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (dispatchFirst ? dispatch : copies).push_back(ms);
        }
    }
    const double d = Median(dispatch);
    const double c = Median(copies);
    std::printf("100000 commands: dispatch %.2f ms, string copies %.2f ms, ratio %.1f (sink %zu)\n", d, c, d / c, sink);
    return 0;
}
