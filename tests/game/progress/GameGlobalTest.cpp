// The progress store on a preferences database of the test's own: level globals, the medal rule,
// the scripts' functions and keys that would break SQL spliced into a statement.
#include "core/script/TWindowScript.h"
#include "core/system/TPrefsDB.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/MedalKind.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

// Checks the store from three sides: through its own calls, through a second TPrefsDB on the same
// file, and through Lua functions run by the rig's script. Level globals set with SetGlobal steer
// the medal rule, while the counts and flags it leaves are player entries read back with
// GetUserInt. SetUp must make a player current first, since those entries are kept for that
// player.
class GameGlobalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh database has no current player. If one were left over, this stops the test
        // before its body runs.
        ASSERT_EQ(rig.Prefs().GetCurrentUser(), -1);
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        store = KGameGlobal::GetInstance();
    }
    // Runs a Lua text and answers the global "result" as text.
    std::string Lua(const std::string& text) {
        // Clearing "result" first keeps a script that fails from passing with the previous answer.
        rig.Script()->DoLuaString(str(("result = nil; " + text).c_str()));
        return rig.Script()->GetGlobalString("result").CStr();
    }

    TGameRig rig{"gameglobal"};
    std::shared_ptr<KGameGlobal> store;
};

TEST_F(GameGlobalTest, LevelGlobalsReadAsNumbersWithDefaultsForEmptyText) {
    // Only empty or missing text gives the default. Other text is read from its leading digits, so
    // "3 jewels" is 3 and "fast" is 0, not 5; a number too large stops at the int maximum.
    store->SetGlobal("timeoutshowmedal", "");
    store->SetGlobal("medal4", "3 jewels");
    store->SetGlobal("walkingSpeed", "1.75");
    store->SetGlobal("text", "fast");
    store->SetGlobal("huge", "99999999999");
    EXPECT_EQ(store->GetGlobalInt("timeoutshowmedal", 5), 5) << "empty text";
    EXPECT_EQ(store->GetGlobalInt("missing", 5), 5);
    EXPECT_EQ(store->GetGlobalInt("medal4", 5), 3);
    EXPECT_EQ(store->GetGlobalInt("text", 5), 0) << "no number reads 0";
    EXPECT_EQ(store->GetGlobalInt("huge", 0), 2147483647);
    EXPECT_FLOAT_EQ(store->GetGlobalFloat("walkingSpeed"), 1.75f);
    EXPECT_EQ(store->GetGlobalFloat("missing"), 0.0f);
    store->SetGlobal("medal4", "4");
    EXPECT_EQ(store->GetGlobalInt("medal4", 0), 4) << "a later value replaces the earlier";
}

TEST_F(GameGlobalTest, AMedalIsAchievedExactlyOnce) {
    // The threshold's number matches the medal's, 4 here. Events one and two only count, the third
    // reaches 3 and achieves it, and the fourth finds the flag set and answers false.
    store->SetGlobal("medal4", "3");
    std::string answers;
    for (int event = 0; event < 4; ++event)
        answers += store->AchieveMedal(kMedalRefills, 2) ? 'T' : 'F';
    EXPECT_EQ(answers, "FFTF");
    EXPECT_EQ(store->GetUserInt("refill_medal_venue2", 0), 3) << "the fourth event stores nothing";
    EXPECT_EQ(store->GetUserInt("achieved_venue2_medal4", 0), 1);
    EXPECT_EQ(store->GetUserInt("refill_medal_venue1", 0), 0) << "venues count apart";

    // Without a threshold the first event achieves it, and counts nothing.
    EXPECT_TRUE(store->AchieveMedal(kMedalFineJewels, 3));
    EXPECT_FALSE(store->AchieveMedal(kMedalFineJewels, 3));
    EXPECT_EQ(store->GetUserInt("exp_jewels_medal_venue3", -1), -1);
    // The single-event medals ignore their thresholds.
    store->SetGlobal("medal2", "5");
    EXPECT_TRUE(store->AchieveMedal(kMedalBagChain, 1));
    EXPECT_FALSE(store->AchieveMedal(kMedalBagChain, 1));
    // Types just outside the medals' range are refused and leave no flag behind.
    for (int type : {0, 6})
        EXPECT_FALSE(store->AchieveMedal(type, 1)) << type;
    EXPECT_EQ(store->GetUserInt("achieved_venue1_medal0", -1), -1);
}

