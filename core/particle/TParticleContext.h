#pragma once

#include <cstddef>
#include <cstdint>

namespace TS50 {

// The particle a program runs on: its record, how many floats the record holds, the time the
// program stands for, and whether the particle lives on.
class TParticleContext {
public:
    // Float f of the record is record[f * floatStride].
    float* record = nullptr;
    int floatStride = 1;
    // Floats in one record; reads and writes stay below it.
    int recordFloats = 0;
    // 0 while a new particle is initialised, the update's step while particles are animated.
    uint32_t elapsedMs = 0;
    // Set to 1 before the program runs; an expiry clears it.
    uint8_t keepAlive = 1;

    float& Float(int f) const { return record[static_cast<ptrdiff_t>(f) * floatStride]; }
};

} // namespace TS50
