// The level's disasters: kept in file order, each waiting for the one before to leave, its warning
// after its delay on the level's clock (and only while its cabinet holds a jewel), its thief 3 s
// later, the warning's shimmer gone at 5 s; the entries the floor cannot hold are left out; level
// 7's lesson about the thief comes a second after a thief that comes at once; every thief and his
// rope are drawn over the display.
#include "core/sprite/TSprite.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KDisaster.h"
#include "game/floor/KMap.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelHud.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// Builds one entry as a level file holds it. Only delay, cabinet and step vary; the other values
// are fixed because no test here looks at them. Strings joined with + give several entries, and
// their order in the string is the order the tests expect the disasters in.
std::string Disaster(int delay, int cabinet, int step) {
    return "<disaster><id>thief</id><delay>" + std::to_string(delay) + "</delay><cabinet>" +
           std::to_string(cabinet) + "</cabinet><step>" + std::to_string(step) +
           "</step><attack>100000</attack><hat>2</hat></disaster>";
}

// Each test writes its own level through Level(), so the fixture has no SetUp. The vector of
// tutorials fills only when a level asks the hook for a lesson.
class DisasterTest : public ::testing::Test {
protected:
    // Writes the floor, the level and the effect files, loads the rig, and only then sets the
    // level up. The files come before Load() and the hook before LoadLevel(), so both are in place
    // when the level is built. Cabinets 1 and 2 are the only ones on the floor; any other number
    // in an entry names a cabinet that does not exist.
    std::shared_ptr<KStage> Level(int level, const std::string& disasters) {
        rig.WriteFile("levels/maplevel" + std::to_string(level) + ".xml",
                      "<map><mapobjects><cabinet1><loc>1<x>300</x><y>268</y></loc></cabinet1>"
                      "<cabinet2><loc>1<x>700</x><y>268</y></loc></cabinet2></mapobjects></map>");
        rig.WriteLevelFile(level, "<playerdata/><disasters>" + disasters + "</disasters>");
        // The container script starts the shimmer, whose own script asks for particles. A running
        // shimmer then shows as children of the warning's sprite, which is what the tests look at.
        rig.WriteFile("animations/fluidfx/disaster/disastercontainer.lua",
                      "CreateFx( { folder = 'animations/fluidfx/disaster/', spec = 'shimmer.lua' } )");
        rig.WriteFile("animations/fluidfx/disaster/shimmer.lua", "SetNumParticles( 4 )");
        rig.Load();
        // Replaces the maker of step tutorials with one that notes the level and hands back a
        // plain tutorial. It captures this, so it is of use only while the fixture lives.
        KLevelParts::Get().stepTutorial = [this](int level, std::weak_ptr<KStage>) {
            tutorials.push_back(level);
            return std::make_shared<KLevelStepTutorial>();
        };
        return rig.LoadLevel(level);
    }
    // Finds the warning by exclusion: the first child that is a game sprite and not the thief.
    // Before the thief comes GetThief() is null, so the comparison excludes nothing; with no such
    // child the result is null, which the tests read as "not warned yet".
    static std::shared_ptr<KGameSprite> Warning(const std::shared_ptr<KDisaster>& disaster) {
        for (const auto& child : *disaster->GetChildren())
            if (auto sprite = std::dynamic_pointer_cast<KGameSprite>(child.second);
                sprite && sprite != disaster->GetThief())
                return sprite;
        return nullptr;
    }
    // The cabinet must be on the floor: front() of an empty list is undefined, so only numbers 1
    // and 2 may be asked for.
    static std::shared_ptr<KCabinet> CabinetOf(const std::shared_ptr<KStage>& stage, int number) {
        return std::dynamic_pointer_cast<KCabinet>(stage->GetCabinets(number).front());
    }

    TGameRig rig{"disasters"};
    std::vector<int> tutorials;
};

