/*
 * Shares one generator among counted users: the first user creates and seeds it, the last one to
 * leave destroys it, and Get makes one on demand. The state is global and has no lock, so calls
 * from several threads need their own ordering.
 */
#include "core/particle/TParticleRandom.h"

#include <memory>
#include <random>

namespace TS50 {

namespace {

std::unique_ptr<TMersenneTwister> gGenerator;
int gUsers = 0;
bool gFixed = false;
uint32_t gFixedKey[4] = {};

void SeedGenerator(TMersenneTwister& generator) {
    if (gFixed) {
        generator.SeedByArray(gFixedKey, 4);
        return;
    }
    // Sixteen fresh random bytes, as a new globally unique identifier would give.
    std::random_device device;
    uint32_t key[4];
    for (uint32_t& word : key)
        word = device();
    generator.SeedByArray(key, 4);
}

} // namespace

void TParticleRandom::AddUser() {
    // A generator that Get made before the first user came is kept, along with its place in the
    // sequence.
    if (gUsers++ == 0 && !gGenerator) {
        gGenerator = std::make_unique<TMersenneTwister>();
        SeedGenerator(*gGenerator);
    }
}

void TParticleRandom::RemoveUser() {
    // The count stops at zero, so a surplus call does not unbalance later users.
    if (gUsers > 0 && --gUsers == 0) gGenerator.reset();
}

int TParticleRandom::GetUserCount() {
    return gUsers;
}

TMersenneTwister& TParticleRandom::Get() {
    if (!gGenerator) {
        gGenerator = std::make_unique<TMersenneTwister>();
        SeedGenerator(*gGenerator);
    }
    return *gGenerator;
}

float TParticleRandom::UniformFloat() {
    // Scales a draw by about 1 / 2^32, so a draw of 2147483648 gives about 0.5.
    const float value = static_cast<float>(Get().Next() * 2.3283063671497593e-10);
    // The largest draws round up to 1.0 as floats; the value stays below 1.
    return value < 1.0f ? value : 0.99999994f;
}

double TParticleRandom::Real53() {
    return Get().RandomReal53();
}

void TParticleRandom::SetFixedSeed(const uint32_t* key4) {
    gFixed = key4 != nullptr;
    if (key4)
        for (int i = 0; i < 4; ++i)
            gFixedKey[i] = key4[i];
    // A live generator starts its sequence over at once, and null puts it back on a random key.
    // Without a generator, the choice waits until the next one is made.
    if (gGenerator) SeedGenerator(*gGenerator);
}

} // namespace TS50
