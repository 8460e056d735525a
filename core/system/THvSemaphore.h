#pragma once

#include <semaphore>

namespace TS50 {

// A counting semaphore starting at 0.
class THvSemaphore {
public:
    static constexpr long kMaxCount = 10000000;

    THvSemaphore() = default;
    THvSemaphore(const THvSemaphore&) = delete;
    THvSemaphore& operator=(const THvSemaphore&) = delete;
    virtual ~THvSemaphore() = default;

    // Raises the count by one.
    void Release() { m_semaphore.release(); }
    // Waits, without time-out, for a count and takes it.
    void Acquire() { m_semaphore.acquire(); }

private:
    std::counting_semaphore<kMaxCount> m_semaphore{0};
};

} // namespace TS50
