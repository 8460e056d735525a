// The conversation with a hosting web page: the texts the game sends in 8-byte chunks through a
// recording transport, the page's pause with its time accounting, the page's and the game's mutes,
// the restart and menu requests, and the editions' differences.
#include "core/base/TEngineServices.h"
#include "core/online/THostLink.h"
#include "core/sound/TSoundManager.h"
#include "core/system/TGameState.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"
#include "platform/host/TNullHostTransport.h"
#include "platform/host/TRecordingHostTransport.h"
#include "platform/record/TNullSoundDevice.h"
#include "tests/support/TFakeSubsystems.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace TS50 {
namespace {

uint32_t gNow = 0;
uint32_t Now() {
    return gNow;
}

using TTexts = std::vector<std::string>;

class HostLinkTest : public ::testing::Test {
protected:
    void Start(const char* commandLine = "") {
        auto data = std::make_unique<TNullPlatformData>(commandLine);
        platformData = data.get();
        platform.Initialise(std::move(data));
        TTimeSource::SetReader(&Now);
        gNow = 100000;
        sound = std::make_unique<TSoundManager>(std::make_unique<TNullSoundDevice>(), false);
        sound->SetMasterVolume(0.8f);
    }
    void TearDown() override {
        TGameState::DestroyInstance();
        sound.reset();
        platform.Shutdown();
        TTimeSource::SetReader(nullptr);
    }

    void Set(const char* key, const char* value) { TGameState::GetInstance()->SetState(key, value); }
    void Message(int number) { Set("windowmessage", std::to_string(number).c_str()); }
    TTexts Texts() const { return transport.Texts(); }
    float Volume() const { return sound->GetGroupVolume(-1); }

