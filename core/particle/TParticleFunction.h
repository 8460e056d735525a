#pragma once

#include "core/base/TClassId.h"
#include "core/base/str.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TParticleBatchCall;
class TParticleContext;
class TParticleStack;

// One step of a particle program: it computes a value of 1 to 4 floats from the values on the
// stack and pushes it, or acts on the particle. Functions are made by name when a program is
// compiled (one instance per occurrence, so a function may keep state between calls), or are
// registered by the game under a member name; `Evaluate` is the only thing the runner calls.
//
// Pure functions can also run on a batch of particles at once: `BatchSize` says, from the
// argument sizes alone, that the function succeeds for any values and what it pushes, and
// `EvaluateBatch` then computes every lane exactly as `Evaluate` would.
class TParticleFunction {
public:
    // Computing functions take and give values of at most this many floats.
    static constexpr int kMaxComputeSize = 4;

    TParticleFunction() = default;
    TParticleFunction(const TParticleFunction&) = delete;
    TParticleFunction& operator=(const TParticleFunction&) = delete;

    static const void* ClassId();
    // A class's identifier: the address of its creation function.
    template <class F> static TClassId CreatorId(F* create) {
        return reinterpret_cast<TClassId>(reinterpret_cast<void (*)()>(create));
    }
    virtual const char* GetClassName() const { return "TParticleFunction"; }
    virtual bool IsA(TClassId id) const { return id == &TParticleFunction::ClassId; }
    virtual bool IsKindOf(TClassId id) const { return IsA(id); }
    virtual ~TParticleFunction() = default;

    // The size of what the function pushes, given its arguments' declared sizes; asked once, when
    // the program is compiled.
    virtual int ResultSize(int argCount, const uint8_t* argSizes) const = 0;
    // Runs on the stack's argument window; false when the arguments do not fit (the program then
    // stops for this particle).
    virtual bool Evaluate(TParticleContext& context, TParticleStack& stack) = 0;

    // What the function pushes for arguments of these sizes when it can run on a batch, or -1.
    // constants[j] holds argument j's floats when the program fixes them, else null.
    virtual int BatchSize(int argCount, const uint8_t* argSizes, const float* const* constants) const {
        return -1;
    }
    virtual void EvaluateBatch(const TParticleBatchCall& call) const {}
    // Whether the batch result depends on more than the arguments and the elapsed time.
    virtual bool ActsOnParticle() const { return false; }

    const str& GetName() const { return m_name; }
    void SetName(const str& name) { m_name = name; }

protected:
    // Reports once per function why its arguments do not fit, and answers false.
    bool Reject(const char* why);
    // A float truncated toward zero and clamped to the 32-bit range (NaN gives 0).
    static int32_t ArgInt(const float* value) {
        const float v = *value;
        if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<int32_t>(v);
        if (v != v) return 0;
        return v < 0 ? INT32_MIN : INT32_MAX;
    }

private:
    str m_name;
    bool m_rejected = false;
};

using TParticleFunctionPtr = std::shared_ptr<TParticleFunction>;

} // namespace TS50
