// Sounds played end to end through OpenAL Soft's loopback device: the mix is rendered here and
// measured. Tolerances: frequency within 0.5 Hz, level within 3 % (a quarter of a decibel),
// and at a loop's wrap no step between samples larger than 0.05 (a 440 Hz sine of amplitude 0.5
// steps at most 0.031; a gap or click steps by up to its whole amplitude).

#include "core/asset/TAssetManager.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundInstanceData.h"
#include "platform/openal/TOpenAlDevice.h"
#include "platform/openal/TOpenAlVoice.h"
#include "tests/support/TTraceLogCapture.h"
#include "tests/support/TestSounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace TS50::test {
namespace {

constexpr int kRate = 44100;
constexpr int kChunk = kRate * 30 / 1000; // one sound-thread period

// One channel of a stereo capture.
std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
    std::vector<float> samples(stereo.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = stereo[2 * i + channel];
    return samples;
}

std::vector<float> Slice(const std::vector<float>& samples, double from, double to) {
    return std::vector<float>(samples.begin() + size_t(from * kRate), samples.begin() + size_t(to * kRate));
}

double Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// The frequency from the first and last rising zero crossings (interpolated between samples).
double Frequency(const std::vector<float>& samples) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            const double at = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * kRate / (last - first);
}

// The amplitude of the frequency's component (a single-bin Fourier transform).
double Amplitude(const std::vector<float>& samples, double frequency) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * double(i) / kRate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / samples.size();
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = TOpenAlDevice::OpenLoopback(kRate, 2);
        ASSERT_TRUE(device) << "OpenAL Soft offers no loopback device";
        loopback = device.get();
        sounds = std::make_unique<TTestSounds>(std::move(device), ThreadRuns());
    }
    void TearDown() override { sounds.reset(); }
    virtual bool ThreadRuns() const { return false; }

    void AddTone(const std::string& file, double frequency, double seconds, float amplitude,
                 int channels = 2) {
        sounds->Write(file,
                      EncodeOgg(SineWave(frequency, seconds, amplitude, channels, kRate), channels, kRate));
    }

    // Renders the seconds of mix, one sound-thread period at a time. Without the thread each
    // period begins with its pass; with it, rendering keeps to three times real time.
    std::vector<float> Render(double seconds, const std::function<void(double)>& at = nullptr) {
        std::vector<float> mix;
        const int periods = int(seconds * 1000 / 30);
        for (int i = 0; i < periods; ++i) {
            if (at) at(i * 0.03);
            if (ThreadRuns())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else
                sounds->Manager().Update();
            const size_t end = mix.size();
            mix.resize(end + 2 * kChunk);
            loopback->RenderSamples(mix.data() + end, kChunk);
        }
        return mix;
    }

    support::TTestFolder logFolder{"loopback-log"};
    support::TTraceLogCapture log{logFolder.Path()};
    TAssetManager assets;
    TOpenAlDevice* loopback = nullptr;
    std::unique_ptr<TTestSounds> sounds;
};

TEST_F(LoopbackTest, AToneComesOutAtItsFrequencyAndLevelAndEnds) {
    AddTone("a440.ogg", 440.0, 1.0, 0.5f);
    ASSERT_TRUE(TSound::Get("a440")->Play());
    const std::vector<float> mix = Render(1.8);
    for (int channel : {0, 1}) {
        const std::vector<float> samples = Channel(mix, channel);
        const std::vector<float> tone = Slice(samples, 0.1, 0.9);
        EXPECT_NEAR(Frequency(tone), 440.0, 0.5) << channel;
        EXPECT_NEAR(Rms(tone) * std::sqrt(2.0), 0.5, 0.015) << channel;
        EXPECT_GT(Rms(Slice(samples, 0.0, 0.01)), 0.2) << channel << ": it starts at once";
        EXPECT_LT(Rms(Slice(samples, 1.05, 1.8)), 0.001) << channel << ": and then it is quiet";
    }
}

// A mono sound sits in the middle at the full level of its samples, like a stereo sound whose
// channels are the same: both channels carry it at its own amplitude.
TEST_F(LoopbackTest, AMonoSoundComesOutOfBothChannelsAtTheLevelOfAStereoOne) {
    AddTone("mono.ogg", 440.0, 0.6, 0.5f, 1);
    AddTone("stereo.ogg", 440.0, 0.6, 0.5f, 2);
    for (const char* name : {"mono", "stereo"}) {
        ASSERT_TRUE(TSound::Get(name)->Play());
        const std::vector<float> mix = Render(0.6);
        for (int channel : {0, 1})
            EXPECT_NEAR(Amplitude(Slice(Channel(mix, channel), 0.1, 0.5), 440.0), 0.5, 0.015)
                << name << " " << channel;
        sounds->Manager().StopGroup(-1);
        Render(0.06);
    }
}

