/*
 * Stores the walking speed and gives fixed answers to everything else: no character, no hit, no
 * bag and no held item.
 */
#include "game/level/KLevelPlayer.h"

#include <utility>

namespace TS50 {

KLevelPlayer::KLevelPlayer(std::weak_ptr<KStage> stage) : m_stage(std::move(stage)) {}

KLevelPlayer::~KLevelPlayer() = default;

void KLevelPlayer::CreatePlayer() {}

void KLevelPlayer::SetWalkingSpeed(float speed) {
    m_walkingSpeed = speed;
}

float KLevelPlayer::GetWalkingSpeed() const {
    return m_walkingSpeed;
}

void KLevelPlayer::AddAction(bool, const TVec2&, const std::shared_ptr<KMapObject>&, const TVec2&) {}

std::shared_ptr<KEntityInput> KLevelPlayer::GetCharacter() const {
    return nullptr;
}

bool KLevelPlayer::HitTestCharacter(int, int) const {
    return false;
}

void KLevelPlayer::ShowUpgradeHighlight() {}

void KLevelPlayer::HideUpgradeHighlight() {}

bool KLevelPlayer::HoldsItemOfType(int) const {
    return false;
}

int KLevelPlayer::CountFreeHands() const {
    // Has to agree with HoldsItemOfType and HoldsBag: nothing is held, so both hands count as
    // free. A derived class that overrides one of the three should keep the others in step.
    return 2;
}

void KLevelPlayer::SetSkipTake(bool) {}

std::shared_ptr<KEntityDisplay> KLevelPlayer::GetPlayerEntity() const {
    return nullptr;
}

bool KLevelPlayer::HoldsBag() const {
    return false;
}

} // namespace TS50
