/*
 * Runs the manager's Update once per period until told to stop.
 */
#include "core/sound/TSoundThread.h"

#include "core/sound/TSoundManager.h"

#include <chrono>
#include <thread>

namespace TS50 {

TSoundThread::~TSoundThread() {
    StopAndJoin();
}

void TSoundThread::Run(const std::atomic<bool>& stopRequested) {
    while (!stopRequested.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs));
        // Checked again so that a stop requested during the sleep skips another pass.
        if (stopRequested.load()) break;
        m_manager.Update();
    }
}

} // namespace TS50
