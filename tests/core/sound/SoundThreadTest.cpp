// The sound thread at work: while it services the sounds every 30 ms, the main thread plays,
// pauses, stops and lets go of sounds and instances, and the "hardware" moves the cursors.

#include "tests/core/sound/SoundTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace TS50::test {
namespace {

class SoundThreadTest : public SoundTest {
protected:
    SoundThreadTest() : SoundTest(true) {}

    // Moves every playing voice on, as a sound card would.
    void Hardware(uint32_t bytes) {
        for (const auto& voice : sounds.Device().Voices()) {
            uint32_t play = 0, write = 0;
            voice->GetCurrentPosition(play, write);
            if (voice->IsPlaying()) voice->MovePlayCursor(play + bytes);
        }
    }
    // Runs the hardware until the condition holds, or until a minute has passed, which only a hung
    // run reaches.
    template <class F> bool Eventually(F condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Hardware(20000);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(SoundThreadTest, TheMainThreadPlaysStopsAndReleasesWhileTheThreadRefills) {
    sounds.Write("short.ogg", EncodeOgg(SineWave(440.0, 0.3, 0.5f, 1, 22050), 1, 22050, 0.2f));
    sounds.Write("long.ogg", EncodeOgg(SineWave(220.0, 2.5, 0.5f, 2, 44100), 2, 44100, 0.1f));
    AddCounting("counting", 30000);
    const char* names[] = {"short?inmemory", "long", "long?group=1", "counting", "short"};

    std::mt19937 random(11);
    std::vector<std::shared_ptr<TSoundInstance>> held;
    std::vector<std::pair<std::weak_ptr<TSoundInstance>, bool>> all; // and whether it loops
    for (int round = 0; round < 150; ++round) {
        std::shared_ptr<TSound> sound = TSound::Get(names[random() % std::size(names)]);
        ASSERT_TRUE(sound);
        const bool looping = random() % 5 == 0;
        std::shared_ptr<TSoundInstance> instance = sound->Play(looping);
        ASSERT_TRUE(instance);
        all.emplace_back(instance, looping);
        switch (random() % 8) {
        case 0:
            held.push_back(instance);
            break;
        case 1:
            instance->Kill(random() % 2 ? 0.05f : 0.0f);
            break;
        case 2:
            Manager().SetPaused(true);
            break;
        case 3:
            Manager().SetPaused(false);
            break;
        case 4:
            Manager().SetMasterVolume(float(random() % 100) / 100.0f);
            break;
        case 5:
            Manager().StopGroup(1);
            break;
        case 6:
            sound->Stop();
            break;
        default:
            break; // the sound and the instance are let go at once
        }
        if (held.size() > 4 && random() % 3 == 0) {
            held.front()->SetPaused(random() % 2 == 0);
            held.erase(held.begin());
        }
        Hardware(20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Manager().SetPaused(false);
    for (const auto& [weak, looping] : all)
        if (auto instance = weak.lock()) instance->SetPaused(false);

    // Everything that does not loop plays to its end; then the looping rest is stopped.
    EXPECT_TRUE(Eventually([&] {
        for (const auto& [weak, looping] : all) {
            auto instance = weak.lock();
            if (instance && !looping && !instance->IsDonePlaying()) return false;
        }
        return true;
    }));
    Manager().StopGroup(-1);
    held.clear();
    EXPECT_TRUE(Eventually([&] {
        return sounds.Device().Voices().empty() && Manager().GetInstanceCount() == 0;
    })) << sounds.Device().Voices().size()
        << " voices left";
}

// A counting sound whose reads wait at a gate while it is closed, as a slow decode does. A gate
// closed with bytes to let through lets the reads of that many bytes through first.
class TGatedSource : public TCountingSource {
public:
    TGatedSource() : TCountingSource(20 * 44100, 2, 44100, false) {}
    uint32_t Read(void* destination, uint32_t position, uint32_t count) override {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_open && m_through > 0) {
            m_through -= std::min(count, m_through);
        } else if (!m_open) {
            m_waiting = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            m_waiting = false;
        }
        lock.unlock();
        return TCountingSource::Read(destination, position, count);
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void Close(uint32_t through) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = false;
        m_through = through;
    }
    bool WaitUntilAReadWaits() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_waiting; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = true;
    uint32_t m_through = 0;
    bool m_waiting = false;
};

class TGatedBuilder : public TSoundDataSourceBuilder {
public:
    std::shared_ptr<TSoundDataSource> Create(const str&, bool) override { return source; }
    std::shared_ptr<TGatedSource> source = std::make_shared<TGatedSource>();
};

// A refill decodes without the manager's lock and without the instance's: while the sound thread
// waits inside a decode, the main thread plays, stops, sets volumes and restarts the very sound
// being decoded. The restart wins: the stale half is never written.
TEST_F(SoundThreadTest, TheMainThreadGoesOnWhileTheSoundThreadDecodes) {
    static TGatedBuilder gated;
    RegisterSoundDataSourceBuilder("gate", &gated);
    sounds.Write("slow.gate", "");
    AddCounting("other", 44100);
    // The first half goes through; the second half's decode will wait at the gate, however soon the
    // sound thread comes to it.
    gated.source->Close(kHalf);
    std::shared_ptr<TSoundInstance> slow;
    std::shared_ptr<TFakeSoundVoice> voice = Start("slow", false, &slow);
    ASSERT_TRUE(voice);
    const auto called = [&](const char* call) {
        const std::vector<std::string> calls = voice->Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!called("play") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(called("play")) << "the first half was filled and the voice started";

    // The second half falls due, and its decode waits at the gate.
    voice->ClearCalls();
    voice->MovePlayCursor(1000);
    ASSERT_TRUE(gated.source->WaitUntilAReadWaits());
    std::shared_ptr<TSound> other = TSound::Get("other");
    ASSERT_TRUE(other);
    auto mainThread = std::async(std::launch::async, [&] {
        EXPECT_EQ(Manager().GetInstanceCount(), 1u);
        Manager().SetMasterVolume(0.5f);
        EXPECT_TRUE(other->Play());
        Manager().StopSound(other);
        slow->SetVolume(0.75f);
        slow->Play(0.0f);
    });
    // While the decode waits at the gate, a main thread that waited for it would never be done.
    const bool done = mainThread.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    gated.source->Open();
    mainThread.get();
    EXPECT_TRUE(done) << "the main thread waited for the decode";

    // The restart filled the first half from the sound's start; the stale second half never went out.
    while (!called("write 0 262144") && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::vector<std::string> calls = voice->Calls();
    const auto restart = std::find(calls.begin(), calls.end(), "position 0");
    ASSERT_NE(restart, calls.end());
    const auto firstWrite = std::find_if(restart, calls.end(),
                                         [](const std::string& call) { return call.rfind("write", 0) == 0; });
    ASSERT_NE(firstWrite, calls.end());
    EXPECT_EQ(*firstWrite, "write 0 262144");
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "write 262144 262144"), calls.end())
        << "the stale half was written";
    EXPECT_EQ(voice->ReadRing(0, 64), CountingBytes(0, 64));
    Manager().StopGroup(-1);
}

} // namespace
} // namespace TS50::test
