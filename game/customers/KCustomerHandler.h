#pragma once

#include "game/floor/JewelType.h"
#include "game/level/KLevelCustomers.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class KCustomer;

// Owns the customers of one level and brings them onto the floor. Each waiting place (a cabinet
// number, 1 to 4) holds one group at a time: the first group of a place comes in its time after
// the level starts; every later group of the place queues and comes in its own time after the
// group before it has left the place (its first member sat down, or all of it walked out). The
// day's progress is the share of the customers that have come in.
class KCustomerHandler : public KLevelCustomers {
public:
    using Group = std::vector<std::shared_ptr<KCustomer>>;
    static constexpr int kFirstPlace = kJewelNecklace;
    static constexpr int kLastPlace = kJewelBangle;
    // Members of a waiting group stand this far apart, to the right of their cabinet.
    static constexpr float kQueueSpacing = 55.0f;
    static constexpr float kQueueDrop = 15.0f;

    explicit KCustomerHandler(std::weak_ptr<KStage> stage);
    ~KCustomerHandler() override;

    // Makes the group's customers from the level file's record and registers them. A group whose
    // cabinet is not a waiting place is refused with a line in the trace log, and so is a member
    // of a type the level does not define.
    void ScheduleGroup(const sGroup& group) override;
    // Registers a group to come in `time` ms after the level starts, or after the place's group
    // before it has left.
    void ScheduleGroup(const Group& group, int time, int place);
    void SpawnGroup(const Group& group, int place);
    // A customer's group leaves its waiting place; with `allGone` only once all of it walked out.
    void FreeWaitingPlace(const std::shared_ptr<KCustomer>& customer, bool allGone);
    // The customer leaves the floor and the handler.
    void RemoveCustomer(const std::shared_ptr<KCustomer>& customer);
    void RemoveFromGroup(const std::shared_ptr<KCustomer>& customer);
    void ShowUpgradeTargets() override;
    void HideUpgradeTargets() override;
    // Every meter the step tutorial held counts down again, on a seated customer's table too.
    void UnfreezePatience() override;
    void Clear();

    // Entered / total; a level without customers has had its whole day.
    float GetDayProgress() const;
    void UpdateProgress() override;
    std::vector<std::shared_ptr<KMapObject>> GetGroupAtCabinet(int cabinet) const override;
    bool HasCustomersLeft() const override { return !m_customers.empty(); }

    std::vector<std::shared_ptr<KCustomer>> GetCustomers() const { return m_customers; }
    std::vector<Group> GetGroups() const { return m_groups; }
    // Empty when there are no groups at all (or no such group).
    Group GetGroup(int index) const;
    std::shared_ptr<KCustomerHandler> GetSharedHandler();
    int GetEnteredCount() const { return m_entered; }
    int GetTotalCount() const { return m_total; }
    bool IsPlaceTaken(int place) const;
    bool IsSpawnPending(int place) const;

private:
    void ScheduleSpawn(const Group& group, int place, int delay);
    // The layer a member of a group arriving at a cabinet at `at` takes.
    void PutOnFloor(const std::shared_ptr<KCustomer>& member, const TVec2& cabinet, int place);

    std::vector<std::shared_ptr<KCustomer>> m_customers;
    std::vector<Group> m_groups;
    std::map<int, bool> m_placeTaken;
    std::map<int, std::vector<Group>> m_waitingGroups;
    std::map<int, bool> m_spawnPending;
    int m_entered = 0;
    int m_total = 0;
    int m_placeRefusals = 0;
    int m_typeRefusals = 0;
};

} // namespace TS50
