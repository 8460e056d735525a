#pragma once

#include "core/sprite/TParticleBatchCall.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TParticleEntry;
class TParticleFunction;

// A particle program turned around to run on kLanes particles at once, with exactly the results
// of running it particle by particle.
//
// Every value lives in rows of kLanes floats, one row per component: the record's floats are
// loaded into rows of their own when a batch starts and the written ones stored back at its end;
// the stack's values sit in rows at their stack offsets; constants and values that depend only on
// constants and the elapsed time are worked out once per pass in rows of their own. Each function
// then runs once per batch over all lanes.
//
// Only programs whose every entry runs for every particle can be turned around: their functions
// are pure (no random draws, no counters, no log lines, no game-side members), every record access
// has a fixed place inside the record, and the stack never runs short or full. Any other program
// runs particle by particle.
class TParticleBatchPlan {
public:
    static constexpr int kLanes = TParticleBatchCall::kLanes;

    // The plan for records of `recordFloats` floats, or null.
    static std::unique_ptr<TParticleBatchPlan> Build(const std::vector<TParticleEntry>& entries,
                                                     int recordFloats);
    ~TParticleBatchPlan();
    TParticleBatchPlan(const TParticleBatchPlan&) = delete;
    TParticleBatchPlan& operator=(const TParticleBatchPlan&) = delete;

    // Before the first batch of a pass.
    void BeginPass(uint32_t elapsedMs);
    // Runs the program on up to kLanes records; then GetKeepAlive()[l] says whether lane l lives on.
    void Run(float* const* records, int count);
    const uint8_t* GetKeepAlive() const { return m_keepAlive; }

private:
    class TBuilder;
    struct TOp;

    TParticleBatchPlan();

    std::vector<float> m_area;
    std::vector<TOp> m_prologue;
    std::vector<TOp> m_body;
    // Record floats loaded before the program runs, and those stored after it.
    std::vector<int> m_loads;
    std::vector<int> m_stores;
    alignas(64) uint8_t m_keepAlive[kLanes] = {};
};

} // namespace TS50
