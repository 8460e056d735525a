#pragma once

#include "core/particle/TParticleBatchCall.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace TS50 {

class TParticleEntry;
class TParticleFunction;

// A particle program turned around to run on a tile of kLanes particles at once (see
// TParticleCollection), with exactly the results of running it particle by particle.
//
// Every value lives in rows of kLanes floats, one row per component: the tile's own rows for the
// record's floats, rows at their stack offsets for the stack's values, and rows of their own for
// constants and values that depend only on constants and the elapsed time, which are worked out
// once per pass. Each function then runs once per tile over all its lanes; lanes of free records
// are computed too and their results never used.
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

    // Before the first tile of a pass.
    void BeginPass(uint32_t elapsedMs);
    // Runs the program on the kLanes records of a tile, in place; then GetKeepAlive()[l] says
    // whether lane l lives on.
    void Run(float* tile);
    const uint32_t* GetKeepAlive() const { return m_keepAlive; }

private:
    class TBuilder;
    struct TOp;
    struct TRow;

    TParticleBatchPlan();
    // Points the steps at a tile's rows.
    void Bind(float* tile);
    float* RowAddress(const TRow& row);

    std::vector<float> m_area;
    std::vector<TOp> m_prologue;
    std::vector<TOp> m_body;
    int m_uniformBase = 0;
    float* m_tile = nullptr;
    // Where the steps hold addresses of the tile's rows, and which rows those are.
    std::vector<std::pair<const float**, int>> m_recordSlots;
    std::vector<std::pair<float**, int>> m_recordOuts;
    alignas(64) uint32_t m_keepAlive[kLanes] = {};
};

} // namespace TS50
