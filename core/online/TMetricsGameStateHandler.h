#pragma once

#include "core/online/TMetricsRecorder.h"
#include "core/system/TGameStateHandler.h"

namespace TS50 {

// The usage-metrics game-state handler: passes every assignment to its recorder (the script,
// the folder keys, the states and their timers), answers "elapsed-time<sep><timer>" reads with the
// timer's milliseconds, and writes the elapsed blocks that fall due on every assignment, read and
// question. At shutdown it writes the session blocks. How a block becomes a record is WriteBlock's.
class TMetricsGameStateHandler : public TGameStateHandler {
public:
    TMetricsGameStateHandler();
    ~TMetricsGameStateHandler() override = default;

    bool OnStateSet(const str& key, const str& value) override;
    str FilterState(const str& key, const str& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPauseGame() override;
    void OnShutdown() override;

    virtual void WriteBlock(const TStatusBlock& block, const TMetricsRecorder& recorder) = 0;

    const TMetricsRecorder& GetRecorder() const { return m_recorder; }

protected:
    TMetricsRecorder m_recorder;
};

} // namespace TS50
