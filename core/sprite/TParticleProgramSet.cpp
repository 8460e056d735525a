/*
 * Holds the programs that initialise and animate particles, the float layout of a record and the
 * functions the programs refer to, and runs them over a collection. CreateParticles fills each new
 * record before the init program sees it. Animate hands groups of records to a batch plan when the
 * anim program has one for this record size, and otherwise goes particle by particle through
 * AnimateEach. On both paths a particle whose keepAlive comes back 0 is expired. The runs outside
 * a plan share one stack, which is prepared with the function list first.
 */
#include "core/sprite/TParticleProgramSet.h"

#include "core/sprite/TParticleBatchPlan.h"
#include "core/sprite/TParticleCollection.h"
#include "core/sprite/TParticleContext.h"
#include "core/sprite/TParticleStack.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

TParticleProgramSet::TParticleProgramSet() : m_stack(std::make_unique<TParticleStack>()) {}
TParticleProgramSet::~TParticleProgramSet() = default;

void TParticleProgramSet::Clear() {
    m_init.Clear();
    m_anim.Clear();
    m_pending.Clear();
    m_memberSizes.clear();
    m_floatsPerParticle = 0;
    m_functions.clear();
}

// Returns the member's offset in floats within the record, or -1 with nothing changed when n is
// negative or the record would grow too large. Members of 2 and then 3 floats get offsets 0 and 2
// and leave a total of 5.
int TParticleProgramSet::AddMember(int n) {
    if (n < 0 || m_floatsPerParticle + n > kMaxFloatsPerParticle) return -1;
    const int offset = m_floatsPerParticle;
    m_memberSizes.push_back(static_cast<uint8_t>(n));
    m_floatsPerParticle += n;
    return offset;
}

// The handle is negative, -1 for the first function and -2 for the second, so handle h stands for
// index -h - 1. The list holds bare pointers and Clear deletes none of them, so a function must
// outlive its use here.
int TParticleProgramSet::RegisterFunction(TParticleFunction* function) {
    m_functions.push_back(function);
    return -static_cast<int>(m_functions.size());
}

void TParticleProgramSet::CreateParticles(float count, TParticleCollection& collection, const float* defaults,
                                          int defaultCount) {
    if (collection.GetCapacity() == 0) return;
    // Fractions carry over between calls. From 0, calls with 0.4 create one particle (leaving
    // -0.6), then none (-0.2), then one again (0.2, leaving -0.8).
    m_pendingParticles += count;
    TParticleContext context;
    context.recordFloats = collection.GetFloatsPerRecord();
    context.elapsedMs = 0;
    m_stack->Prepare(&m_functions);
    const int defaultFloats = defaults ? std::clamp(defaultCount, 0, context.recordFloats) : 0;
    while (m_pendingParticles > 0.0f) {
        m_pendingParticles -= 1.0f;
        const int index = collection.Create();
        // With no free particle the rest of the request is dropped, so it does not burst out later
        // when particles expire.
        if (index == TParticleCollection::kNone) {
            m_pendingParticles = 0.0f;
            break;
        }
        float* record = collection.Record(index);
        // Floats beyond the defaults must start at 0, since the record may still hold an earlier
        // particle's values.
        std::memset(record, 0, static_cast<size_t>(context.recordFloats) * sizeof(float));
        if (defaultFloats > 0)
            std::memcpy(record, defaults, static_cast<size_t>(defaultFloats) * sizeof(float));
        context.record = record;
        m_init.Run(context, *m_stack);
    }
}

void TParticleProgramSet::Animate(uint32_t elapsedMs, TParticleCollection& collection) {
    if (collection.GetLiveCount() == 0) return;
    TParticleBatchPlan* plan = m_anim.GetBatchPlan(collection.GetFloatsPerRecord());
    if (!plan) {
        AnimateEach(elapsedMs, collection);
        return;
    }
    plan->BeginPass(elapsedMs);
    int indexes[TParticleBatchPlan::kLanes];
    float* records[TParticleBatchPlan::kLanes];
    int next = collection.FirstLive();
    while (next != TParticleCollection::kNone) {
        int count = 0;
        while (next != TParticleCollection::kNone && count < TParticleBatchPlan::kLanes) {
            indexes[count] = next;
            records[count] = collection.Record(next);
            ++count;
            // The successor is read before the batch runs and before any of its particles expire,
            // so the walk does not rely on an expired particle's link.
            next = collection.Next(next);
        }
        plan->Run(records, count);
        const uint8_t* keepAlive = plan->GetKeepAlive();
        for (int l = 0; l < count; ++l)
            if (!keepAlive[l]) collection.Expire(indexes[l]);
    }
}

void TParticleProgramSet::AnimateEach(uint32_t elapsedMs, TParticleCollection& collection) {
    TParticleContext context;
    context.recordFloats = collection.GetFloatsPerRecord();
    context.elapsedMs = elapsedMs;
    m_stack->Prepare(&m_functions);
    int next = collection.FirstLive();
    while (next != TParticleCollection::kNone) {
        const int index = next;
        // Stepping on first keeps the walk valid when this particle is expired below.
        next = collection.Next(index);
        context.record = collection.Record(index);
        m_anim.Run(context, *m_stack);
        if (!context.keepAlive) collection.Expire(index);
    }
}

} // namespace TS50
