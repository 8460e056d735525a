#include "game/level/KLevelPanel.h"

namespace TS50 {

KLevelPanel::KLevelPanel() = default;

KLevelPanel::~KLevelPanel() = default;

void KLevelPanel::Init() {}

bool KLevelPanel::HoldsLevelPaused() const {
    return false;
}

} // namespace TS50
