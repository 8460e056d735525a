// The thief on his own: his descent onto a cabinet's top edge step by step, the attack that takes
// the last filled stand's jewel, the keys that send him away first, his wait for a jewel and the
// press on him that goes to his cabinet. A recording level screen keeps what he tells it.
#include "core/base/str.h"
#include "core/system/TPrefsDB.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KDisaster.h"
#include "game/floor/KJewel.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/floor/RequestKind.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KGameLogic.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "tests/support/game/TFloorRecorders.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// Builds a small floor without the real level screen: Cabinet makes a recording stage, a player
// and a map with one cabinet, and Thief starts a KDisaster against that cabinet. The thief moves
// as the rig steps, and what he tells the level ends up in the stage's disasterMessages, which the
// tests count. Cabinet must come first, and each call replaces stage and map, so a test that loops
// has to take the old thief and map off the root.
class ThiefTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int size = 1; size <= 3; ++size) {
            const std::string place = "elements/venues/venue1/cabinets/" + std::to_string(size) + "_place";
            // Size 1 is 56 + 44 = 100 wide and 120 high. With its bottom-right corner at (400,
            // 320), its middle is at x = 350 and its top edge at y = 200, the numbers the tests of
            // his descent rely on.
            rig.WriteImage(place + ".png", 56 + 44 * size, 120, 0xFF7E2E6Cu);
            rig.List(place, "image");
        }
        for (int jewel = 1; jewel <= 3; ++jewel)
            for (const char* colour : {"1", "2", "3"}) {
                const std::string name =
                    "elements/venues/venue1/jewels/" + std::to_string(jewel) + "/" + colour;
                rig.WriteImage(name + ".png", 40, 52, 0xFFB3234Au);
                rig.List(name, "image");
            }
        for (const char* hat : {"1", "2", "3"}) {
            const std::string name = std::string("elements/disaster/hat/") + hat;
            rig.WriteImage(name + ".png", 40, 24, 0xFF202020u);
            rig.List(name, "image");
        }
        for (const char* balloon : {"reqballoon", "reqballoonhl", "reqkeys"}) {
            const std::string name = std::string("elements/request/disaster/") + balloon;
            rig.WriteImage(name + ".png", 32, 32, 0xFFF0E0C0u);
            rig.List(name, "image");
        }
        rig.WriteImage("elements/disaster/rope.png", 10, 24, 0xFF8A6A3Au);
        rig.List("elements/disaster/rope", "image");
        rig.WriteImage("animations/filmstrip/thief/thief.png", 72, 112, 0xFF303040u);
        // The file carries the two timelines whose names the tests check: takeoff once he has
        // landed and main once he has the jewel. The registration point (36, 18) puts most of the
        // picture below his position.
        rig.WriteFile(
            "animations/filmstrip/thief/thief.xml",
            "<sequence name=\"thief\"><img name=\"thief.png\" w=\"72\" h=\"112\"/><framelist>"
            "<frame x=\"0\" y=\"0\" w=\"72\" h=\"112\" regx=\"36\" regy=\"18\"/></framelist>"
            "<timeline name=\"takeoff\" frametime=\"100\"><keyframe frame=\"1\"/></timeline>"
            "<timeline name=\"main\" frametime=\"100\"><keyframe frame=\"1\"/></timeline></sequence>");
        rig.List("animations/filmstrip/thief/thief.xml", "animation");
        rig.Load();
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        // These values are shared by the whole process and would otherwise carry over from an
        // earlier test.
        KShopDrag::Reset();
        gCursorKind = kCursorNormal;
    }

    // A floor of the level with one cabinet of that size whose bottom-right corner is at `at`.
    std::shared_ptr<KCabinet> Cabinet(int level, int size, const TVec2& at) {
        // The venue is derived from the level, so the two globals cannot disagree, and both are
        // set before the map is built.
        rig.SetGlobalNumber("gCurrentLevel", level);
        rig.SetGlobalNumber("gCurrentVenue", VenueOfLevel(level));
        stage = std::make_shared<TRecordingFloorStage>(level);
        stage->player = std::make_shared<TRecordingFloorPlayer>();
        map = std::make_shared<KMap>(TVec2(0, 0), TVec2(KMap::kGridColumns, KMap::kGridRows),
                                     TVec2(KMap::kCellWidth, KMap::kCellHeight), stage);
        // The stage and the map must know each other before Init: the map gets the stage in its
        // constructor, and the stage is given the map here.
        stage->floor = map;
        rig.Root()->AddChild(map, 0);
        map->Init();
        return std::dynamic_pointer_cast<KCabinet>(
            map->GetLoaderMapObjects()->CreateMapObject("cabinet1", str::Printf("%d", size), 0, 0, at));
    }
    // A thief on the cabinet, started at once and placed under the root like the level screen's.
    std::shared_ptr<KDisaster> Thief(const std::shared_ptr<KCabinet>& cabinet, int step, int attack = 100000,
                                     int hat = 1) {
        // The default attack time of 100000 ms is far longer than the tests that leave it out run,
        // at most about 4 seconds, so no theft disturbs them.
        auto thief = std::make_shared<KDisaster>("thief", 0, step, attack, cabinet, hat);
        rig.Root()->AddChild(thief, 0);
        thief->Start();
        return thief;
    }
    // Needs a thief sprite, which does not exist yet while he waits for a jewel. The height is
    // truncated to whole pixels.
    static int Y(const std::shared_ptr<KDisaster>& thief) {
        return static_cast<int>(thief->GetThief()->GetPosition().y);
    }
    int Count(const char* message) const {
        return static_cast<int>(
            std::count(stage->disasterMessages.begin(), stage->disasterMessages.end(), str(message)));
    }

    TGameRig rig{"thief"};
    std::shared_ptr<TRecordingFloorStage> stage;
    std::shared_ptr<KMap> map;
};

