#include "game/assets/KGameAssetSound.h"

#include "core/sound/TSound.h"

namespace TS50 {

KGameAssetSound::KGameAssetSound(const str& name, int mode) : KGameAsset(mode, name) {
    if (mode == kEffectMode)
        m_sound = TSound::Get(name + "?group=0,inmemory", false);
    else if (mode == kMusicMode)
        m_sound = TSound::Get(name + "?group=1,music=1", false);
}

KGameAssetSound::~KGameAssetSound() = default;

} // namespace TS50
