#pragma once

#include "core/particle/TParticleEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TParticleContext;
class TParticleStack;

// A start-up program (the one that sets up each new particle) worked out ahead for records of a
// given size: its constants are laid out once, each write into the record becomes a copy to a
// fixed place, and only the functions that compute something (random ranges, points on a circle,
// arithmetic) are still called per particle, with exactly their arguments, in the program's order.
// A particle then gets the same floats, and the random generator the same draws, as a run of the
// program entry by entry.
//
// Only programs made of constants, writes to fixed places inside the record and calls of functions
// that replace their arguments with one value can be worked out; any other program runs entry by
// entry.
class TParticleInitPlan {
public:
    // The plan for records of `recordFloats` floats, or null.
    static std::unique_ptr<TParticleInitPlan> Build(const std::vector<TParticleEntry>& entries,
                                                    int recordFloats);
    ~TParticleInitPlan();
    TParticleInitPlan(const TParticleInitPlan&) = delete;
    TParticleInitPlan& operator=(const TParticleInitPlan&) = delete;

    // Runs on the context's particle (keep-alive set afresh); a call that fails ends the run, as it
    // ends the program's. The stack is scratch for the calls. Answers whether every step ran.
    bool Run(TParticleContext& context, TParticleStack& stack) const;

private:
    class TBuilder;
    struct TStep;

    TParticleInitPlan();

    std::vector<TStep> m_steps;
    // Constants and computed values, each at its own place.
    mutable std::vector<float> m_values;
};

} // namespace TS50
