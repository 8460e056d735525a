// The level screen's input: it records the player's input into its level's record file and keeps it
// when the level goes, or plays a stored record back when the replay flag is up; it takes no press,
// and a move over it sets the normal cursor before anything below sees it.
#include "game/framework/CursorKind.h"
#include "game/framework/KGameEvent.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

TEST(LevelScreenTest, ALevelRecordsItsInputOrPlaysItsRecordBack) {
    TGameRig rig("levelscreen");
    rig.Load();
    std::shared_ptr<KStage> stage = rig.LoadLevel(3);
    const std::shared_ptr<KGameInput> input = KGameInput::GetInstance();
    EXPECT_EQ(input->GetState(), KGameInput::kRecording);
    rig.Step(3);
    input->RecordMouseEvent(KGameEvent::kMouseDown, 200, 300);
    input->RecordMouseEvent(KGameEvent::kMouseUp, 200, 300);
    KGameLogic::ClearInstances();
    stage.reset();
    const std::string record = TTestFolder::ReadText(rig.Assets() / "user/record3.txt");
    EXPECT_NE(record.find("mousedown"), std::string::npos) << record;
    EXPECT_EQ(input->GetState(), KGameInput::kIdle);

    KTutorial::GetInstance()->SetReplay(true);
    stage = rig.LoadLevel(3);
    EXPECT_EQ(input->GetState(), KGameInput::kPlaying);
    KGameLogic::ClearInstances();
    stage.reset();
    EXPECT_EQ(TTestFolder::ReadText(rig.Assets() / "user/record3.txt"), record)
        << "a playback writes nothing";

    stage = rig.LoadLevel(4);
    EXPECT_EQ(rig.LogCount("Cant find record  user:record4.txt"), 1u) << rig.Log();
    EXPECT_NE(input->GetState(), KGameInput::kRecording);
}

TEST(LevelScreenTest, TheLevelScreenTakesNoPressAndResetsTheCursorOnAMove) {
    TGameRig rig("levelinput");
    rig.Load();
    const std::shared_ptr<KStage> stage = rig.LoadLevel(1);
    gCursorKind = kCursorDrag;
    EXPECT_FALSE(stage->OnMouseDown(10, 10));
    EXPECT_FALSE(stage->OnMouseMove(10, 10));
    EXPECT_EQ(gCursorKind, kCursorNormal);
}

} // namespace
