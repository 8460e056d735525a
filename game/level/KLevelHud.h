#pragma once

#include "core/base/TVec2.h"
#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

class KStage;

// The heads-up display as the level screen, its game data and the customer handler hold it: it is
// built once it hangs under the level screen and shows the goal, the score and the day's progress
// it is given. This base keeps the numbers and draws nothing; the display itself (KHud) derives
// from it and the level's parts (KLevelParts::hud) make it.
class KLevelHud : public KEntityInput {
public:
    KLevelHud(std::weak_ptr<KStage> stage, const TVec2& position);
    ~KLevelHud() override;

    virtual void Build();
    virtual void SetGoal(int goal);
    // With sounds on, passing a star threshold may chime.
    virtual void SetScore(int score, bool sounds);
    // The share of the day gone, 0 to 1 (the share of the level's customers that came in).
    virtual void SetDayProgress(float fraction);

    int GetGoal() const { return m_goal; }
    int GetScore() const { return m_score; }
    float GetDayProgress() const { return m_dayProgress; }
    std::shared_ptr<KStage> GetStage() const { return m_stage.lock(); }

private:
    std::weak_ptr<KStage> m_stage;
    int m_goal = 0;
    int m_score = 0;
    float m_dayProgress = 0.0f;
};

} // namespace TS50
