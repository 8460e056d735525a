/*
 * Finds the sound by the record's name plus options chosen by its kind, while constructing or in a
 * later Refresh.
 */
#include "game/assets/KGameAssetSound.h"

#include "core/sound/TSound.h"

namespace TS50 {

KGameAssetSound::KGameAssetSound(const str& name, int mode, KMediaRead read) : KGameAsset(mode, name) {
    if (read == KMediaRead::kAtOnce) Refresh();
}

void KGameAssetSound::Refresh() {
    // Set whatever the lookup yields, even for another mode.
    m_read = true;
    if (GetKind() == kEffectMode)
        m_sound = TSound::Get(GetName() + "?group=0,inmemory", false);
    else if (GetKind() == kMusicMode)
        m_sound = TSound::Get(GetName() + "?group=1,music=1", false);
}

KGameAssetSound::~KGameAssetSound() = default;

} // namespace TS50
