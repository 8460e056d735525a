#pragma once

#include "core/base/TVec2.h"
#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

class KStage;

// The heads-up display as the level screen and its game data hold it: it is built once it hangs
// under the level screen and shows the goal and the score it is given. This base keeps the two
// numbers and draws nothing; the display's own class derives from it and the level's parts
// (KLevelParts::hud) make it.
class KLevelHud : public KEntityInput {
public:
    KLevelHud(std::weak_ptr<KStage> stage, const TVec2& position);
    ~KLevelHud() override;

    virtual void Build();
    virtual void SetGoal(int goal);
    // With sounds on, passing a star threshold may chime.
    virtual void SetScore(int score, bool sounds);

    int GetGoal() const { return m_goal; }
    int GetScore() const { return m_score; }
    std::shared_ptr<KStage> GetStage() const { return m_stage.lock(); }

private:
    std::weak_ptr<KStage> m_stage;
    int m_goal = 0;
    int m_score = 0;
};

} // namespace TS50
