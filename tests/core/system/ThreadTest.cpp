/*
 * Exercises the engine's threads, recursive mutex, unlocker and semaphore with real threads. A
 * test environment registers the main thread before the tests run, so it has number 0, and a mutex
 * owner of 0 means the main thread. Threads made with std::thread stay unregistered and share the
 * number kNotEngineThread. Semaphores fix the order between threads: a test waits until the other
 * side has started or holds the lock, looks, and then lets it go on.
 */
#include "core/base/TMutex.h"
#include "core/base/TMutexLock.h"
#include "core/base/TMutexUnlocker.h"
#include "core/base/TThreadId.h"
#include "core/system/THvSemaphore.h"
#include "core/system/TThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace TS50;

namespace {

// The main thread registers before anything else, as the program's entry does.
class RegisterMainThread : public ::testing::Environment {
public:
    void SetUp() override { RegisterCurrentThread(); }
};
// The variable exists so that its initializer runs before main; gtest takes ownership of the
// environment.
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new RegisterMainThread);

// Runs fn on a plain, unregistered thread and waits for it.
void OnOtherThread(const std::function<void()>& fn) {
    std::thread(fn).join();
}

// Counts rounds until asked to stop; a stop request also wakes it from its semaphore wait.
class Worker : public TThread {
public:
    // Joins here because Run uses this class's semaphores and counters, which are destroyed before
    // the base destructor runs.
    ~Worker() override { StopAndJoin(); }
    void Run(const std::atomic<bool>& stop) override {
        // Stored before started is released, so whoever has acquired started reads the number of
        // this run.
        number = CurrentEngineThread();
        started.Release();
        while (!stop) {
            // The flag is read only between waits, so a wake made for stopping can count as a
            // round too.
            wake.Acquire();
            ++rounds;
        }
    }
    void RequestStop() override {
        // The flag must be set before the wake: the other way round, the thread could wake, find
        // no stop request and wait again with nobody left to release it.
        TThread::RequestStop();
        wake.Release();
    }
    std::atomic<int> number{-100};
    std::atomic<int> rounds{0};
    THvSemaphore started, wake;
};

} // namespace

TEST(Thread, NumbersAreHandedOutInRegistrationOrder) {
    EXPECT_EQ(CurrentEngineThread(), 0);
    EXPECT_EQ(RegisterCurrentThread(), 0); // registering again keeps the number
    Worker a, b;
    a.Start();
    a.started.Acquire();
    // Starting b only after a has reported in fixes the registration order, so the numbers are
    // consecutive.
    b.Start(2);
    b.started.Acquire();
    EXPECT_GT(a.number, 0);
    EXPECT_EQ(b.number, a.number + 1);
    int unregistered = 0;
    OnOtherThread([&] { unregistered = CurrentEngineThread(); });
    EXPECT_EQ(unregistered, kNotEngineThread);
}

TEST(Thread, StopAndJoinEndsTheThreadAndAllowsARestart) {
    Worker w;
    EXPECT_FALSE(w.IsStopRequested());
    w.StopAndJoin(); // never started: counts as ended
    EXPECT_FALSE(w.IsStopRequested());

    w.Start(-1);
    w.started.Acquire();
    w.wake.Release();
    // The stop request must not overtake the first round, or the loop may never run.
    while (w.rounds == 0)
        std::this_thread::yield();
    w.StopAndJoin();
    EXPECT_FALSE(w.IsStopRequested());
    EXPECT_GE(w.rounds, 1);

    int before = w.number;
    w.Start();
    // The first run's release of started was used up above, so this waits for the second run,
    // which registers under a new, higher number.
    w.started.Acquire();
    EXPECT_GT(w.number, before);
    w.StopAndJoin();
}

TEST(Mutex, RecursiveLockCountsAndOwner) {
    TMutex m;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m.Lock(-1));
    EXPECT_EQ(m.GetLockCount(), 3);
    EXPECT_EQ(m.GetOwner(), 0);

    bool taken = true;
    // The other thread is refused both without waiting and after a bounded wait, and neither
    // attempt changes the count or the owner.
    OnOtherThread([&] { taken = m.Lock(0); });
    EXPECT_FALSE(taken);
    OnOtherThread([&] { taken = m.Lock(10); });
    EXPECT_FALSE(taken);
    EXPECT_EQ(m.GetLockCount(), 3);
    EXPECT_EQ(m.GetOwner(), 0);

    OnOtherThread([&] { m.Unlock(); }); // not the holder: releases nothing
    EXPECT_EQ(m.GetLockCount(), 3);

    for (int i = 0; i < 3; ++i)
        m.Unlock();
    EXPECT_EQ(m.GetLockCount(), 0);
    EXPECT_EQ(m.GetOwner(), 0); // the owner number stays after the unlock
    OnOtherThread([&] {
        taken = m.Lock(0);
        m.Unlock();
    });
    EXPECT_TRUE(taken);
    EXPECT_EQ(m.GetOwner(), kNotEngineThread);
}

