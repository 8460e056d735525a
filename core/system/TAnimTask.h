#pragma once

#include "core/system/TTask.h"

#include <memory>

namespace TS50 {

class TClock;

// A task with a wake time on a clock (or the platform time) and an interval.
class TAnimTask : public TTask {
public:
    enum TTiming { kOneShot = 0, kFromNow = 1, kFixedRate = 2, kCatchUp = 3 };
    static constexpr int kNotScheduled = -1;

    // Ready at once: the wake time is now on that clock.
    explicit TAnimTask(std::shared_ptr<TClock> clock = nullptr);

    // Pass 1 runs tasks with the draw-phase flag; other passes run scheduled tasks whose wake
    // time has come.
    bool IsReady(int pass) override;
    // Runs Step once, or while behind with catch-up; a task more than a second behind drops
    // its backlog.
    bool Run() override;
    // One unit of work; false when finished.
    virtual bool Step() = 0;

    int GetCurrentTime() const;
    void Schedule(int interval, int timing);
    // Not run again until scheduled.
    void Suspend();
    // Milliseconds since the wake time, or -1 when not scheduled.
    int GetElapsed() const;
    // Replaces the clock, keeping the elapsed time of a scheduled task.
    void SetClock(std::shared_ptr<TClock> clock);

    bool IsScheduled() const { return m_wake != kNotScheduled; }
    int GetWakeTime() const { return m_wake; }
    void SetDrawPhase(bool drawPhase) { m_drawPhase = drawPhase; }

private:
    void SetWake(int time);

    bool m_drawPhase = false;
    int m_wake = kNotScheduled;
    int m_interval = 0;
    bool m_fromNow = false;
    bool m_catchUp = false;
    std::shared_ptr<TClock> m_clock;
};

} // namespace TS50
