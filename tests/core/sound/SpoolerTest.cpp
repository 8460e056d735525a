// The two-half ring of an instance on the fake device: which half is refilled when, what goes
// into it, when a sound is found finished, looping, restarting and resuming.

#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TSoundInstanceData.h"
#include "tests/core/sound/SoundTestSupport.h"

#include <gmock/gmock.h>

namespace TS50::test {
namespace {

using ::testing::ElementsAre;
using Calls = std::vector<std::string>;

class SpoolerTest : public SoundTest {};

// The stream's bytes from position for count bytes, wrapping at the sound's end.
std::vector<uint8_t> LoopedCounting(uint32_t position, uint32_t count, uint32_t size) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        const uint32_t n = std::min<uint32_t>(count - uint32_t(bytes.size()), size - position);
        const std::vector<uint8_t> part = CountingBytes(position, n);
        bytes.insert(bytes.end(), part.begin(), part.end());
        position = (position + n) % size;
    }
    return bytes;
}

TEST_F(SpoolerTest, TheHalfToRefillFollowsTheCursors) {
    AddCounting("long", 10 * 44100); // ten seconds: the data never ends here
    auto voice = Start("long");
    Manager().Update(); // the pending start fills the first half and plays
    EXPECT_THAT(voice->Calls(), ElementsAre("stop", "position 0", "write 0 262144", "play"));

    // play cursor, write cursor, what the pass writes
    struct Step {
        uint32_t play, write;
        const char* written;
    };
    const Step steps[] = {
        {1000, 5096, "write 262144 262144"},   // playing the first half: the second is due
        {100000, 104096, nullptr},             // ... and already filled
        {260000, 264096, nullptr},             // the write cursor is past the middle, play is not
        {262144, 266240, nullptr},             // play exactly at the middle: nothing due yet
        {262148, 266244, "write 0 262144"},    // playing the second half: the first is due
        {400000, 404096, nullptr},             // ... and already filled
        {520000, 1712, "write 262144 262144"}, // the write cursor has wrapped round
        {10, 4106, nullptr},                   // the play cursor has followed
    };
    for (const Step& step : steps) {
        voice->ClearCalls();
        voice->MoveCursors(step.play, step.write);
        Manager().Update();
        if (step.written)
            EXPECT_THAT(voice->Calls(), ElementsAre(step.written)) << step.play;
        else
            EXPECT_THAT(voice->Calls(), ElementsAre()) << step.play;
    }
}

TEST_F(SpoolerTest, ASoundIsFinishedOnceItsLastHalfHasPlayedOut) {
    // 88,200 bytes end inside the first half; 400,000 inside the second. Either way the sound is
    // finished when playback enters the half of silence behind the end, at most half a buffer
    // after its last byte.
    struct Step {
        uint32_t play;
        bool playing;
    };
    struct Case {
        uint32_t bytes;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {88200, {{200000, true}, {262144, true}, {262148, false}}},
        {400000, {{262148, true}, {520000, true}, {4, false}}},
    };
    for (const Case& c : cases) {
        AddCounting("once", c.bytes / 4);
        auto voice = Start("once"); // the manager keeps the instance
        Manager().Update();
        PlayTo(*voice, 1000);
        const std::vector<uint8_t> ring = voice->ReadRing(0, 2 * kHalf);
        const std::vector<uint8_t> data = CountingBytes(0, c.bytes);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), ring.begin())) << c.bytes;
        EXPECT_TRUE(std::all_of(ring.begin() + c.bytes, ring.end(), [](uint8_t b) { return b == 0; }))
            << "silence behind the end of " << c.bytes;

        for (const Step& step : c.steps) {
            PlayTo(*voice, step.play);
            EXPECT_EQ(voice->IsPlaying(), step.playing) << c.bytes << " at " << step.play;
        }
        Manager().Update();
        EXPECT_EQ(Manager().GetInstanceCount(), 0u) << c.bytes;
        voice.reset();
        EXPECT_FALSE(sounds.Device().LastVoice()) << "the finished instance and its voice are gone";
    }
}