TEST_F(ThiefTest, HeStartsOverTheCabinetsMiddleAndDescendsToItsTopEdge) {
    struct sCase {
        int step;
        int stepsToArrive;
        int arrivedAt;
        int hangsAt;
    };
    // The cabinet's top edge is at 200: 5 lands on it, 6 overshoots and climbs back one step.
    for (const sCase& c : {sCase{5, 40, 200, 200}, sCase{6, 34, 204, 198}}) {
        // He moves down by his step in each update: 40 * 5 = 200 meets the edge, while 33 * 6 =
        // 198 falls short and 34 * 6 = 204 passes it. Climbing back one step leaves him at 198.
        SCOPED_TRACE(c.step);
        const auto cabinet = Cabinet(8, 1, {400, 320});
        const auto thief = Thief(cabinet, c.step);
        EXPECT_EQ(thief->GetAttribute("mInitialX"), 400 - 100 / 2);
        EXPECT_EQ(thief->GetAttribute("mTargetValue"), 200);
        EXPECT_EQ(stage->disasterMessages, std::vector<str>{"thief"});
        EXPECT_TRUE(cabinet->IsBusy());
        // One update before the landing the flag must still be unset, which pins the arrival to an
        // exact step.
        rig.Step(c.stepsToArrive - 1);
        EXPECT_FALSE(thief->GetFlag("mNotifiedAttack"));
        rig.Step();
        EXPECT_EQ(Y(thief), c.arrivedAt);
        EXPECT_TRUE(thief->GetFlag("mNotifiedAttack"));
        EXPECT_EQ(thief->GetThief()->GetAnimationName(), str("takeoff"));
        // Twenty more updates show that he comes to rest: at 198 he does not set off down again,
        // although he is 2 short of the edge.
        rig.Step(20);
        EXPECT_EQ(Y(thief), c.hangsAt);
        EXPECT_EQ(static_cast<int>(thief->GetThief()->GetPosition().x), 350);
        // The next round builds a new floor; without this the old thief and map would go on
        // updating under the same root.
        rig.Root()->RemoveChild(thief);
        rig.Root()->RemoveChild(map);
    }
}

TEST_F(ThiefTest, HeLeavesTheScreenAndSaysSoOnceWhateverHisStep) {
    // Most of these steps do not divide 200, so he need not meet his targets exactly. Passing the
    // upper one has to count as gone, hence the check for at or above kGoneY.
    for (const int step : {5, 6, 7, 13}) {
        SCOPED_TRACE(step);
        const auto cabinet = Cabinet(8, 1, {400, 320});
        const auto thief = Thief(cabinet, step);
        rig.Step(60);
        thief->Leave();
        // Far more updates than the way up takes, so that a message repeated after he has gone
        // would raise the counts above 1.
        rig.Step(200);
        EXPECT_LE(Y(thief), KDisaster::kGoneY);
        EXPECT_FALSE(thief->GetFlag("mInitialized"));
        EXPECT_EQ(Count("remove"), 1);
        EXPECT_EQ(Count("hide_tobin_bubble"), 1);
        rig.Root()->RemoveChild(thief);
        rig.Root()->RemoveChild(map);
    }
}

