#include "game/level/KLevelCustomers.h"

#include "game/floor/KMapObject.h"

#include <cstring>
#include <utility>

namespace TS50 {

KLevelCustomers::KLevelCustomers(std::weak_ptr<KStage> stage) : m_stage(std::move(stage)) {}

KLevelCustomers::~KLevelCustomers() = default;

void KLevelCustomers::AddCustomerData(std::shared_ptr<sCustomerData> data) {
    if (data) m_types.push_back(std::move(data));
}

int KLevelCustomers::FindCustomerDataIndex(const str& id) const {
    for (size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i]->id.ByteLength() == id.ByteLength() &&
            std::memcmp(m_types[i]->id.CStr(), id.CStr(), id.ByteLength()) == 0)
            return static_cast<int>(i);
    return -1;
}

void KLevelCustomers::ScheduleGroup(const sGroup&) {}

void KLevelCustomers::UpdateProgress() {}

std::vector<std::shared_ptr<KMapObject>> KLevelCustomers::GetGroupAtCabinet(int) const {
    return {};
}

bool KLevelCustomers::HasCustomersLeft() const {
    return false;
}

void KLevelCustomers::UnfreezePatience() {}

void KLevelCustomers::ShowUpgradeTargets() {}

void KLevelCustomers::HideUpgradeTargets() {}

} // namespace TS50