TEST(Mutex, LockGuardsSharedCounterAcrossThreads) {
    TMutex m;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The four threads share one unregistered number, so exclusion cannot rest on that number.
        // The counter is a plain int: 4 x 2000 = 8000 comes out only if no increment is lost.
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                TMutexLock lock(m);
                TMutexLock inner(m); // recursion on the same thread
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(m.GetLockCount(), 0);
}

TEST(Mutex, LockGuardSkipsUnlockWhenNotTaken) {
    TMutex m;
    THvSemaphore held, done;
    std::thread holder([&] {
        TMutexLock lock(m);
        held.Release();
        done.Acquire();
    });
    held.Acquire();
    {
        // This lock is refused, so its destructor must leave the holder's count at 1.
        TMutexLock lock(m, 0);
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_EQ(m.GetLockCount(), 1);
    done.Release();
    holder.join();
    EXPECT_EQ(m.GetLockCount(), 0);
}

TEST(MutexUnlocker, ReleasesAllHoldsOfTheCallerAndRetakesThem) {
    TMutex m;
    for (int i = 0; i < 3; ++i)
        m.Lock();
    {
        TMutexUnlocker unlocker(m);
        EXPECT_EQ(unlocker.GetHolds(), 3);
        EXPECT_EQ(m.GetLockCount(), 0);
        bool taken = false;
        // The helper gives the mutex back, or the unlocker could not retake its three holds at the
        // end of the block.
        OnOtherThread([&] {
            taken = m.Lock(0);
            if (taken) m.Unlock();
        });
        EXPECT_TRUE(taken);
    }
    EXPECT_EQ(m.GetLockCount(), 3);
    EXPECT_EQ(m.HeldByCurrentThread(), 3);

    int holds = -1;
    // A caller without a hold gives up 0 and leaves the main thread's 3 alone.
    OnOtherThread([&] {
        TMutexUnlocker other(m);
        holds = other.GetHolds();
    });
    EXPECT_EQ(holds, 0);
    EXPECT_EQ(m.GetLockCount(), 3);
    for (int i = 0; i < 3; ++i)
        m.Unlock();
}

TEST(MutexUnlocker, IgnoresAStaleOwnerNumber) {
    // Two unregistered threads share one thread number; the second must not release the
    // first one's hold.
    TMutex m;
    THvSemaphore held, done;
    std::thread holder([&] {
        m.Lock();
        held.Release();
        done.Acquire();
        m.Unlock();
    });
    held.Acquire();
    int holds = -1;
    OnOtherThread([&] {
        // The owner number matches this thread although the hold belongs to the other one, so
        // comparing numbers is not enough.
        EXPECT_EQ(m.GetOwner(), CurrentEngineThread());
        TMutexUnlocker unlocker(m);
        holds = unlocker.GetHolds();
    });
    EXPECT_EQ(holds, 0);
    EXPECT_FALSE(m.Lock(0));
    EXPECT_EQ(m.GetLockCount(), 1);
    done.Release();
    holder.join();
}

TEST(Semaphore, EveryReleaseLetsOneAcquirePass) {
    THvSemaphore sem;
    std::atomic<int> taken{0};
    std::vector<std::thread> consumers;
    for (int t = 0; t < 3; ++t) {
        consumers.emplace_back([&] {
            // 3 x 100 acquires meet exactly 300 releases; a lost release would leave a consumer
            // waiting and its join would not return.
            for (int i = 0; i < 100; ++i) {
                sem.Acquire();
                ++taken;
            }
        });
    }
    std::thread producer([&] {
        for (int i = 0; i < 300; ++i)
            sem.Release();
    });
    producer.join();
    for (auto& t : consumers)
        t.join();
    EXPECT_EQ(taken, 300);
}
