#pragma once

#include "core/base/str.h"

#include <set>

namespace TS50 {

// One upgrade item of the upgrade shop for one level, as the item-price file gives it: its number
// (from 1, in file order), its price, the amount taken off the price while it is on sale, the first
// level that sells it and the levels that sell it on sale, with the three flags worked out against
// the level it was made for. Built once and not changed afterwards.
class KItemUpgrade {
public:
    KItemUpgrade(int number, int price, int saleDiscount, std::set<int> saleLevels, int unlockLevel,
                 int level);
    virtual ~KItemUpgrade();

    // "item" followed by the number, such as "item3".
    str GetName() const { return m_name; }
    int GetNumber() const { return m_number; }
    int GetPrice() const { return m_price; }
    // An amount of money, not a percentage: the shop and its icons subtract it from the price.
    int GetSaleDiscount() const { return m_saleDiscount; }
    int GetUnlockLevel() const { return m_unlockLevel; }
    const std::set<int>& GetSaleLevels() const { return m_saleLevels; }
    // The level is one of the sale levels.
    bool IsOnSale() const { return m_onSale; }
    // The level is at least the unlock level.
    bool IsUnlocked() const { return m_unlocked; }
    // The level is the unlock level.
    bool IsNew() const { return m_new; }

private:
    int m_number;
    int m_price;
    int m_saleDiscount;
    int m_unlockLevel;
    std::set<int> m_saleLevels;
    bool m_onSale;
    bool m_unlocked;
    bool m_new;
    str m_name;
};

} // namespace TS50
