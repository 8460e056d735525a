/*
 * Keeps a level's score, thresholds and points table, and passes changes of goal and score to the
 * heads-up display. Init makes one record for each score kind, so SetScore stores nothing before
 * it has run. The stage is held weakly, and the display is updated only while both the stage and
 * its display exist.
 */
#include "game/level/KGameData.h"

#include "game/framework/GameStrings.h"
#include "game/level/KLevelHud.h"
#include "game/level/KStage.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace TS50 {

KGameData::KGameData(std::weak_ptr<KStage> stage) : m_stage(std::move(stage)) {
    // Until other thresholds are set, a score of 1 reaches all three.
    SetGoals({1, 1, 1});
}

KGameData::~KGameData() = default;

void KGameData::Init() {
    // Running Init again discards the points stored so far.
    m_records.clear();
    for (int kind = 0; kind < kScoreKinds; ++kind)
        m_records.push_back(std::make_shared<sScore>());
    const std::shared_ptr<KStage> stage = m_stage.lock();
    m_economy = std::make_shared<KEconomyHandler>(stage ? stage->GetLevelNumber() : 0);
}

void KGameData::SetGoals(const std::vector<int>& goals) {
    m_goals = goals;
    const std::shared_ptr<KStage> stage = m_stage.lock();
    const std::shared_ptr<KLevelHud> hud = stage ? stage->GetHud() : nullptr;
    if (hud && static_cast<size_t>(m_shownGoal) < m_goals.size()) hud->SetGoal(m_goals[m_shownGoal]);
}

void KGameData::SetScore(int points, int slot, bool chained, const str& text, eScoreKind kind) {
    const std::shared_ptr<sScore> record = GetScoreRecord(kind);
    if (!record || slot < 0) return;
    // Slots skipped over are filled with 0: writing slot 3 of a new record makes four slots, and
    // slots 1 and 2 read 0.
    if (record->points.size() < static_cast<size_t>(slot) + 1)
        record->points.resize(static_cast<size_t>(slot) + 1, 0);
    record->points[static_cast<size_t>(slot)] = points;
    // These two belong to the whole record, so the last slot written decides them for the kind.
    record->chained = chained;
    record->text = text;
}

int KGameData::GetScorePoints(eScoreKind kind, int slot) const {
    const std::shared_ptr<sScore> record = GetScoreRecord(kind);
    if (!record) return 0;
    const size_t at = slot < 0 ? 0 : static_cast<size_t>(slot);
    return at < record->points.size() ? record->points[at] : 0;
}

std::shared_ptr<KGameData::sScore> KGameData::GetScoreRecord(eScoreKind kind) const {
    return kind >= 0 && static_cast<size_t>(kind) < m_records.size() ? m_records[static_cast<size_t>(kind)]
                                                                     : nullptr;
}

void KGameData::AddScore(int delta) {
    // The sum is taken in 64 bits so that it cannot overflow before the clamp. A score of 30 with
    // a delta of -50 becomes 0.
    const int64_t sum = static_cast<int64_t>(m_score) + delta;
    m_score = static_cast<int>(std::clamp<int64_t>(sum, 0, INT_MAX));
    const std::shared_ptr<KStage> stage = m_stage.lock();
    if (const std::shared_ptr<KLevelHud> hud = stage ? stage->GetHud() : nullptr)
        hud->SetScore(m_score, true);
}

void KGameData::UnlockLevel(int level) {
    // Level 4 sets the key that ends in 5. The long long addition cannot overflow even for the
    // largest int.
    KGameGlobal::GetInstance()->SetUserInt(str::Printf("%s%lld", kProgressUnlockedLevel, level + 1LL), 1);
}

} // namespace TS50
