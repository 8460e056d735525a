#pragma once

#include "core/base/TMutex.h"

namespace TS50 {

// What the background loader needs of the renderer: the renderer mutex, which a wait for a load
// gives up so that the loader's uploads can take it, and whether drawing goes to no device at all
// (then nothing waits for an upload). The renderer binds itself while it lives.
class TLoaderHost {
public:
    virtual ~TLoaderHost() = default;

    virtual TMutex& GetRendererMutex() = 0;
    virtual bool IsDeviceAbsent() = 0;
};

} // namespace TS50
