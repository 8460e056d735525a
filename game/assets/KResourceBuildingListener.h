#pragma once

#include <set>

namespace TS50 {

class KResourceBuilding;

// The process-wide set of objects that can rebuild their resources (text sprites register when
// they are created and leave when they are destroyed), and a flag that its engine task sets on
// every pass of the platform's own task list. Main thread only.
class KResourceBuildingListener {
public:
    KResourceBuildingListener();
    virtual ~KResourceBuildingListener();
    KResourceBuildingListener(const KResourceBuildingListener&) = delete;
    KResourceBuildingListener& operator=(const KResourceBuildingListener&) = delete;

    // Makes a new listener the single one and gives the platform's own task list a
    // KResourceBuildingListenerTask (when there is a platform). Called once at game start.
    static KResourceBuildingListener* Create();
    // The single listener, made (without a task) when there is none.
    static KResourceBuildingListener* GetInstance();
    // Deletes the single listener (game shutdown).
    static void Destroy();

    // An object is in the set at most once.
    void Register(KResourceBuilding* building);
    // Nothing happens for an object that is not in the set.
    void Unregister(KResourceBuilding* building);
    bool IsRegistered(KResourceBuilding* building) const { return m_buildings.count(building) != 0; }
    const std::set<KResourceBuilding*>& GetBuildings() const { return m_buildings; }

    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }

private:
    // Not owned: each object takes itself out when it goes.
    std::set<KResourceBuilding*> m_buildings;
    bool m_pending = false;
};

} // namespace TS50
