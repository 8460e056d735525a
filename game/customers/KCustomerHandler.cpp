/*
 * Turns level records into groups of customers and feeds them to the floor one waiting place at a
 * time. A registered group either gets a timed spawn message or joins its place's queue; the
 * message puts the group at the cabinet, and FreeWaitingPlace later pulls the next one from the
 * queue. A customer finds its group again through the index stored in it at registration, so
 * groups keep their slots in the list even once emptied. Per-place flags record which places are
 * claimed and which have a spawn message outstanding. Progress compares the customers that have
 * entered with those registered.
 */
#include "game/customers/KCustomerHandler.h"

#include "core/base/TTraceLog.h"
#include "game/assets/GameSounds.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KHearts.h"
#include "game/floor/JewelType.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/framework/KGameState.h"
#include "game/level/KLevelHud.h"
#include "game/level/KStage.h"
#include "game/progress/Venue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace TS50 {

KCustomerHandler::KCustomerHandler(std::weak_ptr<KStage> stage) : KLevelCustomers(std::move(stage)) {
    for (int place = kFirstPlace; place <= kLastPlace; ++place) {
        m_placeTaken[place] = false;
        // Indexing alone creates the empty queue, so each place has an entry from the start.
        m_waitingGroups[place];
        m_spawnPending[place] = false;
    }
}

KCustomerHandler::~KCustomerHandler() {
    Clear();
}

// Shares ownership with the pointer from GetSharedThis while pointing at this object as its
// derived type, so no downcast is needed. It is null when GetSharedThis gives null.
std::shared_ptr<KCustomerHandler> KCustomerHandler::GetSharedHandler() {
    const std::shared_ptr<KEntityInput> self = GetSharedThis();
    return self ? std::shared_ptr<KCustomerHandler>(self, this) : nullptr;
}

namespace {

constexpr int kLoggedRefusals = 8;

// What the last refusal logged of a kind adds.
const char* RefusalsEnd(int refusals) {
    return refusals == kLoggedRefusals ? "; further ones are refused without a line" : "";
}

} // namespace

void KCustomerHandler::ScheduleGroup(const sGroup& record) {
    // A level may list thousands of groups and customers: each kind of refusal is logged for the
    // first few only.
    if (record.spawnCabinet < kFirstPlace || record.spawnCabinet > kLastPlace) {
        if (++m_placeRefusals <= kLoggedRefusals)
            TraceLog(str::Printf("KCustomerHandler: a group waiting at cabinet %d refused (1 to 4)%s",
                                 record.spawnCabinet, RefusalsEnd(m_placeRefusals)));
        return;
    }
    const std::shared_ptr<KStage> stage = GetStage();
    Group group;
    for (const sCustomer& member : record.members) {
        if (member.type < 0 || static_cast<size_t>(member.type) >= GetCustomerTypes().size()) {
            if (++m_typeRefusals <= kLoggedRefusals)
                TraceLog(
                    str::Printf("KCustomerHandler: a customer of a type the level does not define refused%s",
                                RefusalsEnd(m_typeRefusals)));
            // Only this member is dropped; the rest of the group still comes in.
            continue;
        }
        auto customer = std::make_shared<KCustomer>(GetSharedHandler(), member.type);
        customer->SetGroupPosition(member.groupPosition);
        customer->SetGroupTime(member.groupTime);
        customer->SetTutorialClickable(member.tutorialTrigger);
        customer->SetTutorialStep(member.tutorialStep);
        if (stage) customer->SetStage(std::static_pointer_cast<KFloorStage>(stage));
        // The order of these calls is the order of the customer's request list, which it works
        // through batch by batch: sitting first, then the start of the order, then the jewels as
        // the record lists them.
        customer->AddSitRequest();
        customer->AddStartOrderRequest(member.startOrderTime);
        for (const sJewelRequest& jewel : member.jewels)
            customer->AddJewelRequest(jewel.jewel, jewel.time, jewel.count, jewel.pref);
        group.push_back(std::move(customer));
    }
    // With every member refused, the group gets no index and claims no place. The size is final
    // only from here on, which is why the bubble styles are set after the loop.
    if (group.empty()) return;
    // Every bubble of the group shows its size, until its customer sits.
    for (const std::shared_ptr<KCustomer>& customer : group)
        for (const std::shared_ptr<KRequest>& request : customer->GetPendingRequests())
            request->SetBubbleStyle(static_cast<int>(group.size()));
    ScheduleGroup(group, record.time, record.spawnCabinet);
}

