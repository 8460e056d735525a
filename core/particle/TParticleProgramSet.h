#pragma once

#include "core/particle/TParticleProgram.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TParticleCollection;
class TParticleFunction;
class TParticleStack;

// What a particle system runs: the particle members' layout, the game's functions read like
// members, and three programs: the initialisation program (once on every new particle), the
// animation program (on every live particle at every update) and the pending program, where
// compiling appends until an accumulate call moves it to one of the other two.
class TParticleProgramSet {
public:
    static constexpr int kMaxFloatsPerParticle = 255;

    TParticleProgramSet();
    ~TParticleProgramSet();
    TParticleProgramSet(const TParticleProgramSet&) = delete;
    TParticleProgramSet& operator=(const TParticleProgramSet&) = delete;

    // Empties the programs, the layout and the registered functions.
    void Clear();

    // A new member of n floats behind the others; answers its offset, or -1 (nothing added) when
    // a record would hold more than kMaxFloatsPerParticle floats.
    int AddMember(int n);
    int GetFloatsPerParticle() const { return m_floatsPerParticle; }
    const std::vector<uint8_t>& GetMemberSizes() const { return m_memberSizes; }

    // Registers a game-side function (not owned) and answers its member offset, -(its number from 1).
    int RegisterFunction(TParticleFunction* function);
    const std::vector<TParticleFunction*>& GetRegisteredFunctions() const { return m_functions; }

    TParticleProgram& GetInitProgram() { return m_init; }
    TParticleProgram& GetAnimProgram() { return m_anim; }
    TParticleProgram& GetPendingProgram() { return m_pending; }
    void AccumulateInit() { m_init.TakeAll(m_pending); }
    void AccumulateAnim() { m_anim.TakeAll(m_pending); }

    // Adds `count` to the pending-particle count and creates a particle for each whole one while
    // free records last: a record starts zeroed with the defaults at its start, then the
    // initialisation program runs on it; it goes live whatever the program does. A collection
    // without records changes nothing.
    void CreateParticles(float count, TParticleCollection& collection, const float* defaults,
                         int defaultCount);
    float GetPendingParticles() const { return m_pendingParticles; }
    void ResetPendingParticles() { m_pendingParticles = 0.0f; }

    // Runs the animation program on every live particle, newest first, and expires those whose
    // program asked for it.
    void Animate(uint32_t elapsedMs, TParticleCollection& collection);

private:
    void AnimateEach(uint32_t elapsedMs, TParticleCollection& collection);

    TParticleProgram m_init;
    TParticleProgram m_anim;
    TParticleProgram m_pending;
    std::vector<uint8_t> m_memberSizes;
    int m_floatsPerParticle = 0;
    std::vector<TParticleFunction*> m_functions;
    float m_pendingParticles = 0.0f;
    // The records a batch pass expires.
    std::vector<int> m_expired;
    std::unique_ptr<TParticleStack> m_stack;
};

} // namespace TS50
