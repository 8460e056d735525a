/*
 * Keeps the latest goal, score and share of the day as given, with no clamping, so the getters
 * return exactly what was last set.
 */
#include "game/level/KLevelHud.h"

#include <utility>

namespace TS50 {

KLevelHud::KLevelHud(std::weak_ptr<KStage> stage, const TVec2& position)
    : KEntityInput(str(), 0, true, position, {}), m_stage(std::move(stage)) {}

KLevelHud::~KLevelHud() = default;

void KLevelHud::Build() {}

void KLevelHud::SetGoal(int goal) {
    m_goal = goal;
}

void KLevelHud::SetScore(int score, bool) {
    m_score = score;
}

void KLevelHud::SetDayProgress(float fraction) {
    m_dayProgress = fraction;
}

} // namespace TS50
