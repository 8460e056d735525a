#include "game/assets/KGameAssetAnimation.h"

#include "core/sprite/TAnimatedTexture.h"

namespace TS50 {

KGameAssetAnimation::KGameAssetAnimation(const str& name)
    : KGameAsset(kAnimation, name), m_animation(TAnimatedTexture::Get(name, true)) {}

KGameAssetAnimation::~KGameAssetAnimation() = default;

void KGameAssetAnimation::Refresh() {
    m_animation = TAnimatedTexture::Get(GetName(), true);
}

} // namespace TS50
