#pragma once

#include "core/base/TMutex.h"

namespace TS50 {

// Holds a TMutex for the length of a block; unlocks only when the lock was taken.
class TMutexLock {
public:
    explicit TMutexLock(TMutex& mutex, int timeoutMs = -1) : m_mutex(mutex), m_taken(mutex.Lock(timeoutMs)) {}
    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;
    ~TMutexLock() { Release(); }

    bool IsLocked() const { return m_taken; }

    // Unlocks early; the destructor then does nothing.
    void Release() {
        if (m_taken) m_mutex.Unlock();
        m_taken = false;
    }

private:
    TMutex& m_mutex;
    bool m_taken;
};

} // namespace TS50
