// The sound manager on the fake device: groups and volumes, stopping, callbacks delivered every
// second frame, instances whose sound has gone, the game-state key "mute", no device at all, and
// a device that goes away.

#include "core/base/TEngineServices.h"
#include "core/sound/TSoundLink.h"
#include "core/sound/TSoundListener.h"
#include "core/sound/TSoundManagerData.h"
#include "core/system/TGameState.h"
#include "tests/core/sound/SoundTestSupport.h"

#include <gmock/gmock.h>

namespace TS50::test {
namespace {

using ::testing::ElementsAre;

class SoundManagerTest : public SoundTest {};

class RecordingListener : public TSoundListener {
public:
    void OnSegmentFinished(TSoundInstance&) override { calls.push_back("segment"); }
    void OnSoundFinished(TSoundInstance& instance) override {
        calls.push_back("sound@" + std::to_string(instance.GetPlayTime()));
    }
    std::vector<std::string> calls;
};

TEST_F(SoundManagerTest, GroupsHaveTheirOwnVolumesAndStopTogether) {
    AddCounting("click", 44100);
    AddCounting("tune", 44100);
    auto effect = Start("click?group=0");
    auto music = Start("tune?group=1,music=1", true);
    Manager().SetGroupVolume(1, 0.5f);
    Manager().SetMasterVolume(0.5f);
    EXPECT_EQ(effect->GetVolume(), -2500);
    EXPECT_EQ(music->GetVolume(), -3750);
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(-1), 0.5f);
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(1), 0.25f);
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(7), 0.5f) << "a group without a factor";
    EXPECT_FLOAT_EQ(Manager().GetEffectiveVolume(-1), 0.5f);
    Manager().SetGroupVolume(-1, 0.5f);
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(-1), 0.5f) << "-1 is the master volume";
    EXPECT_FLOAT_EQ(Manager().GetEffectiveVolume(-1), 0.25f) << "looked up like any group";

    Manager().Update();
    Manager().StopGroup(1);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(Manager().GetInstanceCount(), 1u);
    Manager().StopGroup(-1);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(Manager().GetInstanceCount(), 0u);
}

TEST_F(SoundManagerTest, StoppingASoundStopsEveryInstanceOfItAndNoOther) {
    AddCounting("a", 44100);
    AddCounting("b", 44100);
    auto a1 = Start("a");
    auto a2 = Start("a");
    auto b = Start("b");
    Manager().Update();
    TSound::Get("a")->Stop();
    EXPECT_FALSE(a1->IsPlaying());
    EXPECT_FALSE(a2->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_EQ(Manager().GetInstanceCount(), 1u);
}

TEST_F(SoundManagerTest, CallbacksAreDeliveredOnEverySecondFrame) {
    AddCounting("a", 44100);
    RecordingListener listener;
    std::shared_ptr<TSoundInstance> instance;
    Start("a", false, &instance);
    std::vector<size_t> delivered;
    for (int frame = 0; frame < 5; ++frame) {
        Manager().QueueCallback(TSoundCallback{instance, &listener, 0});
        Manager().PumpCallbacks();
        delivered.push_back(listener.calls.size());
    }
    EXPECT_THAT(delivered, ElementsAre(0, 2, 2, 4, 4));
}

TEST_F(SoundManagerTest, TheEndOfASoundIsToldOnceItsPlayTimeHasCome) {
    AddCounting("half", 22050); // half a second
    RecordingListener listener;
    std::shared_ptr<TSoundInstance> instance;
    auto voice = Start("half", false, &instance);
    instance->SetListener(&listener);
    Manager().Update(); // the fill reaches the end and queues the call
    auto pumpTwice = [&] {
        Manager().PumpCallbacks();
        Manager().PumpCallbacks();
    };
    sNow += 300;
    pumpTwice();
    EXPECT_THAT(listener.calls, ElementsAre()) << "looked at again later";
    sNow += 200;
    pumpTwice();
    EXPECT_THAT(listener.calls, ElementsAre("sound@500"));
    pumpTwice();
    EXPECT_THAT(listener.calls, ElementsAre("sound@500")) << "told once";
}

TEST_F(SoundManagerTest, ACallbackForAnInstanceWhoseSoundHasGoneIsDropped) {
    SetSetting("warnondeadsound", "1"); // instances only watch their sound
    AddCounting("short", 4410);
    RecordingListener listener;
    std::shared_ptr<TSoundInstance> instance;
    {
        std::shared_ptr<TSound> sound = TSound::Get("short");
        instance = sound->Play();
    }
    instance->SetListener(&listener);
    Manager().Update();
    EXPECT_FALSE(instance->GetOwner());
    sNow += 1000;
    Manager().PumpCallbacks();
    Manager().PumpCallbacks();
    Manager().PumpCallbacks();
    Manager().PumpCallbacks();
    EXPECT_THAT(listener.calls, ElementsAre());
}

TEST_F(SoundManagerTest, AWatchedLoopingOrMusicInstanceOfAGoneSoundIsKilledWithALogLine) {
    SetSetting("warnondeadsound", "1");
    AddCounting("loop", 44100);
    AddCounting("tune", 44100);
    AddCounting("click", 44100);
    std::shared_ptr<TFakeSoundVoice> looping = Start("loop", true);
    std::shared_ptr<TFakeSoundVoice> music = Start("tune?group=1");
    std::shared_ptr<TFakeSoundVoice> effect = Start("click");
    Manager().Update();
    // Nothing holds the sounds any more: only the group-0 effect that does not loop plays on.
    Manager().Update();
    EXPECT_FALSE(looping->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(Manager().GetInstanceCount(), 1u);
    const std::string log = LogText();
    EXPECT_EQ(Occurrences(log, "::IsDonePlaying() notices no owner - calls Kill."), 2u) << log;
    EXPECT_NE(log.find(":loop.pcm]::IsDonePlaying()"), std::string::npos) << log;
}

TEST_F(SoundManagerTest, AKilledInstanceStaysSilentWhenPausedOrResumed) {
    AddCounting("a", 10 * 44100);
    std::shared_ptr<TSoundInstance> instance;
    auto voice = Start("a", false, &instance);
    Manager().Update();
    instance->Kill(0.0f);
    voice->ClearCalls();
    instance->SetPaused(true);
    EXPECT_THAT(voice->Calls(), ElementsAre()) << "already stopped";
    instance->SetPaused(false);
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_TRUE(instance->IsDonePlaying());
}

TEST_F(SoundManagerTest, TheGameStateKeyMuteSilencesAndRestoresTheMasterVolume) {
    TSoundLink sound(nullptr); // mutes the registered manager, the fixture's
    TEngineServices::Get().sound.Bind(&sound);
    TGameState state;
    Manager().SetMasterVolume(0.8f);

    // A host mutes and unmutes.
    state.SetState("mute", "1");
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(-1), 0.0f);
    state.SetState("mute", "1"); // again: the remembered volume stays
    state.SetState("mute", "0");
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(-1), 0.8f);

    // The game's own toggle sets the master volume itself before it sets the key: unmuting
    // keeps the volume it chose.
    Manager().SetMasterVolume(0.0f);
    state.SetState("mute", "1");
    Manager().SetMasterVolume(1.0f);
    state.SetState("mute", "0");
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(-1), 1.0f);

    // A handler that consumes the change keeps it from the sound.
    struct Consumer : TGameStateHandler {
        bool OnStateSet(const str&, const str&) override { return true; }
    };
    state.AddHandler(std::make_unique<Consumer>());
    state.SetState("mute", "1");
    EXPECT_FLOAT_EQ(Manager().GetGroupVolume(-1), 1.0f);
    TEngineServices::Get().sound.Unbind(&sound);
}

