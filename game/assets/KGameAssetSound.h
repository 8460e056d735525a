#pragma once

#include "game/assets/KGameAsset.h"

#include <memory>

namespace TS50 {

class TSound;

// A sound effect (mode 1: volume group 0, kept in memory) or a piece of music (mode 2: volume
// group 1, streamed) of the library, named without its options.
class KGameAssetSound : public KGameAsset {
public:
    static constexpr int kEffectMode = 1;
    static constexpr int kMusicMode = 2;

    // Any other mode gets no sound.
    KGameAssetSound(const str& name, int mode, KMediaRead read = KMediaRead::kAtOnce);
    ~KGameAssetSound() override;

    // Empty when no file was found.
    std::shared_ptr<TSound> GetSound() const { return m_sound; }
    void Refresh() override;
    // Only until the sound was first looked for: a missing file is not looked for at every ask.
    bool IsMissing() const override { return !m_read; }

private:
    std::shared_ptr<TSound> m_sound;
    bool m_read = false;
};

} // namespace TS50
