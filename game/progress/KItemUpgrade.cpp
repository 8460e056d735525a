/*
 * Builds a shop item whose sale, unlock and new flags are fixed for one level.
 */
#include "game/progress/KItemUpgrade.h"

#include <utility>

namespace TS50 {

// The flags test m_saleLevels, not the moved-from parameter, so that member must stay declared
// before m_onSale.
KItemUpgrade::KItemUpgrade(int number, int price, int saleDiscount, std::set<int> saleLevels, int unlockLevel,
                           int level)
    : m_number(number), m_price(price), m_saleDiscount(saleDiscount), m_unlockLevel(unlockLevel),
      m_saleLevels(std::move(saleLevels)), m_onSale(m_saleLevels.count(level) > 0),
      m_unlocked(level >= unlockLevel), m_new(level == unlockLevel), m_name(str::Printf("item%d", number)) {}

KItemUpgrade::~KItemUpgrade() = default;

} // namespace TS50
