/*
 * Each query gets a neutral answer here, so a panel that overrides nothing neither holds the level
 * paused, nor claims a click, nor offers a tutorial entity.
 */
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

void KLevelPanel::RefreshBarCounts() {}

bool KLevelPanel::IsConfirmButtonHit(int, int) {
    return false;
}

bool KLevelPanel::IsItemButtonHit(int, int, int) const {
    return false;
}

bool KLevelPanel::CloseScrollDialogAt(int, int) {
    return false;
}

} // namespace TS50
