// 100,000 movie commands through the platform-free parser and dispatch tables, against a loop of the same number of
// std::string copies of the same texts. Paired rounds; prints medians with the least
// and greatest values and the paired ratio.
//
//   commands_bench [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "NullServices.h"
#include "Paired.h"
#include "commands/CommandDispatcher.h"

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
    size_t sink = 0;
    const bench::Side dispatch{"100,000 commands dispatched", [&] {
                                   for (const auto& [command, arguments] : calls) {
                                       dispatcher.HandleMovieCommand(command, arguments);
                                   }
                                   sink += static_cast<size_t>(services.bounds.left);
                               }};
    // The floor: each command and its arguments copied once, as the event hands them over.
    const bench::Side copies{"100,000 string copies", [&] {
                                 for (const auto& [command, arguments] : calls) {
                                     std::string c = command;
                                     std::string a = arguments;
                                     sink += c.size() + a.size();
                                 }
                             }};
    std::printf("%d paired rounds\n", rounds);
    bench::Report(bench::RunPaired(rounds, dispatch, copies), dispatch, copies, "");
    std::printf("(sink %zu)\n", sink);
    return 0;
}
