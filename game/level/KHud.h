#pragma once

#include "game/level/KLevelHud.h"

#include <memory>

namespace TS50 {

class KGameSprite;
class KGameTextSprite;
class KProgressAnim;

// The level's heads-up display: the clock bar of the shop's day, the score to reach next, the level
// number, the score, "open" that turns to "Closed" at the end of the day, and a star on the panel
// for each score threshold passed, each lit by a short fill effect (with a chime while the level
// plays). At the end of the day a closed sign stands on the shop floor one layer below the player
// character. It holds no rules: the game data gives it the thresholds and the score, the customer
// handler the day's progress.
class KHud : public KLevelHud {
public:
    static constexpr const char* kPanelImage = "elements/hud/gameplayui";
    static constexpr const char* kStarImage = "elements/hud/star";
    static constexpr const char* kClockAnimation = "animations/filmstrip/hud/clock.xml";
    static constexpr const char* kClosedSignImage = "elements/elementclosedsign";
    static constexpr const char* kStarFillScript = "animations/fluidfx/star/starfill.lua";
    // The fill effect's life on the display's clock.
    static constexpr int kStarFillMilliseconds = 2000;
    // From this share of the day on, the shop is closed.
    static constexpr float kClosingProgress = 0.99f;

    KHud(std::weak_ptr<KStage> stage, const TVec2& position);
    ~KHud() override;

    // The clock, the panel and its texts.
    void Build() override;
    void SetGoal(int goal) override;
    // The score, the next threshold, and the stars for the thresholds reached that are not shown
    // yet (a falling score takes none away).
    void SetScore(int score, bool sounds) override;
    // Moves the clock; from 0.99 on the time reads "Closed" and the closed sign follows the player
    // character's depth (the palace hall has no sign).
    void SetDayProgress(float fraction) override;

    const std::shared_ptr<KProgressAnim>& GetClock() const { return m_clock; }
    const std::shared_ptr<KGameSprite>& GetPanel() const { return m_panel; }
    const std::shared_ptr<KGameSprite>& GetClosedSign() const { return m_closedSign; }
    const std::shared_ptr<KGameTextSprite>& GetScoreText() const { return m_scoreText; }
    const std::shared_ptr<KGameTextSprite>& GetGoalText() const { return m_goalText; }
    const std::shared_ptr<KGameTextSprite>& GetTimeText() const { return m_timeText; }

private:
    std::shared_ptr<KGameTextSprite> AddText(const char* key, const char* suffix, int size, const char* spec);
    void AddStar(int index, bool sounds);
    // The closed sign on the floor at the layer the player character's depth gives it.
    void PlaceClosedSign();

    std::shared_ptr<KGameSprite> m_panel;
    std::shared_ptr<KGameSprite> m_closedSign;
    std::shared_ptr<KGameTextSprite> m_scoreText;
    std::shared_ptr<KGameTextSprite> m_goalText;
    std::shared_ptr<KGameTextSprite> m_timeText;
    std::shared_ptr<KProgressAnim> m_clock;
};

} // namespace TS50
