/*
 * Fetches the texture by the record's name, while constructing or, for kWhenAsked, first in
 * Refresh.
 */
#include "game/assets/KGameAssetImage.h"

#include "core/render/TTexture.h"

namespace TS50 {

KGameAssetImage::KGameAssetImage(const str& name, KMediaRead read) : KGameAsset(kImage, name) {
    if (read == KMediaRead::kAtOnce) Refresh();
}

KGameAssetImage::~KGameAssetImage() = default;

void KGameAssetImage::Refresh() {
    m_image = TTexture::Get(GetName());
}

} // namespace TS50
