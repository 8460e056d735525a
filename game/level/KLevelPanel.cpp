#include "game/level/KLevelPanel.h"

namespace TS50 {

KLevelPanel::KLevelPanel() = default;

KLevelPanel::~KLevelPanel() = default;

void KLevelPanel::Init() {}

bool KLevelPanel::HoldsLevelPaused() const {
    return false;
}

void KLevelPanel::SaveLastLevelUpgrades() {}

std::shared_ptr<KEntityUpdate> KLevelPanel::GetTutorialEntity() const {
    return nullptr;
}

} // namespace TS50
