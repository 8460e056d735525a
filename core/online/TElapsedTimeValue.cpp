/*
 * Turns a recorder timer's milliseconds into whole seconds as text: 2999 gives "2".
 */
#include "core/online/TElapsedTimeValue.h"

#include "core/online/TMetricsRecorder.h"

namespace TS50 {

str TElapsedTimeValue::GetValue(const TMetricsRecorder& recorder) const {
    return str::Printf("%lld", static_cast<long long>(recorder.GetTimerMs(m_timer) / 1000));
}

} // namespace TS50
