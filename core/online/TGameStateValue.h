#pragma once

#include "core/base/str.h"

namespace TS50 {

class TMetricsRecorder;

// One value of a usage-metrics block, worked out when the block's record is written.
class TGameStateValue {
public:
    virtual ~TGameStateValue() = default;
    virtual str GetValue(const TMetricsRecorder& recorder) const = 0;
};

} // namespace TS50
