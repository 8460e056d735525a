#include "core/base/TEngineServices.h"
#include "core/system/TLoader.h"
#include "core/system/TLoaderHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace TS50;

namespace {
// Shared record of which jobs ran, in order.
struct TRunLog {
    std::mutex lock;
    std::vector<std::string> order;
    void Add(const std::string& name) {
        std::lock_guard guard(lock);
        order.push_back(name);
    }
    std::vector<std::string> Get() {
        std::lock_guard guard(lock);
        return order;
    }
};

// A gate a job can be held at until the test opens it. Declared before the loader, so that the
// loader's thread, joined when the loader ends, has left the gate before the gate ends.
class TGate {
public:
    void Open() {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_signal.notify_all();
    }
    void Pass() {
        std::unique_lock guard(m_lock);
        m_entered = true;
        m_signal.notify_all();
        m_signal.wait(guard, [this] { return m_open; });
    }
    void WaitEntered() {
        std::unique_lock guard(m_lock);
        m_signal.wait(guard, [this] { return m_entered; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_open = false, m_entered = false;
};

class TFakeJob : public TLoadJob {
public:
    TFakeJob(std::string name, TRunLog& log, bool succeed = true)
        : m_name(std::move(name)), m_log(log), m_succeed(succeed) {}
    bool DoLoad() override {
        m_log.Add(m_name);
        if (gate) gate->Pass();
        if (during) during();
        return m_succeed;
    }
    TGate* gate = nullptr;
    std::function<void()> during;

private:
    std::string m_name;
    TRunLog& m_log;
    bool m_succeed;
};

// Waits for a condition that the loader thread brings about; the cap only ends a broken run.
bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::shared_ptr<TFakeJob> Job(const char* name, TRunLog& log, bool succeed = true) {
    return std::make_shared<TFakeJob>(name, log, succeed);
}
} // namespace

TEST(Loader, RunsJobsInRequestOrderAndKeepsThemFinished) {
    TRunLog log;
    TGate gate; // outlives the loader, whose thread may still be leaving it
    TLoader loader;
    EXPECT_EQ(TLoader::PeekInstance(), &loader);
    auto a = Job("a", log), b = Job("b", log), c = Job("c", log, false);
    a->gate = &gate;
    loader.Load(a, false);
    gate.WaitEntered();
    loader.Load(b, false);
    loader.Load(c, false);
    loader.Load(b, false); // queued twice, loaded once
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return loader.GetFinishedCount() == 4; }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a->GetLoadState(), kLoaded);
    EXPECT_EQ(c->GetLoadState(), kLoadFailed);
    loader.ReleaseFinished();
    EXPECT_EQ(loader.GetFinishedCount(), 0u);
    EXPECT_EQ(a.use_count(), 1);
}

TEST(Loader, WaitingRequestJumpsTheQueueAndRunsOnce) {
    TRunLog log;
    TGate gate;
    TLoader loader;
    auto a = Job("a", log), b = Job("b", log), c = Job("c", log);
    a->gate = &gate;
    loader.Load(a, false);
    gate.WaitEntered();
    loader.Load(b, false);
    loader.Load(c, false);
    // The gate opens from inside the wait, after c was promoted.
    loader.SetServiceStep([&] { gate.Open(); });
    loader.Load(c, true);
    EXPECT_EQ(c->GetLoadState(), kLoaded);
    ASSERT_TRUE(Eventually([&] { return b->GetLoadState() == kLoaded; }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(Loader, WaitingForTheRunningJobDoesNotRequeueIt) {
    TRunLog log;
    TGate gate;
    TLoader loader;
    auto a = Job("a", log);
    a->gate = &gate;
    loader.Load(a, false);
    gate.WaitEntered();
    loader.SetServiceStep([&] { gate.Open(); });
    loader.Load(a, true);
    EXPECT_EQ(a->GetLoadState(), kLoaded);
    ASSERT_TRUE(Eventually([&] { return loader.GetFinishedCount() == 1; }));
    EXPECT_EQ(loader.GetQueueLength(), 0u);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"a"}));
}

TEST(Loader, JobsHeldBackWhilePausedRunWhenThePauseEnds) {
    TRunLog log;
    TGate gate;
    TLoader loader;
    auto a = Job("a", log), b = Job("b", log), c = Job("c", log);
    a->gate = &gate;
    loader.Load(a, false);
    gate.WaitEntered();
    loader.Load(c, false);
    loader.Pause();
    gate.Open();
    // Both run while paused and go back to the queue, not loaded.
    ASSERT_TRUE(Eventually([&] { return log.Get().size() == 2 && loader.GetQueueLength() == 2; }));
    EXPECT_EQ(a->GetLoadState(), kNotLoaded);
    EXPECT_EQ(loader.GetFinishedCount(), 0u);
    // The next request ends the pause; every job sent back runs again, not only one.
    loader.Load(b, false);
    ASSERT_TRUE(Eventually([&] {
        return a->GetLoadState() == kLoaded && b->GetLoadState() == kLoaded && c->GetLoadState() == kLoaded;
    }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"a", "c", "a", "c", "b"}));
}

