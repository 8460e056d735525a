#pragma once

#include "core/system/TTask.h"

namespace TS50 {

// Marks the resource-building listener as pending on every pass of the task list it is in;
// it never ends by itself.
class KResourceBuildingListenerTask : public TTask {
public:
    KResourceBuildingListenerTask();
    ~KResourceBuildingListenerTask() override;

    bool IsReady(int pass) override;
    bool Run() override;
};

} // namespace TS50
