/*
 * Hands load jobs from a queue of offers to helper threads and their results on to the loader.
 * Offer queues a job, RunHelper moves it to the started list and prepares it, and Take waits for
 * the result and removes the entry. One mutex guards both lists and the stop flag, but is let go
 * while a job prepares. Helpers and the loader sleep on the same condition variable, so every
 * change wakes all of them and each checks its own condition.
 */
#include "core/system/TLoadPreparer.h"

#include "core/system/TThread.h"

#include <algorithm>
#include <thread>

namespace TS50 {

// A preparation a helper or the loader has started: its job, the job's load request count when it
// started (a later request makes it out of date) and, once done, its result.
struct TLoadPreparer::TPreparation {
    std::shared_ptr<TLoadJob> job;
    unsigned requests = 0;
    // Only helpers' entries count against m_ahead, and only these are cleared by Stop.
    bool byHelper = false;
    bool done = false;
    std::unique_ptr<TPreparedLoad> result;
};

class TLoadPreparer::THelper : public TThread {
public:
    explicit THelper(TLoadPreparer& owner) : m_owner(owner) {}
    // Joins here, while this object is still whole, because the thread runs this class's Run and
    // uses m_owner.
    ~THelper() override { StopAndJoin(); }
    void Run(const std::atomic<bool>& stopRequested) override { m_owner.RunHelper(stopRequested); }

private:
    TLoadPreparer& m_owner;
};

// At least one place ahead is needed: with a limit of 0 the helpers' wait condition could be met
// only by stopping.
TLoadPreparer::TLoadPreparer(int helpers, int ahead, TRelease release)
    : m_ahead(static_cast<size_t>(std::max(ahead, 1))), m_release(std::move(release)) {
    for (int i = 0; i < helpers; ++i) {
        m_helpers.push_back(std::make_unique<THelper>(*this));
        m_helpers.back()->Start(-1);
    }
}

TLoadPreparer::~TLoadPreparer() {
    Stop();
}

int TLoadPreparer::DefaultHelperCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    // The processor count may be reported as 0 when unknown, which gives no helpers, as does 1.
    // Two processors give one helper, eight give three.
    return processors > 1 ? static_cast<int>(std::min(processors - 1, 3u)) : 0;
}

std::shared_ptr<TLoadPreparer::TPreparation> TLoadPreparer::FindStarted(const TLoadJob* job) const {
    for (const std::shared_ptr<TPreparation>& preparation : m_started)
        if (preparation->job.get() == job) return preparation;
    return nullptr;
}

void TLoadPreparer::Erase(const std::shared_ptr<TPreparation>& preparation) {
    std::erase(m_started, preparation);
}

void TLoadPreparer::Offer(const std::shared_ptr<TLoadJob>& job, bool first) {
    // The load state is read without the lock and may change while the job is queued, so RunHelper
    // tests it again.
    if (!job || !job->CanPrepare() || job->GetLoadState() != kNotLoaded) return;
    {
        std::lock_guard lock(m_lock);
        // Without running helpers nothing would drain the queue, and it would keep the jobs alive.
        if (m_stopped || m_helpers.empty()) return;
        if (first)
            m_offered.push_front(job);
        else
            m_offered.push_back(job);
    }
    m_changed.notify_all();
}

