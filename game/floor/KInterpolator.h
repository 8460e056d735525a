#pragma once

#include "game/framework/KEntityUpdate.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace TS50 {

// Drives a value from its start to its end over a duration, as an updated entity that advances
// with its parent's steps: every step length of elapsed time the value function, given how far
// the run is (0 to 1), yields the value that the setter receives; at the end the setter gets the
// end value and the completion function runs, once. The elapsed time may be set from outside to
// jump within the run.
template <class T> class KInterpolator : public KEntityUpdate {
public:
    using ValueFunction = std::function<T(float progress)>;
    using Setter = std::function<void(T)>;

    // A duration of 0 or less ends at the first update; a step length below 1 ms updates the
    // value at every update. runs: 1, the run happens once.
    KInterpolator(ValueFunction value, Setter setter, std::function<void()> done, int32_t duration,
                  int32_t stepLength, int runs)
        : m_value(std::move(value)), m_setter(std::move(setter)), m_done(std::move(done)),
          m_duration(duration), m_stepLength(std::max<int32_t>(stepLength, 1)), m_runs(runs) {}

    void OnUpdate(int32_t milliseconds) override {
        if (m_finished) return;
        m_elapsed += milliseconds;
        if (m_elapsed >= m_duration) {
            m_finished = true;
            if (m_setter && m_value) m_setter(m_value(1.0f));
            if (m_done) m_done();
            return;
        }
        // Only whole steps show: the value changes once per step length.
        const int32_t step = m_elapsed / m_stepLength;
        if (step == m_lastStep) return;
        m_lastStep = step;
        const float progress = static_cast<float>(step * m_stepLength) / static_cast<float>(m_duration);
        if (m_setter && m_value) m_setter(m_value(std::clamp(progress, 0.0f, 1.0f)));
    }

    int32_t GetElapsed() const { return m_elapsed; }
    void SetElapsed(int32_t elapsed) { m_elapsed = elapsed; }
    int32_t GetDuration() const { return m_duration; }
    int32_t GetStepLength() const { return m_stepLength; }
    bool IsFinished() const { return m_finished; }
    int GetRuns() const { return m_runs; }

private:
    ValueFunction m_value;
    Setter m_setter;
    std::function<void()> m_done;
    int32_t m_duration;
    int32_t m_stepLength;
    int m_runs;
    int32_t m_elapsed = 0;
    int32_t m_lastStep = -1;
    bool m_finished = false;
};

} // namespace TS50
