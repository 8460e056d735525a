#pragma once

#include "core/particle/TParticleEntry.h"

#include <memory>
#include <vector>

namespace TS50 {

class TParticleBatchPlan;
class TParticleContext;
class TParticleInitPlan;
class TParticleStack;

// An ordered list of entries in postfix order: each entry finds its arguments as the last values
// on the stack. Programs only grow until they are cleared.
class TParticleProgram {
public:
    TParticleProgram();
    ~TParticleProgram();
    TParticleProgram(const TParticleProgram&) = delete;
    TParticleProgram& operator=(const TParticleProgram&) = delete;

    void Append(TParticleEntry entry);
    // Moves every entry of `other` to the end of this program, in order; `other` is left empty.
    void TakeAll(TParticleProgram& other);
    void Clear();
    // Keeps the first `count` entries.
    void Truncate(int count);
    bool IsEmpty() const { return m_entries.empty(); }
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    const std::vector<TParticleEntry>& GetEntries() const { return m_entries; }

    // Runs the program on the context's particle: the stack's run and the keep-alive flag start
    // afresh, and the first entry that fails ends the run. Answers whether every entry ran.
    bool Run(TParticleContext& context, TParticleStack& stack) const;

    // The form that runs the program on many particles at once, for records of this many floats;
    // null when the program has to run particle by particle (see TParticleBatchPlan). Made on
    // first use after a change.
    TParticleBatchPlan* GetBatchPlan(int recordFloats) const;
    // The form that sets up new particles with its constants laid out ahead, for records of this
    // many floats; null when the program has to run entry by entry (see TParticleInitPlan).
    TParticleInitPlan* GetInitPlan(int recordFloats) const;

private:
    void Changed();

    std::vector<TParticleEntry> m_entries;
    mutable std::unique_ptr<TParticleBatchPlan> m_plan;
    mutable int m_planFloats = -1;
    mutable std::unique_ptr<TParticleInitPlan> m_initPlan;
    mutable int m_initPlanFloats = -1;
};

} // namespace TS50
