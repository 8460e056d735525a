// The stepping rig every game test plays on: what one step does, when messages fire, and a level's
// floor set up from a handful of fixture files.
#include "game/floor/KAStart.h"
#include "game/floor/KMap.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KStage.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::support;

namespace {

// Notes the clock its own work sees at each step.
class ClockProbe : public KEntityUpdate {
public:
    // Runs before the step is added to the entity's own clock, so the first entry in seen is 0.
    void OnUpdate(int32_t milliseconds) override {
        seen.push_back(GetClock());
        steps.push_back(milliseconds);
    }
    std::vector<int32_t> seen;
    std::vector<int32_t> steps;
};

TEST(SteppingTest, AStepIsSixteenMillisecondsAndTheEntitySeesItsClockBeforeIt) {
    TGameRig rig("stepping");
    auto probe = std::make_shared<ClockProbe>();
    rig.Root()->AddChild(probe, 0);
    // Only the difference is checked, since the engine's time need not start at 0 for this test.
    const uint32_t start = TGameRig::Now();
    rig.Step(3);
    EXPECT_EQ(probe->seen, (std::vector<int32_t>{0, 16, 32}));
    EXPECT_EQ(probe->steps, (std::vector<int32_t>{16, 16, 16}));
    EXPECT_EQ(probe->GetClock(), 48);
    EXPECT_EQ(TGameRig::Now() - start, 48u) << "the engine's time moves with the steps";
    // 20 ms are rounded up to two steps, 32 ms, so the clock goes from 48 to 80.
    rig.RunFor(20);
    EXPECT_EQ(probe->GetClock(), 80) << "20 ms take two whole steps";
}

TEST(SteppingTest, AMessageFiresInTheFirstStepWhoseClockIsPastItsDueTime) {
    TGameRig rig("stepping");
    auto probe = std::make_shared<ClockProbe>();
    rig.Root()->AddChild(probe, 0);
    std::vector<int32_t> fired;
    // Due at 32: the step that brings the clock to 32 does not fire it, the next one does.
    probe->AddMessage(
        1, "once", [&] { fired.push_back(probe->GetClock()); }, 32);
    probe->AddMessage(
        -1, "every", [&] { fired.push_back(-probe->GetClock()); }, 0);
    // The repeating message logs negative clocks to tell the two apart. At 16 and 32 only it
    // fires, since 32 is not past 32; at 48 both do, the one added first leading. Messages see the
    // clock after the step was added, unlike OnUpdate.
    rig.Step(3);
    EXPECT_EQ(fired, (std::vector<int32_t>{-16, -32, 48, -48}));
}

TEST(SteppingTest, ALevelsFloorComesFromFixtureFiles) {
    TGameRig rig("stepping");
    rig.WriteWalkPlan(2, {"", "..##", "..3."});
    rig.WriteImage("elements/venues/venue2/lowerfloor.png", 8, 8, 0xFF402030u);
    rig.List("elements/venues/venue2/lowerfloor", "image");
    rig.Load();

    const std::shared_ptr<KStage> stage = rig.LoadLevel(14);
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), 14);
    EXPECT_EQ(rig.GetGlobalNumber("gCurrentVenue"), 2);
    const std::shared_ptr<KMap> map = stage->GetMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetParent(), stage);
    EXPECT_EQ(map->GetVenue(), 2);
    EXPECT_TRUE(map->FindChild("lowerfloor", 2)) << "the venue's pictures that exist are dressed";
    // The two # marks in the plan become blue obstacles and the digit a grey one whose id is that
    // digit.
    ASSERT_EQ(map->GetBlueObstacles().size(), 2u);
    ASSERT_EQ(map->GetGreyObstacles().size(), 1u);
    EXPECT_EQ(map->GetGreyObstacles()[0]->id, 3);
    // Column 2 of row 1 is the first # and is blocked twice, so one release would not free it. The
    // digit's cell at (2, 2) stays walkable.
    EXPECT_EQ(map->GetGrid()->GetNode(2, 1)->blockCount, 2) << "ClearMapObjects and the level reader";
    EXPECT_FALSE(map->GetGrid()->IsBlocked(2, 2));
    rig.Step();
    EXPECT_EQ(stage->GetClock(), 16);
    // The search text leaves out the first letter so that it matches both "Error" and "error".
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
}

} // namespace
