// The start-up password hash shared by the packager (which stores it as PasswordHash in the settings record)
// and the player (which compares what the user typed with it).
//
// A 32-bit linear congruential generator: state = state * multiplier + 1 (mod 2^32); a draw with bound n is the
// high 32 bits of state * n. The accumulator starts as a draw with firstBound from the seed; each character b of
// the text trimmed of codes <= 32 at both ends adds a draw with bound round((b + 2) * factor); the generator is
// then seeded with the accumulator and the hash is a draw with secondBound. The constants are settings with
// fixed defaults: a package and the player that reads it must use the same ones.
#pragma once

#include <cstdint>
#include <string_view>

namespace package {

struct PasswordHashConstants {
    uint32_t multiplier = 1664525;
    uint32_t seed = 0x50524A43;
    uint32_t firstBound = 0x7FFFFFFF;
    uint32_t secondBound = 0xFFFFFFFF;
    // factor = factorNumerator / factorDenominator (default 4093.75), products rounded half up.
    uint32_t factorNumerator = 16375;
    uint32_t factorDenominator = 4;
};

inline constexpr PasswordHashConstants kDefaultPasswordHashConstants{};

// The value stored in the record's int32 PasswordHash field.
int32_t PasswordHash(std::string_view text, const PasswordHashConstants& constants = kDefaultPasswordHashConstants);

}  // namespace package