// `time` serves only a group that finds its place free. A queued group is later timed by its first
// member's GetGroupTime, so members passed in directly need that set beforehand.
void KCustomerHandler::ScheduleGroup(const Group& group, int time, int place) {
    m_groups.push_back(group);
    // The index stays valid for the level because RemoveFromGroup takes out members, never the
    // group itself.
    const int index = static_cast<int>(m_groups.size()) - 1;
    if (m_placeTaken[place]) {
        m_waitingGroups[place].push_back(group);
    } else if (!m_spawnPending[place]) {
        m_placeTaken[place] = true;
        ScheduleSpawn(group, place, time);
    }
    for (const std::shared_ptr<KCustomer>& member : group) {
        member->SetGroupIndex(index);
        member->SetSpawnCabinet(place);
        m_customers.push_back(member);
        // Counted at registration rather than on entry, so the total already includes groups still
        // to come.
        ++m_total;
    }
}

void KCustomerHandler::ScheduleSpawn(const Group& group, int place, int delay) {
    const std::weak_ptr<KCustomerHandler> self = GetSharedHandler();
    // The message holds the handler weakly, so it does nothing if the handler has gone by then,
    // but it holds its own copy of the group, which keeps the customers alive until it runs.
    AddMessage(
        1, str(),
        [self, group, place] {
            if (const std::shared_ptr<KCustomerHandler> handler = self.lock())
                handler->SpawnGroup(group, place);
        },
        delay);
    m_spawnPending[place] = true;
}

void KCustomerHandler::SpawnGroup(const Group& group, int place) {
    const std::shared_ptr<KStage> stage = GetStage();
    const std::vector<std::shared_ptr<KMapObject>> cabinets =
        stage ? stage->GetCabinets(place) : std::vector<std::shared_ptr<KMapObject>>();
    if (cabinets.empty()) {
        // A group without a cabinet cannot enter, so its members leave the list; otherwise
        // HasCustomersLeft would go on counting them.
        for (const std::shared_ptr<KCustomer>& member : group)
            m_customers.erase(std::remove(m_customers.begin(), m_customers.end(), member), m_customers.end());
        return;
    }
    const TVec2 cabinet = cabinets.front()->GetPosition();
    for (int i = static_cast<int>(group.size()) - 1; i >= 0; --i) {
        const std::shared_ptr<KCustomer>& member = group[static_cast<size_t>(i)];
        member->SetSpawnCabinet(place);
        ++m_entered;
        member->SetQueueIndex(i);
        // The offset is added to the position the member already has. From 0,0 and a cabinet at
        // 640,380, member 2 lands at 750,395. This comes before PutOnFloor, which derives a layer
        // from the position in one venue.
        member->SetPosition(member->GetPosition() +
                            TVec2(cabinet.x + kQueueSpacing * static_cast<float>(i), cabinet.y + kQueueDrop));
        PutOnFloor(member, cabinet, place);
        member->CreateGraphics();
    }
    m_spawnPending[place] = false;
    PlaySound("audio/sfx/customer_appear", false);
}

void KCustomerHandler::PutOnFloor(const std::shared_ptr<KCustomer>& member, const TVec2& cabinet, int place) {
    const std::shared_ptr<KStage> stage = GetStage();
    if (!stage) return;
    const int venue = VenueOfLevel(stage->GetLevelNumber());
    if (venue == kVelvetParlour && place == kJewelBangle) {
        stage->AddToMap(member, 126);
    } else if ((venue == kHallOfColumns || venue == kSapphireSalon) && cabinet.y >= 600) {
        stage->AddToMap(member, 9601);
    } else if (venue == kPalaceHall) {
        // The layer follows the height on screen: a y of 395.5 gives 396, so members lower down
        // get higher layers. SetDepth then re-layers the group, with a fixed 4 for the cabinet at
        // 640,380.
        stage->AddToMap(member, static_cast<int>(std::trunc(member->GetPosition().y)) + 1);
        member->SetDepth(
            cabinet == TVec2(640, 380) ? 4 : static_cast<int>(std::trunc(member->GetWorldPosition().y + 1)));
    } else {
        stage->AddToMap(member, KCustomer::kSeatLayer);
    }
}

