#include "core/system/TLoader.h"

#include "core/base/TMutexLock.h"
#include "core/base/TMutexUnlocker.h"
#include "core/base/TThreadId.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace TS50 {

namespace {
std::atomic<TLoader*> gLoader{nullptr};
std::atomic<TMutex*> gRendererLock{nullptr};

// The renderer's device query; its own lock, as the renderer comes and goes apart from the loader.
std::mutex gDeviceQueryLock;
std::function<bool()> gDeviceAbsent;

std::function<bool()> DeviceAbsentQuery() {
    std::lock_guard guard(gDeviceQueryLock);
    return gDeviceAbsent;
}

void RunJob(TLoadJob& job) {
    if (job.GetLoadState() != kNotLoaded) return;
    const unsigned requests = job.GetRequestCount();
    const bool loaded = job.DoLoad();
    // A new load asked for meanwhile is still in the queue; it sets the result.
    if (job.GetRequestCount() == requests) job.SetLoadState(loaded ? kLoaded : kLoadFailed);
}
} // namespace

TLoader::TLoader() {
    gLoader.store(this);
    mRunning.store(true);
    Start(-1);
}

TLoader::~TLoader() {
    StopAndJoin();
    TLoader* self = this;
    gLoader.compare_exchange_strong(self, nullptr);
}

TLoader* TLoader::Instance() {
    return gLoader.load();
}

bool TLoader::IsLoaderThread() const {
    const int number = mThreadNumber.load();
    return number >= 0 && number == CurrentEngineThread();
}

void TLoader::SetRendererLock(TMutex* lock) {
    gRendererLock.store(lock);
}

void TLoader::SetDeviceAbsentQuery(std::function<bool()> query) {
    std::lock_guard guard(gDeviceQueryLock);
    gDeviceAbsent = std::move(query);
}

void TLoader::SetServiceStep(std::function<void()> step) {
    TMutexLock lock(mQueueLock);
    mServiceStep = std::move(step);
}

void TLoader::Run(const std::atomic<bool>& stopRequested) {
    mThreadNumber.store(CurrentEngineThread());
    while (!stopRequested.load()) {
        mWake.Acquire();
        if (stopRequested.load()) break;
        TMutexLock work(mWorkLock);
        ProcessOneJob();
    }
    mRunning.store(false);
}

void TLoader::ProcessOneJob() {
    std::shared_ptr<TLoadJob> job;
    {
        TMutexLock lock(mQueueLock);
        if (mPriority) {
            mCurrent = std::move(mPriority);
            mPriority.reset();
        } else if (!mQueue.empty()) {
            mCurrent = mQueue.front();
            mQueue.pop_front();
        } else {
            return;
        }
        job = mCurrent;
    }
    RunJob(*job);
    TMutexLock lock(mQueueLock);
    if (!CanFinish()) {
        job->SetLoadState(kNotLoaded);
        mQueue.push_back(job);
        ++mOwedWakes;
    } else {
        mFinished.push_back(job);
        mCurrent.reset();
    }
}

// A job sent back to the queue while the loader was held used up its wake-up; it gets one again
// when the hold ends, so that it does not sit in the queue until some unrelated request.
void TLoader::ReleaseOwedWakes() {
    if (!CanFinish()) return;
    for (; mOwedWakes > 0; --mOwedWakes)
        mWake.Release();
}

void TLoader::Load(const std::shared_ptr<TLoadJob>& job, bool wait) {
    if (!job) return;
    if (!wait) {
        TMutexLock lock(mQueueLock);
        mPaused = false;
        mQueue.push_back(job);
        mWake.Release();
        ReleaseOwedWakes();
        return;
    }
    if (IsLoaderThread()) {
        // A job that needs another asset while it loads: the loader is busy with the first one,
        // so the second is loaded here and now.
        RunJob(*job);
        return;
    }
    {
        TMutexLock lock(mQueueLock);
        mPaused = false;
        if (job != mCurrent) {
            // A job another caller is already waiting for keeps its turn at the front.
            if (mPriority && mPriority != job) mQueue.push_front(mPriority);
            mPriority = job;
            std::erase(mQueue, job);
        }
        mWake.Release();
        ReleaseOwedWakes();
    }
    WaitFor(job);
}

// False when a waiting caller would wait for ever: the loader thread has ended or is stopping,
// or the device is away (only the waiting thread's own events could bring it back).
bool TLoader::CanStillRun() const {
    return mRunning.load() && !IsStopRequested() && mEnabled.load();
}

void TLoader::WaitFor(const std::shared_ptr<TLoadJob>& job) {
    const std::function<bool()> deviceAbsent = DeviceAbsentQuery();
    std::function<void()> service;
    {
        TMutexLock lock(mQueueLock);
        service = mServiceStep;
    }
    // The job may have to fill a texture, which takes the renderer's lock: a frame that waits
    // for it lets go of that lock until the wait ends.
    std::unique_ptr<TMutexUnlocker> unlocker;
    if (TMutex* rendererLock = gRendererLock.load())
        unlocker = std::make_unique<TMutexUnlocker>(*rendererLock);
    for (;;) {
        if (job->GetLoadState() != kNotLoaded) break;
        if (deviceAbsent && deviceAbsent()) break;
        if (!CanStillRun()) break;
        if (service)
            service();
        else
            ReleaseFinished();
        if (job->GetLoadState() != kNotLoaded) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TLoader::AddFinished(const std::shared_ptr<TLoadJob>& job) {
    TMutexLock lock(mQueueLock);
    mFinished.push_back(job);
}

void TLoader::ReleaseFinished() {
    if (IsLoaderThread()) return;
    std::vector<std::shared_ptr<TLoadJob>> released;
    {
        TMutexLock lock(mQueueLock);
        released.swap(mFinished);
    }
    // The references drop here, outside the lock: an asset's destructor may call the loader.
}

void TLoader::Pause() {
    TMutexLock lock(mQueueLock);
    mPaused = true;
}

void TLoader::Suspend() {
    {
        TMutexLock lock(mQueueLock);
        if (!mEnabled.load()) return;
        mEnabled.store(false);
    }
    // The running job may be waiting for the renderer's lock to fill a texture: a caller inside a
    // frame gives that lock up until the job has ended, then takes it again (work lock first, as
    // the loader thread does).
    std::unique_ptr<TMutexUnlocker> unlocker;
    if (TMutex* rendererLock = gRendererLock.load())
        unlocker = std::make_unique<TMutexUnlocker>(*rendererLock);
    mWorkLock.Lock(-1);
}

void TLoader::Resume() {
    {
        TMutexLock lock(mQueueLock);
        if (mEnabled.load()) return;
        mEnabled.store(true);
        ReleaseOwedWakes();
    }
    mWorkLock.Unlock();
}

bool TLoader::IsPaused() {
    TMutexLock lock(mQueueLock);
    return mPaused;
}

size_t TLoader::GetQueueLength() {
    TMutexLock lock(mQueueLock);
    return mQueue.size() + (mPriority ? 1 : 0);
}

size_t TLoader::GetFinishedCount() {
    TMutexLock lock(mQueueLock);
    return mFinished.size();
}

void TLoader::RequestStop() {
    TThread::RequestStop();
    mWake.Release();
}

} // namespace TS50
