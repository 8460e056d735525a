/*
 * Turns the stored text of a venue's purchases into a list that can be queried and extended, and
 * back into text. Parse and Add run the same checks, IsValid and IsSold, before Accept, which
 * updates the ordered pairs and the jewel table by item together. Format reads the pairs, while
 * IsSold and GetJewel read the table, so the two must never drift apart.
 */
#include "game/meta/town/KTownShopList.h"

#include "game/framework/GameStrings.h"

#include <string>
#include <string_view>

namespace TS50 {

namespace {

// Plain decimal digits and small enough to be a jewel's number; anything else is no number.
constexpr size_t kMaxDigits = 4;

// The length limit keeps the value at 9999 or less, so the multiplication cannot overflow. On
// false, value may hold a partial number ("12a" leaves 12), so use it only after true.
bool ReadNumber(std::string_view text, int& value) {
    if (text.empty() || text.size() > kMaxDigits) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

KTownShopList::KTownShopList() = default;

str KTownShopList::Key(int venue) {
    return str::Printf(kProgressShopList, venue);
}

bool KTownShopList::IsValid(int item, int jewel) {
    if (item < 0 || item >= kItemCount) return false;
    // Item 3 starts at 4 * 3 + 2 = 14 and so takes jewels 14 to 16. The lowest valid jewel is 2,
    // which leaves 0 free to mean "not sold" in m_jewels.
    const int first = 4 * item + 2;
    return jewel >= first && jewel < first + kJewelsPerItem;
}

KTownShopList KTownShopList::Parse(const str& text) {
    KTownShopList list;
    const std::string_view all(text.CStr(), static_cast<size_t>(text.ByteLength()));
    // Without this return, the split below would yield one empty entry and count it as damaged.
    if (all.empty()) return list;
    // The entries between commas, taken two at a time.
    std::vector<std::string_view> entries;
    for (size_t start = 0;;) {
        const size_t comma = all.find(',', start);
        entries.push_back(
            all.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    size_t i = 0;
    // Pairs go by position, with no search for the next good one: "3,14,7,0,2" accepts 3,14, drops
    // 7,0 and leaves 2 over, which makes three damaged entries.
    for (; i + 1 < entries.size(); i += 2) {
        int item = 0;
        int jewel = 0;
        if (ReadNumber(entries[i], item) && ReadNumber(entries[i + 1], jewel) && IsValid(item, jewel) &&
            !list.IsSold(item))
            list.Accept(item, jewel);
        else
            list.m_damaged += 2;
    }
    if (i < entries.size()) ++list.m_damaged;
    return list;
}

bool KTownShopList::IsSold(int item) const {
    return GetJewel(item) != 0;
}

int KTownShopList::GetJewel(int item) const {
    if (item < 0 || item >= kItemCount) return 0;
    return m_jewels[static_cast<size_t>(item)];
}

bool KTownShopList::Add(int item, int jewel) {
    if (!IsValid(item, jewel) || IsSold(item)) return false;
    Accept(item, jewel);
    return true;
}

// Checks nothing itself: the item indexes the array directly, so callers must have passed IsValid
// and IsSold first.
void KTownShopList::Accept(int item, int jewel) {
    m_purchases.push_back({item, jewel});
    m_jewels[static_cast<size_t>(item)] = jewel;
}

str KTownShopList::Format() const {
    std::string text;
    for (const sPurchase& purchase : m_purchases) {
        if (!text.empty()) text += ',';
        text += std::to_string(purchase.item) + ',' + std::to_string(purchase.jewel);
    }
    return str(text.c_str());
}

} // namespace TS50
