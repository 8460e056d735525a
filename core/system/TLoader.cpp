#include "core/system/TLoader.h"

#include "core/base/TEngineServices.h"
#include "core/base/TMutexLock.h"
#include "core/base/TMutexUnlocker.h"
#include "core/base/TThreadId.h"
#include "core/system/TLoadPreparer.h"
#include "core/system/TLoaderHost.h"

#include <algorithm>
#include <mutex>

namespace TS50 {

namespace {
std::atomic<TLoader*> gLoader{nullptr};

// The renderer's lock, when a renderer exists.
TMutex* RendererLock() {
    TLoaderHost* host = TEngineServices::Get().loaderHost.Peek();
    return host ? &host->GetRendererMutex() : nullptr;
}

// Decoded pictures waiting for their turn: twice the helpers, at least two.
int PreparedAhead(int helpers) {
    return std::max(2, 2 * helpers);
}
} // namespace

TLoader::TLoader(int helpers) {
    gLoader.store(this);
    if (helpers < 0) helpers = TLoadPreparer::DefaultHelperCount();
    m_preparer = std::make_unique<TLoadPreparer>(helpers, PreparedAhead(helpers),
                                                 [this](std::shared_ptr<TLoadJob> job) { AddFinished(job); });
    m_running.store(true);
    Start(-1);
}

TLoader::~TLoader() {
    StopAndJoin();
    m_preparer.reset();
    TLoader* self = this;
    gLoader.compare_exchange_strong(self, nullptr);
}

TLoader* TLoader::PeekInstance() {
    return gLoader.load();
}

bool TLoader::IsLoaderThread() const {
    const int number = m_threadNumber.load();
    return number >= 0 && number == CurrentEngineThread();
}

void TLoader::SetServiceStep(std::function<void()> step) {
    TMutexLock lock(m_queueLock);
    m_serviceStep = std::move(step);
}

void TLoader::Run(const std::atomic<bool>& stopRequested) {
    m_threadNumber.store(CurrentEngineThread());
    while (!stopRequested.load()) {
        m_wake.Acquire();
        if (stopRequested.load()) break;
        TMutexLock work(m_workLock);
        ProcessOneJob();
    }
    m_preparer->Stop();
    m_running.store(false);
    Signal();
}

void TLoader::RunJob(const std::shared_ptr<TLoadJob>& job) {
    // Taken even when the job is loaded already, so that a preparation made for it goes.
    std::unique_ptr<TPreparedLoad> prepared = m_preparer->Take(job);
    if (job->GetLoadState() != kNotLoaded) return;
    const unsigned requests = job->GetRequestCount();
    const bool loaded = job->LoadPrepared(std::move(prepared));
    // A new load asked for meanwhile is still in the queue; it sets the result.
    if (job->GetRequestCount() == requests) job->SetLoadState(loaded ? kLoaded : kLoadFailed);
}

void TLoader::Signal() {
    {
        std::lock_guard lock(m_signalLock);
        ++m_signals;
    }
    m_signal.notify_all();
}

void TLoader::WakeWaiters() {
    Signal();
}

void TLoader::ProcessOneJob() {
    std::shared_ptr<TLoadJob> job;
    {
        TMutexLock lock(m_queueLock);
        if (m_priority) {
            m_current = std::move(m_priority);
            m_priority.reset();
        } else if (!m_queue.empty()) {
            m_current = m_queue.front();
            m_queue.pop_front();
        } else {
            return;
        }
        job = m_current;
    }
    RunJob(job);
    {
        TMutexLock lock(m_queueLock);
        if (!CanFinish()) {
            job->SetLoadState(kNotLoaded);
            m_queue.push_back(job);
            ++m_owedWakes;
        } else {
            m_finished.push_back(job);
            m_current.reset();
        }
    }
    Signal();
}

// A job sent back to the queue while the loader was held used up its wake-up; it gets one again
// when the hold ends, so that it does not sit in the queue until some unrelated request.
void TLoader::ReleaseOwedWakes() {
    if (!CanFinish()) return;
    for (; m_owedWakes > 0; --m_owedWakes)
        m_wake.Release();
}

void TLoader::Load(const std::shared_ptr<TLoadJob>& job, bool wait) {
    if (!job) return;
    // A job is offered for preparing before the loader can take it from the queue: offered later,
    // a helper could prepare it again while the loader loads it.
    if (!wait) {
        TMutexLock lock(m_queueLock);
        m_paused = false;
        m_queue.push_back(job);
        m_preparer->Offer(job, false);
        m_wake.Release();
        ReleaseOwedWakes();
        return;
    }
    if (IsLoaderThread()) {
        // A job that needs another asset while it loads: the loader is busy with the first one,
        // so the second is loaded here and now.
        RunJob(job);
        return;
    }
    {
        TMutexLock lock(m_queueLock);
        m_paused = false;
        if (job != m_current) {
            // A job another caller is already waiting for keeps its turn at the front.
            if (m_priority && m_priority != job) m_queue.push_front(m_priority);
            m_priority = job;
            std::erase(m_queue, job);
            m_preparer->Offer(job, true);
        }
        m_wake.Release();
        ReleaseOwedWakes();
    }
    WaitFor(job);
}

void TLoader::PrepareAhead(const std::shared_ptr<TLoadJob>& job) {
    m_preparer->Offer(job, false);
}

// False when a waiting caller would wait for ever: the loader thread has ended or is stopping,
// or the device is away (only the waiting thread's own events could bring it back).
bool TLoader::CanStillRun() const {
    return m_running.load() && !IsStopRequested() && m_enabled.load();
}

void TLoader::WaitFor(const std::shared_ptr<TLoadJob>& job) {
    TLoaderHost* host = TEngineServices::Get().loaderHost.Peek();
    std::function<void()> service;
    {
        TMutexLock lock(m_queueLock);
        service = m_serviceStep;
    }
    // The job may have to fill a texture, which takes the renderer's lock: a frame that waits
    // for it lets go of that lock until the wait ends.
    std::unique_ptr<TMutexUnlocker> unlocker;
    if (TMutex* rendererLock = RendererLock()) unlocker = std::make_unique<TMutexUnlocker>(*rendererLock);
    for (;;) {
        // Signals after this point wake the wait below: nothing that ends it can be missed.
        uint64_t seen = 0;
        {
            std::lock_guard lock(m_signalLock);
            seen = m_signals;
        }
        if (job->GetLoadState() != kNotLoaded) break;
        if (host && host->IsDeviceAbsent()) break;
        if (!CanStillRun()) break;
        if (service)
            service();
        else
            ReleaseFinished();
        if (job->GetLoadState() != kNotLoaded) break;
        std::unique_lock lock(m_signalLock);
        m_signal.wait(lock, [&] { return m_signals != seen; });
    }
}

void TLoader::AddFinished(const std::shared_ptr<TLoadJob>& job) {
    TMutexLock lock(m_queueLock);
    m_finished.push_back(job);
}

void TLoader::ReleaseFinished() {
    if (IsLoaderThread()) return;
    std::vector<std::shared_ptr<TLoadJob>> released;
    {
        TMutexLock lock(m_queueLock);
        released.swap(m_finished);
    }
    // The references drop here, outside the lock: an asset's destructor may call the loader.
}

void TLoader::Pause() {
    TMutexLock lock(m_queueLock);
    m_paused = true;
}

void TLoader::Suspend() {
    {
        TMutexLock lock(m_queueLock);
        if (!m_enabled.load()) return;
        m_enabled.store(false);
    }
    // A caller waiting on another thread stops waiting: no job finishes until the device is back.
    Signal();
    // The running job may be waiting for the renderer's lock to fill a texture: a caller inside a
    // frame gives that lock up until the job has ended, then takes it again (work lock first, as
    // the loader thread does).
    std::unique_ptr<TMutexUnlocker> unlocker;
    if (TMutex* rendererLock = RendererLock()) unlocker = std::make_unique<TMutexUnlocker>(*rendererLock);
    m_workLock.Lock(-1);
}

void TLoader::Resume() {
    {
        TMutexLock lock(m_queueLock);
        if (m_enabled.load()) return;
        m_enabled.store(true);
        ReleaseOwedWakes();
    }
    m_workLock.Unlock();
}

bool TLoader::IsPaused() {
    TMutexLock lock(m_queueLock);
    return m_paused;
}

size_t TLoader::GetQueueLength() {
    TMutexLock lock(m_queueLock);
    return m_queue.size() + (m_priority ? 1 : 0);
}

size_t TLoader::GetFinishedCount() {
    TMutexLock lock(m_queueLock);
    return m_finished.size();
}

size_t TLoader::GetPreparedAheadCount() {
    return m_preparer->GetStartedCount();
}

void TLoader::RequestStop() {
    TThread::RequestStop();
    m_wake.Release();
    Signal();
}

} // namespace TS50
