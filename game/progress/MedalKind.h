#pragma once

namespace TS50 {

// The medals a venue awards, by the number their progress keys, pictures, texts ("medal<number>")
// and level globals (the threshold "medal<number>") hold; KGameGlobal::AchieveMedal counts towards
// them.
enum eMedalKind : int {
    // Jewels of the finest grade handed to customers.
    kMedalFineJewels = 1,
    // A chain of bags handed to the assistant.
    kMedalBagChain = 2,
    // Everything the town sells in the venue bought.
    kMedalTownSoldOut = 3,
    // Showcases refilled.
    kMedalRefills = 4,
    // Customers checked out.
    kMedalCheckouts = 5,
};

// How many medals a venue awards, numbered from 1.
constexpr int kMedalKinds = kMedalCheckouts;

} // namespace TS50
