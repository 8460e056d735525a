#pragma once

#include "core/base/str.h"

#include <array>
#include <vector>

namespace TS50 {

// What the player bought in one venue's town, as the preferences keep it ("mtstruct_shoplist_venue"
// and the venue): one pair per purchase in the order of buying, the item's column F (0 to 8) and the
// jewel set into it J (4F+2 to 4F+4, the jewel buttons' numbers), all joined by commas ("3,14,0,2").
//
// The text comes back from the database, so it is read as untrusted: only pairs of plain decimal
// numbers that name an item and one of its own jewels count, and only the first pair of an item
// (the game writes one pair per item). Everything else is left out and counted as damaged, so that
// it neither sells an item nor counts towards the nine, and a list written again holds only the
// pairs that counted.
class KTownShopList {
public:
    static constexpr int kItemCount = 9;
    static constexpr int kJewelsPerItem = 3;

    struct sPurchase {
        int item = 0;
        int jewel = 0;
        bool operator==(const sPurchase&) const = default;
    };

    KTownShopList();

    static KTownShopList Parse(const str& text);
    // The database key of the venue's list.
    static str Key(int venue);
    // Whether the jewel is one of the item's three.
    static bool IsValid(int item, int jewel);

    // The pairs that counted, in the order they were bought.
    const std::vector<sPurchase>& GetPurchases() const { return m_purchases; }
    // Entries left out (a number alone at the end counts as one).
    int GetDamagedCount() const { return m_damaged; }
    bool IsSold(int item) const;
    // The jewel set into a sold item; 0 otherwise.
    int GetJewel(int item) const;
    // The count of items sold; all nine make the venue's list complete.
    int GetSoldCount() const { return static_cast<int>(m_purchases.size()); }

    // Records a purchase; false (nothing changes) for a pair that is not valid or an item sold.
    bool Add(int item, int jewel);
    // The list as it is stored.
    str Format() const;

private:
    void Accept(int item, int jewel);

    std::vector<sPurchase> m_purchases;
    std::array<int, kItemCount> m_jewels{};
    int m_damaged = 0;
};

} // namespace TS50
