#pragma once

#include <cstdint>
#include <memory>

namespace TS50 {

class TAnimation;
class TClock;

// One animation played against a clock: when it started, whether and since when it is paused. The
// engine's 2D timelines and its 3D animations both build on it. Main thread only.
class TAnimationInstance : public std::enable_shared_from_this<TAnimationInstance> {
public:
    // Without a clock the instance makes one of its own and starts it.
    TAnimationInstance(const std::shared_ptr<TAnimation>& animation, const std::shared_ptr<TClock>& clock);
    virtual ~TAnimationInstance();
    TAnimationInstance(const TAnimationInstance&) = delete;
    TAnimationInstance& operator=(const TAnimationInstance&) = delete;

    // Follows a clock that was set back.
    virtual void Update();
    // When the clock reads earlier than the start, the start moves back to the clock's time.
    void SyncStartTime();
    // Seconds played, at most the animation's duration; 0 while the clock reads before the start.
    virtual float GetTime();
    virtual void SetAnimation(const std::shared_ptr<TAnimation>& animation);
    virtual void SetClock(const std::shared_ptr<TClock>& clock);
    virtual void SetPaused(bool paused);
    // Seconds since the start (frozen while paused).
    virtual float GetElapsed();
    // Seconds since the start become this (negative counts as 0).
    virtual void SetTime(float seconds);
    // Drops the animation; the owner then drops the instance.
    virtual void Stop();

    const std::shared_ptr<TAnimation>& GetAnimation() const { return m_animation; }
    const std::shared_ptr<TClock>& GetClock() const { return m_clock; }
    bool IsPaused() const { return m_paused; }
    // How much the instance counts when several are blended (3D animations); 0 leaves it out.
    float GetWeight() const { return m_weight; }
    void SetWeight(float weight) { m_weight = weight; }

protected:
    // Milliseconds since the start (frozen while paused), as an unsigned count.
    uint32_t GetElapsedMilliseconds() const;
    int32_t ClockTime() const;

    std::shared_ptr<TAnimation> m_animation;
    int32_t m_startTime = 0;
    int32_t m_pausedAt = 0;
    // Kept apart from m_pausedAt, which may well be 0 on a clock that has just started.
    bool m_paused = false;
    std::shared_ptr<TClock> m_clock;
    float m_weight = 1.0f;
};

} // namespace TS50
