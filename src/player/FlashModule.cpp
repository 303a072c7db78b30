// The names the movie control's code module may have, in the order they are looked for.
#include "player/FlashModule.h"

namespace player {

const std::vector<std::string>& FlashModuleCandidates() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list{"Flash.ocx"};
        for (int n = 8; n <= 18; ++n) {
            list.push_back("Flash" + std::to_string(n) + ".ocx");
        }
        for (char c = 'z'; c >= 'a'; --c) {
            for (int n = 8; n <= 18; ++n) {
                list.push_back("Flash" + std::to_string(n) + c + ".ocx");
            }
        }
        for (int m = 99; m >= 0; --m) {
            for (int n = 8; n <= 18; ++n) {
                list.push_back("Flash" + std::to_string(n) + "r" + std::to_string(m) + ".ocx");
            }
        }
        return list;
    }();
    return names;
}

}  // namespace player
