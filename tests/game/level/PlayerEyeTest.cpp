// The scripted player's eye (tests/game/driver/PlayerEye) looks at a frame only once everything the
// game asked to load is in, however long the real loader thread takes; when the loader can no longer
// finish its jobs the look is a fault, never a frame with pictures missing.
#include <gtest/gtest.h>

#include "core/system/TLoadJob.h"
#include "core/system/TLoader.h"
#include "tests/game/driver/PlayerEye.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
using namespace TS50;

// A load that runs until the test opens its gate, as a big picture does on a busy machine.
class GatedLoad : public TLoadJob {
public:
    bool DoLoad() override {
        std::unique_lock lock(m_lock);
        m_started = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return true;
    }
    void WaitUntilStarted() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_started; });
    }
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_started = false, m_open = false;
};

class QuickLoad : public TLoadJob {
public:
    bool DoLoad() override { return true; }
};

TEST(PlayerEyeTest, ALookWaitsUntilEveryLoadQueuedBeforeItIsIn) {
    TLoader loader(0);
    const auto slow = std::make_shared<GatedLoad>();
    const auto behind = std::make_shared<QuickLoad>();
    loader.Load(slow, false);
    loader.Load(behind, false);
    slow->WaitUntilStarted();
    // The gate opens a while after the look began: an eye that did not wait would look before.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slow->Open();
    });
    PlayerEye eye;
    eye.Frame(); // no window to draw here: only the wait is looked at
    EXPECT_EQ(slow->GetLoadState(), kLoaded);
    EXPECT_EQ(behind->GetLoadState(), kLoaded);
    EXPECT_EQ(loader.GetQueueLength(), 0u);
    EXPECT_EQ(eye.Fault(), "");
    opener.join();
}

TEST(PlayerEyeTest, ALoaderHeldWhileTheDeviceIsAwayMakesTheLookAFault) {
    TLoader loader(0);
    const auto queued = std::make_shared<QuickLoad>();
    loader.Suspend();
    loader.Load(queued, false);
    PlayerEye eye;
    EXPECT_TRUE(eye.Frame().empty());
    EXPECT_NE(eye.Fault().find("held while the device is away"), std::string::npos) << eye.Fault();
    // Once faulted, the eye sees nothing more, also when the loader runs again.
    loader.Resume();
    eye.NewFrame();
    EXPECT_TRUE(eye.Frame().empty());
    EXPECT_FALSE(eye.Fault().empty());
}

} // namespace
