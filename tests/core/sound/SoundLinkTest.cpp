// The sound link's device: opened where Create runs or ahead on a helper thread, the fallback used
// on the caller when no device opens, and a device opened ahead closed also when never taken.

#include "core/sound/TSoundLink.h"
#include "core/sound/TSoundManager.h"
#include "platform/record/TNullSoundDevice.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TS50::test {
namespace {

// What happened to the devices, in order, from whichever thread.
struct DeviceLog {
    // Taken for events, openerThread and opens, since the opener may run on a helper thread.
    std::mutex lock;
    std::vector<std::string> events;
    std::thread::id openerThread;
    std::thread::id fallbackThread;
    // Counts attempts, including those that yield no device.
    int opens = 0;

    void Add(const std::string& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
    }
};

class TaggedDevice : public TNullSoundDevice {
public:
    TaggedDevice(std::string tag, DeviceLog& log) : m_tag(std::move(tag)), m_log(log) {}
    // Destruction is what the tests count as closing; the tag tells which device it was.
    ~TaggedDevice() override { m_log.Add("closed " + m_tag); }

private:
    std::string m_tag;
    // The log must outlive the device, which writes to it while being destroyed. The tests
    // therefore declare the log before the link.
    DeviceLog& m_log;
};

// Both callbacks keep a reference to the log, so it must outlive the returned link. With opens
// false the opener runs but yields null, which stands for a machine without a device.
TSoundLink MakeLink(DeviceLog& log, bool opens) {
    auto opener = [&log, opens]() -> std::unique_ptr<TSoundDevice> {
        {
            std::lock_guard guard(log.lock);
            log.openerThread = std::this_thread::get_id();
            ++log.opens;
        }
        if (!opens) return nullptr;
        return std::make_unique<TaggedDevice>("opened", log);
    };
    auto fallback = [&log]() -> std::unique_ptr<TSoundDevice> {
        log.fallbackThread = std::this_thread::get_id();
        return std::make_unique<TaggedDevice>("fallback", log);
    };
    return TSoundLink(opener, fallback);
}

TEST(SoundLinkTest, CreateTakesTheDeviceOpenedHereOrAheadElseTheFallback) {
    struct Case {
        const char* name;
        bool ahead;
        bool opens;
        const char* closed;
    };
    // The last column names the one device that should ever have existed: a successful opening
    // must not create the fallback as well.
    const Case cases[] = {
        {"opened here", false, true, "closed opened"},
        {"opened ahead", true, true, "closed opened"},
        {"no device here", false, false, "closed fallback"},
        {"no device ahead", true, false, "closed fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceLog log;
        TSoundLink link = MakeLink(log, c.opens);
        if (c.ahead) {
            link.OpenDeviceAhead();
            link.OpenDeviceAhead(); // once only
        }
        link.Create();
        ASSERT_NE(PeekSoundManager(), nullptr);
        // Stays 1 after two calls to open ahead and after a failed opening, so Create does not try
        // again. It also gives the thread check below its meaning, because an id that was never
        // set would differ from this thread too.
        EXPECT_EQ(log.opens, 1);
        EXPECT_EQ(log.openerThread != std::this_thread::get_id(), c.ahead);
        if (!c.opens) EXPECT_EQ(log.fallbackThread, std::this_thread::get_id());
        EXPECT_TRUE(log.events.empty()); // the manager holds the device
        link.Delete();
        EXPECT_EQ(PeekSoundManager(), nullptr);
        // Comparing the whole list shows that exactly one device was closed, and only once.
        EXPECT_EQ(log.events, std::vector<std::string>{c.closed});
    }
}

TEST(SoundLinkTest, ADeviceOpenedAheadAndNeverTakenIsClosed) {
    for (const bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst ? "by Delete" : "with the link");
        // Lives outside the inner block so that it can still be read after the link is destroyed.
        DeviceLog log;
        {
            TSoundLink link = MakeLink(log, true);
            link.OpenDeviceAhead();
            if (deleteFirst) {
                link.Delete();
                EXPECT_EQ(log.events, std::vector<std::string>{"closed opened"});
            }
        }
        // After Delete the list must still hold one entry, so the link's destructor closes nothing
        // twice. Without Delete, the destructor alone must have closed the device.
        EXPECT_EQ(log.events, std::vector<std::string>{"closed opened"});
        EXPECT_EQ(PeekSoundManager(), nullptr);
    }
}

} // namespace
} // namespace TS50::test
