#include "game/level/KLevelCustomers.h"

#include "game/floor/KMapObject.h"

#include <string>
#include <string_view>
#include <utility>

namespace TS50 {

KLevelCustomers::KLevelCustomers(std::weak_ptr<KStage> stage) : m_stage(std::move(stage)) {}

KLevelCustomers::~KLevelCustomers() = default;

void KLevelCustomers::AddCustomerData(std::shared_ptr<sCustomerData> data) {
    if (!data) return;
    // The first type of an id is the one found, as a walk in order finds it.
    m_typeIndex.try_emplace(std::string(data->id.CStr(), static_cast<size_t>(data->id.ByteLength())),
                            static_cast<int>(m_types.size()));
    m_types.push_back(std::move(data));
}

int KLevelCustomers::FindCustomerDataIndex(const str& id) const {
    // Looked up by index: a level names a type for every customer it lists.
    const auto found = m_typeIndex.find(std::string_view(id.CStr(), static_cast<size_t>(id.ByteLength())));
    return found == m_typeIndex.end() ? -1 : found->second;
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