void KCustomerHandler::FreeWaitingPlace(const std::shared_ptr<KCustomer>& customer, bool allGone) {
    if (!customer) return;
    const Group group = GetGroup(customer->GetGroupIndex());
    // Members already taken out by RemoveFromGroup no longer count here; one remaining member in
    // another state keeps the place.
    if (allGone)
        for (const std::shared_ptr<KCustomer>& member : group)
            if (member->GetCustomerState() != KCustomer::kLeaving) return;
    const int place = customer->GetSpawnCabinet();
    const auto waiting = m_waitingGroups.find(place);
    // The pending check lets only one group be pulled at a time, even if several members of the
    // departing group call this.
    if (waiting == m_waitingGroups.end() || waiting->second.empty() || m_spawnPending[place]) return;
    // Copied before the erase, which would invalidate a reference into the queue.
    const Group next = waiting->second.front();
    waiting->second.erase(waiting->second.begin());
    // The delay runs from this moment, not from the level's start.
    ScheduleSpawn(next, place, next.empty() ? 0 : next.front()->GetGroupTime());
    m_placeTaken[place] = false;
}

void KCustomerHandler::RemoveCustomer(const std::shared_ptr<KCustomer>& customer) {
    if (!customer) return;
    RemoveFromGroup(customer);
    if (const std::shared_ptr<KStage> stage = GetStage()) stage->RemoveFromMap(customer);
    m_customers.erase(std::remove(m_customers.begin(), m_customers.end(), customer), m_customers.end());
    UpdateProgress();
}

void KCustomerHandler::RemoveFromGroup(const std::shared_ptr<KCustomer>& customer) {
    const int index = customer->GetGroupIndex();
    if (index < 0 || static_cast<size_t>(index) >= m_groups.size()) return;
    Group& group = m_groups[static_cast<size_t>(index)];
    group.erase(std::remove(group.begin(), group.end(), customer), group.end());
}

KCustomerHandler::Group KCustomerHandler::GetGroup(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_groups.size()) return {};
    return m_groups[static_cast<size_t>(index)];
}

std::vector<std::shared_ptr<KMapObject>> KCustomerHandler::GetGroupAtCabinet(int cabinet) const {
    for (const Group& group : m_groups) {
        if (group.empty()) continue;
        const std::shared_ptr<KCustomer>& first = group.front();
        // Groups are tried in order of registration, and the first member's state stands for the
        // whole group.
        if (first->GetCustomerState() <= KCustomer::kWalkingBack && first->GetSpawnCabinet() == cabinet)
            return std::vector<std::shared_ptr<KMapObject>>(group.begin(), group.end());
    }
    return {};
}

void KCustomerHandler::ShowUpgradeTargets() {
    for (const std::shared_ptr<KCustomer>& customer : m_customers)
        if (customer->GetCustomerState() == KCustomer::kWaiting) customer->ShowUpgradeHighlight();
}

void KCustomerHandler::HideUpgradeTargets() {
    // Covers customers in any state, since one highlighted while waiting may have moved on since.
    for (const std::shared_ptr<KCustomer>& customer : m_customers)
        customer->HideUpgradeHighlight();
}

void KCustomerHandler::UnfreezePatience() {
    for (const std::shared_ptr<KCustomer>& customer : m_customers)
        if (const std::shared_ptr<KHearts>& hearts = customer->GetHearts()) hearts->m_frozen = false;
}

float KCustomerHandler::GetDayProgress() const {
    // No customers: nothing is left to come.
    if (m_total == 0) return 1.0f;
    // With 12 customers registered and 3 entered this gives 0.25; customers leaving the floor do
    // not change it.
    return static_cast<float>(m_entered) / static_cast<float>(m_total);
}

void KCustomerHandler::UpdateProgress() {
    const std::shared_ptr<KStage> stage = GetStage();
    if (stage && stage->GetHud()) stage->GetHud()->SetDayProgress(GetDayProgress());
}

bool KCustomerHandler::IsPlaceTaken(int place) const {
    // Uses find because indexing would insert an entry; an unknown place counts as not taken.
    const auto found = m_placeTaken.find(place);
    return found != m_placeTaken.end() && found->second;
}

bool KCustomerHandler::IsSpawnPending(int place) const {
    const auto found = m_spawnPending.find(place);
    return found != m_spawnPending.end() && found->second;
}

void KCustomerHandler::Clear() {
    m_customers.clear();
    m_groups.clear();
    for (auto& [place, taken] : m_placeTaken)
        taken = false;
    for (auto& [place, groups] : m_waitingGroups)
        groups.clear();
}

} // namespace TS50
