#pragma once

#include <cstdint>

namespace TS50 {

// One function's arguments and result across the lanes of a batch of particles. Every value is
// a set of rows of kLanes floats, one row per component: component c of argument j for lane l is
// args[j][c * kLanes + l]. The result rows may be the first argument's rows; a function reads a
// lane's arguments before it writes that lane's result.
class TParticleBatchCall {
public:
    static constexpr int kLanes = 64;

    int argCount = 0;
    const float* const* args = nullptr;
    const uint8_t* sizes = nullptr;
    // The floats of the arguments that the program fixes (null for the others).
    const float* const* constants = nullptr;
    float* out = nullptr;
    // The pass's elapsed milliseconds as a float.
    float elapsedMs = 0.0f;
    // One flag per lane (a word, so that lane loops stay 32 bits wide); an expiry clears it.
    uint32_t* keepAlive = nullptr;

    const float* Row(int j, int component) const { return args[j] + component * kLanes; }
    float* OutRow(int component) const { return out + component * kLanes; }
};

} // namespace TS50