TEST(Loader, SecondWaitingRequestKeepsTheFirstJob) {
    TRunLog log;
    TGate gate;
    TLoader loader;
    auto blocker = Job("blocker", log), first = Job("first", log), second = Job("second", log);
    blocker->gate = &gate;
    loader.Load(blocker, false);
    gate.WaitEntered();
    std::atomic<bool> firstDone{false};
    std::thread waiter([&] {
        loader.Load(first, true);
        firstDone = true;
    });
    ASSERT_TRUE(Eventually([&] { return loader.GetQueueLength() == 1; })); // first is promoted
    loader.SetServiceStep([&] { gate.Open(); });
    loader.Load(second, true);
    EXPECT_EQ(second->GetLoadState(), kLoaded);
    const bool ended = Eventually([&] { return firstDone.load(); });
    if (!ended) loader.StopAndJoin(); // lets a stuck waiter go
    waiter.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(first->GetLoadState(), kLoaded);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"blocker", "second", "first"}));
}

TEST(Loader, WaitEndsWhenTheJobCannotRun) {
    TRunLog log;
    {
        // No device will ever run it.
        TGate gate;
        TLoader loader;
        auto blocker = Job("blocker", log), job = Job("job", log);
        blocker->gate = &gate;
        loader.Load(blocker, false);
        gate.WaitEntered();
        struct AbsentDevice : TLoaderHost {
            TMutex& GetRendererMutex() override { return mutex; }
            bool IsDeviceAbsent() override { return true; }
            TMutex mutex;
        } absent;
        TEngineServices::Get().loaderHost.Bind(&absent);
        loader.Load(job, true);
        TEngineServices::Get().loaderHost.Unbind(&absent);
        EXPECT_EQ(job->GetLoadState(), kNotLoaded);
        gate.Open();
    }
    {
        // The device is away: nothing can finish until this thread brings it back.
        TLoader loader;
        auto job = Job("away", log);
        loader.Suspend();
        loader.Load(job, true);
        EXPECT_EQ(job->GetLoadState(), kNotLoaded);
        loader.Resume();
        ASSERT_TRUE(Eventually([&] { return job->GetLoadState() == kLoaded; }));
    }
    {
        // The loader has stopped.
        TLoader loader;
        loader.StopAndJoin();
        auto job = Job("stopped", log);
        loader.Load(job, true);
        EXPECT_EQ(job->GetLoadState(), kNotLoaded);
    }
}

TEST(Loader, LoaderThreadItself) {
    TRunLog log;
    TLoader loader;
    auto inner = Job("inner", log);
    auto outer = Job("outer", log);
    auto kept = Job("kept", log);
    size_t finishedSeenInside = 0;
    outer->during = [&] {
        loader.AddFinished(kept);
        loader.ReleaseFinished(); // ignored on the loader thread
        finishedSeenInside = loader.GetFinishedCount();
        loader.Load(inner, true); // loaded here and now
    };
    loader.Load(outer, false);
    ASSERT_TRUE(Eventually([&] { return outer->GetLoadState() == kLoaded; }));
    EXPECT_EQ(finishedSeenInside, 1u);
    EXPECT_EQ(inner->GetLoadState(), kLoaded);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"outer", "inner"}));
}

TEST(Loader, ALoadRequestedWhileTheJobRunsRunsItAgain) {
    TRunLog log;
    TGate gate;
    TLoader loader;
    auto job = Job("job", log);
    job->gate = &gate;
    loader.Load(job, false);
    gate.WaitEntered();
    // What the running load read is out of date (a device reset, say): a new load is asked for.
    job->RequestLoad();
    loader.Load(job, false);
    job->gate = nullptr;
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return loader.GetFinishedCount() == 2; }));
    EXPECT_EQ(job->GetLoadState(), kLoaded);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"job", "job"}));
}

