#pragma once

#include <map>
#include <memory>
#include <set>

namespace TS50 {

class KItemUpgrade;

// One level's money and prices. Money buys shop upgrades and belongs to a venue: a level's budget
// is what the player's best scores in the venue's earlier levels brought in, less what was spent
// in them, and nothing on a venue's first level. The handler also holds the level's upgrade items
// and the town's star prices (both filled by the level reader for the level's venue), and stores
// the level's score, stars and spent money in the player's progress when the level is won.
class KEconomyHandler {
public:
    explicit KEconomyHandler(int level);
    virtual ~KEconomyHandler();

    // The budget again, from the stored progress.
    void ComputeBudget();

    // The player's stored best score and spent money of a level (0 when none).
    static int GetLevelScore(int level);
    static int GetSpentMoney(int level);
    // Sums over the levels of the level's venue from its first level through the level itself.
    static int SumVenueScores(int level);
    static int SumSpentMoney(int level);

    // Each stores the value under this handler's level when it beats the stored one.
    void SaveLevelScore(int score);
    void SaveLevelStars(int stars);
    // Always stores what was spent, replacing the stored value.
    void SaveSpentMoney();

    // Files item "item<number>" with the flags worked out for this level, replacing an earlier
    // item of that number.
    void AddItemUpgrade(int number, int price, int saleDiscount, const std::set<int>& saleLevels,
                        int unlockLevel);
    // Empty when the level's venue has no such item.
    std::shared_ptr<KItemUpgrade> GetItemUpgrade(int number) const;
    const std::map<int, std::shared_ptr<KItemUpgrade>>& GetItemUpgrades() const { return m_items; }

    // The town's star prices, entry (from 1) to price.
    std::map<int, int>& StarPrices() { return m_starPrices; }

    // Stars earned over the levels up to the end of the venue "gCurrentVenue" names, less the
    // stars spent; never below 0.
    static int GetAvailableStars();

    int GetLevel() const { return m_level; }
    // Money the shop may still spend in this level, and money it spent; the shop changes both as
    // it sells and takes back.
    int GetBudget() const { return m_budget; }
    void SetBudget(int budget) { m_budget = budget; }
    int GetSpent() const { return m_spent; }
    void SetSpent(int spent) { m_spent = spent; }

private:
    int m_level;
    int m_budget = 0;
    int m_spent = 0;
    std::map<int, int> m_starPrices;
    std::map<int, std::shared_ptr<KItemUpgrade>> m_items;
};

} // namespace TS50
