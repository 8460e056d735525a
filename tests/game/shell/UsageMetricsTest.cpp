// The game's usage metrics end to end: the platform registers the metrics handler (setting
// "tallyline"), the start-up names the data folder, the game defines its blocks as its start-up
// does, a level reports a status block, and the files left at exit are exactly what the metrics
// service reads: "metrics.txt" (CSV records with CR LF ends, compared apart from the local date and
// time of each record) and "time.dat" (the play time).
#include "game/shell/UsageMetrics.h"
#include "core/base/TEngineServices.h"
#include "core/online/TOnlineLink.h"
#include "core/system/Settings.h"
#include "core/system/TGameState.h"
#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"
#include "platform/curl/TFakeHttpTransport.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/TReadyPlatformData.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace TS50 {
namespace {

uint32_t gNow = 0;
uint32_t Now() {
    return gNow;
}

TEST(UsageMetrics, TheGamesBlocksAndAStatusBlockGiveTheExpectedFiles) {
    support::TTestFolder folder("gamemetrics");
    TPosixFileSystem::BindDefault();
    TFakeHttpTransport http;
    TOnlineLink online(http, nullptr);
    TEngineServices::Get().online.Bind(&online);
    SetSetting("tallyline", "1");
    TPlatform platform;
    platform.Initialise(std::make_unique<support::TReadyPlatformData>());
    TTimeSource::SetReader(&Now);
    TGameState* state = TGameState::GetInstance();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->GetHandlerCount(), 1u);

    // As the start-up and the game's initialisation do.
    state->SetState("commondatadir", (folder / "common").c_str());
    state->SetState("userdatadir", folder.Path().c_str());
    SetSetting("version", "1.2.0.7");
    DefineUsageMetrics();

    // A level ends.
    gNow = 4 * 60000;
    state->SetState("level", "3");
    state->SetState("begin-status", "LevelEnd");
    state->SetState("add-state", "level");
    state->SetState("add-value", "Emerald Hall, upstairs");
    state->SetState("add-timer", "SessionTime");
    state->SetState("end-status", "LevelEnd");
    state->SetState("PlayedSimpleGame", "1");
    state->SetState("LastGameHiScore", "15200");
    // A quarter of an hour in, the first elapsed block is written on the next look at the table.
    gNow = 15 * 60000 + 500;
    EXPECT_FALSE(state->QueryJumpToMenu());
    state->SetState("HighestSwarmLevel", "4");
    gNow = 20 * 60000;

    TGameState::DestroyInstance();
    platform.Shutdown();
    TTimeSource::SetReader(nullptr);
    TEngineServices::Get().online.Unbind(&online);

    static const std::regex stamp(R"(,\d\d\.\d\d\.\d{4},\d\d:\d\d:\d\d,)");
    const std::string metrics =
        std::regex_replace(support::TTestFolder::ReadText(folder / "metrics.txt"), stamp, ",<when>,");
    EXPECT_EQ(metrics, "LevelEnd,<when>,240,3,\"Emerald Hall, upstairs\",240\r\n"
                       "Progress-15,<when>,900,1\r\n"
                       "SessionData,<when>,1200,1.2.0.7,1200,15200,4\r\n"
                       "ComputerSpecFields,<when>,1200,\"NoDX9\"\r\n"
                       "ComputerSpecs,<when>,1200,\"DirectX 9 lib not found or couldn't load\"\r\n");
    // 20 minutes: 1,200,000 ms as four little-endian bytes.
    EXPECT_EQ(support::TTestFolder::ReadText(folder / "time.dat"), std::string("\x80\x4F\x12\x00", 4));
}

} // namespace
} // namespace TS50
