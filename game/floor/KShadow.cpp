/*
 * Looks its picture up in the game library; if no image asset is found there, the sprite's texture
 * stays unset.
 */
#include "game/floor/KShadow.h"

#include "core/sprite/TSprite.h"
#include "game/assets/KGameAssetImage.h"
#include "game/assets/KGameLibrary.h"

namespace TS50 {

KShadow::KShadow() {
    SetName("shadow");
    auto image = std::dynamic_pointer_cast<KGameAssetImage>(KGameLibrary::GetInstance()->GetAsset(kImage));
    if (image) GetSprite()->SetTexture(image->GetImage());
}

KShadow::~KShadow() = default;

} // namespace TS50
