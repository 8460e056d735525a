#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace TS50 {

// Gives the calling thread the next engine thread number (the main thread registers first and
// gets 0) and returns it. A thread that already has a number keeps it.
int RegisterCurrentThread();

// Base of the engine's long-lived threads. Run loops until the stop flag is set.
// A subclass whose Run uses its own members must call StopAndJoin in its own destructor: by the
// time the base destructor runs, the subclass part is already gone.
class TThread {
public:
    TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // The thread's work; returns when the thread is to end. Test the flag on every round.
    virtual void Run(const std::atomic<bool>& stopRequested) = 0;
    // Sets the stop flag; subclasses may also wake their thread.
    virtual void RequestStop();

    // Starts the thread. Priority (1 above normal, -1 below, -2 idle, anything else as it starts)
    // is a hint the bound thread priority (TThreadPriority) applies on the new thread.
    void Start(int priority = 0);
    bool IsStopRequested() const;
    // Asks the thread to stop, waits for it to end and clears the stop flag, so that the object
    // could be started again. A thread that was never started counts as ended.
    void StopAndJoin();

private:
    // Shared with the running thread, so that it outlives the object if need be.
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::thread m_thread;
};

} // namespace TS50
