// The start-up password hash.
#include "package/PasswordHash.h"

namespace package {

namespace {

// Hashes a start-up password with a 32-bit linear congruential generator. One draw seeds the
// accumulator, each trimmed character adds a draw whose bound grows with its code, and a fresh
// generator seeded with the sum gives the result. Generator holds the running state, and every
// Draw advances it once.
class Generator {
public:
    Generator(uint32_t multiplier, uint32_t seed) : multiplier_(multiplier), state_(seed) {}
    uint32_t Draw(uint32_t bound) {
        state_ = state_ * multiplier_ + 1u;
        return uint32_t((uint64_t(state_) * bound) >> 32);
    }

private:
    uint32_t multiplier_;
    uint32_t state_;
};

}  // namespace

int32_t PasswordHash(std::string_view text, const PasswordHashConstants& c) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) {
        --end;
    }
    Generator generator(c.multiplier, c.seed);
    uint32_t accumulator = generator.Draw(c.firstBound);
    const uint64_t denominator = c.factorDenominator == 0 ? 1 : c.factorDenominator;
    for (size_t i = begin; i < end; ++i) {
        const uint64_t b = static_cast<unsigned char>(text[i]);
        // Rounds (b + 2) * numerator / denominator half up: 'a' (97) with the defaults gives
        // 405281.25, kept as 405281.
        const uint64_t scaled = ((b + 2) * c.factorNumerator * 2 + denominator) / (2 * denominator);
        accumulator += generator.Draw(uint32_t(scaled));
    }
    Generator final(c.multiplier, accumulator);
    return int32_t(final.Draw(c.secondBound));
}

}  // namespace package
