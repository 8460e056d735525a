#pragma once

namespace TS50 {

// The kinds of scored action: the floor's objects score by them (KFloorStage::AddActionScore),
// the level's score book keeps its points by them, and the level reader's table names the entry of
// the score file that fills each.
enum eScoreKind : int {
    kScoreRequest = 0,
    kScoreUnfilled = 1,
    kScoreCheckout = 2,
    kScoreCheckoutLast = 3,
    kScoreCheckoutFullPatience = 4,
    kScoreTrash = 5,
    kScoreLostCustomer = 6,
    kScoreColorMatch = 7,
    kScoreBagOfJewels = 8,
    kScoreSeating = 9,
    kScoreStartOrder = 10,
    kScoreCabinetUpgrade = 11,
    kScoreCabinetRefill = 12,
    // How many kinds there are.
    kScoreKinds = 13
};

} // namespace TS50
