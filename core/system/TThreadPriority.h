#pragma once

namespace TS50 {

// Gives the calling thread an engine thread priority (platform/posix implements it with the
// thread's nice value): 1 above normal, -1 below normal, -2 idle; any other value leaves the
// thread as it started. A hint: a priority the system refuses leaves the thread as it is.
class TThreadPriority {
public:
    virtual ~TThreadPriority() = default;

    virtual void ApplyToCurrentThread(int priority) = 0;
};

} // namespace TS50
