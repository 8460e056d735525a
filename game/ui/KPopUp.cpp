#include "game/ui/KPopUp.h"

#include "game/framework/KMessages.h"

namespace TS50 {

KPopUp::KPopUp(int32_t lifetime) {
    if (lifetime > 0) AddMessage(1, str(), [this] { OnLifetimeEnd(); }, lifetime);
}

KPopUp::~KPopUp() = default;

void KPopUp::OnLifetimeEnd() {
    const std::shared_ptr<KEntityDisplay> parent = GetParent();
    KEntityUpdate* owner = parent ? parent->AsUpdate() : nullptr;
    if (!owner) return;
    GetMessages()->CancelAll();
    owner->RemoveChildLater(KEntityDisplay::GetSharedThis());
}

} // namespace TS50
