/*
 * Appends each jewel with its preference as a shared record, so the order of the calls is kept and
 * duplicates stay separate entries.
 */
#include "game/customers/KPopCheckOut.h"

#include <utility>

namespace TS50 {

KPopCheckOut::KPopCheckOut(std::function<void()> callback)
    : KEntityInput(str(), 0, true, TVec2(0, 0), {}), m_callback(std::move(callback)) {}

KPopCheckOut::~KPopCheckOut() = default;

void KPopCheckOut::AddJewel(int jewel, int preference) {
    auto choice = std::make_shared<jewelSelect>();
    choice->jewel = jewel;
    choice->preference = preference;
    m_choices.push_back(std::move(choice));
}

} // namespace TS50
