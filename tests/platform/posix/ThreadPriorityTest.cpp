// Engine thread priorities as nice values: each started thread reports the nice value it runs with.
#include "core/base/TEngineServices.h"
#include "core/system/TThread.h"
#include "platform/posix/TPosixThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/resource.h>
#include <unistd.h>

namespace TS50 {
namespace {

int OwnNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Notes its nice value, then ends.
class NiceThread : public TThread {
public:
    ~NiceThread() override { StopAndJoin(); }
    void Run(const std::atomic<bool>&) override { nice = OwnNice(); }
    std::atomic<int> nice{-100};
};

TEST(ThreadPriority, BelowNormalAndIdleRunNicerAndOtherValuesLeaveTheThreadAsItStarts) {
    TPosixThreadPriority priorities;
    TEngineServices::Get().threadPriority.Bind(&priorities);
    const int started = OwnNice();
    const struct {
        int priority;
        int nice;
    } cases[] = {{-1, std::min(started + 5, 19)}, {-2, 19}, {0, started}, {2, started}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        NiceThread thread;
        thread.Start(c.priority);
        thread.StopAndJoin();
        EXPECT_EQ(thread.nice.load(), c.nice);
    }
    TEngineServices::Get().threadPriority.Unbind(&priorities);
}

} // namespace
} // namespace TS50
