#pragma once

#include "core/base/TThreadId.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace TS50 {

// The engine mutex: recursive, in-process, with a lock time-out. It records the lock count and
// the engine number of the thread that last took it; other threads may read both.
// Defined in the header: the file layer and others below it use it without linking this module.
class TMutex {
public:
    TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;
    virtual ~TMutex() = default;

    // Waits up to timeoutMs (a negative value waits for ever); true when the lock was taken.
    bool Lock(int timeoutMs = -1) {
        bool taken;
        if (timeoutMs < 0) {
            m_mutex.lock();
            taken = true;
        } else if (timeoutMs == 0) {
            taken = m_mutex.try_lock();
        } else {
            taken = m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
        }
        if (!taken) return false;
        m_holder.store(std::this_thread::get_id());
        ++m_depth;
        m_owner.exchange(CurrentEngineThread());
        ++m_lockCount;
        return true;
    }

    // Releases one hold. A thread that does not hold the mutex releases nothing.
    void Unlock() {
        if (m_holder.load() != std::this_thread::get_id()) return;
        --m_lockCount;
        if (--m_depth == 0) m_holder.store(std::thread::id());
        m_mutex.unlock();
    }

    int GetLockCount() const { return m_lockCount.load(); }
    // The engine number of the thread that took the lock last; it stays after the unlock.
    int GetOwner() const { return m_owner.load(); }

    // How many holds the calling thread has on this mutex (0 when another thread or nobody holds it).
    int HeldByCurrentThread() const { return m_holder.load() == std::this_thread::get_id() ? m_depth : 0; }

private:
    std::recursive_timed_mutex m_mutex;
    std::atomic<int> m_lockCount{0};
    std::atomic<int> m_owner{-1};
    // The holding thread and its depth; the depth is only touched by the holder.
    std::atomic<std::thread::id> m_holder{};
    int m_depth = 0;
};

} // namespace TS50
