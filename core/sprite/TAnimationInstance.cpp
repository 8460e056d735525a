/*
 * Playback time is not stored but derived as the clock's time minus a start time, so seeking and
 * resuming work by moving the start. While paused, the time of the pause stands in for the clock.
 * Differences are taken as unsigned 32-bit values, which wrap instead of overflowing.
 */
#include "core/sprite/TAnimationInstance.h"

#include "core/sprite/TAnimation.h"
#include "core/system/TClock.h"

#include <algorithm>

namespace TS50 {

TAnimationInstance::TAnimationInstance(const std::shared_ptr<TAnimation>& animation,
                                       const std::shared_ptr<TClock>& clock)
    : m_animation(animation), m_clock(clock) {
    if (!m_clock) {
        m_clock = TClock::Create();
        m_clock->Resume();
    }
    m_startTime = ClockTime();
}

TAnimationInstance::~TAnimationInstance() = default;

int32_t TAnimationInstance::ClockTime() const {
    return m_clock ? m_clock->GetTime() : 0;
}

void TAnimationInstance::Update() {
    SyncStartTime();
}

void TAnimationInstance::SyncStartTime() {
    const int32_t now = ClockTime();
    if (now < m_startTime) m_startTime = now;
}

uint32_t TAnimationInstance::GetElapsedMilliseconds() const {
    const int32_t now = m_paused ? m_pausedAt : ClockTime();
    return static_cast<uint32_t>(now) - static_cast<uint32_t>(m_startTime);
}

float TAnimationInstance::GetElapsed() {
    return static_cast<float>(GetElapsedMilliseconds()) / 1000.0f;
}

float TAnimationInstance::GetTime() {
    // Without this check the unsigned difference would wrap to a huge value and show as the full
    // duration.
    if (ClockTime() < m_startTime) return 0.0f;
    float seconds = GetElapsed();
    if (m_animation) seconds = std::min(m_animation->GetDuration(), seconds);
    return seconds > 0.0f ? seconds : 0.0f;
}

void TAnimationInstance::SetTime(float seconds) {
    // The negated test also turns NaN into 0.
    if (!(seconds > 0.0f)) seconds = 0.0f;
    const int32_t now = ClockTime();
    // Elapsed time is a 32-bit count of milliseconds.
    const double milliseconds = std::min(static_cast<double>(seconds) * 1000.0, 4294967295.0);
    // With the clock at 1000, seeking to 5 s puts the start at -4000, and 1000 - (-4000) gives
    // 5000 ms.
    m_startTime = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(milliseconds));
    // Paused time is measured up to m_pausedAt, so it has to match the new start.
    if (m_paused) m_pausedAt = now;
}

void TAnimationInstance::SetPaused(bool paused) {
    if (paused && !m_paused) {
        m_pausedAt = ClockTime();
        m_paused = true;
    } else if (!paused && m_paused) {
        // Shifts the start by the length of the pause: start 1000, paused at 3000, resumed at 5000
        // gives 3000, so 2000 ms have elapsed both before and after.
        m_startTime =
            static_cast<int32_t>(static_cast<uint32_t>(m_startTime) +
                                 (static_cast<uint32_t>(ClockTime()) - static_cast<uint32_t>(m_pausedAt)));
        m_pausedAt = 0;
        m_paused = false;
    }
}

void TAnimationInstance::Stop() {
    m_pausedAt = 0;
    m_paused = false;
    m_animation.reset();
}

void TAnimationInstance::SetAnimation(const std::shared_ptr<TAnimation>& animation) {
    m_animation = animation;
}

void TAnimationInstance::SetClock(const std::shared_ptr<TClock>& clock) {
    m_clock = clock;
}

} // namespace TS50
