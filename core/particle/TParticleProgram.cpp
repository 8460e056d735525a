/*
 * Keeps a list of entries and runs it in order on one particle, where values left by one entry
 * become the arguments of later ones. It also caches two prepared forms built from the same
 * entries. Every edit of the list ends in Changed, which drops both, so a cached form always
 * matches the entries.
 */
#include "core/particle/TParticleProgram.h"

#include "core/particle/TFailure.h"
#include "core/particle/TParticleBatchPlan.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleInitPlan.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleProgram::TParticleProgram() = default;
TParticleProgram::~TParticleProgram() = default;

void TParticleProgram::Append(TParticleEntry entry) {
    m_entries.push_back(std::move(entry));
    Changed();
}

void TParticleProgram::TakeAll(TParticleProgram& other) {
    // Taking from itself would grow the list under the loop and then clear it.
    if (&other == this) return;
    for (TParticleEntry& entry : other.m_entries)
        m_entries.push_back(std::move(entry));
    other.Clear();
    Changed();
}

void TParticleProgram::Clear() {
    m_entries.clear();
    Changed();
}

void TParticleProgram::Truncate(int count) {
    // A count at or above the size changes nothing, so the cached plans survive.
    if (count < 0 || count >= GetSize()) return;
    m_entries.resize(static_cast<size_t>(count));
    Changed();
}

void TParticleProgram::Changed() {
    m_plan.reset();
    // No record has -1 floats, so the next request has to build again.
    m_planFloats = -1;
    m_initPlan.reset();
    m_initPlanFloats = -1;
}

bool TParticleProgram::Run(TParticleContext& context, TParticleStack& stack) const {
    stack.BeginRun();
    context.keepAlive = 1;
    for (const TParticleEntry& entry : m_entries) {
        if (!stack.TakeArguments(entry.argCount)) {
            // Remembered in the entry; otherwise the same message would come for every particle at
            // every update.
            if (!entry.reportedShortStack) {
                entry.reportedShortStack = true;
                TS_PARTICLE_FAILURE(str::Printf("%s takes %d values but the stack holds %d",
                                                entry.function->GetClassName(), entry.argCount,
                                                stack.Depth()));
            }
            return false;
        }
        if (!entry.function->Evaluate(context, stack)) return false;
        stack.Settle();
    }
    return true;
}

TParticleBatchPlan* TParticleProgram::GetBatchPlan(int recordFloats) const {
    // Compares the size instead of testing the pointer, because null is a valid cached answer: a
    // program that cannot have a plan is not tried again on each call. Only one size is kept, so
    // asking for another size destroys the plan handed out before.
    if (m_planFloats != recordFloats) {
        m_plan = TParticleBatchPlan::Build(m_entries, recordFloats);
        m_planFloats = recordFloats;
    }
    return m_plan.get();
}

TParticleInitPlan* TParticleProgram::GetInitPlan(int recordFloats) const {
    if (m_initPlanFloats != recordFloats) {
        m_initPlan = TParticleInitPlan::Build(m_entries, recordFloats);
        m_initPlanFloats = recordFloats;
    }
    return m_initPlan.get();
}

} // namespace TS50
