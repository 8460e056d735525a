/*
 * Holds the one listener with its set of rebuildable objects and its pending flag. Create installs
 * a fresh listener and, given a platform, queues the task that raises the flag; GetInstance falls
 * back to a listener without a task.
 */
#include "game/assets/KResourceBuildingListener.h"

#include "core/system/TPlatform.h"
#include "game/assets/KResourceBuildingListenerTask.h"

#include <memory>

namespace TS50 {

namespace {
std::unique_ptr<KResourceBuildingListener> gListener;
} // namespace

KResourceBuildingListener::KResourceBuildingListener() = default;

KResourceBuildingListener::~KResourceBuildingListener() = default;

KResourceBuildingListener* KResourceBuildingListener::Create() {
    // Replacing an existing listener drops its registrations, so objects registered before this
    // call are no longer in the set.
    gListener = std::make_unique<KResourceBuildingListener>();
    if (TPlatform* platform = TPlatform::PeekInstance())
        platform->AddTask(new KResourceBuildingListenerTask());
    return gListener.get();
}

KResourceBuildingListener* KResourceBuildingListener::GetInstance() {
    if (!gListener) gListener = std::make_unique<KResourceBuildingListener>();
    return gListener.get();
}

void KResourceBuildingListener::Destroy() {
    gListener.reset();
}

void KResourceBuildingListener::Register(KResourceBuilding* building) {
    if (building) m_buildings.insert(building);
}

void KResourceBuildingListener::Unregister(KResourceBuilding* building) {
    m_buildings.erase(building);
}

} // namespace TS50
