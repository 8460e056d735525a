/*
 * Rewinds the particle generator to its seed on each Hold call from a load's start until a
 * different level shows.
 */
#include "tests/game/driver/SeededParticles.h"

#include "core/particle/TParticleRandom.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "tests/game/driver/DriverWindows.h"

using namespace TS50;
using namespace DriverWindows;

namespace {
std::shared_ptr<KEntityDisplay> ShownLevel() {
    const std::shared_ptr<KGameLogic> root = KGameLogic::PeekInstance();
    return root ? root->FindChild("gameMain", 2) : nullptr;
}
} // namespace

void SeededParticles::Seed() {
    TParticleRandom::SetFixedSeed(m_seed);
    m_seeded = true;
}

void SeededParticles::SeedForLevel() {
    Seed();
    m_loading = true;
    m_levelBefore = ShownLevel();
}

void SeededParticles::Hold() {
    if (!m_seeded) return;
    // Only the loading's first frame records the old level; recording again later could store the
    // new one, and the hold would not end.
    if (!m_loading && TopNamed("dialogload")) {
        m_loading = true;
        m_levelBefore = ShownLevel();
    }
    if (!m_loading) return;
    TParticleRandom::SetFixedSeed(m_seed);
    const std::shared_ptr<KEntityDisplay> level = ShownLevel();
    // This last frame was still reseeded above. If the old level is gone, lock() gives null and
    // whichever level shows ends the hold.
    if (RootOnTop() && LevelShown() > 0 && level && level != m_levelBefore.lock()) m_loading = false;
}
