/*
 * Provides a millisecond clock that can be paused, computed on demand from the platform time: the
 * value at the last reset, plus the time since, less the time spent paused.
 */
#include "core/system/TClock.h"

#include "core/system/TTimeSource.h"

namespace TS50 {

namespace {
// Milliseconds from one platform reading to a later one, across the 32-bit wrap.
int Since(std::uint32_t then) {
    return static_cast<int>(TTimeSource::Now() - then);
}

// Clock values wrap like the platform time instead of overflowing.
int Wrapping(std::uint32_t value) {
    return static_cast<int>(value);
}
} // namespace

const void* TClock::ClassId() {
    return reinterpret_cast<const void*>(&TClock::ClassId);
}

std::shared_ptr<TClock> TClock::Create() {
    return std::make_shared<TClock>();
}

void TClock::Resume() {
    if (!m_paused) return;
    if (!m_started) {
        m_started = true;
        Reset(0);
    } else {
        // Pauses add up. Reset to 0 at platform time 1000, paused at 1500 and resumed at 1800, the
        // clock reads 1000 - 300 = 700 at 2000.
        m_pausedDuration =
            Wrapping(std::uint32_t(m_pausedDuration) + std::uint32_t(Since(m_platformAtPause)));
    }
    m_paused = false;
}

bool TClock::Pause() {
    if (m_paused) return true;
    // Must precede setting m_paused, after which GetTime returns this stored value.
    m_valueWhenPaused = GetTime();
    m_platformAtPause = TTimeSource::Now();
    m_paused = true;
    return false;
}

void TClock::Stop() {
    Reset(0);
    m_started = true;
    m_paused = true;
}

int TClock::GetTime() const {
    if (m_paused) return m_valueWhenPaused;
    return Wrapping(std::uint32_t(m_valueAtReset) + std::uint32_t(Since(m_platformAtReset)) -
                    std::uint32_t(m_pausedDuration));
}

void TClock::Reset(int value) {
    m_platformAtReset = TTimeSource::Now();
    // Lets a clock reset while paused deduct only the pause that follows the reset.
    m_platformAtPause = m_platformAtReset;
    m_valueAtReset = value;
    m_valueWhenPaused = value;
    m_pausedDuration = 0;
}

} // namespace TS50
