/*
 * Works out what a level may spend in the shop from the scores and spending stored for the earlier
 * levels of its venue. The budget is set at construction and stays until ComputeBudget or
 * SetBudget is called, so progress saved later does not change it by itself. Stored amounts live
 * in the KGameGlobal store; this object keeps only the working figures and the price tables.
 */
#include "game/progress/KEconomyHandler.h"

#include "game/framework/GameStrings.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace TS50 {

namespace {

str Numbered(const char* prefix, int number) {
    return str(prefix) + str::FromInt(number);
}

int Clamped(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The counter is 64 bits wide so that ++at cannot overflow when level is INT_MAX, and the wide sum
// lets ComputeBudget subtract two totals before anything is clamped.
int64_t SumOverVenue(int level, int (*read)(int)) {
    int64_t sum = 0;
    for (int64_t at = FirstLevelOfVenue(VenueOfLevel(level)); at <= level; ++at)
        sum += read(static_cast<int>(at));
    return sum;
}

// Stores the value under the key when it beats the stored one.
void SaveWhenBetter(const str& key, int value) {
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    if (value > progress->GetUserInt(key, 0)) progress->SetUserInt(key, value);
}

} // namespace

KEconomyHandler::KEconomyHandler(int level) : m_level(level) {
    ComputeBudget();
}

KEconomyHandler::~KEconomyHandler() = default;

void KEconomyHandler::ComputeBudget() {
    // A venue's first level carries no money over; for a later level, m_level - 1 lies in the same
    // venue, which the sums below rely on.
    if (OpensVenue(m_level) || m_level < 1) {
        m_budget = 0;
        return;
    }
    // In a venue's third level, scores of 500 and 700 with 300 spent earlier give 1200 - 300 =
    // 900. The result is not held at 0, so it is negative when more was spent than scored.
    m_budget = Clamped(SumOverVenue(m_level - 1, &GetLevelScore) - SumOverVenue(m_level - 1, &GetSpentMoney));
}

int KEconomyHandler::GetLevelScore(int level) {
    return KGameGlobal::GetInstance()->GetUserInt(Numbered(kProgressScoreLevel, level), 0);
}

int KEconomyHandler::GetSpentMoney(int level) {
    return KGameGlobal::GetInstance()->GetUserInt(Numbered(kProgressSpendMoneyLevel, level), 0);
}

int KEconomyHandler::SumVenueScores(int level) {
    return Clamped(SumOverVenue(level, &GetLevelScore));
}

int KEconomyHandler::SumSpentMoney(int level) {
    return Clamped(SumOverVenue(level, &GetSpentMoney));
}

void KEconomyHandler::SaveLevelScore(int score) {
    SaveWhenBetter(Numbered(kProgressScoreLevel, m_level), score);
}

void KEconomyHandler::SaveLevelStars(int stars) {
    SaveWhenBetter(Numbered(kProgressStarsLevel, m_level), stars);
}

void KEconomyHandler::SaveSpentMoney() {
    KGameGlobal::GetInstance()->SetUserInt(Numbered(kProgressSpendMoneyLevel, m_level), m_spent);
}

void KEconomyHandler::AddItemUpgrade(int number, int price, int saleDiscount, const std::set<int>& saleLevels,
                                     int unlockLevel) {
    m_items[number] =
        std::make_shared<KItemUpgrade>(number, price, saleDiscount, saleLevels, unlockLevel, m_level);
}

std::shared_ptr<KItemUpgrade> KEconomyHandler::GetItemUpgrade(int number) const {
    const auto found = m_items.find(number);
    return found == m_items.end() ? nullptr : found->second;
}

int KEconomyHandler::GetAvailableStars() {
    const int venue = CurrentVenue();
    // Star counts over more venues than there are stop at the last level.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(kLevelsPerVenue) * venue, kLastLevel);
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    int64_t total = 0;
    for (int64_t level = 1; level <= last; ++level)
        total += progress->GetLevelStars(static_cast<int>(level));
    // With 40 stars earned and 12 spent this leaves 28; locked levels added 0 above.
    total -= progress->GetUserInt(kProgressSpentStars, 0);
    return Clamped(std::max<int64_t>(total, 0));
}

} // namespace TS50
