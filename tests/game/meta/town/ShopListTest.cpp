// The town's shop list as the preferences give it back: what counts as a purchase, what is left out
// as damaged, and the text written again.
#include "game/meta/town/KTownShopList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;

namespace {

using Purchases = std::vector<KTownShopList::sPurchase>;

TEST(ShopListTest, OnlyAnItemWithOneOfItsOwnJewelsCountsAndOnlyOnce) {
    struct Case {
        const char* text;
        Purchases purchases;
        int damaged;
    } const cases[] = {
        {"", {}, 0},
        {"3,14,0,2", {{3, 14}, {0, 2}}, 0},
        {"8,34", {{8, 34}}, 0},
        // Numbers that name nothing: a jewel out of range, another item's jewel, an item past 8.
        {"3,99", {}, 2},
        {"3,2", {}, 2},
        {"9,38", {}, 2},
        {"0,0", {}, 2},
        // Text that is no plain number.
        {"-1,2", {}, 2},
        {" 0,2", {}, 2},
        {"0,2x", {}, 2},
        {"x,y", {}, 2},
        {"99999999999999999999,2", {}, 2},
        // An item bought twice: the first purchase stands.
        {"3,14,3,15", {{3, 14}}, 2},
        // A number alone at the end, and an empty entry that shifts the pairs after it.
        {"3,14,", {{3, 14}}, 1},
        {"3", {}, 1},
        {"3,14,,0,2", {{3, 14}}, 3},
        {",", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const KTownShopList list = KTownShopList::Parse(c.text);
        EXPECT_EQ(list.GetPurchases(), c.purchases);
        EXPECT_EQ(list.GetDamagedCount(), c.damaged);
        EXPECT_EQ(list.GetSoldCount(), static_cast<int>(c.purchases.size()));
        for (int item = 0; item < KTownShopList::kItemCount; ++item) {
            int jewel = 0;
            for (const KTownShopList::sPurchase& purchase : c.purchases)
                if (purchase.item == item) jewel = purchase.jewel;
            EXPECT_EQ(list.IsSold(item), jewel != 0) << item;
            EXPECT_EQ(list.GetJewel(item), jewel) << item;
        }
        // Written again, it holds what counted and reads back whole.
        const KTownShopList again = KTownShopList::Parse(list.Format());
        EXPECT_EQ(again.GetPurchases(), c.purchases);
        EXPECT_EQ(again.GetDamagedCount(), 0);
    }
}

TEST(ShopListTest, NineItemsMakeTheListCompleteButNineDamagedPairsDoNot) {
    std::string full, damaged;
    for (int item = 0; item < KTownShopList::kItemCount; ++item) {
        full += (item ? "," : "") + std::to_string(item) + "," + std::to_string(4 * item + 2 + item % 3);
        damaged += (item ? "," : "") + std::to_string(item) + ",1";
    }
    EXPECT_EQ(KTownShopList::Parse(full.c_str()).GetSoldCount(), 9);
    EXPECT_EQ(KTownShopList::Parse(damaged.c_str()).GetSoldCount(), 0);
    EXPECT_EQ(KTownShopList::Parse(damaged.c_str()).GetDamagedCount(), 18);
}

TEST(ShopListTest, APurchaseIsAddedOnlyForAnUnsoldItemWithItsOwnJewel) {
    KTownShopList list = KTownShopList::Parse("3,14");
    EXPECT_FALSE(list.Add(3, 15)) << "sold";
    EXPECT_FALSE(list.Add(0, 6)) << "item 1's jewel";
    EXPECT_FALSE(list.Add(-1, 1));
    EXPECT_TRUE(list.Add(0, 2));
    EXPECT_EQ(std::string(list.Format().CStr()), "3,14,0,2");
    EXPECT_EQ(std::string(KTownShopList::Key(2).CStr()), "mtstruct_shoplist_venue2");
}

} // namespace
