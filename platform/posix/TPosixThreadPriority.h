#pragma once

#include "core/system/TThreadPriority.h"

namespace TS50 {

// Engine thread priorities as the thread's nice value, relative to the value it started with
// (that of the thread that started it): above normal 5 less, below normal 5 more, idle the
// nicest there is (19).
class TPosixThreadPriority : public TThreadPriority {
public:
    void ApplyToCurrentThread(int priority) override;
};

} // namespace TS50
