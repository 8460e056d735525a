#pragma once

#include "core/online/TGameStateValue.h"

namespace TS50 {

// A fixed text ("add-value").
class TConstValue : public TGameStateValue {
public:
    explicit TConstValue(const str& text) : m_text(text) {}
    str GetValue(const TMetricsRecorder& recorder) const override;

private:
    str m_text;
};

} // namespace TS50