namespace {
class TPreparedName : public TPreparedLoad {
public:
    explicit TPreparedName(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Counts preparations inside at once; each waits (up to a cap) until `wanted` are in.
class TMeeting {
public:
    explicit TMeeting(int wanted) : m_wanted(wanted) {}
    void Enter() {
        std::unique_lock guard(m_lock);
        m_most = std::max(m_most, ++m_inside);
        m_signal.notify_all();
        m_signal.wait_for(guard, std::chrono::seconds(5), [this] { return m_most >= m_wanted; });
        --m_inside;
    }
    int Most() {
        std::lock_guard guard(m_lock);
        return m_most;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_signal;
    int m_wanted;
    int m_inside = 0, m_most = 0;
};

// A job that reads and decodes ahead: its preparation names it, and its load records whether it
// was given its own preparation.
class TPreparingJob : public TLoadJob {
public:
    TPreparingJob(std::string name, TRunLog& log) : m_name(std::move(name)), m_log(log) {}
    ~TPreparingJob() override {
        if (destroyedOn) *destroyedOn = std::this_thread::get_id();
    }
    bool CanPrepare() const override { return true; }
    std::unique_ptr<TPreparedLoad> Prepare() override {
        ++prepares;
        preparedOn = std::this_thread::get_id();
        if (meeting) meeting->Enter();
        if (gate) gate->Pass();
        return std::make_unique<TPreparedName>(m_name);
    }
    bool DoLoad() override {
        std::unique_ptr<TPreparedLoad> prepared = TakePrepared();
        m_log.Add(m_name);
        auto* own = dynamic_cast<TPreparedName*>(prepared.get());
        given = own == nullptr ? 0 : own->name == m_name ? 1 : -1;
        return true;
    }

    std::atomic<int> prepares{0};
    std::atomic<int> given{-2}; // 1 its own preparation, 0 none, -1 another's
    std::atomic<std::thread::id> preparedOn{};
    TMeeting* meeting = nullptr;
    TGate* gate = nullptr;
    std::thread::id* destroyedOn = nullptr;

private:
    std::string m_name;
    TRunLog& m_log;
};
} // namespace

TEST(Loader, PreparesAheadInParallelAndFinishesInRequestOrder) {
    TRunLog log;
    TGate gate;
    TLoader loader(2);
    TMeeting meeting(2);
    auto blocker = Job("blocker", log);
    blocker->gate = &gate;
    loader.Load(blocker, false);
    gate.WaitEntered();
    std::vector<std::shared_ptr<TPreparingJob>> jobs;
    for (const char* name : {"p1", "p2", "p3"}) {
        jobs.push_back(std::make_shared<TPreparingJob>(name, log));
        jobs.back()->meeting = &meeting;
        loader.Load(jobs.back(), false);
    }
    // Two helpers decode while the loader thread is still busy with the first job.
    ASSERT_TRUE(Eventually([&] { return meeting.Most() >= 2; }));
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return loader.GetFinishedCount() == 4; }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"blocker", "p1", "p2", "p3"}));
    for (const auto& job : jobs) {
        EXPECT_EQ(job->GetLoadState(), kLoaded);
        EXPECT_EQ(job->prepares.load(), 1);
        EXPECT_EQ(job->given.load(), 1);
    }
    EXPECT_EQ(loader.GetPreparedAheadCount(), 0u);
}

// Prepared ahead (at start-up, while the display mode change holds the loader), a job is decoded by
// a helper and neither queued nor loaded, and the hold stays; its first load takes that preparation.
// A load request made in between (its files changed) puts the preparation out of date.
TEST(Loader, APreparationAheadWaitsForTheJobsFirstLoad) {
    TRunLog log;
    TLoader loader(2);
    loader.Pause();
    auto kept = std::make_shared<TPreparingJob>("kept", log);
    auto changed = std::make_shared<TPreparingJob>("changed", log);
    loader.PrepareAhead(kept);
    loader.PrepareAhead(changed);
    ASSERT_TRUE(Eventually([&] { return kept->prepares.load() == 1 && changed->prepares.load() == 1; }));
    EXPECT_NE(kept->preparedOn.load(), std::this_thread::get_id());
    EXPECT_EQ(loader.GetQueueLength(), 0u);
    EXPECT_TRUE(loader.IsPaused());
    EXPECT_EQ(kept->GetLoadState(), kNotLoaded);

    loader.Load(kept, true);
    EXPECT_EQ(kept->GetLoadState(), kLoaded);
    EXPECT_EQ(kept->given.load(), 1);
    changed->RequestLoad();
    loader.Load(changed, true);
    EXPECT_EQ(changed->GetLoadState(), kLoaded);
    EXPECT_EQ(changed->given.load(), 0);
    EXPECT_EQ(kept->prepares.load(), 1);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"kept", "changed"}));
    EXPECT_EQ(loader.GetPreparedAheadCount(), 0u);
}

