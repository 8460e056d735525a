#include "game/assets/KGameAssetImage.h"

#include "core/render/TTexture.h"

namespace TS50 {

KGameAssetImage::KGameAssetImage(const str& name) : KGameAsset(kImage, name), m_image(TTexture::Get(name)) {}

KGameAssetImage::~KGameAssetImage() = default;

void KGameAssetImage::Refresh() {
    m_image = TTexture::Get(GetName());
}

} // namespace TS50