TEST_F(DisasterTest, DisastersComeOneAfterAnotherEachAfterItsDelay) {
    const std::shared_ptr<KStage> stage = Level(8, Disaster(5000, 1, 6) + Disaster(2000, 2, 6));
    const std::shared_ptr<KDisaster> first = stage->GetDisaster();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), stage);
    EXPECT_EQ(first->GetCabinet(), CabinetOf(stage, 1));
    // The first entry is already the current disaster, so of the two only the second is still
    // queued.
    ASSERT_EQ(stage->GetPendingDisasters().size(), 1u);

    // The level's clock when a condition first holds, stepping at most a minute.
    const auto clockWhen = [&](const std::function<bool()>& holds) {
        // The condition is tested before each step, so one that holds already costs no time. If it
        // never holds, the loop gives up after 4000 steps and the late clock makes the caller's
        // check fail instead of hanging the test.
        for (int step = 0; step < 4000 && !holds(); ++step)
            rig.Step();
        return stage->GetClock();
    };
    const int32_t warned = clockWhen([&] { return static_cast<bool>(Warning(first)); });
    EXPECT_GE(warned, 5000);
    // The clock moves in whole steps, so the warning may be seen up to one step late but never
    // early.
    EXPECT_LT(warned, 5000 + TGameRig::kStep);
    // Keeping the warning in its own pointer lets the shimmer be checked later without searching
    // for it again.
    const std::shared_ptr<KGameSprite> warning = Warning(first);
    ASSERT_TRUE(warning && warning->GetSprite());
    EXPECT_FALSE(warning->GetSprite()->GetChildren().empty()) << "it shimmers";
    const int32_t started = clockWhen([&] { return static_cast<bool>(first->GetThief()); });
    // Both moments are rounded to steps, so their difference may be off by one step either way.
    EXPECT_NEAR(started - warned, 3000, TGameRig::kStep) << "the thief 3 s after the warning";
    EXPECT_EQ(stage->GetAttackedCabinet(), CabinetOf(stage, 1));
    const int32_t cleared = clockWhen([&] { return warning->GetSprite()->GetChildren().empty(); });
    EXPECT_NEAR(cleared - warned, 5000, TGameRig::kStep) << "the shimmer ends at 5 s";

    // 3000 ms is longer than the second entry's 2000 ms delay. If that delay were already running,
    // the second disaster would show up here.
    rig.RunFor(3000);
    EXPECT_EQ(stage->GetDisaster(), first) << "the second waits while the first is on screen";
    stage->LeaveDisaster();
    EXPECT_FALSE(stage->GetAttackedCabinet());
    // The attacked cabinet is released at once, but the thief needs time to leave, so the loop
    // allows up to 200 steps for the change of disaster.
    for (int step = 0; step < 200 && stage->GetDisaster() == first; ++step)
        rig.Step();
    const std::shared_ptr<KDisaster> second = stage->GetDisaster();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->GetParent()) << "the first has gone";
    EXPECT_TRUE(stage->GetPendingDisasters().empty());
    // The loop above stops on the step that brings the second disaster, so its delay starts about
    // here. 1700 ms falls short of 2000 and the further 400 ms make 2100, past it, with room for
    // step rounding on both sides.
    rig.RunFor(1700);
    EXPECT_FALSE(Warning(second)) << "its 2000 ms count from the first one's leaving";
    rig.RunFor(400);
    EXPECT_TRUE(Warning(second));

    stage->OnDisasterMessage("remove");
    EXPECT_FALSE(stage->GetDisaster());
    // A second "remove" arrives with no current disaster and an empty queue, and must change
    // nothing.
    stage->OnDisasterMessage("remove");
    EXPECT_FALSE(stage->GetDisaster()) << "nothing left to schedule";
}

// The level screen draws its children in the order they came: the map, the player, the customers,
// the display and the game data, then each thief as he is scheduled, so that he and his rope pass
// over the display; a score pop-up rising when the next thief comes stays over the display too.
TEST_F(DisasterTest, EveryThiefIsDrawnOverTheDisplay) {
    // Gives the request kind its points for the score added below. It is written before Level(),
    // which loads the rig.
    rig.WriteFile("levels/scores.xml", "<game><scores><request>20</request></scores></game>");
    const std::shared_ptr<KStage> stage = Level(8, Disaster(0, 1, 6) + Disaster(0, 2, 6));
    // Customers still to come: the day does not end (and take the pop-up away).
    rig.Customers()->customersLeft = true;
    // Collects the children as plain pointers in the order the stage keeps them, so that comparing
    // two lists compares both identity and drawing order.
    const auto order = [&] {
        std::vector<const KEntityDisplay*> drawn;
        for (const auto& [layer, child] : *stage->GetChildren())
            drawn.push_back(child.get());
        return drawn;
    };
    const std::shared_ptr<KDisaster> first = stage->GetDisaster();
    ASSERT_TRUE(first);
    ASSERT_TRUE(stage->GetHud());
    EXPECT_EQ(order(),
              (std::vector<const KEntityDisplay*>{stage->GetMap().get(), stage->GetPlayerHandler().get(),
                                                  stage->GetCustomerHandler().get(), stage->GetHud().get(),
                                                  stage->GetGameData().get(), first.get()}));
    stage->AddActionScore(kScoreRequest, 1, str(), true, 0, TVec2(300, 300));
    ASSERT_EQ(stage->GetTransientEntities().size(), 1u);
    // The stage's list holds weak references; locking one keeps the pop-up alive, so its address
    // stays valid for the second comparison.
    const std::shared_ptr<KEntityDisplay> popUp = stage->GetTransientEntities().front().lock();
    ASSERT_TRUE(popUp);
    stage->OnDisasterMessage("remove");
    rig.Step();
    const std::shared_ptr<KDisaster> second = stage->GetDisaster();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The pop-up was added between the two thieves, so it stands after the display and before the
    // second thief, while the first thief has left the list.
    EXPECT_EQ(order(),
              (std::vector<const KEntityDisplay*>{stage->GetMap().get(), stage->GetPlayerHandler().get(),
                                                  stage->GetCustomerHandler().get(), stage->GetHud().get(),
                                                  stage->GetGameData().get(), popUp.get(), second.get()}));
}