TEST(Loader, WaitsFromSeveralThreadsEndWithTheirJobsPreparedOnce) {
    TRunLog log;
    TGate gate;
    TLoader loader(2);
    auto blocker = Job("blocker", log);
    blocker->gate = &gate;
    loader.Load(blocker, false);
    gate.WaitEntered();
    auto shared = std::make_shared<TPreparingJob>("shared", log);
    auto own = std::make_shared<TPreparingJob>("own", log);
    loader.Load(shared, false);
    loader.Load(own, false);
    std::atomic<int> waiting{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&, i] {
            ++waiting;
            loader.Load(i == 2 ? own : shared, true);
        });
    ASSERT_TRUE(Eventually([&] { return waiting.load() == 3; }));
    gate.Open();
    for (std::thread& waiter : waiters)
        waiter.join();
    for (const auto& job : {shared, own}) {
        EXPECT_EQ(job->GetLoadState(), kLoaded);
        EXPECT_EQ(job->prepares.load(), 1);
        EXPECT_EQ(job->given.load(), 1);
    }
    const std::vector<std::string> ran = log.Get();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "shared"), 1);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "own"), 1);
}

TEST(Loader, AWaitSleepsUntilTheLoaderSignals) {
    TRunLog log;
    TGate gate;
    TLoader loader(0);
    auto job = Job("job", log);
    job->gate = &gate;
    loader.Load(job, false);
    gate.WaitEntered();
    std::atomic<int> services{0};
    loader.SetServiceStep([&] { ++services; });
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.Open();
    });
    loader.Load(job, true);
    opener.join();
    EXPECT_EQ(job->GetLoadState(), kLoaded);
    // Once before the wait and once when the job ended: the waiter does not look in between.
    EXPECT_LE(services.load(), 2);
}

TEST(Loader, ALoadRequestedWhileItsPreparationRunsDoesNotUseIt) {
    TRunLog log;
    TGate gate;
    TLoader loader(1);
    auto job = std::make_shared<TPreparingJob>("job", log);
    job->gate = &gate;
    loader.Load(job, false);
    gate.WaitEntered(); // a helper (or the loader) prepares it
    job->RequestLoad(); // what it read is out of date
    loader.Load(job, false);
    job->gate = nullptr;
    gate.Open();
    // Both requests have run (a helper that let go of the job adds a reference of its own).
    ASSERT_TRUE(Eventually([&] {
        return job->GetLoadState() == kLoaded && loader.GetQueueLength() == 0 &&
               loader.GetFinishedCount() >= 2;
    }));
    EXPECT_EQ(job->given.load(), 0);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"job"}));
    EXPECT_EQ(loader.GetPreparedAheadCount(), 0u);
}

TEST(Loader, AJobLetGoWhileItPreparesIsDestroyedOnTheReleasingThread) {
    TRunLog log;
    TGate loaderGate, prepareGate;
    TLoader loader(2);
    auto blocker = Job("blocker", log);
    blocker->gate = &loaderGate;
    loader.Load(blocker, false);
    loaderGate.WaitEntered();
    std::thread::id destroyedOn;
    auto job = std::make_shared<TPreparingJob>("job", log);
    job->gate = &prepareGate;
    job->destroyedOn = &destroyedOn;
    std::weak_ptr<TPreparingJob> watch = job;
    loader.Load(job, false);
    prepareGate.WaitEntered();
    EXPECT_NE(job->preparedOn.load(), std::this_thread::get_id());
    job.reset(); // the caller lets go in the middle of the decode
    prepareGate.Open();
    loaderGate.Open();
    ASSERT_TRUE(Eventually([&] { return loader.GetFinishedCount() == 2; }));
    EXPECT_FALSE(watch.expired());
    loader.ReleaseFinished();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST(Loader, StoppingWithPreparationsUnderWayKeepsTheJobsForTheOwner) {
    TRunLog log;
    TGate loaderGate, prepareGate;
    auto blocker = Job("blocker", log);
    auto started = std::make_shared<TPreparingJob>("started", log);
    auto waiting = std::make_shared<TPreparingJob>("waiting", log);
    std::thread::id destroyedOn;
    waiting->destroyedOn = &destroyedOn;
    std::weak_ptr<TPreparingJob> watch = waiting;
    {
        TLoader loader(1);
        blocker->gate = &loaderGate;
        started->gate = &prepareGate;
        loader.Load(blocker, false);
        loaderGate.WaitEntered();
        loader.Load(started, false);
        loader.Load(waiting, false);
        prepareGate.WaitEntered();
        waiting.reset();
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            prepareGate.Open();
            loaderGate.Open();
        });
        loader.StopAndJoin();
        opener.join();
        EXPECT_FALSE(watch.expired()); // kept until the owner releases
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
    EXPECT_EQ(started.use_count(), 1);
}
