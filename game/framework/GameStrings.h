#pragma once

namespace TS50 {

// Texts that many of the game's source files share.

// Vector fonts.
extern const char* const FontSerif;  // popup button labels, level-screen texts
extern const char* const FontItalic; // popup body texts
extern const char* const FontTitle;  // the level's display, intro, result and medal texts

// Keys of player progress in the preferences database ("%d" takes a venue or medal number).
extern const char* const kProgressScoreLevel;      // "score_level"
extern const char* const kProgressUnlockedLevel;   // "unlocked_level"
extern const char* const kProgressStartedVenue;    // "started_venue"
extern const char* const kProgressAchievedMedal;   // "achieved_venue%d_medal%d"
extern const char* const kProgressStarsLevel;      // "stars_level"
extern const char* const kProgressSpendMoneyLevel; // "spend_money_level"
extern const char* const kProgressShopList;        // "mtstruct_shoplist_venue%d"
extern const char* const kProgressSpentStars;      // "spent_stars"
extern const char* const kProgressJewelsMedal;     // "exp_jewels_medal_venue%d"
extern const char* const kProgressRefillMedal;     // "refill_medal_venue%d"
extern const char* const kProgressChargeMedal;     // "charge_medal_venue%d"

// The score popup's texts.
extern const char* const kScorePlus;  // "+"
extern const char* const kScoreTimes; // "x"
extern const char* const kFourSpaces; // "    "

// The tutorial's state names.
extern const char* const kTutorialIdle;      // "IDLE"
extern const char* const kTutorialNextState; // "nextstate"

// The name under which the game-logic root is registered.
extern const char* const kGameLogicRootName; // "default"

} // namespace TS50
