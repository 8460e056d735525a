// A program with one data race on its own memory passed through OpenAL Soft: a thread writes the
// samples that the main thread hands to a voice at the same time. Meanwhile a second thread
// changes the volumes of playing voices, which the library hands to its own mixer thread. Device
// and voices are the program's own. Run under ThreadSanitizer with the project's suppressions, it
// must report the race on the samples, and nothing else.
#include "core/sound/TSoundVoice.h"
#include "platform/openal/TOpenAlDevice.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kRing = 8192; // two halves of 4096 bytes

std::vector<uint8_t> gSamples(kRing / 2);

__attribute__((noinline)) void WriteSamplesUnlocked(int round) {
    for (size_t i = 0; i < gSamples.size(); ++i)
        gSamples[i] = static_cast<uint8_t>(i * 7 + round);
}

} // namespace

int main() {
    using namespace TS50;
    std::unique_ptr<TOpenAlDevice> device = TOpenAlDevice::OpenDefault();
    if (!device) {
        std::puts("no OpenAL device");
        return 2;
    }
    const TSoundFormat format; // 16-bit stereo at 44.1 kHz
    std::vector<std::shared_ptr<TSoundVoice>> voices(9);
    for (auto& voice : voices) {
        if (device->CreateVoice(format, kRing, voice) != Snd::OK || !voice) {
            std::puts("no voice");
            return 2;
        }
    }
    // The library's own traffic: playing voices whose volumes change on another thread.
    for (size_t i = 1; i < voices.size(); ++i)
        voices[i]->Play();
    std::thread volumes([&] {
        for (int round = 0; round < 100; ++round) {
            for (size_t i = 1; i < voices.size(); ++i)
                voices[i]->SetVolume(-100 * (round % 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // Our race: the samples are written while the first voice takes them.
    std::atomic<bool> start{false};
    std::thread writer([&] {
        while (!start.load()) {
        }
        for (int round = 0; round < 200; ++round)
            WriteSamplesUnlocked(round);
    });
    start.store(true);
    for (int round = 0; round < 200; ++round)
        voices[0]->Write((round % 2) * (kRing / 2), gSamples.data(), kRing / 2);
    writer.join();
    volumes.join();
    voices.clear();
    return 0;
}
