#pragma once

#include "core/base/TMutex.h"
#include "core/system/THvSemaphore.h"
#include "core/system/TLoadJob.h"
#include "core/system/TThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

class TLoadPreparer;

// The background loader: one thread that runs queued load jobs one at a time in request order.
// A caller that must wait moves its job to the front. Finished jobs are kept so that their last
// reference is dropped on the main thread. While the device is away (suspended) or the display
// mode changes (paused) jobs that run go back to the queue instead of finishing.
//
// Jobs that prepare (read and decode their files, TLoadJob::Prepare) are prepared ahead on helper
// threads, several at once, while the loader thread still finishes them one at a time in request
// order. A waiting caller sleeps until the loader signals that a job ended or that it can no longer
// run jobs.
class TLoader : public TThread {
public:
    // Sets the process-wide pointer and starts the loader thread at below-normal priority, with
    // helpers for preparations (TLoadPreparer::DefaultHelperCount unless given). Its creator owns
    // it; the platform shutdown stops it before the owner deletes it.
    explicit TLoader(int helpers = -1);
    // Stops the thread if it still runs and clears the process-wide pointer.
    ~TLoader() override;

    // The loader, or null before it exists.
    static TLoader* PeekInstance();

    // Queues a job, or (wait) makes it the next one to run and waits until it has run. A caller
    // waiting on the loader thread itself runs the job at once.
    void Load(const std::shared_ptr<TLoadJob>& job, bool wait);
    // Has a helper read and decode the job's files before its load is asked for (at start-up,
    // while the window and the device are made): nothing is queued or loaded, and a pause is not
    // ended. The job's first load takes what was made, unless a load request came in between.
    void PrepareAhead(const std::shared_ptr<TLoadJob>& job);
    // Keeps a reference so that it is dropped by the next ReleaseFinished.
    void AddFinished(const std::shared_ptr<TLoadJob>& job);
    // Drops the finished jobs; does nothing on the loader thread.
    void ReleaseFinished();

    // Holds jobs back while the display mode changes; the next Load request ends it.
    void Pause();
    // The device is lost or going: jobs stop finishing, and the caller holds the work lock until
    // Resume. The caller's hold on the renderer's lock is given up while a running job ends.
    void Suspend();
    // The device is back or destroyed.
    void Resume();

    bool IsPaused();
    bool IsEnabled() const { return m_enabled.load(); }
    bool IsLoaderThread() const;
    TMutex& GetWorkLock() { return m_workLock; }

    // Wakes the thread too, so that it sees the request, and every waiting caller.
    void RequestStop() override;
    // Wakes every waiting caller to look again at what it waits for (the renderer calls it when its
    // device goes, which ends waits for jobs that need one).
    void WakeWaiters();

    // What a waiting caller needs of the renderer comes from the loader host the renderer binds
    // (core/system/TLoaderHost): its lock, given up for the length of a wait so that jobs can fill
    // textures, and whether no device will ever run texture work.
    // The asset manager's service step, run while waiting (ReleaseFinished when not set).
    void SetServiceStep(std::function<void()> step);

    // Jobs waiting to run, and finished jobs not yet released.
    size_t GetQueueLength();
    size_t GetFinishedCount();
    // Preparations that helpers started and the loader has not taken yet.
    size_t GetPreparedAheadCount();

protected:
    void Run(const std::atomic<bool>& stopRequested) override;

private:
    void ProcessOneJob();
    // Runs the job's load (with its preparation) unless it is loaded already.
    void RunJob(const std::shared_ptr<TLoadJob>& job);
    void ReleaseOwedWakes(); // under m_queueLock
    bool CanFinish() const { return m_enabled.load() && !m_paused; }
    bool CanStillRun() const;
    void WaitFor(const std::shared_ptr<TLoadJob>& job);
    // Tells waiting callers that something they wait for may have changed.
    void Signal();

    TMutex m_workLock;  // held while a job runs, and while the device is away
    TMutex m_queueLock; // guards everything below
    THvSemaphore m_wake;
    std::atomic<int> m_threadNumber{-1};
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_running{false};

    bool m_paused = false;
    int m_owedWakes = 0; // jobs sent back while held back; they run once the hold ends
    std::shared_ptr<TLoadJob> m_current;
    std::shared_ptr<TLoadJob> m_priority;
    std::deque<std::shared_ptr<TLoadJob>> m_queue;
    std::vector<std::shared_ptr<TLoadJob>> m_finished;
    std::function<void()> m_serviceStep;

    // Waiting callers sleep until the count of signals moves.
    std::mutex m_signalLock;
    std::condition_variable m_signal;
    uint64_t m_signals = 0;

    std::unique_ptr<TLoadPreparer> m_preparer;
};

} // namespace TS50
