/*
 * Start launches Run on a new thread, which first takes its engine number and priority. Stopping
 * is cooperative: StopAndJoin raises a flag and waits for Run to return. Thread numbers come from
 * one atomic counter.
 */
#include "core/system/TThread.h"

#include "core/base/TEngineServices.h"
#include "core/base/TThreadId.h"
#include "core/system/TThreadPriority.h"

namespace TS50 {

namespace {
std::atomic<int> gNextThreadNumber{0};
}

int RegisterCurrentThread() {
    int number = CurrentEngineThread();
    if (number != kNotEngineThread) return number;
    number = gNextThreadNumber.fetch_add(1);
    SetCurrentEngineThread(number);
    return number;
}

TThread::TThread() : m_stop(std::make_shared<std::atomic<bool>>(false)) {}

TThread::~TThread() {
    StopAndJoin();
}

void TThread::RequestStop() {
    m_stop->store(true);
}

void TThread::Start(int priority) {
    // A thread left over from an earlier start is let go, as closing its handle would.
    if (m_thread.joinable()) m_thread.detach();
    TThreadPriority* priorities = TEngineServices::Get().threadPriority.Peek();
    // The lambda holds its own reference to the flag, so the flag lasts as long as Run reads it.
    m_thread = std::thread([this, stop = m_stop, priorities, priority] {
        RegisterCurrentThread();
        if (priorities) priorities->ApplyToCurrentThread(priority);
        Run(*stop);
    });
}

bool TThread::IsStopRequested() const {
    return m_stop->load();
}

void TThread::StopAndJoin() {
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        RequestStop(); // a thread cannot wait for itself
        return;
    }
    RequestStop();
    if (m_thread.joinable()) m_thread.join();
    // Cleared only after the join: earlier, Run could miss the request and the join would not
    // return.
    m_stop->store(false);
}

} // namespace TS50