TEST_F(SoundManagerTest, WithoutADeviceInstancesPlayNothingUntilStoppedAndSaySoOnce) {
    // A second manager without a device takes over the process.
    TSoundManager silent(nullptr, false);
    AddCounting("a", 4410);
    std::shared_ptr<TSound> sound = TSound::Get("a");
    auto first = sound->Play();
    auto second = sound->Play();
    for (int pass = 0; pass < 3; ++pass)
        silent.Update();
    EXPECT_FALSE(first->IsDonePlaying());
    EXPECT_EQ(silent.GetInstanceCount(), 2u);
    EXPECT_EQ(Occurrences(LogText(), "Warning: No DirectSound handle found. No sound device on system?"), 1u);
    silent.StopGroup(-1);
    EXPECT_TRUE(first->IsDonePlaying());
    EXPECT_EQ(silent.GetInstanceCount(), 0u);
}

// A device that goes away fails every call of its voices: each instance on it ends with one line.
TEST_F(SoundManagerTest, AnInstanceWhoseDeviceWasLostEndsWithOneLogLine) {
    AddCounting("music", 20 * 44100);
    AddCounting("loop", 44100);
    std::shared_ptr<TSoundInstance> music, loop;
    auto musicVoice = Start("music?group=1", false, &music);
    auto loopVoice = Start("loop", true, &loop);
    Manager().Update();
    ASSERT_TRUE(musicVoice->IsPlaying());
    musicVoice->Lose();
    loopVoice->Lose();
    for (int pass = 0; pass < 5; ++pass)
        PlayTo(*musicVoice, 300000 + 1000 * pass);
    EXPECT_TRUE(music->IsDonePlaying());
    EXPECT_TRUE(loop->IsDonePlaying());
    EXPECT_EQ(Manager().GetInstanceCount(), 0u);
    EXPECT_EQ(Occurrences(LogText(), "DX Error: BUFFER_LOST"), 2u) << LogText();
    // Asked to play again, the instance stays silent and says nothing more.
    music->Play(0.0f);
    Manager().AddInstance(music);
    Manager().Update();
    Manager().Update();
    EXPECT_EQ(Manager().GetInstanceCount(), 0u);
    EXPECT_EQ(Occurrences(LogText(), "DX Error"), 2u) << LogText();
}

} // namespace
} // namespace TS50::test
