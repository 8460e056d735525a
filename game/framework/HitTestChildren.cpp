/*
 * Finds the entity under a point by searching depth first against the drawing order, so that what
 * is drawn last is hit first.
 */
#include "game/framework/HitTestChildren.h"

#include "game/framework/KChildSnapshot.h"
#include "game/framework/KEntityDisplay.h"

namespace TS50 {

std::shared_ptr<KEntityDisplay> HitTestChildren(float x, float y, int threshold,
                                                std::weak_ptr<KEntityDisplay> entity) {
    const std::shared_ptr<KEntityDisplay> node = entity.lock();
    if (!node) return nullptr;
    {
        KChildSnapshot children(*node->GetChildren());
        // Counts down without wrapping the unsigned index: three children give 2, 1, 0, and none
        // skips the loop.
        for (size_t i = children.Size(); i-- > 0;)
            if (std::shared_ptr<KEntityDisplay> hit =
                    HitTestChildren(x, y, threshold, children.At(i)->GetSharedThis()))
                return hit;
    }
    if (node->IsVisible() && node->HitTest(static_cast<int>(x), static_cast<int>(y), threshold)) return node;
    return nullptr;
}

} // namespace TS50