TEST_F(ThiefTest, KeysBeforeTheAttackSaveTheJewelAndTakeTheKeys) {
    const auto cabinet = Cabinet(8, 2, {400, 320});
    auto waiting = std::make_shared<TFloorCustomer>();
    stage->groups[1] = {waiting};
    const auto thief = Thief(cabinet, 5, 1000);
    // 40 updates of 5 pixels bring him to the top edge. The customers' balloon appears with the
    // landing, and Leave must take it down again.
    rig.Step(40);
    EXPECT_TRUE(waiting->balloon) << "the waiting customers are alarmed on his arrival";
    stage->player->held = {kRequestKeys};
    cabinet->SetThiefBalloonVisible(true);
    thief->Leave();
    EXPECT_FALSE(waiting->balloon);
    EXPECT_FALSE(cabinet->IsBusy());
    EXPECT_FALSE(cabinet->IsThiefBalloonVisible());
    EXPECT_TRUE(stage->player->held.empty()) << "the keys go back";
    // Longer than his attack time of 1000, so an attack still pending after Leave would have
    // struck by now. Stand 1 is the last of this cabinet's two, counted from 0.
    rig.RunFor(1500);
    EXPECT_EQ(cabinet->GetLastFilledStand(), 1) << "the later attack does nothing";
    EXPECT_FALSE(thief->GetStolenJewel());
    EXPECT_EQ(KCabinet::GetMissingJewels(), 0);
}

TEST_F(ThiefTest, KeysFetchedWhileHeComesDownCanStillBeHandedOverWhenHeLands) {
    const auto cabinet = Cabinet(8, 1, {400, 320});
    const auto thief = Thief(cabinet, 5, 1000);
    // He is still on his way, at 10 * 5 = 50 of 200.
    rig.Step(10);
    // As the player does when she takes the keys from the assistant.
    cabinet->SetBusy(false);
    cabinet->SetThiefBalloonVisible(true);
    rig.Step(30);
    ASSERT_TRUE(thief->GetFlag("mNotifiedAttack"));
    // His start made the cabinet busy, and taking the keys cleared that. Landing must not set it
    // again, or the keys could no longer be handed over.
    EXPECT_FALSE(cabinet->IsBusy());
    stage->player->held = {kRequestKeys};
    const std::vector<std::shared_ptr<KRequest>> wanted = cabinet->GetWantedItems();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_TRUE(cabinet->GiveItem(wanted.front(), false));
    EXPECT_EQ(stage->disastersLeft, 1);
}

TEST_F(ThiefTest, TheAttackTakesTheLastFilledStandsJewelUpWithHim) {
    const auto cabinet = Cabinet(8, 3, {400, 320});
    // Stands count from 0, so the last of three is 2.
    ASSERT_EQ(cabinet->GetLastFilledStand(), 2);
    const auto thief = Thief(cabinet, 5, 500);
    rig.Step(40);
    // The attack time runs from the landing, not from Start: 500 ms after the 40 updates the jewel
    // is gone.
    rig.RunFor(500);
    EXPECT_EQ(cabinet->GetLastFilledStand(), 1) << "stand 3 emptied";
    EXPECT_EQ(KCabinet::GetMissingJewels(), 1);
    ASSERT_TRUE(thief->GetStolenJewel());
    // The jewel becomes a child of his sprite, with a position relative to him, so it rises with
    // him and needs no movement of its own.
    EXPECT_EQ(thief->GetStolenJewel()->GetParent(), thief->GetThief());
    EXPECT_EQ(thief->GetStolenJewel()->GetPosition(), TVec2(0, 40));
    const std::shared_ptr<KJewel>& black = cabinet->GetJewels()[2];
    EXPECT_EQ(black->GetColour(), 3);
    ASSERT_TRUE(thief->GetStolenJewel()->GetSprite());
    EXPECT_EQ(thief->GetThief()->GetAnimationName(), str("main"));
    // The attack counts as cancelled after it has succeeded too, and the cabinet is free for use
    // again.
    EXPECT_TRUE(thief->GetFlag("mCanceledAttack"));
    EXPECT_FALSE(cabinet->IsBusy());
    EXPECT_EQ(thief->GetAttribute("mTargetValue"), KDisaster::kGoneY);
    rig.Step(60);
    EXPECT_EQ(Count("remove"), 1);
}

TEST_F(ThiefTest, HeWaitsForAJewelAndWearsHat1ForNoneOrLess) {
    const auto cabinet = Cabinet(8, 1, {400, 320});
    // The cabinet's only stand is emptied before Start, so he finds nothing to steal.
    cabinet->HideJewel(0);
    auto thief = std::make_shared<KDisaster>("thief", 0, 5, 100, cabinet, -2);
    EXPECT_EQ(thief->GetHatNumber(), 1);
    rig.Root()->AddChild(thief, 0);
    thief->Start();
    rig.RunFor(1200);
    EXPECT_FALSE(thief->GetThief()) << "no jewel, no thief";
    EXPECT_TRUE(stage->disasterMessages.empty());
    cabinet->Refill(1);
    // Nobody calls Start a second time: he looks again by himself and appears once the stand is
    // filled.
    rig.RunFor(500);
    ASSERT_TRUE(thief->GetThief());
    ASSERT_TRUE(thief->GetHat());
    EXPECT_EQ(thief->GetHat()->GetParent(), thief->GetThief());
    EXPECT_EQ(stage->disasterMessages, std::vector<str>{"thief"});
}

