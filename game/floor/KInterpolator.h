#pragma once

#include "core/base/TVec2.h"
#include "game/framework/KEntityUpdate.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace TS50 {

// Drives a value over time as an updated entity that advances with its parent's steps: once at
// least a period has gathered since the last value, the value function, given how far the run
// is (position / duration, 0 to 1), yields the value the setter receives. When the position
// reaches the duration the setter gets the value at 1, the interpolator leaves its parent at the
// end of the parent's pass and the completion function runs, once. A duration of 0 never ends:
// each value then takes the count of values delivered so far (0, 1, 2, ...) as its progress.
// Taking the interpolator out of its parent earlier stops it without a last value.
template <class T> class KInterpolator : public KEntityUpdate {
public:
    using ValueFunction = std::function<T(float progress)>;
    using Setter = std::function<void(T)>;

    // Durations and periods in milliseconds; negative ones count as 0. A period of 0 delivers a
    // value at every update. The value function and the setter must be set; the completion
    // function may be empty.
    KInterpolator(int32_t duration, int32_t period, ValueFunction value, Setter setter,
                  std::function<void()> completion)
        : m_value(std::move(value)), m_setter(std::move(setter)), m_completion(std::move(completion)),
          m_duration(static_cast<uint32_t>(std::max<int32_t>(duration, 0))),
          m_period(static_cast<uint32_t>(std::max<int32_t>(period, 0))) {}
    // The point form moves every update.
    KInterpolator(int32_t duration, ValueFunction value, Setter setter, std::function<void()> completion)
        : KInterpolator(duration, 0, std::move(value), std::move(setter), std::move(completion)) {}
    ~KInterpolator() override = default;

    void OnUpdate(int32_t milliseconds) override {
        if (m_ended) return;
        const auto step = static_cast<uint32_t>(std::max<int32_t>(milliseconds, 0));
        m_sinceLastValue += step;
        m_position += step;
        if (m_duration != 0 && m_position >= m_duration) {
            m_ended = true;
            m_setter(m_value(1.0f));
            if (const std::shared_ptr<KEntityDisplay> parent = GetParent())
                if (KEntityUpdate* owner = parent->AsUpdate())
                    owner->RemoveChildLater(KEntityDisplay::GetSharedThis());
            if (m_completion) m_completion();
            return;
        }
        if (m_sinceLastValue < m_period) return;
        m_sinceLastValue = m_period == 0 ? 0 : m_sinceLastValue % m_period;
        const float progress =
            m_duration == 0 ? m_counter : static_cast<float>(m_position) / static_cast<float>(m_duration);
        m_setter(m_value(progress));
        m_counter += 1.0f;
    }

    // Milliseconds since the start; setting it jumps within the run.
    uint32_t GetElapsed() const { return m_position; }
    void SetElapsed(uint32_t position) { m_position = position; }
    uint32_t GetDuration() const { return m_duration; }
    uint32_t GetPeriod() const { return m_period; }
    bool HasEnded() const { return m_ended; }

private:
    ValueFunction m_value;
    Setter m_setter;
    std::function<void()> m_completion;
    uint32_t m_duration;
    uint32_t m_period;
    uint32_t m_sinceLastValue = 0;
    uint32_t m_position = 0;
    float m_counter = 0.0f;
    // Set at the end, so that a parent that keeps stepping it before the removal gets nothing more.
    bool m_ended = false;
};

// The quadratic ease-in-out curve from a (t = 0) to b (t = 1), through their midpoint at t = 0.5.
TVec2 EaseInOut(const TVec2& a, const TVec2& b, float t);

} // namespace TS50
