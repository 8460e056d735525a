#pragma once

#include "core/base/TMutex.h"

namespace TS50 {

// Gives up every hold the calling thread has on a mutex for the length of a block, and takes
// them all again at its end. Used around waits for a thread that may need the lock.
class TMutexUnlocker {
public:
    explicit TMutexUnlocker(TMutex& mutex) : m_mutex(mutex), m_holds(mutex.HeldByCurrentThread()) {
        for (int i = 0; i < m_holds; ++i)
            m_mutex.Unlock();
    }
    TMutexUnlocker(const TMutexUnlocker&) = delete;
    TMutexUnlocker& operator=(const TMutexUnlocker&) = delete;
    ~TMutexUnlocker() {
        for (int i = 0; i < m_holds; ++i)
            m_mutex.Lock(-1);
    }

    int GetHolds() const { return m_holds; }

private:
    TMutex& m_mutex;
    int m_holds;
};

} // namespace TS50
