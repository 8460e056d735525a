// The sound thread's work with 32 streamed sounds playing at once: each pass (every 30 ms of
// audio) applies volumes and refills whichever ring halves are due, decoding Ogg Vorbis into them
// and queueing them on OpenAL sources. The mix runs on a loopback device rendered here; its cost
// (OpenAL's own mixing thread in the program) is not counted. Prints the thread's CPU time per
// second of audio.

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
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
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

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ts-sound-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string music = MakeMusic();
    for (int i = 0; i < kSounds; ++i)
        std::ofstream(folder / ("music" + std::to_string(i) + ".ogg"), std::ios::binary) << music;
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
    ClearFileIndex();
    std::filesystem::remove_all(folder);
    return 0;
}