TEST_F(ThiefTest, AtLevel7sLessonHeWaitsAbove350) {
    // The top edge is at 620 - 120 = 500, well below the lesson's line, so without the hold 100
    // updates of 5 would bring him all the way down.
    const auto cabinet = Cabinet(7, 1, {400, 620});
    stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
    stage->tutorial->step = "click_tobinn";
    const auto thief = Thief(cabinet, 5);
    rig.Step(100);
    // The hold applies only once he is past 350, so at 350 he still moves to 355. When the lesson
    // goes on, the next update takes him to 360.
    EXPECT_EQ(Y(thief), 355) << "350 still moves one more step";
    stage->tutorial->step = "take_keys";
    rig.Step();
    EXPECT_EQ(Y(thief), 360);
}

// Level 7's thief comes for the back wall's showcase, above the lesson's line: he lands on it,
// and while the lesson asks for the keys or his showcase his attack time does not run, however
// long the player reads; it runs in full once the lesson has moved on or was skipped.
TEST_F(ThiefTest, AtLevel7sLessonHeWaitsAtHisShowcaseUntilTheLessonMovesOn) {
    struct sCase {
        const char* after;
        bool lessonActive;
    };
    // The second case keeps a lesson step that would hold him but switches the lesson off, so the
    // step's name alone must not stop his time.
    for (const sCase& c : {sCase{"continue", true}, sCase{"click_tobinn", false}}) {
        SCOPED_TRACE(c.after);
        // The top edge is at 268 - 120 = 148. He gets there in 30 updates, since 29 * 5 = 145 and
        // 30 * 5 = 150.
        const auto cabinet = Cabinet(7, 1, {400, 268});
        stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
        stage->tutorial->step = "click_tobinn";
        const auto thief = Thief(cabinet, 5, 1000);
        rig.Step(40);
        ASSERT_TRUE(thief->GetFlag("mNotifiedAttack")) << "he lands on the showcase";
        EXPECT_LT(Y(thief), 350) << "above the line of the lesson's hold on his way down";
        // Both waits together are 40 times his attack time, and the change between two holding
        // steps must not release him either.
        rig.RunFor(20000);
        stage->tutorial->step = "click_cabinet";
        rig.RunFor(20000);
        EXPECT_FALSE(thief->GetStolenJewel()) << "no theft while the lesson asks for the keys";
        EXPECT_EQ(cabinet->GetLastFilledStand(), 0);
        stage->tutorial->step = c.after;
        stage->tutorial->active = c.lessonActive;
        // 900 ms run as 57 updates, 912 ms, which is short of 1000. The next 200 run as 13, making
        // 1120 in all.
        rig.RunFor(900);
        EXPECT_FALSE(thief->GetStolenJewel()) << "his time starts afresh";
        rig.RunFor(200);
        EXPECT_TRUE(thief->GetStolenJewel());
        rig.Root()->RemoveChild(thief);
        rig.Root()->RemoveChild(map);
    }
}

TEST_F(ThiefTest, AtLevel7sLessonTheKeysDriveTheWaitingThiefOffForGood) {
    const auto cabinet = Cabinet(7, 1, {400, 268});
    stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
    stage->tutorial->step = "click_cabinet";
    const auto thief = Thief(cabinet, 5, 1000);
    rig.RunFor(5000);
    // He is sent off while his attack time is on hold. The lesson moving on must not start it
    // again: the 3000 ms that follow are three times what he would need.
    thief->Leave();
    stage->tutorial->step = "continue";
    rig.RunFor(3000);
    EXPECT_FALSE(thief->GetStolenJewel());
    EXPECT_EQ(cabinet->GetLastFilledStand(), 0);
    EXPECT_EQ(Count("remove"), 1);
}

// A press on his picture is passed to the cabinet. It counts as taken even though the busy cabinet
// refuses it, and only the cursor shows the refusal.
TEST_F(ThiefTest, APressOnHimIsAPressOnHisCabinet) {
    const auto cabinet = Cabinet(8, 1, {400, 320});
    const auto thief = Thief(cabinet, 5);
    rig.Step(40);
    rig.Draw();
    const TVec2 at = thief->GetThief()->GetWorldPosition();
    gCursorKind = kCursorNormal;
    // His picture reaches from 18 above his position to 94 below it, so 40 below is well inside.
    // The point (5, 5) is far to the left of it.
    EXPECT_TRUE(thief->OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y) + 40));
    EXPECT_EQ(gCursorKind, kCursorNotAllowed) << "the cabinet refused it: it is busy";
    EXPECT_FALSE(thief->OnMouseDown(5, 5));
}

} // namespace
