#include "core/system/TAnimTask.h"

#include "core/system/TClock.h"
#include "core/system/TTimeSource.h"

#include <cstdint>

namespace TS50 {

namespace {
// a - b on times that wrap at 32 bits.
int Diff(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
int Add(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
} // namespace

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : m_clock(std::move(clock)) {
    SetWake(GetCurrentTime());
}

bool TAnimTask::IsReady(int pass) {
    if (pass == 1) return m_drawPhase;
    return IsScheduled() && Diff(GetCurrentTime(), m_wake) >= 0;
}

bool TAnimTask::Run() {
    const int now = GetCurrentTime();
    if (!IsScheduled() || Diff(now, m_wake) > 1000) SetWake(now);
    bool more;
    do {
        SetWake(m_fromNow ? Add(now, m_interval) : Add(m_wake, m_interval));
        more = Step();
        // Step may have suspended the task; a suspended task does not catch up.
    } while (more && m_catchUp && IsScheduled() && Diff(m_wake, now) < 0);
    return more;
}

int TAnimTask::GetCurrentTime() const {
    return m_clock ? m_clock->GetTime() : static_cast<int>(TTimeSource::Now());
}

void TAnimTask::Schedule(int interval, int timing) {
    m_interval = timing == kOneShot ? 0 : interval;
    m_fromNow = timing == kFromNow;
    m_catchUp = timing == kCatchUp;
    if (m_fromNow || !IsScheduled())
        SetWake(Add(GetCurrentTime(), interval));
    else
        SetWake(Add(m_wake, interval));
}

void TAnimTask::Suspend() {
    m_wake = kNotScheduled;
    m_drawPhase = false;
}

int TAnimTask::GetElapsed() const {
    return IsScheduled() ? Diff(GetCurrentTime(), m_wake) : -1;
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock) {
    if (!IsScheduled()) {
        m_clock = std::move(clock);
        return;
    }
    const int elapsed = GetElapsed();
    m_clock = std::move(clock);
    SetWake(Diff(GetCurrentTime(), elapsed));
}

// A time that happens to equal the "not scheduled" mark moves on by one millisecond.
void TAnimTask::SetWake(int time) {
    m_wake = time == kNotScheduled ? 0 : time;
}

} // namespace TS50
