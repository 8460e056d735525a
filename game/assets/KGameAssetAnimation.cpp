/*
 * Fetches the animated texture by the record's name, in the constructor or, for kWhenAsked, not
 * before the first call of Refresh.
 */
#include "game/assets/KGameAssetAnimation.h"

#include "core/sprite/TAnimatedTexture.h"

namespace TS50 {

KGameAssetAnimation::KGameAssetAnimation(const str& name, KMediaRead read) : KGameAsset(kAnimation, name) {
    if (read == KMediaRead::kAtOnce) Refresh();
}

KGameAssetAnimation::~KGameAssetAnimation() = default;

void KGameAssetAnimation::Refresh() {
    m_animation = TAnimatedTexture::Get(GetName(), true);
}

} // namespace TS50
