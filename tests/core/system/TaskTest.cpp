/*
 * Checks timed tasks, pausable clocks and the task list that runs them. The timing tests install a
 * fake platform time that moves when a test changes gNow, so due times and clock values can be
 * stated exactly. The list tests use tasks that log their id when run and the negated id when
 * destroyed, so one sequence of numbers shows both the order of runs and the moment of deletion. A
 * list owns the tasks added to it until it deletes them or a removal gives them back.
 */
#include "core/system/TAnimTask.h"
#include "core/system/TClock.h"
#include "core/system/TTaskList.h"
#include "core/system/TTimeSource.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

using namespace TS50;

namespace {

// Unsigned and 32 bits wide, so adding past the end wraps to small values, which the wrap tests
// rely on.
std::uint32_t gNow = 0;
std::uint32_t FakeNow() {
    return gNow;
}

// The start at 100000 is the base of the wake times expected below. The reader is set through a
// static call, so TearDown has to take it out again or it would stay for later tests.
class FakeTime : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 100000;
        TTimeSource::SetReader(&FakeNow);
    }
    void TearDown() override { TTimeSource::SetReader(nullptr); }
};

// A task whose behaviour each test supplies; it counts its runs and reports its deletion.
class ProbeTask : public TTask {
public:
    // The default body returns true, which keeps the task in its list; false means finished. Ids
    // must be positive, since a negated id stands for a deletion.
    ProbeTask(
        std::vector<int>* log, int id, std::function<bool()> body = [] { return true; })
        : m_log(log), m_id(id), m_body(std::move(body)) {}
    // Writes to the log while being destroyed, so the log must outlive the task. The tests declare
    // it before the list for that reason.
    ~ProbeTask() override { m_log->push_back(-m_id); }
    bool Run() override {
        m_log->push_back(m_id);
        return m_body();
    }

private:
    std::vector<int>* m_log;
    int m_id;
    std::function<bool()> m_body;
};

class CountingAnim : public TAnimTask {
public:
    explicit CountingAnim(std::shared_ptr<TClock> clock = nullptr) : TAnimTask(std::move(clock)) {}
    bool Step() override {
        ++steps;
        return true;
    }
    int steps = 0;
};

} // namespace