TEST_F(GameGlobalTest, ProgressIsCommittedAtOnceForTheCurrentPlayer) {
    store->SetUserInt("score_level3", 1200);
    store->SetUserString("mtstruct_shoplist_venue1", "1,2,3,4");
    // Another reader of the file sees it at once.
    TPrefsDB reader(false);
    // The store's own connection is still open, so a value seen here must already be committed.
    EXPECT_EQ(reader.GetInt("score_level3", 0, 0), 1200);
    EXPECT_EQ(reader.GetString("mtstruct_shoplist_venue1", "", 0), str("1,2,3,4"));
    EXPECT_EQ(reader.GetInt("score_level3", 0, TPrefsDB::kGlobals), 0) << "stored for the player";
}

TEST_F(GameGlobalTest, KeysAndValuesThatLookLikeSqlAreKeptAsText) {
    // The quote would close a spliced literal and let the rest run as a statement. The value tries
    // the same on the entries table, hence the check on the player's name at the end.
    const str key = "score_level1'; DROP TABLE players; --";
    const str value = "'); DELETE FROM entries; --";
    store->SetUserString(key, value);
    store->SetUserInt("stars_level\"2", 3);
    TPrefsDB reader(false);
    EXPECT_EQ(reader.GetString(key, "", 0), value);
    EXPECT_EQ(reader.GetInt("stars_level\"2", 0, 0), 3);
    EXPECT_EQ(reader.GetString("name", "", 0), str("Ada")) << "the player is still there";
}

TEST_F(GameGlobalTest, TheScriptsAskForStarsVenuesMedalsAndWhatToLoad) {
    store->SetUserInt("unlocked_level2", 1);
    store->SetUserInt("unlocked_level3", 1);
    store->SetUserInt("stars_level3", 2);
    store->SetUserInt("stars_level4", 3);
    EXPECT_EQ(Lua("result = getNumberOfStars(1)"), "-1") << "never unlocked";
    EXPECT_EQ(Lua("result = getNumberOfStars(2)"), "0") << "unlocked, never won";
    // Level 3.9 is cut to 3, not rounded to 4, which would answer -1.
    EXPECT_EQ(Lua("result = getNumberOfStars(3.9)"), "2");
    EXPECT_EQ(Lua("result = getNumberOfStars(4)"), "-1") << "stars without the level unlocked";
    EXPECT_EQ(store->GetLevelStars(4), 0);

    store->SetUserInt("started_venue2", 1);
    EXPECT_EQ(Lua("result = tostring(isVenueStarted(2)) .. tostring(isVenueStarted(3))"), "truefalse");
    // The threshold of 9 is ignored, so one event is enough. The swapped arguments below show that
    // the venue comes first, then the medal.
    store->SetGlobal("medal3", "9");
    store->AchieveMedal(kMedalTownSoldOut, 2);
    EXPECT_EQ(Lua("result = tostring(isMedalAchieved(2, 3)) .. tostring(isMedalAchieved(3, 2))"),
              "truefalse");

    EXPECT_EQ(
        Lua("gLoadAssets = 1; gLastLevelLoad = 'venue2'; gCurrentLevel = 13; result = tostring(needLoad())"),
        "false");
    // Lua globals last from call to call, so level 13, in venue 2, still holds here. Loading is
    // skipped only if gLoadAssets is set and the last load's name matches exactly, capitals
    // included.
    EXPECT_EQ(Lua("gLoadAssets = 0; result = tostring(needLoad())"), "true");
    EXPECT_EQ(Lua("gLoadAssets = 1; gLastLevelLoad = 'Venue2'; result = tostring(needLoad())"), "true");

    // With no lastLevel stored the current venue answers. Afterwards the last level decides, 24
    // giving venue 2 and 25 venue 3, until gNavigatingMetamap is set and the current venue counts
    // again.
    EXPECT_EQ(Lua("gCurrentVenue = 4; gNavigatingMetamap = 0; result = getLastPlayVenue()"), "4");
    store->SetUserInt("lastLevel", 24);
    EXPECT_EQ(Lua("result = getLastPlayVenue()"), "2");
    store->SetUserInt("lastLevel", 25);
    EXPECT_EQ(Lua("result = getLastPlayVenue()"), "3");
    EXPECT_EQ(Lua("gNavigatingMetamap = 1; result = getLastPlayVenue()"), "4");
}

TEST_F(GameGlobalTest, TheScriptFunctionsGoWithTheStore) {
    // The fixture's own reference goes first, or it would keep the store alive past
    // DestroyInstance.
    store.reset();
    KGameGlobal::DestroyInstance();
    EXPECT_EQ(Lua("result = type(needLoad) .. type(getNumberOfStars) .. type(isVenueStarted) .. "
                  "type(isMedalAchieved) .. type(getLastPlayVenue)"),
              "nilnilnilnilnil");
}

} // namespace