// A source may deliver less than a refill asks (a decoder hands out a packet at a time): the
// refill reads on, and the sound plays whole. A half holds whole frames of the sound's format.
TEST_F(SpoolerTest, ASourceThatDeliversInPiecesPlaysWhole) {
    struct Case {
        int channels;
        uint32_t piece;
        uint32_t half;
    };
    const Case cases[] = {{2, 1000, 262144}, {3, 1000, 262140}, {6, 65536, 262140}, {8, 4096, 262144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, pieces of " + std::to_string(c.piece));
        const uint32_t frames = 3 * 44100 / 2;
        const uint32_t size = frames * c.channels * 2;
        const std::string name = "pieces" + std::to_string(c.channels);
        AddCounting(name, frames, c.channels, false, c.piece);
        const std::vector<uint8_t> played = PlayThrough(name);
        EXPECT_EQ(sounds.Device().CreatedFormats().back().channels, uint32_t(c.channels));
        EXPECT_EQ(TSoundInstanceData::HalfSizeFor({uint32_t(c.channels), 44100, 16}), c.half);
        ASSERT_GE(played.size(), size);
        EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.begin() + size), CountingBytes(0, size));
        EXPECT_TRUE(std::all_of(played.begin() + size, played.end(), [](uint8_t b) { return b == 0; }));

        // And decoded whole into memory.
        auto source = CreateSoundDataSource(str((name + ".pcm").c_str()), true);
        ASSERT_TRUE(source);
        TMemDataSource pcm(*source);
        EXPECT_EQ(pcm.GetSize(), size);
    }
}

TEST_F(SpoolerTest, ALoopingSoundWrapsInsideTheFillWithoutAGap) {
    AddCounting("loop", 25000); // 100,000 bytes
    auto voice = Start("loop", true);
    Manager().Update();
    PlayTo(*voice, 1000);
    EXPECT_EQ(voice->ReadRing(0, 2 * kHalf), LoopedCounting(0, 2 * kHalf, 100000));
    PlayTo(*voice, 300000);
    EXPECT_EQ(voice->ReadRing(0, kHalf), LoopedCounting(2 * kHalf % 100000, kHalf, 100000));
    // It never finishes by itself.
    for (uint32_t play : {1000u, 300000u, 1000u, 300000u})
        PlayTo(*voice, play);
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(Manager().GetInstanceCount(), 1u);
}

TEST_F(SpoolerTest, ALoopingSoundThatYieldsNothingEndsInsteadOfLoopingForEver) {
    AddCounting("empty", 0);
    AddCounting("broken", 44100, 2, true);
    for (const char* name : {"empty", "broken"}) {
        auto voice = Start(name, true);
        Manager().Update();
        EXPECT_EQ(voice->ReadRing(0, kHalf), std::vector<uint8_t>(kHalf, 0)) << name;
        PlayTo(*voice, 1000);
        PlayTo(*voice, 262148);
        EXPECT_FALSE(voice->IsPlaying()) << name;
        Manager().Update();
        EXPECT_EQ(Manager().GetInstanceCount(), 0u) << name;
    }
}

TEST_F(SpoolerTest, TwoInstancesOfOneStreamedSoundEachPlayFromTheirOwnStart) {
    sounds.Write("music.ogg", EncodeOgg(SineWave(330.0, 7.0, 0.5f, 2, 44100), 2, 44100, 0.2f));
    TOggDataSource reference;
    ASSERT_TRUE(reference.Open("music.ogg", true));
    std::vector<uint8_t> decoded(4 * kHalf);
    ASSERT_EQ(reference.Read(decoded.data(), 0, 4 * kHalf), 4 * kHalf);
    auto slice = [&](uint32_t from) {
        return std::vector<uint8_t>(decoded.begin() + from, decoded.begin() + from + kHalf);
    };

    auto first = Start("music");
    Manager().Update();
    PlayTo(*first, 1000);
    auto second = Start("music"); // starts while the first has read ahead on the shared decoder
    Manager().Update();
    PlayTo(*first, 300000);
    PlayTo(*second, 1000);

    EXPECT_EQ(first->ReadRing(kHalf, kHalf), slice(kHalf));
    EXPECT_EQ(first->ReadRing(0, kHalf), slice(2 * kHalf));
    EXPECT_EQ(second->ReadRing(0, kHalf), slice(0));
    EXPECT_EQ(second->ReadRing(kHalf, kHalf), slice(kHalf));
}

