/*
 * Answers type queries by comparing function addresses, passing those the animation's own tags
 * don't match to its sub-asset.
 */
#include "core/sprite/TAnimation.h"

namespace TS50 {

const void* TAnimation::GetTypeTag() {
    return reinterpret_cast<const void*>(&TAnimation::GetTypeTag);
}

bool TAnimation::IsA(TClassId id) const {
    if (id == &TAnimation::GetTypeTag || TAsset::IsA(id)) return true;
    const std::shared_ptr<TAsset> sub = GetSubAsset();
    return sub && sub->IsA(id);
}

} // namespace TS50
