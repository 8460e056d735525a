#pragma once

#include "core/system/TLoadJob.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

// Runs load jobs' preparations (reading and decoding their files) on helper threads, ahead of the
// jobs' turns on the loader thread and beside each other, so that pictures decode in parallel while
// the loader still finishes jobs one at a time in request order. Jobs are offered in request order
// (a job someone waits for at the front); helpers take them from the front, at most `ahead` of them
// prepared and not yet taken, so that decoded pictures do not pile up. The loader takes a job's
// preparation in the job's turn: a finished one at once, a running one when it ends, and one that no
// helper started it runs itself.
//
// References to jobs are never dropped on a helper: the ones a helper lets go are handed to the
// release function (the loader's finished list), and what is left at the end goes there too.
class TLoadPreparer {
public:
    using TRelease = std::function<void(std::shared_ptr<TLoadJob>)>;

    // Starts `helpers` threads at below-normal priority (none when 0: every preparation then runs
    // in its job's turn).
    TLoadPreparer(int helpers, int ahead, TRelease release);
    // Stops the helpers.
    ~TLoadPreparer();
    TLoadPreparer(const TLoadPreparer&) = delete;
    TLoadPreparer& operator=(const TLoadPreparer&) = delete;

    // The helpers a loader on this machine runs: one per processor beyond the first, at most three.
    static int DefaultHelperCount();

    // Offers a job whose load is requested (first: someone waits for it). Jobs that do not prepare,
    // or are not at load state 0, are left out.
    void Offer(const std::shared_ptr<TLoadJob>& job, bool first);
    // In the job's turn, before its load: its preparation, or null when it has none or it was made
    // for an earlier load request. Offers of the job not yet started are used up.
    std::unique_ptr<TPreparedLoad> Take(const std::shared_ptr<TLoadJob>& job);
    // Stops and joins the helpers; jobs still offered are released. Later offers are ignored and
    // Take runs every preparation itself.
    void Stop();

    // Preparations started by helpers and not yet taken, and jobs offered and not yet started.
    size_t GetStartedCount();
    size_t GetOfferedCount();

private:
    class THelper;
    struct TPreparation;

    void RunHelper(const std::atomic<bool>& stop);
    std::shared_ptr<TPreparation> FindStarted(const TLoadJob* job) const; // under m_lock
    void Erase(const std::shared_ptr<TPreparation>& preparation);         // under m_lock

    const size_t m_ahead;
    TRelease m_release;
    std::mutex m_lock;
    // Helpers wait for work and the loader for a preparation that ends.
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<TLoadJob>> m_offered;
    std::vector<std::shared_ptr<TPreparation>> m_started;
    bool m_stopped = false;
    std::vector<std::unique_ptr<THelper>> m_helpers;
};

} // namespace TS50
