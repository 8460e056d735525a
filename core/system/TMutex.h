#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace TS50 {

// The engine mutex: recursive, in-process, with a lock time-out. It records the lock count and
// the engine number of the thread that last took it; other threads may read both.
class TMutex {
public:
    TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;
    virtual ~TMutex() = default;

    // Waits up to timeoutMs (a negative value waits for ever); true when the lock was taken.
    bool Lock(int timeoutMs = -1);
    // Releases one hold. A thread that does not hold the mutex releases nothing.
    void Unlock();

    int GetLockCount() const { return m_lockCount.load(); }
    // The engine number of the thread that took the lock last; it stays after the unlock.
    int GetOwner() const { return m_owner.load(); }

    // How many holds the calling thread has on this mutex (0 when another thread or nobody holds it).
    int HeldByCurrentThread() const;

private:
    std::recursive_timed_mutex m_mutex;
    std::atomic<int> m_lockCount{0};
    std::atomic<int> m_owner{-1};
    // The holding thread and its depth; the depth is only touched by the holder.
    std::atomic<std::thread::id> m_holder{};
    int m_depth = 0;
};

} // namespace TS50
