/*
 * Turns each metrics block into one record, and on destruction fires the elapsed blocks before the
 * time file is written.
 */
#include "core/online/TTallylineHandler.h"

#include <vector>

namespace TS50 {

TTallylineHandler::~TTallylineHandler() {
    // In this destructor a virtual call still reaches this class's WriteBlock; in the base class's
    // destructor it no longer would.
    m_recorder.FireElapsedBlocks();
    m_recorder.WriteTimeFile();
}

void TTallylineHandler::WriteBlock(const TStatusBlock& block, const TMetricsRecorder& recorder) {
    std::vector<str> values;
    for (const auto& value : block.GetValues())
        values.push_back(value->GetValue(recorder));
    recorder.WriteRecord(block.GetName(), values);
}

} // namespace TS50
