/*
 * Raises the listener's pending flag on each run, fetching the listener anew every time so that no
 * pointer to a replaced one is kept.
 */
#include "game/assets/KResourceBuildingListenerTask.h"

#include "game/assets/KResourceBuildingListener.h"

namespace TS50 {

KResourceBuildingListenerTask::KResourceBuildingListenerTask() = default;

KResourceBuildingListenerTask::~KResourceBuildingListenerTask() = default;

bool KResourceBuildingListenerTask::IsReady(int) {
    return true;
}

bool KResourceBuildingListenerTask::Run() {
    KResourceBuildingListener::GetInstance()->SetPending(true);
    return true;
}

} // namespace TS50
