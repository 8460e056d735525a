// The town's shop list as the preferences give it back. Whatever the text, what counts is a list of
// distinct items, each with one of its own jewels, no more than nine; written again it reads back
// the same, with nothing damaged.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "game/meta/town/KTownShopList.h"

#include <cstdint>
#include <set>
#include <string>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    // The database keeps texts without their zero bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const KTownShopList list = KTownShopList::Parse(str(text.c_str()));

    std::set<int> items;
    for (const KTownShopList::sPurchase& purchase : list.GetPurchases()) {
        if (!KTownShopList::IsValid(purchase.item, purchase.jewel)) __builtin_trap();
        if (!items.insert(purchase.item).second) __builtin_trap();
        if (list.GetJewel(purchase.item) != purchase.jewel) __builtin_trap();
    }
    if (list.GetSoldCount() > KTownShopList::kItemCount || list.GetDamagedCount() < 0) __builtin_trap();

    const KTownShopList again = KTownShopList::Parse(list.Format());
    if (!(again.GetPurchases() == list.GetPurchases()) || again.GetDamagedCount() != 0) __builtin_trap();
    return 0;
}
