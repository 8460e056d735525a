#pragma once

namespace TS50 {

// The upgrade shop's items by their number: the order of the item-price file, the names of their
// icons and texts ("item<number>"), the item the shop drags (KShopDrag) and the upgrades a level
// remembers for the next. The waiting customers take the tea, the chocolates and the bouquet; the
// player character the slippers, the watch and the sandal; a chair the cushion, the armchair and
// the throne; a showcase a new stand (bronze, silver, gold) or a refill of its stands (the pouches
// and the casket).
enum eUpgradeItem : int {
    kUpgradeTea = 1,
    kUpgradeChocolates = 2,
    kUpgradeSlippers = 3,
    kUpgradeWatch = 4,
    kUpgradeCushion = 5,
    kUpgradeArmchair = 6,
    kUpgradeThrone = 7,
    kUpgradeBronzeStand = 8,
    kUpgradeBouquet = 9,
    kUpgradeSandal = 10,
    kUpgradeSilverStand = 11,
    kUpgradeGoldStand = 12,
    // A pouch with one jewel, one with two, a casket.
    kUpgradeOneJewel = 13,
    kUpgradeTwoJewels = 14,
    kUpgradeCasket = 15,
};

// How many items the shop sells, numbered from 1.
constexpr int kUpgradeItems = 15;

// What an item is dropped on.
enum class eUpgradeTarget { kCustomers, kPlayer, kChairs, kShowcases, kNone };

constexpr eUpgradeTarget UpgradeTargetOf(int item) {
    switch (item) {
    case kUpgradeTea:
    case kUpgradeChocolates:
    case kUpgradeBouquet:
        return eUpgradeTarget::kCustomers;
    case kUpgradeSlippers:
    case kUpgradeWatch:
    case kUpgradeSandal:
        return eUpgradeTarget::kPlayer;
    case kUpgradeCushion:
    case kUpgradeArmchair:
    case kUpgradeThrone:
        return eUpgradeTarget::kChairs;
    case kUpgradeBronzeStand:
    case kUpgradeSilverStand:
    case kUpgradeGoldStand:
    case kUpgradeOneJewel:
    case kUpgradeTwoJewels:
    case kUpgradeCasket:
        return eUpgradeTarget::kShowcases;
    default:
        return eUpgradeTarget::kNone;
    }
}

} // namespace TS50
