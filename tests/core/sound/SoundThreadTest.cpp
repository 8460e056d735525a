// The sound thread at work: while it services the sounds every 30 ms, the main thread plays,
// pauses, stops and lets go of sounds and instances, and the "hardware" moves the cursors.

#include "tests/core/sound/SoundTestSupport.h"

#include <chrono>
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
    // Runs the hardware until the condition holds or five seconds have passed.
    template <class F> bool Eventually(F condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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

} // namespace
} // namespace TS50::test