    TPlatform platform;
    TNullPlatformData* platformData = nullptr;
    std::unique_ptr<TSoundManager> sound;
    TRecordingHostTransport transport;
    THostLink link{transport, &Now};
};

TEST_F(HostLinkTest, AGameEndGoesOutInChunksOfEightBytesAndHandsThePageThePointer) {
    Start();
    link.EnableIxoMode();
    Message(7); // a game starts
    gNow += 42000;
    Set("score", "1234");
    transport.Clear();
    Set("gameover", "1");
    EXPECT_EQ(Texts(), (TTexts{"ScoreSubmit(\"<game><score>1234</score><time>42</time></game>\")",
                               "GameEnd(\"<gamedata></gamedata>\")"}));
    // The 32 characters of the last text and its zero: four posts of 8 bytes, then the zero.
    const auto& posts = transport.Posts();
    ASSERT_GE(posts.size(), 5u);
    const std::vector<TRecordingHostTransport::TPost> gameEnd(posts.end() - 5, posts.end());
    EXPECT_EQ(gameEnd.front(), (TRecordingHostTransport::TPost{1024, 0x656D6147, 0x28646E45})); // "GameEnd("
    EXPECT_EQ(gameEnd.back(), (TRecordingHostTransport::TPost{1024, 0, 0}));
    // The game then waits for the page, which gets the pointer; the sound is off.
    EXPECT_TRUE(link.IsHostPaused());
    EXPECT_FALSE(platformData->IsCursorVisible());
    EXPECT_FALSE(link.IsGameActive());
    EXPECT_EQ(Volume(), 0.0f);
}

TEST_F(HostLinkTest, ThePagesPauseIsCountedAndTheGameTimeStandsStillMeanwhile) {
    Start();
    link.EnableIxoMode();
    gNow = 1000;
    Message(4);
    gNow = 2500;
    EXPECT_EQ(link.GetPausedTime(), 1500u);
    gNow = 4000;
    Message(5);
    gNow = 6000;
    EXPECT_EQ(link.GetPausedTime(), 3000u);
    EXPECT_TRUE(platformData->IsCursorVisible());

    // Against the application's own clock, which the game time is counted from.
    THostLink real(transport);
    real.EnableIxoMode();
    TEngineServices::Get().host.Bind(&real);
    real.HandleHostMessage(4);
    const uint32_t atPause = platform.GetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The time and the pause are two readings of the clock, which may fall a millisecond apart.
    EXPECT_NEAR(double(platform.GetTime()), double(atPause), 1.0);
    real.HandleHostMessage(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(platform.GetTime(), atPause + 25);
    EXPECT_GE(real.GetPausedTime(), 25u);
    TEngineServices::Get().host.Unbind(&real);
}

TEST_F(HostLinkTest, ScoresAreBroadcastAtMostEveryFiveSecondsWhileAGameRuns) {
    Start();
    link.EnableIxoMode();
    Set("score", "5"); // no game yet
    Message(7);
    transport.Clear();
    gNow = 110000;
    Set("score", "100");
    gNow = 113000;
    Set("score", "200");
    gNow = 115000;
    Set("score", "300");
    EXPECT_EQ(Texts(), (TTexts{"ScoreBroadcast(\"<game><score>100</score><time>10</time></game>\")",
                               "ScoreBroadcast(\"<game><score>300</score><time>15</time></game>\")"}));
}

TEST_F(HostLinkTest, TheSoundComesBackOnlyWhenNeitherThePagesMuteNorTheGamesPauseHolds) {
    Start();
    link.EnableIxoMode();
    Message(7);
    EXPECT_EQ(Volume(), 0.8f);
    const struct {
        const char* step;
        float volume;
    } steps[] = {{"page mutes", 0.0f},   {"game pauses", 0.0f}, {"page unmutes", 0.0f},
                 {"game resumes", 0.8f}, {"game mutes", 0.0f},  {"game unmutes", 0.8f}};
    for (const auto& s : steps) {
        const std::string step = s.step;
        if (step == "page mutes") Message(2);
        if (step == "page unmutes") Message(3);
        if (step == "game pauses") Set("pause", "1");
        if (step == "game resumes") Set("pause", "0");
        if (step == "game mutes") Set("mute", "1");
        if (step == "game unmutes") Set("mute", "0");
        EXPECT_EQ(Volume(), s.volume) << step;
        EXPECT_EQ(TGameState::GetInstance()->QueryMuteGame(), s.volume == 0.0f) << step;
    }
}

TEST_F(HostLinkTest, StartedWithPqNothingIsPostedYetAGameCountsAsActive) {
    Start("lustrin -pq=portal");
    link.EnableIxoMode();
    Set("sessionready", "1");
    Set("gameover", "1");
    EXPECT_TRUE(transport.Posts().empty());
    EXPECT_TRUE(link.IsGameActive());
}

TEST_F(HostLinkTest, TheYatEditionSendsNothingAndAnswersNo) {
    Start();
    link.EnableYatMode();
    Set("cmdline", "lustrin -yat");
    for (const char* key : {"sessionready", "gamemode", "breaknow", "gameover", "loadbroadcast"})
        Set(key, "1");
    Message(1);
    Message(8);
    EXPECT_TRUE(transport.Posts().empty());
    TGameState& state = *TGameState::GetInstance();
    EXPECT_STREQ(state.GetState("systemmode").CStr(), "yat");
    EXPECT_FALSE(state.QueryRestartMode());
    EXPECT_FALSE(state.QueryJumpToMenu());
    // The game's own mute stays the table's.
    std::vector<bool> mutes;
    support::TFakeSubsystems fakes;
    fakes.sound.setMuted = [&](bool muted) { mutes.push_back(muted); };
    TEngineServices::Get().sound.Bind(&fakes.sound);
    Set("mute", "1");
    Set("mute", "0");
    EXPECT_EQ(mutes, (std::vector<bool>{true, false}));
}

TEST_F(HostLinkTest, QuorvReportsLevelsPausesAndOffersARestartAfterItsInterval) {
    Start();
    link.EnableQuorvMode();
    link.EnableIxoMode(); // a second edition adds no second handler
    EXPECT_EQ(TGameState::GetInstance()->GetHandlerCount(), 1u);
    Set("cmdline", "lustrin -quorv -com_interval=30");
    Message(7); // the first start after launch is no restart
    EXPECT_FALSE(TGameState::GetInstance()->QueryRestartMode());
    Set("sublevel", "2");
    Set("level", "4");
    Set("pause", "1");
    Set("pause", "1");
    Set("pause", "0");
    gNow += 31000;
    EXPECT_STREQ(TGameState::GetInstance()->GetState("restartbutton").CStr(), "1");
    Set("restartbutton", "1"); // no score submitted yet
    Set("score", "77");
    Set("gameover", "1");
    Set("restartbutton", "1");
    EXPECT_EQ(Texts(), (TTexts{"GamePause(\"<data>true</data>\")", "GamePause(\"<data>false</data>\")",
                               "ScoreBroadcast(\"<game><score>77</score><time>31</time></game>\")",
                               "ScoreSubmit(\"<game><score>77</score><time>31</time><level>4</level>"
                               "<sublevel>2</sublevel></game>\")",
                               "GameEnd(\"<gamedata></gamedata>\")", "Restart"}));
    // Quorv never waits for the page after a text.
    EXPECT_FALSE(link.IsHostPaused());

    // The page's menu and restart requests are answered once each.
    Message(1);
    EXPECT_TRUE(TGameState::GetInstance()->QueryJumpToMenu());
    EXPECT_FALSE(TGameState::GetInstance()->QueryJumpToMenu());
    Message(7); // back from the menu: a start, not a restart
    EXPECT_FALSE(TGameState::GetInstance()->QueryRestartMode());
    Message(7);
    EXPECT_TRUE(TGameState::GetInstance()->QueryRestartMode());
    EXPECT_FALSE(TGameState::GetInstance()->QueryRestartMode());
}

TEST(HostTransport, OnThisPlatformNoPageIsEverReached) {
    // The transport has no address: it can only be bound to the launching parent, and here none
    // exists, so every text is dropped.
    TNullHostTransport transport;
    THostLink link(transport, [] { return 0u; });
    link.EnableIxoMode();
    link.PostToHost("SessionReady(\"<data></data>\")", false);
    EXPECT_EQ(link.GetPausedTime(), 0u);
}

} // namespace
} // namespace TS50
