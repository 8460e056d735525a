/*
 * Answers a metrics value by looking its key up in the recorder passed in.
 */
#include "core/online/TStatusValue.h"

#include "core/online/TMetricsRecorder.h"

namespace TS50 {

str TStatusValue::GetValue(const TMetricsRecorder& recorder) const {
    return recorder.GetStatus(m_key);
}

} // namespace TS50