TEST_F(FakeTime, AnimTaskTimingModes) {
    struct Case {
        const char* name;
        int timing;
        int interval;
        int advance; // platform time passed after scheduling at 100000
        bool ready;
        int steps;
        int wakeAfter; // wake time after the pass
    };
    // Interval 100 from 100000 makes a task due at 100100. At 100450, catch-up runs for 100100,
    // 100200, 100300 and 100400 and next wakes at 100500; fixed rate runs once and moves one
    // interval, to 100200. At 101600 the task is 1500 ms late, over the limit, so it counts from
    // now: 101700. At 101100 it is exactly 1000 ms late and keeps its beat.
    const Case cases[] = {
        {"one-shot not yet due", TAnimTask::kOneShot, 50, 49, false, 0, 100050},
        {"one-shot due keeps its wake", TAnimTask::kOneShot, 50, 50, true, 1, 100050},
        {"from now counts from the run", TAnimTask::kFromNow, 100, 130, true, 1, 100230},
        {"fixed rate keeps the beat", TAnimTask::kFixedRate, 100, 130, true, 1, 100200},
        {"fixed rate does not catch up", TAnimTask::kFixedRate, 100, 450, true, 1, 100200},
        {"catch-up runs every missed interval", TAnimTask::kCatchUp, 100, 450, true, 4, 100500},
        {"catch-up exactly on time", TAnimTask::kCatchUp, 100, 100, true, 1, 100200},
        {"catch-up drops a backlog over 1 s", TAnimTask::kCatchUp, 100, 1600, true, 1, 101700},
        {"fixed rate drops a backlog over 1 s", TAnimTask::kFixedRate, 100, 1600, true, 1, 101700},
        {"exactly 1 s behind keeps the backlog", TAnimTask::kFixedRate, 100, 1100, true, 1, 100200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gNow = 100000;
        // The list deletes the task when it goes out of scope at the end of each round, so the
        // task is read before that.
        auto* task = new CountingAnim;
        task->Schedule(c.interval, c.timing);
        TTaskList list;
        list.AddTask(task);
        gNow += c.advance;
        EXPECT_EQ(task->IsReady(0), c.ready);
        // The argument is the phase: a task not moved to the draw phase is not ready in phase 1,
        // even when due.
        EXPECT_FALSE(task->IsReady(1));
        list.Update(0);
        EXPECT_EQ(task->steps, c.steps);
        EXPECT_EQ(task->GetWakeTime(), c.wakeAfter);
    }
}

TEST_F(FakeTime, AnimTaskScheduleSuspendAndClocks) {
    CountingAnim task;
    EXPECT_TRUE(task.IsReady(0)); // ready at once
    gNow += 10000;
    task.Schedule(50, TAnimTask::kFromNow);
    EXPECT_EQ(task.GetWakeTime(), 110050);
    task.Suspend();
    // Counting on from the old wake time would give 110100; the suspension makes it 110000 plus
    // 50.
    task.Schedule(50, TAnimTask::kFixedRate); // not scheduled: counts from now
    EXPECT_EQ(task.GetWakeTime(), 110050);

    CountingAnim late;
    gNow += 10000;
    // This task was made at 110000 and was due at once, so the fixed rate counts from there: it
    // wakes at 110050, and at 120000 it is 9950 late.
    late.Schedule(50, TAnimTask::kFixedRate);
    EXPECT_EQ(late.GetElapsed(), 9950);
    EXPECT_TRUE(late.IsReady(0));

    late.SetDrawPhase(true);
    EXPECT_TRUE(late.IsReady(1));
    late.Suspend();
    EXPECT_FALSE(late.IsReady(0));
    EXPECT_FALSE(late.IsReady(1));
    EXPECT_EQ(late.GetElapsed(), -1);

    // Moving a task to a clock keeps its elapsed time; a paused clock freezes it.
    auto clock = TClock::Create();
    clock->Resume();
    late.Schedule(300, TAnimTask::kFixedRate);
    gNow += 100;
    // The task is due at 120300 and the time is 120100, so 200 are left. The clock reads 100 here,
    // so the wake time has to be converted to the clock's own scale.
    late.SetClock(clock);
    EXPECT_EQ(late.GetElapsed(), -200);
    clock->Pause();
    gNow += 5000;
    EXPECT_FALSE(late.IsReady(0));
    clock->Resume();
    gNow += 200;
    EXPECT_TRUE(late.IsReady(0));
}

TEST_F(FakeTime, ClockPausesResetsAndWraps) {
    auto clock = TClock::Create();
    EXPECT_TRUE(clock->IsA(TClock::ClassId()));
    EXPECT_EQ(clock->GetTime(), 0);
    gNow += 700;
    EXPECT_EQ(clock->GetTime(), 0); // new clocks are paused
    clock->Resume();
    gNow += 1000;
    EXPECT_EQ(clock->GetTime(), 1000);
    // Pause returns whether the clock was already paused, so the first call gives false and the
    // second true.
    EXPECT_FALSE(clock->Pause());
    EXPECT_TRUE(clock->Pause());
    gNow += 500;
    EXPECT_EQ(clock->GetTime(), 1000);
    clock->Resume();
    gNow += 20;
    EXPECT_EQ(clock->GetTime(), 1020);

    // Reset changes the value and leaves the clock running or paused as it was, as the two halves
    // of this part show.
    clock->Reset(5000);
    gNow += 10;
    EXPECT_EQ(clock->GetTime(), 5010);
    clock->Pause();
    clock->Reset(5000);
    gNow += 300;
    EXPECT_EQ(clock->GetTime(), 5000);
    clock->Resume();
    gNow += 1;
    EXPECT_EQ(clock->GetTime(), 5001);

    clock->Stop();
    gNow += 50;
    EXPECT_EQ(clock->GetTime(), 0);
    EXPECT_TRUE(clock->IsPaused());

    gNow = 0xFFFFFF00u;
    auto wrapping = TClock::Create();
    wrapping->Resume();
    // The time is now 0x100, less than at the start, yet the unsigned difference is still 0x200.
    gNow += 0x200; // past the 32-bit wrap
    EXPECT_EQ(wrapping->GetTime(), 0x200);
    wrapping->Reset(INT_MAX - 5); // the clock value wraps the same way
    gNow += 10;
    EXPECT_EQ(wrapping->GetTime(), INT_MIN + 4);

    CountingAnim task;
    gNow = 0xFFFFFFF0u;
    // The wake time wraps to 0x54, below the current time. A plain comparison of the two would
    // call the task due at once.
    task.Schedule(100, TAnimTask::kFromNow);
    gNow += 99;
    EXPECT_FALSE(task.IsReady(0));
    gNow += 1;
    EXPECT_TRUE(task.IsReady(0));
}

TEST(TaskList, FinishedTasksAreDeletedInThePass) {
    std::vector<int> log;
    TTaskList list;
    list.AddTask(new ProbeTask(&log, 1, [] { return false; }));
    list.AddTask(new ProbeTask(&log, 2));
    list.Update(0);
    list.Update(0);
    // The -1 comes before the first 2: the finished task is deleted before the next one runs, not
    // after the pass.
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, 2}));
    EXPECT_EQ(list.Size(), 1);
    EXPECT_FALSE(list.RemoveTask(nullptr));
}