TEST_F(DisasterTest, ALevelSetUpAgainStartsItsDisastersAfresh) {
    const std::shared_ptr<KStage> stage = Level(8, Disaster(5000, 1, 6) + Disaster(2000, 2, 6));
    // Holding the old disaster also keeps its memory from being reused, so a different pointer
    // after Setup() really means a new object.
    const std::shared_ptr<KDisaster> old = stage->GetDisaster();
    stage->Setup(8);
    ASSERT_TRUE(stage->GetDisaster());
    EXPECT_NE(stage->GetDisaster(), old);
    EXPECT_FALSE(old->GetParent());
    // One waiting entry, as after the first setup: the queue was rebuilt, not added to.
    EXPECT_EQ(stage->GetPendingDisasters().size(), 1u);
}

TEST_F(DisasterTest, AnEmptyCabinetOrAPausedLevelHoldsTheWarningBack) {
    const std::shared_ptr<KStage> stage = Level(8, Disaster(1000, 1, 6));
    const std::shared_ptr<KDisaster> disaster = stage->GetDisaster();
    ASSERT_TRUE(disaster);
    const std::shared_ptr<KCabinet> cabinet = CabinetOf(stage, 1);
    // With its jewel hidden the cabinet has nothing to steal, and 3000 ms is well past the 1000 ms
    // delay, so only the empty cabinet can be holding the warning back.
    cabinet->HideJewel(0);
    rig.RunFor(3000);
    EXPECT_FALSE(Warning(disaster)) << "no jewel to steal";
    cabinet->Refill(1);
    stage->GetState()->SetState(KEntityUpdate::kPaused);
    rig.RunFor(5000);
    EXPECT_FALSE(Warning(disaster)) << "nothing runs while the level is paused";
    stage->GetState()->SetState(KEntityUpdate::kRunning);
    // 520 ms covers the half second between two looks plus one step of 16 ms.
    rig.RunFor(520);
    EXPECT_TRUE(Warning(disaster)) << "looked at again within half a second";
}

TEST_F(DisasterTest, EntriesTheFloorCannotHoldAreLeftOutWithALogLine) {
    // Cabinet 9 is not on the floor, and steps 0 and -5 are not above 0. Only the last entry can
    // be kept, so it must become the current disaster with nothing queued behind it.
    const std::shared_ptr<KStage> stage =
        Level(8, Disaster(0, 9, 6) + Disaster(0, 1, 0) + Disaster(0, 1, -5) + Disaster(100, 2, 6));
    ASSERT_TRUE(stage->GetDisaster());
    EXPECT_EQ(stage->GetDisaster()->GetCabinet(), CabinetOf(stage, 2)) << "the one sound entry comes";
    EXPECT_TRUE(stage->GetPendingDisasters().empty());
    EXPECT_EQ(rig.LogCount("places no cabinet 9"), 1u) << rig.Log();
    EXPECT_EQ(rig.LogCount("is not above 0"), 2u) << rig.Log();
}

TEST_F(DisasterTest, Level7sThiefLessonComesASecondAfterAThiefThatComesAtOnce) {
    struct sCase {
        int level;
        int delay;
        bool lesson;
    };
    // The first case meets both conditions, the second breaks only the delay and the third only
    // the level, so each condition is shown to matter by itself.
    for (const sCase& c : {sCase{7, 0, true}, sCase{7, 1, false}, sCase{8, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.delay));
        tutorials.clear();
        const std::shared_ptr<KStage> stage = Level(c.level, Disaster(c.delay, 1, 6));
        EXPECT_EQ(stage->IsTutorialPending(), c.lesson);
        rig.RunFor(950);
        EXPECT_TRUE(tutorials.empty());
        // The checks stand on both sides of one second: 950 ms is too early and 1020 ms is past
        // it.
        rig.RunFor(70);
        EXPECT_EQ(tutorials, c.lesson ? std::vector<int>{7} : std::vector<int>{});
        EXPECT_FALSE(stage->IsTutorialPending());
        EXPECT_EQ(static_cast<bool>(stage->GetTutorial()), c.lesson);
        // Drops this case's shared instances before the next case builds its level on the same
        // rig.
        KGameLogic::ClearInstances();
    }
}

} // namespace
