#pragma once

#include "core/base/str.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/KEntityInput.h"

#include <memory>
#include <vector>

namespace TS50 {

class KEconomyHandler;
class KStage;

// The level's score book: the running score (never below 0), the three score thresholds (goal,
// expert, super expert), the points each kind of scored action earns by slot (from the score file)
// and the level's economy. The heads-up display shows the goal and the score it holds.
class KGameData : public KEntityInput {
public:
    // The points of one kind, by slot (a variant of the action), and how it chains.
    struct sScore {
        std::vector<int> points{0};
        bool chained = false;
        // The score pop-up's text when its caller gives none.
        str text;
    };

    explicit KGameData(std::weak_ptr<KStage> stage);
    ~KGameData() override;

    // The score records and the economy of the level screen's level.
    void Init();

    // Stores the thresholds and shows the first on the heads-up display.
    void SetGoals(const std::vector<int>& goals);
    const std::vector<int>& GetGoals() const { return m_goals; }
    // Fills one slot of a kind's record, growing it as needed.
    void SetScore(int points, int slot, bool chained, const str& text, eScoreKind kind);
    // A negative slot reads slot 0; a slot past the record's end, or a kind out of range, gives 0.
    int GetScorePoints(eScoreKind kind, int slot) const;
    // Empty for a kind out of range.
    std::shared_ptr<sScore> GetScoreRecord(eScoreKind kind) const;
    // Adds to the score, never below 0, and shows it with sounds.
    void AddScore(int delta);
    int GetScore() const { return m_score; }
    // Replaces the score without showing it (a forced win scores its threshold).
    void SetCurrentScore(int score) { m_score = score < 0 ? 0 : score; }
    const std::shared_ptr<KEconomyHandler>& GetEconomyHandler() const { return m_economy; }
    // Opens the level after this one for the current player.
    void UnlockLevel(int level);

private:
    std::weak_ptr<KStage> m_stage;
    std::shared_ptr<KEconomyHandler> m_economy;
    std::vector<int> m_goals;
    int m_shownGoal = 0;
    int m_score = 0;
    std::vector<std::shared_ptr<sScore>> m_records;
};

} // namespace TS50
