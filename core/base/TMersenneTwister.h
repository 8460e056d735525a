#pragma once

#include <cstdint>

namespace TS50 {

// The MT19937 generator, so that a sequence can be reproduced from a seed. A plain value; each
// owner holds its own.
class TMersenneTwister {
public:
    static constexpr int kStateWords = 624;

    // Seeded by array from the fixed key 0xd4c4cf4b, 0x3e2019a7, 0xe6489797, 0x5746fcb5.
    TMersenneTwister();

    void Seed(uint32_t seed);
    void SeedByArray(const uint32_t* key, int length);
    // The next 32-bit output.
    uint32_t Next();
    // A double in [0, 1) with 53 random bits from two draws.
    double RandomReal53();
    // An integer in the closed range [lo, hi].
    int RandomRange(int lo, int hi);
    // One draw scaled to [0, 1] as a float.
    float RandomFloat();

private:
    void Twist();

    uint32_t m_state[kStateWords];
    int m_index = kStateWords;
};

} // namespace TS50
