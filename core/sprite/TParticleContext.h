#pragma once

#include <cstdint>

namespace TS50 {

// The particle a program runs on: its record, how many floats the record holds, the time the
// program stands for, and whether the particle lives on.
class TParticleContext {
public:
    float* record = nullptr;
    // Floats in one record; reads and writes stay below it.
    int recordFloats = 0;
    // 0 while a new particle is initialised, the update's step while particles are animated.
    uint32_t elapsedMs = 0;
    // Set to 1 before the program runs; an expiry clears it.
    uint8_t keepAlive = 1;
};

} // namespace TS50