// A new voice's halves are silence until written: played at once it goes round its ring quietly,
// and a mono half written afterwards plays in both channels.
TEST_F(LoopbackTest, ANewVoicePlaysSilenceUntilAHalfIsWritten) {
    const TSoundFormat format{1, kRate, 16};
    constexpr uint32_t kRing = kRate / 5 * 2 * 2; // 0.2 s a half
    std::shared_ptr<TSoundVoice> voice;
    ASSERT_EQ(loopback->CreateVoice(format, kRing, voice), Snd::OK);
    ASSERT_EQ(voice->Play(), Snd::OK);
    std::vector<float> mix(2 * kRate / 2);
    loopback->RenderSamples(mix.data(), kRate / 2);
    EXPECT_LT(Rms(mix), 1e-6) << "unwritten halves are silent";
    uint32_t play = 0, write = 0;
    ASSERT_EQ(voice->GetCurrentPosition(play, write), Snd::OK);

    std::vector<int16_t> tone(kRing / 4);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(16384 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / kRate));
    // The first half has played and the source ran dry: the second, still unwritten, plays now.
    ASSERT_EQ(play, kRing / 2);
    ASSERT_EQ(voice->Write(0, tone.data(), kRing / 2), Snd::OK);
    loopback->RenderSamples(mix.data(), kRate / 2);
    for (int channel : {0, 1}) {
        const std::vector<float> samples = Channel(mix, channel);
        EXPECT_LT(Rms(Slice(samples, 0.0, 0.18)), 1e-6) << channel;
        EXPECT_NEAR(Amplitude(Slice(samples, 0.22, 0.38), 440.0), 0.5, 0.02) << channel;
    }
}

// Past OpenAL Soft's limit of sources a voice cannot be made: such an instance ends at once, with
// one log line, and the others play on.
TEST_F(LoopbackTest, AnInstanceWhoseVoiceCannotBeMadeEndsWithOneLogLine) {
    AddTone("click.ogg", 440.0, 0.05, 0.1f, 1);
    std::shared_ptr<TSound> click = TSound::Get("click");
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    size_t refused = 0;
    for (int i = 0; i < 300; ++i) {
        instances.push_back(click->Play());
        ASSERT_TRUE(instances.back());
        if (instances.back()->IsDonePlaying()) ++refused;
    }
    ASSERT_GT(refused, 0u) << "OpenAL Soft made 300 sources";
    EXPECT_EQ(support::TTraceLogCapture::CountIn(log.Text(), "DX Error: OUT_OF_MEMORY"), refused)
        << log.Text();
    Render(0.06);
    EXPECT_EQ(sounds->Manager().GetInstanceCount(), instances.size() - refused);
    EXPECT_EQ(support::TTraceLogCapture::CountIn(log.Text(), "DX Error"), refused) << log.Text();
    sounds->Manager().StopGroup(-1);
}

TEST_F(LoopbackTest, TheVolumeSetsTheGainOfTheVoice) {
    const std::pair<int32_t, float> gains[] = {
        {0, 1.0f}, {-2500, 0.0562341f}, {-5000, 0.00316228f}, {-10000, 0.0f}, {-12000, 0.0f}};
    for (const auto& [attenuation, gain] : gains)
        EXPECT_NEAR(TOpenAlVoice::GainFor(attenuation), gain, gain * 1e-4f) << attenuation;

    AddTone("a440.ogg", 440.0, 0.6, 0.5f);
    for (float volume : {1.0f, 0.75f, 0.5f, 0.0f}) {
        sounds->Manager().SetMasterVolume(volume);
        ASSERT_TRUE(TSound::Get("a440")->Play());
        const std::vector<float> tone = Slice(Channel(Render(0.6), 0), 0.1, 0.5);
        const double expected = 0.5 * (volume == 0.0f ? 0.0 : std::pow(10.0, -2.5 * (1.0 - volume)));
        EXPECT_NEAR(Rms(tone) * std::sqrt(2.0), expected, expected * 0.03 + 1e-5) << volume;
        sounds->Manager().StopGroup(-1);
        Render(0.06);
    }
}

TEST_F(LoopbackTest, ALoopingStreamWrapsWithoutAGapOrAClick) {
    // 110 whole periods of 440 Hz: played round and round it is one unbroken sine. It wraps
    // every quarter second, inside the refills and across the two halves of the ring.
    AddTone("loop.ogg", 440.0, 0.25, 0.5f);
    ASSERT_TRUE(TSound::Get("loop")->Play(true));
    const std::vector<float> mix = Render(3.3);
    const std::vector<float> samples = Slice(Channel(mix, 0), 0.01, 3.29);
    float largestStep = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    EXPECT_LT(largestStep, 0.05f);
    double quietest = 1.0;
    for (size_t from = 0; from + 441 <= samples.size(); from += 441)
        quietest =
            std::min(quietest, Rms(std::vector<float>(samples.begin() + from, samples.begin() + from + 441)));
    EXPECT_GT(quietest, 0.33) << "no stretch of 10 ms falls silent";
    EXPECT_NEAR(Frequency(samples), 440.0, 0.5);
}

