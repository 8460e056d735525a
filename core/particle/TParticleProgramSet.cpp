/*
 * Holds a particle system's layout and programs and drives them over a collection. Creation turns
 * a running count into records, fills each one and runs the initialisation program on it, through
 * a prepared plan when there is one. Animation works on whole tiles when the program has a batch
 * plan and walks the live list otherwise. Creation and the live-list walk share one scratch stack,
 * which each hands the registered functions before running anything.
 */
#include "core/particle/TParticleProgramSet.h"

#include "core/particle/TParticleBatchPlan.h"
#include "core/particle/TParticleCollection.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleInitPlan.h"
#include "core/particle/TParticleStack.h"

#include <algorithm>
#include <cstddef>

namespace TS50 {

TParticleProgramSet::TParticleProgramSet() : m_stack(std::make_unique<TParticleStack>()) {}
TParticleProgramSet::~TParticleProgramSet() = default;

// The running particle count is not touched; ResetPendingParticles is what drops it.
void TParticleProgramSet::Clear() {
    m_init.Clear();
    m_anim.Clear();
    m_pending.Clear();
    m_memberSizes.clear();
    m_floatsPerParticle = 0;
    m_functions.clear();
}

int TParticleProgramSet::AddMember(int n) {
    // With 250 floats taken, a member of 5 gets offset 250 and fills the record, while a member of
    // 6 is refused. The limit also keeps each size within the byte it is stored in.
    if (n < 0 || m_floatsPerParticle + n > kMaxFloatsPerParticle) return -1;
    const int offset = m_floatsPerParticle;
    m_memberSizes.push_back(static_cast<uint8_t>(n));
    m_floatsPerParticle += n;
    return offset;
}

int TParticleProgramSet::RegisterFunction(TParticleFunction* function) {
    m_functions.push_back(function);
    // The first function gets -1 and the second -2, so these never meet the offsets of real
    // members, which start at 0.
    return -static_cast<int>(m_functions.size());
}

void TParticleProgramSet::CreateParticles(float count, TParticleCollection& collection, const float* defaults,
                                          int defaultCount) {
    if (collection.GetCapacity() == 0) return;
    m_pendingParticles += count;
    TParticleContext context;
    context.recordFloats = collection.GetFloatsPerRecord();
    context.floatStride = TParticleCollection::kFloatStride;
    context.elapsedMs = 0;
    m_stack->Prepare(&m_functions);
    // Defaults longer than the record are cut to its length, and a null pointer means zeros
    // throughout.
    const int defaultFloats = defaults ? std::clamp(defaultCount, 0, context.recordFloats) : 0;
    const TParticleInitPlan* plan = m_init.GetInitPlan(context.recordFloats);
    // A fraction above zero already gets its particle, and the count then goes below zero as a
    // debt. Starting from 0, a count of 2.5 makes three particles and leaves -0.5, so a following
    // 0.5 makes none.
    while (m_pendingParticles > 0.0f) {
        m_pendingParticles -= 1.0f;
        const int index = collection.Create();
        if (index == TParticleCollection::kNone) {
            // With no free record left the remaining count is dropped, so it does not come out as
            // a burst once records are free again.
            m_pendingParticles = 0.0f;
            break;
        }
        context.record = collection.Record(index);
        // The renderer's defaults, then zeros (the stride is the collection's, known here).
        float* record = context.record;
        for (int f = 0; f < defaultFloats; ++f)
            record[static_cast<ptrdiff_t>(f) * TParticleCollection::kFloatStride] = defaults[f];
        for (int f = defaultFloats; f < context.recordFloats; ++f)
            record[static_cast<ptrdiff_t>(f) * TParticleCollection::kFloatStride] = 0.0f;
        // The answer is not used: when the program stops early, the particle keeps what was
        // written so far over the defaults and zeros.
        if (plan)
            plan->Run(context, *m_stack);
        else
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
    // Every tile with a live particle runs in place. Then the records whose program ended them are
    // expired in the order a walk of the live list would meet them: newest first.
    plan->BeginPass(elapsedMs);
    m_expired.clear();
    const int tiles = collection.GetTileCount();
    for (int t = 0; t < tiles; ++t) {
        if (collection.GetTileLiveCount(t) == 0) continue;
        // The plan takes the tile as a whole, including lanes whose records are not live.
        plan->Run(collection.Tile(t));
        const uint32_t* keepAlive = plan->GetKeepAlive();
        // Stays 1 only if every lane kept its flag, which lets a tile with nothing to expire skip
        // the second loop.
        uint32_t all = 1;
        for (int l = 0; l < TParticleCollection::kTile; ++l)
            all &= keepAlive[l];
        if (all) continue;
        for (int l = 0; l < TParticleCollection::kTile; ++l) {
            const int index = t * TParticleCollection::kTile + l;
            // A cleared flag counts only for a live record, since free lanes were run as well.
            if (!keepAlive[l] && collection.IsLive(index)) m_expired.push_back(index);
        }
    }
    // Tiles deliver the records by index, which says nothing about their age; a higher creation
    // number is newer.
    std::sort(m_expired.begin(), m_expired.end(), [&collection](int a, int b) {
        return collection.GetCreationNumber(a) > collection.GetCreationNumber(b);
    });
    for (int index : m_expired)
        collection.Expire(index);
}

void TParticleProgramSet::AnimateEach(uint32_t elapsedMs, TParticleCollection& collection) {
    TParticleContext context;
    context.recordFloats = collection.GetFloatsPerRecord();
    context.floatStride = TParticleCollection::kFloatStride;
    context.elapsedMs = elapsedMs;
    m_stack->Prepare(&m_functions);
    int next = collection.FirstLive();
    while (next != TParticleCollection::kNone) {
        const int index = next;
        // Fetched before the program runs, because expiring the record may change its links.
        next = collection.Next(index);
        context.record = collection.Record(index);
        m_anim.Run(context, *m_stack);
        // Checked even when the run failed, so an expiry made before the failing entry still
        // counts.
        if (!context.keepAlive) collection.Expire(index);
    }
}

} // namespace TS50
