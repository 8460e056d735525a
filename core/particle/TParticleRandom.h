#pragma once

#include "core/base/TMersenneTwister.h"

#include <cstdint>

namespace TS50 {

// The one generator all particle systems draw from. It exists while at least one user (a particle
// system) does: the first user creates it, seeded by array with four words of fresh random bytes,
// and the last one deletes it.
class TParticleRandom {
public:
    static void AddUser();
    static void RemoveUser();
    static int GetUserCount();

    // The generator (made on demand for code that runs without a particle system).
    static TMersenneTwister& Get();

    // A uniform float in [0, 1) from one draw.
    static float UniformFloat();
    // A double in [0, 1) with 53 random bits from two draws.
    static double Real53();

    // For tests: seeds the generator (now, and whenever it is made again) with this key instead of
    // random bytes; null goes back to random bytes.
    static void SetFixedSeed(const uint32_t* key4);
};

} // namespace TS50
