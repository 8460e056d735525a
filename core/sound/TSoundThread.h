#pragma once

#include "core/system/TThread.h"

namespace TS50 {

class TSoundManager;

// The sound thread: every 30 ms the sound manager's service pass (drop finished instances, apply
// volumes and fades, refill voices). It is the only thread that refills voices.
class TSoundThread : public TThread {
public:
    static constexpr int kPeriodMs = 30;

    explicit TSoundThread(TSoundManager& manager) : m_manager(manager) {}
    ~TSoundThread() override;

    void Run(const std::atomic<bool>& stopRequested) override;

private:
    TSoundManager& m_manager;
};

} // namespace TS50
