#pragma once

#include "core/base/str.h"
#include "core/system/TGameStateHandler.h"

#include <memory>

namespace TS50 {

// The online services as the platform uses them: the computer's id, usage metrics and plug-in
// modules (core/online: TOnlineLink).
class TOnlineSubsystem {
public:
    virtual ~TOnlineSubsystem() = default;

    virtual str MakeComputerId() = 0;
    virtual bool IsMetricsPostEnabled() = 0;
    virtual std::unique_ptr<TGameStateHandler> CreateMetricsHandler() = 0;
    // At shutdown.
    virtual void PostMetrics() = 0;
    // A plug-in module from the program folder (full path); null when it does not load.
    virtual std::unique_ptr<TGameStateHandler> LoadPlugin(const str& path) = 0;
};

} // namespace TS50
