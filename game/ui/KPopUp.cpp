/*
 * Construction schedules one delayed message, and its handler clears what is still pending and
 * asks the parent for the removal.
 */
#include "game/ui/KPopUp.h"

#include "game/framework/KMessages.h"

#include <memory>

namespace TS50 {

KPopUp::KPopUp(int32_t lifetime) : KEntityInput(str(), 0, true, TVec2(0, 0), {}) {
    if (lifetime > 0)
        AddMessage(
            1, str(), [this] { OnLifetimeEnd(); }, lifetime);
}

KPopUp::~KPopUp() = default;

void KPopUp::OnLifetimeEnd() {
    GetMessages()->CancelAll();
    const std::shared_ptr<KEntityDisplay> parent = GetParent();
    KEntityUpdate* owner = parent ? parent->AsUpdate() : nullptr;
    // The removal is deferred because this code runs inside the pop-up's own message.
    if (owner) owner->RemoveChildLater(KEntityDisplay::GetSharedThis());
}

} // namespace TS50
