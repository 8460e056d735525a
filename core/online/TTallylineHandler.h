#pragma once

#include "core/online/TMetricsGameStateHandler.h"

namespace TS50 {

// The usage-metrics handler the platform registers: each block becomes one CSV record of the
// block's values. When it goes, it writes the elapsed blocks that are due and the time file; its
// recorder then writes the machine's specifications.
class TTallylineHandler : public TMetricsGameStateHandler {
public:
    TTallylineHandler() = default;
    ~TTallylineHandler() override;

    void WriteBlock(const TStatusBlock& block, const TMetricsRecorder& recorder) override;
};

} // namespace TS50
