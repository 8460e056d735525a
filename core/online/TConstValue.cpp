/*
 * Answers with the text given at construction; the recorder plays no part.
 */
#include "core/online/TConstValue.h"

namespace TS50 {

str TConstValue::GetValue(const TMetricsRecorder&) const {
    return m_text;
}

} // namespace TS50
