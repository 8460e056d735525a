#pragma once

#include <cstdint>
#include <memory>

namespace TS50 {
class KEntityDisplay;
} // namespace TS50

// The particles' generator of a driver that runs the game in stepped time. Seeded as the time is
// frozen, it stands at its seed through every level's loading, from the loading screen's first frame
// to the frame that shows the new level: a level's effects begin from the same draws however many
// frames its loading took and whatever the menu's and the loading screen's effects drew meanwhile,
// as often as the real time they ran before the time was frozen let them.
class SeededParticles {
public:
    explicit SeededParticles(const uint32_t (&seed)[4]) : m_seed(seed) {}

    // Seeds the generator now; from here on, Hold holds it through every level's loading.
    void Seed();
    // The same for a level opened straight from here: Hold holds it from now until that level shows.
    void SeedForLevel();
    // Call on every frame: seeds the generator again while a level loads.
    void Hold();

private:
    const uint32_t (&m_seed)[4];
    bool m_seeded = false;
    bool m_loading = false;
    // The level shown when the loading began, which is not the one it loads.
    std::weak_ptr<TS50::KEntityDisplay> m_levelBefore;
};