TEST(TaskList, RemovalDuringAPassIsDeferredAndDoesNotDelete) {
    std::vector<int> log;
    TTaskList list;
    auto* victim = new ProbeTask(&log, 3);
    // During the pass the removal succeeds, yet the list still contains the victim. It is skipped
    // for the rest of the pass and dropped at the end, so neither 3 nor -3 is in the log.
    list.AddTask(new ProbeTask(&log, 1, [&] { return list.RemoveTask(victim) && list.Contains(victim); }));
    list.AddTask(new ProbeTask(&log, 2));
    list.AddTask(victim);
    list.Update(0);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_FALSE(list.Contains(victim));
    EXPECT_FALSE(list.RemoveTask(victim));
    delete victim; // the list gave it back
    EXPECT_EQ(log.back(), -3);
}

TEST(TaskList, DeleteAllDuringAPassWaitsForTheEnd) {
    std::vector<int> log;
    TTaskList list;
    list.AddTask(new ProbeTask(&log, 1));
    list.AddTask(new ProbeTask(&log, 2, [&] {
        list.DeleteAll();
        list.DeleteAll(); // asking twice deletes once
        return true;
    }));
    list.AddTask(new ProbeTask(&log, 3));
    list.Update(0);
    // Task 3 is deleted without having run: the request stops the remaining runs, while the
    // deletions wait until the calling task has returned.
    EXPECT_EQ(log, (std::vector<int>{1, 2, -1, -2, -3}));
    EXPECT_EQ(list.Size(), 0);
}

TEST(TaskList, CallerThatDeletesAllAndFinishesIsDeletedOnce) {
    std::vector<int> log;
    TTaskList list;
    list.AddTask(new ProbeTask(&log, 1, [&] {
        list.DeleteAll();
        return false;
    }));
    list.AddTask(new ProbeTask(&log, 2));
    list.Update(0);
    // Both the false result and DeleteAll ask for task 1 to be deleted; a second -1 here would
    // mean a double delete.
    EXPECT_EQ(log, (std::vector<int>{1, -1, -2}));
}

TEST(TaskList, TasksAddedDuringAPassRunWhenReachedAndTheListOwnsThem) {
    std::vector<int> log;
    {
        TTaskList list;
        list.AddTask(new ProbeTask(&log, 1, [&] {
            // The new task goes to the end of the list, where the same pass still reaches it. The
            // size check keeps the task from adding another when the list already has three.
            if (list.Size() == 2) list.AddTask(new ProbeTask(&log, 3));
            return true;
        }));
        list.AddTask(new ProbeTask(&log, 2));
        list.Update(1);
    }
    // The inner block has ended, so the list's destructor has deleted its tasks in list order.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -1, -2, -3}));
}
