// A level's money: the budget from the venue's earlier best scores less the money spent there,
// results stored only when better, the stars the town may still spend, and an upgrade item's flags
// against the level it was made for.
#include "core/system/TPrefsDB.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

// Fills a player's stored progress with round numbers and compares what KEconomyHandler makes of
// them with sums done by hand. SetUp makes player 0 current, Store writes entries such as
// "score_level14", and the handlers read and save the same entries through the shared KGameGlobal,
// so a later write changes what the next question answers. The item test stores nothing: there
// only the level given to the handler varies.
class EconomyTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        progress = KGameGlobal::GetInstance();
    }
    void Store(const char* prefix, int level, int value) {
        progress->SetUserInt(str(prefix) + str::FromInt(level), value);
    }

    // Declared before progress and so destroyed after it: the fixture's hold on the store ends
    // before the rig goes.
    TGameRig rig{"economy"};
    std::shared_ptr<KGameGlobal> progress;
};

TEST_F(EconomyTest, TheBudgetIsTheVenuesEarlierScoresLessWhatWasSpentThere) {
    // Each level nets 90 times its number: level 14 gets 90 * 13 = 1170, level 24 gets 90 * (13 +
    // ... + 23) = 90 * 198 = 17820. Level 25 follows 24 filled levels and still gets 0, as they
    // belong to other venues.
    for (int level = 1; level <= 24; ++level) {
        Store("score_level", level, 100 * level);
        Store("spend_money_level", level, 10 * level);
    }
    struct Case {
        int level, budget;
    } const cases[] = {
        {1, 0},      {13, 0},    {25, 0}, {37, 0}, {49, 0}, // a venue's first level starts with nothing
        {2, 90},     {14, 1170},                            // the level before alone
        {24, 17820},                                        // levels 13 to 23
        {0, 0},      {-5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEconomyHandler(c.level).GetBudget(), c.budget) << c.level;

    Store("score_level", 1, 1500);
    Store("spend_money_level", 1, 400);
    KEconomyHandler second(2);
    EXPECT_EQ(second.GetBudget(), 1100);
    // The venue's scores, a plain sum from its first level.
    EXPECT_EQ(KEconomyHandler::SumVenueScores(14), 1300 + 1400);
    // Both sums include the level asked about, while the budget stops one level before it.
    EXPECT_EQ(KEconomyHandler::SumVenueScores(13), 1300);
    EXPECT_EQ(KEconomyHandler::SumSpentMoney(3), 400 + 20 + 30);
}

TEST_F(EconomyTest, ResultsAreStoredOnlyWhenBetterButSpentMoneyAlways) {
    Store("score_level", 5, 1000);
    Store("stars_level", 5, 2);
    Store("spend_money_level", 5, 300);
    KEconomyHandler handler(5);
    handler.SaveLevelScore(900);
    handler.SaveLevelStars(1);
    EXPECT_EQ(KEconomyHandler::GetLevelScore(5), 1000);
    EXPECT_EQ(progress->GetUserInt("stars_level5", 0), 2);
    handler.SaveLevelScore(1100);
    handler.SaveLevelStars(3);
    EXPECT_EQ(KEconomyHandler::GetLevelScore(5), 1100);
    EXPECT_EQ(progress->GetUserInt("stars_level5", 0), 3);
    // This handler bought nothing, so 0 replaces the stored 300. Keeping the larger value, as for
    // scores, would go on charging later levels for money the latest play did not spend.
    handler.SaveSpentMoney();
    EXPECT_EQ(KEconomyHandler::GetSpentMoney(5), 0) << "nothing bought replaces the larger value";
}

TEST_F(EconomyTest, TheTownsStarsAreThoseOfTheVenuesSoFarLessTheSpentNeverBelowZero) {
    for (int level : {1, 12, 24, 25}) {
        Store("unlocked_level", level, 1);
        Store("stars_level", level, 3);
    }
    Store("stars_level", 2, 3); // never unlocked: counts nothing
    // The fraction is dropped, giving venue 2: levels 1, 12 and 24 count 3 * 3 = 9, and level 25
    // lies outside.
    rig.SetGlobalNumber("gCurrentVenue", 2.9);
    EXPECT_EQ(KEconomyHandler::GetAvailableStars(), 9) << "levels 1 to 24";
    progress->SetUserInt("spent_stars", 12);
    EXPECT_EQ(KEconomyHandler::GetAvailableStars(), 0) << "not -3";
    // Far beyond the int range, yet held to the last venue, so level 25 joins in: 4 * 3 = 12.
    rig.SetGlobalNumber("gCurrentVenue", 1e12);
    progress->SetUserInt("spent_stars", 0);
    EXPECT_EQ(KEconomyHandler::GetAvailableStars(), 12) << "no venue beyond the last";
}

TEST_F(EconomyTest, AnItemsFlagsFollowTheLevelItWasMadeFor) {
    struct Case {
        int level;
        bool unlocked, isNew, onSale;
    } const cases[] = {{13, false, false, false}, {14, true, true, false}, {15, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        KEconomyHandler handler(c.level);
        // Made available at level 14 with 15 among its sale levels: locked at 13, new only at 14,
        // on sale at 15.
        handler.AddItemUpgrade(3, 250, 40, {15, 18}, 14);
        handler.AddItemUpgrade(3, 300, 40, {15, 18}, 14);
        const std::shared_ptr<KItemUpgrade> item = handler.GetItemUpgrade(3);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetPrice(), 300) << "a later item of the number replaces the earlier";
        EXPECT_STREQ(item->GetName().CStr(), "item3");
        EXPECT_EQ(item->IsUnlocked(), c.unlocked);
        EXPECT_EQ(item->IsNew(), c.isNew);
        EXPECT_EQ(item->IsOnSale(), c.onSale);
        EXPECT_FALSE(handler.GetItemUpgrade(4));
        EXPECT_EQ(handler.GetItemUpgrades().size(), 1u) << "asking for a missing item files nothing";
    }
}

} // namespace