TEST_F(SpoolerTest, RestartingAPlayingInstanceStartsItOverFromTheFirstHalf) {
    AddCounting("long", 10 * 44100);
    std::shared_ptr<TSoundInstance> instance;
    auto voice = Start("long", false, &instance);
    Manager().Update();
    PlayTo(*voice, 1000);
    PlayTo(*voice, 300000);
    voice->ClearCalls();

    instance->Play(0.0f);
    Manager().Update();
    EXPECT_THAT(voice->Calls(), ElementsAre("stop", "position 0", "write 0 262144", "play"));
    EXPECT_EQ(voice->ReadRing(0, kHalf), CountingBytes(0, kHalf));
    PlayTo(*voice, 1000);
    EXPECT_EQ(voice->ReadRing(kHalf, kHalf), CountingBytes(kHalf, kHalf));
}

TEST_F(SpoolerTest, VolumesBecomeAttenuationsInHundredthsOfADecibel) {
    const std::pair<float, int32_t> table[] = {
        {1.0f, 0}, {0.5f, -2500}, {0.25f, -3750}, {0.001f, -4995}, {0.0f, -10000}};
    for (const auto& [volume, attenuation] : table)
        EXPECT_EQ(TSoundInstanceData::AttenuationFor(volume), attenuation) << volume;

    AddCounting("long", 44100);
    auto voice = Start("long");
    Manager().SetMasterVolume(0.5f);
    EXPECT_EQ(voice->GetVolume(), -2500);
    Manager().SetMasterVolume(0.0f);
    EXPECT_EQ(voice->GetVolume(), -10000);
}

TEST_F(SpoolerTest, AFadeOutLowersTheVolumeAndStopsOnThePassAfterItsTime) {
    AddCounting("long", 10 * 44100);
    std::shared_ptr<TSoundInstance> instance;
    auto voice = Start("long", false, &instance);
    Manager().Update();
    instance->Kill(1.0f);
    sNow += 500;
    Manager().Update();
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_NEAR(voice->GetVolume(), -2500, 10);
    sNow += 500;
    Manager().Update();
    EXPECT_TRUE(voice->IsPlaying()) << "a fade is over only after its time";
    sNow += 1;
    Manager().Update();
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(voice->GetVolume(), -10000);
    Manager().Update();
    EXPECT_EQ(Manager().GetInstanceCount(), 0u);
}

TEST_F(SpoolerTest, PauseKeepsThePlaceAndAResumedInstanceIsFilledBeforeItPlays) {
    AddCounting("long", 10 * 44100);
    auto playing = Start("long");
    Manager().Update();
    PlayTo(*playing, 5000);
    playing->ClearCalls();

    Manager().SetPaused(true);
    EXPECT_THAT(playing->Calls(), ElementsAre("stop"));
    Manager().SetPaused(true); // the same state again touches nothing
    EXPECT_THAT(playing->Calls(), ElementsAre("stop"));
    // Started while all sound is paused: nothing plays and nothing is filled yet.
    auto waiting = Start("long");
    Manager().Update();
    EXPECT_THAT(waiting->Calls(), ElementsAre());
    playing->ClearCalls();

    Manager().SetPaused(false);
    EXPECT_THAT(playing->Calls(), ElementsAre("play")) << "it goes on from its place";
    EXPECT_THAT(waiting->Calls(), ElementsAre()) << "not before its first half is there";
    Manager().Update();
    EXPECT_THAT(waiting->Calls(), ElementsAre("write 0 262144", "play"));
    EXPECT_EQ(waiting->ReadRing(0, kHalf), CountingBytes(0, kHalf));
}

} // namespace
} // namespace TS50::test
