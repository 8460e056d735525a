/*
 * Wraps a recursive timed mutex and records its holder and depth beside it. Lock writes that
 * record only after the mutex is taken, and Unlock updates it before letting go, so just the
 * holding thread touches the plain depth.
 */
#include "core/system/TMutex.h"

#include "core/base/TThreadId.h"

#include <chrono>

namespace TS50 {

bool TMutex::Lock(int timeoutMs) {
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

void TMutex::Unlock() {
    if (m_holder.load() != std::this_thread::get_id()) return;
    --m_lockCount;
    // After two locks, the first unlock leaves depth 1 and keeps the holder.
    if (--m_depth == 0) m_holder.store(std::thread::id());
    m_mutex.unlock();
}

int TMutex::HeldByCurrentThread() const {
    return m_holder.load() == std::this_thread::get_id() ? m_depth : 0;
}

} // namespace TS50
