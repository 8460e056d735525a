// The sound thread's work with 32 streamed sounds playing at once: each pass (every 30 ms of
// audio) applies volumes and refills whichever ring halves are due, decoding Ogg Vorbis into them
// and queueing them on OpenAL sources. The mix runs on a loopback device rendered here; its cost
// (OpenAL's own mixing thread in the program) is not counted. Prints the thread's CPU time per
// second of audio.
//
// Then the real sound thread runs while the main thread plays frames at 60 a second, as the game
// does: each frame renders its share of the mix and makes the calls a frame makes on the sound
// manager (the instance count, the group volumes, which every instance takes, the callbacks).
// Prints the longest such call, which is the main thread's longest wait for the manager's lock,
// with 1, 4 and 8 music streams and with 4 short looping clips (the goal: under 1 ms with four).

#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "platform/openal/TOpenAlDevice.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/OggEncoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

using namespace TS50;

namespace {

constexpr int kSounds = 32;
constexpr int kRate = 44100;
constexpr double kAudioSeconds = 60.0;
constexpr int kPeriodFrames = kRate * 30 / 1000;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Twenty seconds of stereo music-like sound: a few tones and some noise.
std::string MakeMusic() {
    std::vector<float> samples = test::SineWave(220.0, 20.0, 0.2f, 2, kRate);
    const std::vector<float> fifth = test::SineWave(330.0, 20.0, 0.15f, 2, kRate);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] += fifth[i] + noise(random);
    return test::EncodeOgg(samples, 2, kRate, 0.4f);
}

// Three quarters of a second of a looping clip: it wraps, and starts decoding again, every few
// refills.
std::string MakeClip() {
    return test::EncodeOgg(test::SineWave(440.0, 0.75, 0.3f, 2, kRate), 2, kRate, 0.4f);
}

using SteadyClock = std::chrono::steady_clock;

double MillisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Plays the sounds looping with the sound thread running, for the seconds at 60 frames a second,
// and prints the main thread's longest and 99th-percentile call on the manager.
void MeasureLockWait(TOpenAlDevice* loopback, std::unique_ptr<TOpenAlDevice> device, const char* label,
                     const char* prefix, int streams, double seconds) {
    TSoundManager manager(std::move(device), true);
    std::vector<std::shared_ptr<TSound>> sounds;
    for (int i = 0; i < streams; ++i) {
        sounds.push_back(TSound::Get(str::Printf("%s%d?group=1", prefix, i), true));
        sounds.back()->Play(true);
    }
    constexpr int kFrameFrames = kRate / 60;
    std::vector<float> mix(2 * kFrameFrames);
    std::vector<double> waits;
    const int frames = int(seconds * 60);
    const SteadyClock::time_point start = SteadyClock::now();
    for (int frame = 0; frame < frames; ++frame) {
        loopback->RenderSamples(mix.data(), kFrameFrames);
        const SteadyClock::time_point before = SteadyClock::now();
        volatile size_t count = manager.GetInstanceCount();
        (void)count;
        waits.push_back(MillisecondsSince(before));
        const SteadyClock::time_point volume = SteadyClock::now();
        manager.SetGroupVolume(1, frame % 2 == 0 ? 1.0f : 0.99f);
        waits.push_back(MillisecondsSince(volume));
        const SteadyClock::time_point callbacks = SteadyClock::now();
        manager.PumpCallbacks();
        waits.push_back(MillisecondsSince(callbacks));
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(frame + 1) * 1000000 / 60));
    }
    std::sort(waits.begin(), waits.end());
    std::printf("  %-26s longest %6.3f ms   99th percentile %6.3f ms   (%zu calls)\n", label, waits.back(),
                waits[waits.size() * 99 / 100], waits.size());
    manager.StopGroup(-1);
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ts-sound-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string music = MakeMusic();
    for (int i = 0; i < kSounds; ++i)
        std::ofstream(folder / ("music" + std::to_string(i) + ".ogg"), std::ios::binary) << music;
    const std::string clip = MakeClip();
    for (int i = 0; i < 4; ++i)
        std::ofstream(folder / ("clip" + std::to_string(i) + ".ogg"), std::ios::binary) << clip;
    TPosixFileSystem::BindDefault();
    ScanFolderIntoIndex(str(folder.c_str()), str());
    RegisterOggDataSourceBuilder();

    std::unique_ptr<TOpenAlDevice> device = TOpenAlDevice::OpenLoopback(kRate, 2);
    if (!device) {
        std::fprintf(stderr, "OpenAL Soft offers no loopback device\n");
        return 1;
    }
    TOpenAlDevice* loopback = device.get();
    TAssetManager assets;
    {
        TSoundManager manager(std::move(device), false);
        std::vector<std::shared_ptr<TSound>> sounds;
        for (int i = 0; i < kSounds; ++i) {
            sounds.push_back(TSound::Get(str::Printf("music%d?group=1", i), true));
            sounds.back()->Play(true);
        }

        std::vector<float> mix(2 * kPeriodFrames);
        const int passes = int(kAudioSeconds * 1000 / 30);
        double total = 0.0, worst = 0.0;
        for (int pass = 0; pass < passes; ++pass) {
            const double before = ThreadCpuSeconds();
            manager.Update();
            const double spent = ThreadCpuSeconds() - before;
            total += spent;
            worst = std::max(worst, spent);
            loopback->RenderSamples(mix.data(), kPeriodFrames);
        }
        std::printf("sound thread, %d streamed stereo sounds at %d Hz, %.0f s of audio in %d passes:\n",
                    kSounds, kRate, kAudioSeconds, passes);
        std::printf("  CPU time per second of audio: %.2f ms (%.2f %% of one core)\n",
                    total * 1000.0 / kAudioSeconds, total * 100.0 / kAudioSeconds);
        std::printf("  mean pass %.3f ms, longest pass %.2f ms\n", total * 1000.0 / passes, worst * 1000.0);
        manager.StopGroup(-1);
    }
    std::printf(
        "main thread's calls on the sound manager while the sound thread refills (60 frames a second):\n");
    const struct {
        const char* label;
        const char* prefix;
        int streams;
    } cases[] = {{"1 music stream", "music", 1},
                 {"4 music streams", "music", 4},
                 {"8 music streams", "music", 8},
                 {"4 short looping clips", "clip", 4}};
    for (const auto& c : cases) {
        std::unique_ptr<TOpenAlDevice> output = TOpenAlDevice::OpenLoopback(kRate, 2);
        if (!output) return 1;
        TOpenAlDevice* mixer = output.get();
        MeasureLockWait(mixer, std::move(output), c.label, c.prefix, c.streams, 8.0);
    }
    ClearFileIndex();
    std::filesystem::remove_all(folder);
    return 0;
}
