#include "game/level/KLevelStepTutorial.h"

namespace TS50 {

KLevelStepTutorial::KLevelStepTutorial() = default;

KLevelStepTutorial::~KLevelStepTutorial() = default;

void KLevelStepTutorial::Load() {}

bool KLevelStepTutorial::IsActive() const {
    return false;
}

int KLevelStepTutorial::GetStep() const {
    return 0;
}

bool KLevelStepTutorial::IsPopupShown() const {
    return false;
}

void KLevelStepTutorial::ShowPopup() {}

void KLevelStepTutorial::End(bool) {}

} // namespace TS50
