// The level's score book: the score never goes below 0 and reaches the display, a kind's points by
// slot with the slot rules, and unlocking the next level for the current player.
#include "core/system/TPrefsDB.h"
#include "game/floor/ScoreKind.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelHud.h"
#include "game/level/KStage.h"
#include "game/progress/KEconomyHandler.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::support;

namespace {

TEST(GameDataTest, TheScoreStaysAtOrAboveZeroAndShowsOnTheDisplay) {
    TGameRig rig("gamedata");
    rig.Load();
    const std::shared_ptr<KStage> stage = rig.LoadLevel(2);
    const std::shared_ptr<KGameData> data = stage->GetGameData();
    EXPECT_EQ(data->GetGoals(), (std::vector<int>{0, 0, 0})) << "a level file without thresholds";
    EXPECT_EQ(data->GetEconomyHandler()->GetLevel(), 2);
    // 30 - 50 would be -20; the score stops at 0, and the display must show the same number.
    data->AddScore(30);
    data->AddScore(-50);
    EXPECT_EQ(data->GetScore(), 0);
    EXPECT_EQ(stage->GetHud()->GetScore(), 0);
    // The largest 32-bit int. Adding 5 more has to leave it there, since a plain sum would
    // overflow.
    data->AddScore(2147483647);
    data->AddScore(5);
    EXPECT_EQ(data->GetScore(), 2147483647) << "no wrap-around";
}

TEST(GameDataTest, PointsAreReadBySlot) {
    // The score table needs no level: the stage pointer is empty, and only Init() has to come
    // before the points are set.
    KGameData data{std::weak_ptr<KStage>()};
    data.Init();
    data.SetScore(40, 3, true, "", kScoreSeating);
    data.SetScore(30, 1, true, "", kScoreCheckout);
    struct Case {
        eScoreKind kind;
        int slot, points;
    } const cases[] = {
        {kScoreSeating, 3, 40},  {kScoreSeating, 2, 0},   {kScoreSeating, 4, 0},  {kScoreUnfilled, 0, 0},
        {kScoreCheckout, -1, 0}, {kScoreCheckout, 1, 30}, {eScoreKind(13), 0, 0}, {eScoreKind(-1), 0, 0},
    };
    // A slot has points only if they were set for exactly that slot: seating has 40 at 3 and
    // nothing at 2 or 4. Slot -1 and the kind values 13 and -1, which were given no points, must
    // read as 0.
    for (const Case& c : cases)
        EXPECT_EQ(data.GetScorePoints(c.kind, c.slot), c.points) << c.kind << ", " << c.slot;
}

TEST(GameDataTest, UnlockingOpensTheNextLevelForTheCurrentPlayer) {
    TGameRig rig("unlock");
    rig.Prefs().SetString("name", "Ada", 0, true);
    rig.Prefs().SetString("name", "Bo", 1, true);
    // Two players exist and the second, at index 1, is current. Winning level 12 opens 13 for that
    // player, and the player at index 0 must keep it closed.
    rig.Prefs().SetCurrentUser(1);
    KGameData{std::weak_ptr<KStage>()}.UnlockLevel(12);
    EXPECT_EQ(rig.Prefs().GetInt("unlocked_level13", 0, 1), 1);
    EXPECT_EQ(rig.Prefs().GetInt("unlocked_level13", 0, 0), 0);
}

} // namespace