// A sound of 3 to 8 channels plays whole, each channel from its speaker's side: a tone in one
// channel alone comes out on the left, the right or both alike (a centre), or not at all on two
// speakers (the low-frequency channel). Channels in the order Vorbis files give them.
TEST_F(LoopbackTest, EveryChannelOfASurroundSoundPlaysWholeFromItsSide) {
    enum Side { kLeft, kRight, kCentre, kLow };
    const std::vector<std::vector<Side>> orders = {
        {kLeft, kCentre, kRight},
        {kLeft, kRight, kLeft, kRight},
        {kLeft, kCentre, kRight, kLeft, kRight},
        {kLeft, kCentre, kRight, kLeft, kRight, kLow},
        {kLeft, kCentre, kRight, kLeft, kRight, kCentre, kLow},
        {kLeft, kCentre, kRight, kLeft, kRight, kLeft, kRight, kLow},
    };
    for (const std::vector<Side>& order : orders) {
        const int channels = int(order.size());
        for (int lit = 0; lit < channels; ++lit) {
            SCOPED_TRACE(std::to_string(channels) + " channels, tone in channel " + std::to_string(lit));
            std::vector<float> samples = SineWave(440.0, 1.5, 0.5f, channels, kRate);
            for (size_t i = 0; i < samples.size(); ++i)
                if (int(i % channels) != lit) samples[i] = 0.0f;
            const std::string name = "surround" + std::to_string(channels) + "-" + std::to_string(lit);
            sounds->Write(name + ".ogg", EncodeOgg(samples, channels, kRate, 0.0f));
            ASSERT_TRUE(TSound::Get(str(name.c_str()))->Play());
            const std::vector<float> mix = Render(1.8);
            const double left = Rms(Slice(Channel(mix, 0), 0.05, 1.45));
            const double right = Rms(Slice(Channel(mix, 1), 0.05, 1.45));
            switch (order[lit]) {
            case kLeft:
                EXPECT_GT(left, 0.1);
                EXPECT_GT(left, 2.0 * right);
                break;
            case kRight:
                EXPECT_GT(right, 0.1);
                EXPECT_GT(right, 2.0 * left);
                break;
            case kCentre:
                EXPECT_GT(left, 0.1);
                EXPECT_NEAR(left, right, 0.02 * left);
                break;
            case kLow:
                EXPECT_LT(left + right, 0.002);
                break;
            }
            // Whole: the tone goes on to its end, 1.5 s, and then it is quiet.
            if (order[lit] != kLow) {
                for (int side : {0, 1}) {
                    const std::vector<float> samples = Channel(mix, side);
                    if (Rms(Slice(samples, 0.05, 1.45)) < 0.05) continue;
                    EXPECT_GT(Rms(Slice(samples, 1.35, 1.45)), 0.05) << side;
                    EXPECT_LT(Rms(Slice(samples, 1.55, 1.8)), 0.001) << side;
                }
            }
            EXPECT_EQ(support::TTraceLogCapture::CountIn(log.Text(), "DX Error"), 0u) << log.Text();
        }
    }
}

class LoopbackThreadTest : public LoopbackTest {
protected:
    bool ThreadRuns() const override { return true; }
};

TEST_F(LoopbackThreadTest, TwoSoundsMixWhileTheThreadRefillsAndTheMainThreadStopsAndReleases) {
    AddTone("low.ogg", 440.0, 2.0, 0.25f);
    AddTone("high.ogg", 660.0, 2.0, 0.25f);
    AddTone("extra.ogg", 550.0, 2.0, 0.25f);
    ASSERT_TRUE(TSound::Get("low")->Play());
    ASSERT_TRUE(TSound::Get("high?inmemory")->Play());
    std::shared_ptr<TSoundInstance> extra;
    const std::vector<float> mix = Render(1.5, [&](double time) {
        // A third sound comes and goes; its sound asset is let go at once.
        if (std::abs(time - 0.9) < 0.01) extra = TSound::Get("extra")->Play();
        if (std::abs(time - 1.05) < 0.01) extra->Kill(0.0f);
        if (std::abs(time - 1.2) < 0.01) {
            extra.reset();
            sounds->Manager().StopGroup(0);
        }
    });
    const std::vector<float> both = Slice(Channel(mix, 1), 0.3, 0.85);
    EXPECT_NEAR(Amplitude(both, 440.0), 0.25, 0.0075);
    EXPECT_NEAR(Amplitude(both, 660.0), 0.25, 0.0075);
    EXPECT_LT(Amplitude(both, 550.0), 0.01);
    EXPECT_LT(Rms(Slice(Channel(mix, 1), 1.35, 1.5)), 0.001) << "everything stopped";
    EXPECT_EQ(sounds->Manager().GetInstanceCount(), 0u);
}

} // namespace
} // namespace TS50::test
