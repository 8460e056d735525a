#pragma once

#include "core/online/TGameStateValue.h"

namespace TS50 {

// The latest value of a game state ("add-state"); empty when it was never set.
class TStatusValue : public TGameStateValue {
public:
    explicit TStatusValue(const str& key) : m_key(key) {}
    str GetValue(const TMetricsRecorder& recorder) const override;

private:
    str m_key;
};

} // namespace TS50
