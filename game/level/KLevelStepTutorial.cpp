/*
 * Gives the answers of a lesson that is not running: inactive, no box, and step 0, which lies
 * outside the steps counted from 1. Calls that would load, move or end a lesson store nothing, so
 * these answers stay the same whatever order the calls come in.
 */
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

str KLevelStepTutorial::GetCurrentStepId() const {
    return str();
}

void KLevelStepTutorial::ReportAction(const str&) {}

void KLevelStepTutorial::AdvanceStep() {}

void KLevelStepTutorial::ShowTryAgain() {}

void KLevelStepTutorial::SetActive(bool) {}

void KLevelStepTutorial::SetStep(int) {}

bool KLevelStepTutorial::IsSetAside() const {
    return false;
}

void KLevelStepTutorial::End(bool) {}

void KLevelStepTutorial::SetShopFinished() {}

std::shared_ptr<KEntityDisplay> KLevelStepTutorial::GetPopup() const {
    return nullptr;
}

} // namespace TS50
