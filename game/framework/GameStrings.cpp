/*
 * Defines the shared texts once, so that source files using one refer to the same constant. The
 * header must stay included here: its extern declarations give these names external linkage, which
 * a const at namespace scope otherwise lacks.
 */
#include "game/framework/GameStrings.h"

namespace TS50 {

const char* const FontSerif = "fonts/fontserif.mvec";
const char* const FontItalic = "fonts/fontdesignosauritalic.mvec";
const char* const FontTitle = "fonts/fontquellstoneserifique.mvec";

const char* const kProgressScoreLevel = "score_level";
const char* const kProgressUnlockedLevel = "unlocked_level";
const char* const kProgressStartedVenue = "started_venue";
// Takes the venue first, then the medal: 2 and 1 give "achieved_venue2_medal1". Progress saved
// under a key is not found again once the key's text changes.
const char* const kProgressAchievedMedal = "achieved_venue%d_medal%d";
const char* const kProgressStarsLevel = "stars_level";
const char* const kProgressSpendMoneyLevel = "spend_money_level";
const char* const kProgressShopList = "mtstruct_shoplist_venue%d";
const char* const kProgressSpentStars = "spent_stars";
const char* const kProgressJewelsMedal = "exp_jewels_medal_venue%d";
const char* const kProgressRefillMedal = "refill_medal_venue%d";
const char* const kProgressChargeMedal = "charge_medal_venue%d";

const char* const kScorePlus = "+";
const char* const kScoreTimes = "x";
const char* const kFourSpaces = "    ";

const char* const kTutorialIdle = "IDLE";
const char* const kTutorialNextState = "nextstate";

const char* const kGameLogicRootName = "default";

} // namespace TS50
