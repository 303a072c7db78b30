// The names the movie control's code module may have, in the order they are looked for.
#pragma once

#include <string>
#include <vector>

namespace player {

// "Flash.ocx"; "Flash8.ocx".."Flash18.ocx"; for each letter from z down to a, "Flash8z.ocx".."Flash18z.ocx";
// for m from 99 down to 0, "Flash8r99.ocx".."Flash18r0.ocx".
const std::vector<std::string>& FlashModuleCandidates();

}  // namespace player
