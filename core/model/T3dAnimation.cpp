#include "core/model/T3dAnimation.h"

namespace TS50 {

const void* T3dAnimation::ClassId() {
    return reinterpret_cast<const void*>(&T3dAnimation::ClassId);
}

std::shared_ptr<T3dAnimation> DynamicCastTo3dAnimation(const std::shared_ptr<TAnimation>& animation) {
    // A class test answers true for an object whose sub-asset is a 3D animation as well: the object
    // itself is taken only when it is one.
    std::shared_ptr<TAnimation> current = animation;
    for (int depth = 0; current && depth < 16; ++depth) {
        if (auto found = std::dynamic_pointer_cast<T3dAnimation>(current)) return found;
        current = std::dynamic_pointer_cast<TAnimation>(current->GetSubAsset());
    }
    return nullptr;
}

} // namespace TS50
