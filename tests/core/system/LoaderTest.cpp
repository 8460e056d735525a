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

// A gate a job can be held at until the test opens it.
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
    TLoader loader;
    EXPECT_EQ(TLoader::PeekInstance(), &loader);
    TGate gate;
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
    TLoader loader;
    TGate gate;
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
    TLoader loader;
    TGate gate;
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
    TLoader loader;
    TGate gate;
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
    TLoader loader;
    TGate gate;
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
        TLoader loader;
        TGate gate;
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
    TLoader loader;
    TGate gate;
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