// The thread's own stop flag is not used: a sleeping helper wakes only through m_changed, so
// m_stopped is what ends the loop.
void TLoadPreparer::RunHelper(const std::atomic<bool>&) {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] {
            if (m_stopped) return true;
            if (m_offered.empty()) return false;
            // Finished preparations count until they are taken. With m_ahead at 2 and two results
            // waiting, helpers sleep until Take removes one.
            const auto byHelpers =
                std::count_if(m_started.begin(), m_started.end(),
                              [](const auto& preparation) { return preparation->byHelper; });
            return static_cast<size_t>(byHelpers) < m_ahead;
        });
        if (m_stopped) return;
        std::shared_ptr<TLoadJob> job = std::move(m_offered.front());
        m_offered.pop_front();
        if (job->GetLoadState() != kNotLoaded || FindStarted(job.get())) {
            // Loaded already, or being prepared: this reference may be the last one.
            lock.unlock();
            // Called without the lock, so the release function may call back into this object
            // without deadlock.
            m_release(std::move(job));
            lock.lock();
            continue;
        }
        auto preparation = std::make_shared<TPreparation>();
        preparation->job = job;
        // Read before Prepare starts, so that a request arriving during the preparation makes the
        // counts differ in Take.
        preparation->requests = job->GetRequestCount();
        preparation->byHelper = true;
        m_started.push_back(preparation);
        lock.unlock();
        std::unique_ptr<TPreparedLoad> result = job->Prepare();
        // This must come before done is set. Until then Take cannot remove the entry, so the
        // reference dropped here is never the last one.
        job.reset(); // the preparation keeps the job until the loader takes it
        lock.lock();
        preparation->result = std::move(result);
        preparation->done = true;
        m_changed.notify_all();
    }
}

std::unique_ptr<TPreparedLoad> TLoadPreparer::Take(const std::shared_ptr<TLoadJob>& job) {
    if (!job || !job->CanPrepare()) return nullptr;
    std::unique_lock lock(m_lock);
    // Offers made for this turn (a queued request, then a waiting one) are used up with it.
    std::erase(m_offered, job);
    std::shared_ptr<TPreparation> preparation = FindStarted(job.get());
    if (!preparation) {
        if (job->GetLoadState() != kNotLoaded) return nullptr;
        // No helper started it: it is prepared here, marked as started so that none starts it too.
        preparation = std::make_shared<TPreparation>();
        preparation->job = job;
        preparation->requests = job->GetRequestCount();
        m_started.push_back(preparation);
        lock.unlock();
        preparation->result = job->Prepare();
        lock.lock();
        preparation->done = true;
    }
    // Returns at once for a preparation made just above; otherwise it waits for the helper to
    // finish.
    m_changed.wait(lock, [&] { return preparation->done; });
    std::unique_ptr<TPreparedLoad> result = std::move(preparation->result);
    // If the count was 3 at the start and is 4 now, the result may hold replaced data and is
    // dropped, so the load runs without it.
    const bool current = preparation->requests == job->GetRequestCount();
    Erase(preparation);
    lock.unlock();
    m_changed.notify_all(); // a helper's place is free
    if (!current) result.reset();
    return result;
}

void TLoadPreparer::Stop() {
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
    // The flag is set and announced before joining, since a sleeping helper would otherwise never
    // end. A helper inside Prepare finishes that job first, so its entry is complete below.
    for (std::unique_ptr<THelper>& helper : m_helpers)
        helper->StopAndJoin();
    std::deque<std::shared_ptr<TLoadJob>> offered;
    std::vector<std::shared_ptr<TPreparation>> started;
    {
        std::lock_guard lock(m_lock);
        offered.swap(m_offered);
        // Only the loader's own preparation can still run (Stop on another thread); it stays.
        for (auto it = m_started.begin(); it != m_started.end();) {
            if ((*it)->byHelper) {
                started.push_back(std::move(*it));
                it = m_started.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Both lists were moved out under the lock, so jobs are released and results freed without
    // holding it.
    for (std::shared_ptr<TLoadJob>& job : offered)
        m_release(std::move(job));
    for (std::shared_ptr<TPreparation>& preparation : started) {
        preparation->result.reset();
        m_release(std::move(preparation->job));
    }
}

size_t TLoadPreparer::GetStartedCount() {
    std::lock_guard lock(m_lock);
    return static_cast<size_t>(std::count_if(m_started.begin(), m_started.end(),
                                             [](const auto& preparation) { return preparation->byHelper; }));
}

size_t TLoadPreparer::GetOfferedCount() {
    std::lock_guard lock(m_lock);
    return m_offered.size();
}

} // namespace TS50
