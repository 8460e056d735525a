#pragma once

#include "core/online/TGameStateValue.h"

namespace TS50 {

// A timer's whole seconds ("add-timer"), counted up to now while it runs; 0 for an unknown timer.
class TElapsedTimeValue : public TGameStateValue {
public:
    explicit TElapsedTimeValue(const str& timer) : m_timer(timer) {}
    str GetValue(const TMetricsRecorder& recorder) const override;

private:
    str m_timer;
};

} // namespace TS50
