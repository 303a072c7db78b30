#pragma once

namespace avm1 {

// One UTF-16 code unit in the other case, as `String.toLowerCase`/`toUpperCase` map it (units the player's tables
// do not name stay as they are).
char16_t ToLowerUnit(char16_t c);
char16_t ToUpperUnit(char16_t c);

}  // namespace avm1
