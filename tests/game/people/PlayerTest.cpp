// The player character on a level set up by the stepping rig: her walk along the floor's path at
// any speed, the queue of clicks with its numbered marks, the service at the target (hand-overs on
// time, what stays in her hands, what she leaves at the assistant) and the speed boosts.
#include "game/floor/KCarryingItem.h"
#include "game/floor/KClockAnim.h"
#include "game/floor/KHeldSubtypes.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/RequestKind.h"
#include "game/framework/CursorKind.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// A floor object whose wants and offers the test sets, noting what the player does with it.
class TTarget : public KMapObject {
public:
    TTarget(int type, int subtype) {
        SetType(type);
        SetSubtype(subtype);
    }
    std::vector<std::shared_ptr<KRequest>> GetWantedItems() override { return wants; }
    bool GiveItem(const std::shared_ptr<KRequest>& request, bool) override {
        given.push_back({request->GetKind(), clock ? clock() : 0});
        return accept;
    }
    std::shared_ptr<KCarryingItem> TakeItem() override {
        ++takes;
        return std::exchange(offer, nullptr);
    }
    void OnPlayerArrive() override { ++arrivals; }

    struct sGiven {
        int kind;
        int32_t at;
    };
    std::vector<std::shared_ptr<KRequest>> wants;
    std::vector<sGiven> given;
    std::shared_ptr<KCarryingItem> offer;
    std::function<int32_t()> clock;
    bool accept = true;
    int takes = 0;
    int arrivals = 0;
};

// A step tutorial that is always under way and counts its advances.
class TActiveTutorial : public KLevelStepTutorial {
public:
    bool IsActive() const override { return true; }
    void AdvanceStep() override { ++advances; }
    int advances = 0;
};

std::shared_ptr<KCarryingItem> Item(int type, int subtype, int count = -1) {
    return std::make_shared<KCarryingItem>(type, subtype, count, nullptr);
}

std::shared_ptr<KRequest> Request(int kind, int subtype = kAnySubtype) {
    return std::make_shared<KRequest>(kind, subtype, 0, str(), 1, 1, std::weak_ptr<KMapObject>());
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KLevelParts::Get().player = [this](std::weak_ptr<KStage> stage) {
            auto made = std::make_shared<KPlayerHandler>(std::move(stage));
            handler = made;
            return made;
        };
    }
    void TearDown() override { KShopDrag::Reset(); }

    // A level (1 unless told) at the walking speed of 2 tenths, with more globals when asked.
    void Load(const std::string& globals = "", int level = 1) {
        rig.WriteLevelFile(level, "<globalGame><walkingSpeed>2</walkingSpeed>" + globals +
                                      "</globalGame><playerdata/>");
        rig.Load();
        stage = rig.LoadLevel(level);
        player = handler->GetPlayer();
        queue = handler->GetActionsQueue();
        ASSERT_TRUE(player && queue);
        map = stage->GetMap();
        player->SetPosition(TVec2(200, 260));
    }
    std::shared_ptr<TTarget> Place(int type, int subtype, const TVec2& at) {
        auto target = std::make_shared<TTarget>(type, subtype);
        target->SetStage(stage);
        target->SetPosition(at);
        target->clock = [this] { return player->GetClock(); };
        map->AddChild(target, 0);
        return target;
    }
    // Steps until the player is idle with nothing queued, at most `limit` steps; the steps taken.
    int StepUntilDone(int limit) {
        for (int step = 1; step <= limit; ++step) {
            rig.Step();
            if (queue->GetCount() == 0 && player->GetMainState() == KPlayerMarla::kIdle) return step;
        }
        return -1;
    }

    TGameRig rig{"player"};
    std::shared_ptr<KPlayerHandler> handler;
    std::shared_ptr<KStage> stage;
    std::shared_ptr<KMap> map;
    std::shared_ptr<KPlayerMarla> player;
    std::shared_ptr<KActionsQueue> queue;
};

// The walk follows the path and ends exactly on its last waypoint, never past it, however long a
// step is against the cell (0.8, 3.2 and 16 pixels a step on 40-pixel cells).
TEST_F(PlayerTest, TheWalkEndsExactlyOnItsLastWaypointAtAnySpeed) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto target = Place(KMapObject::kTypeSafe, -1, TVec2(330, 200));
    for (const float speed : {0.05f, 0.2f, 1.0f}) {
        SCOPED_TRACE(speed);
        player->SetPosition(TVec2(200, 260));
        player->SetBaseSpeed(speed);
        target->arrivals = 0;
        handler->AddAction(true, TVec2(320, 260), target, TVec2(0, 0));
        EXPECT_EQ(player->GetMainState(), KPlayerMarla::kWalking);
        std::vector<float> xs;
        for (int step = 0; step < 400 && target->arrivals == 0; ++step) {
            rig.Step();
            if (step == 0) EXPECT_EQ(player->GetDirection(), KPlayerMarla::kRight);
            xs.push_back(player->GetPosition().x);
            EXPECT_EQ(player->GetPosition().y, 260.0f);
        }
        ASSERT_EQ(target->arrivals, 1) << "she arrives";
        EXPECT_EQ(player->GetPosition(), TVec2(320, 260));
        EXPECT_LE(*std::max_element(xs.begin(), xs.end()), 320.0f) << "no step past the stand point";
        EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << "never a step back";
        // The steps it takes: the way over the speed, give or take a step at each of the 3 waypoints.
        const float steps = 120.0f / (speed * 16.0f);
        EXPECT_NEAR(static_cast<float>(xs.size()), steps, 4.0f);
        EXPECT_EQ(player->GetDirection(), KPlayerMarla::kStanding);
        rig.Step();
        EXPECT_EQ(queue->GetCount(), 0u) << "a target that wants nothing completes the action";
    }
}

// Walking left mirrors the body and plays the sideways walk; one item in hand numbers the walk and
// sits on the far side of the mirrored body; standing again un-mirrors her.
TEST_F(PlayerTest, WalkingLeftWithAnItemMirrorsTheBodyAndStandingTurnsHerBack) {
    rig.DrawSpec("pos_carrying_items", 22, -6);
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(player->PutInHand(Item(kRequestJewel, 2)));
    const auto target = Place(KMapObject::kTypeSafe, -1, TVec2(100, 200));
    handler->AddAction(true, TVec2(120, 260), target, TVec2(0, 0));
    rig.Step();
    EXPECT_EQ(player->GetDirection(), KPlayerMarla::kLeft);
    EXPECT_TRUE(player->GetBody()->IsFlipped());
    EXPECT_EQ(player->GetBody()->GetAnimationName(), str("walkright1"));
    EXPECT_EQ(player->GetCarriedOffset(), TVec2(22, -6));
    EXPECT_EQ(player->GetHand(0)->GetPosition(), TVec2(-22, -6))
        << player->GetHand(0)->GetPosition().x << "," << player->GetHand(0)->GetPosition().y;
    ASSERT_GT(StepUntilDone(100), 0);
    rig.Step();
    EXPECT_FALSE(player->GetBody()->IsFlipped());
    EXPECT_EQ(player->GetBody()->GetAnimationName(), str("idle_carrying1"));
}

// The layer her feet give her, in the rows of the venues that need more than sorting by y.
TEST_F(PlayerTest, HerDepthFollowsTheVenuesRows) {
    const struct {
        int venue;
        TVec2 at;
        int layer;
    } cases[] = {
        {1, {300, 450}, 127}, {1, {300, 300}, 301},  {2, {400, 100}, 50},
        {3, {120, 546}, 50},  {3, {800, 300}, 124},  {4, {300, 601}, 9603},
        {4, {300, 600}, 601}, {5, {300, 565}, 9603}, {5, {300, 564}, 579},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KPlayerMarla::DepthAt(c.venue, c.at), c.layer) << c.venue << " " << c.at.x << "," << c.at.y;
}

// Clicks queue numbered marks that step aside from one another (to the left near the right edge),
// the action under way completes and the others move up a number where they stand; a 21st waits
// nowhere.
TEST_F(PlayerTest, MarksStepAsideAndRenumberWhenTheFrontCompletes) {
    ASSERT_NO_FATAL_FAILURE(Load());
    int started = 0;
    const auto action = [&started] { ++started; };
    const struct {
        TVec2 at;
        float step;
    } cases[] = {{{400, 300}, 30.0f}, {{700, 300}, -30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x);
        auto marks = std::make_shared<KActionsQueue>();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(marks->Add(true, action, c.at), i);
        ASSERT_EQ(marks->GetMarks().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(marks->GetMarks()[i]->GetPosition(),
                      TVec2(c.at.x + c.step * static_cast<float>(i), 300));
            EXPECT_EQ(marks->GetNumbers()[i]->GetText(), str::Printf("%d", static_cast<int>(i) + 1));
        }
        marks->CompleteFront();
        ASSERT_EQ(marks->GetMarks().size(), 2u);
        EXPECT_EQ(marks->GetMarks()[0]->GetPosition().x, c.at.x + c.step);
        EXPECT_EQ(marks->GetNumbers()[0]->GetText(), str("1"));
        EXPECT_EQ(marks->GetNumbers()[1]->GetText(), str("2"));
    }
    EXPECT_EQ(started, 2 + 2) << "each queue started its first action and, on completion, its second";

    auto full = std::make_shared<KActionsQueue>();
    for (int i = 0; i < 20; ++i)
        full->Add(false, action, TVec2(10, 10));
    EXPECT_EQ(full->Add(true, action, TVec2(10, 10)), -1);
    EXPECT_EQ(full->GetCount(), 20u);
    EXPECT_EQ(full->Add(false, action, TVec2(10, 233)), -1);
    auto raised = std::make_shared<KActionsQueue>();
    raised->Add(false, action, TVec2(10, 233));
    EXPECT_EQ(raised->GetMarks()[0]->GetPosition(), TVec2(10, 150)) << "a mark at y 233 goes up to 150";
}

// An action that completes itself while it starts (a walk with no way) leaves the queue whole:
// exactly its own entry goes and the next action starts, also from within a completion.
TEST_F(PlayerTest, AnActionThatCompletesAsItStartsTakesOnlyItsOwnEntry) {
    ASSERT_NO_FATAL_FAILURE(Load());
    auto marks = std::make_shared<KActionsQueue>();
    std::vector<std::string> ran;
    const auto waits = [&ran](const char* name) { return [&ran, name] { ran.push_back(name); }; };
    const auto completes = [&ran, &marks](const char* name) {
        return [&ran, &marks, name] {
            ran.push_back(name);
            marks->CompleteFront();
        };
    };
    marks->Add(false, completes("a"), TVec2(0, 0));
    EXPECT_EQ(marks->GetCount(), 0u);
    marks->Add(false, waits("b"), TVec2(0, 0));
    marks->Add(false, completes("c"), TVec2(40, 0));
    marks->Add(false, completes("d"), TVec2(80, 0));
    marks->Add(false, waits("e"), TVec2(120, 0));
    marks->CompleteFront();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    ASSERT_EQ(marks->GetCount(), 1u);
    EXPECT_EQ(marks->GetMarks()[0]->GetPosition().x, 120.0f);
    EXPECT_EQ(marks->GetNumbers()[0]->GetText(), str("1"));
}

// A click on an object she cannot reach (its stand cell is blocked) serves that object at once,
// not the one she served before.
TEST_F(PlayerTest, AClickOnAnUnreachableObjectServesThatObject) {
    rig.WriteWalkPlan(
        1, {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "..........#"});
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto first = Place(KMapObject::kTypeSafe, -1, TVec2(300, 200));
    const auto second = Place(KMapObject::kTypeCabinet, 3, TVec2(420, 500));
    handler->AddAction(true, TVec2(280, 260), first, TVec2(0, 0));
    ASSERT_GT(StepUntilDone(200), 0);
    ASSERT_EQ(first->arrivals, 1);
    handler->AddAction(true, TVec2(400, 520), second, TVec2(0, 0));
    EXPECT_EQ(second->arrivals, 1) << "served at once";
    EXPECT_EQ(first->arrivals, 1);
    EXPECT_EQ(player->GetTarget(), second);
    EXPECT_EQ(player->GetPosition(), TVec2(280, 260)) << "she stays where she was";
}

// Two requests: one keeps her busy for 2,000 ms, one takes 5,000 ms without: the action finishes
// after the first, the work clock runs for the second; a request wanting 3 with 1 done hands over
// twice at the same moment.
TEST_F(PlayerTest, HandOversComeOnTimeAndTheBusyOneFinishesTheAction) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto target = Place(KMapObject::kTypeTable, 1, TVec2(300, 200));
    auto busy = Request(kRequestNothing);
    busy->SetHandOverTime(2000);
    busy->SetPlayerBusy(true);
    auto slow = Request(kRequestStartOrder);
    slow->SetHandOverTime(5000);
    auto three = std::make_shared<KRequest>(kRequestCheckout, kCheckoutSubtype, 0, str(), 3, 1,
                                            std::weak_ptr<KMapObject>());
    three->SetDone(1);
    three->SetHandOverTime(1000);
    target->wants = {busy, slow, three};
    player->SetPosition(TVec2(200, 260));
    handler->AddAction(true, TVec2(200, 260), target, TVec2(0, 0));
    rig.Step();
    ASSERT_EQ(target->arrivals, 1);
    EXPECT_EQ(player->GetMainState(), KPlayerMarla::kBusy);
    const auto clock = std::dynamic_pointer_cast<KEntityUpdate>(player->FindChild("clockRadio", 2));
    ASSERT_TRUE(clock);
    rig.RunFor(1950);
    EXPECT_EQ(player->GetMainState(), KPlayerMarla::kBusy);
    EXPECT_EQ(queue->GetCount(), 1u);
    rig.RunFor(100);
    EXPECT_EQ(player->GetMainState(), KPlayerMarla::kIdle);
    EXPECT_EQ(queue->GetCount(), 0u) << "finished after the busy hand-over";
    rig.RunFor(3100);
    std::vector<int> kinds;
    for (const auto& given : target->given)
        kinds.push_back(given.kind);
    EXPECT_EQ(kinds, (std::vector<int>{12, 12, -1, 11}));
    ASSERT_EQ(target->given.size(), 4u);
    EXPECT_EQ(target->given[0].at, target->given[1].at) << "both of the three's hand-overs at once";
    EXPECT_NEAR(target->given[2].at - target->given[0].at, 1000, 16);
    EXPECT_NEAR(target->given[3].at - target->given[0].at, 4000, 16);
    EXPECT_EQ(std::dynamic_pointer_cast<KClockAnim>(clock)->GetDuration(), 5000) << "the work clock";
}

// What happens to the item handed over: it leaves at the target of its own kind, when it is the
// last of its count, or when nobody else wants it; otherwise it stays and counts down.
TEST_F(PlayerTest, AHandedItemStaysOrLeavesByItsCountAndWhoElseWantsIt) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto customer = Place(KMapObject::kTypeCustomer, 0, TVec2(600, 400));
    const auto other = Place(KMapObject::kTypeTable, 1, TVec2(700, 400));
    const struct {
        const char* what;
        int count;
        bool keepWhileWanted;
        bool otherWants;
        bool stays;
        int countAfter;
    } cases[] = {
        {"counted, not kept while wanted", 3, false, false, true, 2},
        {"the last of its count", 1, false, false, false, 0},
        {"uncounted, not kept while wanted", -1, false, false, true, -1},
        {"kept while another wants it", 3, true, true, true, 2},
        {"kept while wanted, nobody else wants it", 3, true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = Item(kRequestJewel, 4, c.count);
        item->SetKeepWhileWanted(c.keepWhileWanted);
        ASSERT_TRUE(player->PutInHand(item));
        other->wants = c.otherWants ? std::vector<std::shared_ptr<KRequest>>{Request(kRequestJewel, 4)}
                                    : std::vector<std::shared_ptr<KRequest>>{};
        player->GiveRequestOnTime(Request(kRequestJewel, 4), customer, true);
        EXPECT_EQ(player->FindCarried(kRequestJewel, 4) != nullptr, c.stays);
        if (c.stays) EXPECT_EQ(item->GetCount(), c.countAfter);
        if (c.stays) player->RemoveFromHand(Item(kRequestJewel, kAnySubtype));
    }
}

// While the first level's step tutorial runs, one click at a time is queued: the next waits for
// the action under way to finish. In level 3 a boost dropped on her moves the tutorial on.
TEST_F(PlayerTest, TheTutorialTakesOneClickAtATimeAndABoostMovesLevelThreeOn) {
    std::shared_ptr<TActiveTutorial> tutorial;
    KLevelParts::Get().stepTutorial = [&tutorial](int, std::weak_ptr<KStage>) {
        tutorial = std::make_shared<TActiveTutorial>();
        return tutorial;
    };
    for (const int level : {1, 3}) {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(
            Load("<zonemrl_l>-20</zonemrl_l><zonemrl_r>20</zonemrl_r><zonemrl_d>20</zonemrl_d>", level));
        ASSERT_TRUE(tutorial);
        const auto target = Place(KMapObject::kTypeSafe, -1, TVec2(300, 200));
        handler->AddAction(true, TVec2(320, 260), target, TVec2(0, 0));
        handler->AddAction(true, TVec2(320, 260), target, TVec2(0, 0));
        EXPECT_EQ(queue->GetCount(), level == 1 ? 1u : 2u);
        ASSERT_GT(StepUntilDone(200), 0);
        handler->AddAction(true, TVec2(200, 260), target, TVec2(0, 0));
        EXPECT_EQ(queue->GetCount(), 1u) << "the lock went with the finished action";

        KShopDrag::SetDraggedItem(kUpgradeSlippers);
        const TVec2 at = player->GetPosition();
        EXPECT_TRUE(player->OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y)));
        EXPECT_EQ(tutorial->advances, level == 3 ? 1 : 0);
    }
}

// Two deliveries from the safe in hand: handing one to a showcase takes that one alone, whoever
// else wants a delivery.
TEST_F(PlayerTest, HandingOverOneOfTwoDeliveriesKeepsTheOther) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto showcase = Place(KMapObject::kTypeCabinet, 1, TVec2(600, 200));
    for (const int count : {-1, 3}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(player->PutInHand(Item(kRequestDelivery, kAnySubtype, count)));
        ASSERT_TRUE(player->PutInHand(Item(kRequestDelivery, kAnySubtype, count)));
        player->GiveRequestOnTime(Request(kRequestDelivery), showcase, true);
        EXPECT_EQ(player->CountCarried(kRequestDelivery), 1);
        player->RemoveFromHand(Item(kRequestDelivery, kAnySubtype));
    }
}

// At the assistant at most one item nobody wants leaves her hands, a delivery for the safe last.
TEST_F(PlayerTest, AtTheAssistantTheUnwantedItemLeaves) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto wanting = Place(KMapObject::kTypeTable, 1, TVec2(700, 400));
    enum { kNone, kA, kB };
    const struct {
        int typeA;
        bool wantedA;
        int typeB;
        bool wantedB;
        int leaves;
        bool busyAfter;
    } cases[] = {
        {0, false, kRequestJewel, false, kB, true},
        {kRequestJewel, false, 0, false, kA, true},
        {kRequestJewel, true, 0, false, kNone, true},
        {kRequestJewel, false, kRequestJewel, true, kA, false},
        {kRequestJewel, true, kRequestJewel, false, kB, false},
        {kRequestJewel, true, kRequestJewel, true, kNone, false},
        {kRequestDelivery, false, kRequestJewel, true, kA, false},
        {kRequestDelivery, true, kRequestJewel, false, kB, false},
        {kRequestDelivery, false, kRequestJewel, false, kNone, false},
        {kRequestJewel, true, kRequestDelivery, false, kB, false},
        {kRequestJewel, false, kRequestDelivery, true, kA, false},
        {kRequestDelivery, false, kRequestDelivery, false, kA, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        player->RemoveFromHand(Item(kRequestJewel, kAnySubtype));
        player->RemoveFromHand(Item(kRequestJewel, kAnySubtype));
        player->RemoveFromHand(Item(kRequestDelivery, kAnySubtype));
        player->RemoveFromHand(Item(kRequestDelivery, kAnySubtype));
        // Hand 0 holds subtype 1, hand 1 subtype 2; the table wants the ones marked wanted.
        const auto a = c.typeA ? Item(c.typeA, 1) : nullptr;
        const auto b = c.typeB ? Item(c.typeB, 2) : nullptr;
        if (!a) player->PutInHand(Item(9, 9));
        if (a) player->PutInHand(a);
        if (b) player->PutInHand(b);
        if (!a) player->RemoveFromHand(Item(9, 9));
        wanting->wants.clear();
        if (c.wantedA) wanting->wants.push_back(Request(c.typeA, 1));
        if (c.wantedB) wanting->wants.push_back(Request(c.typeB, 2));
        player->SetHandsBusy(true);
        player->DropUnwantedItems();
        EXPECT_EQ(player->GetHand(0) == nullptr, c.leaves == kA || !a);
        EXPECT_EQ(player->GetHand(1) == nullptr, c.leaves == kB || !b);
        EXPECT_EQ(player->IsHandsBusy(), c.busyAfter);
    }
}

// The hands: keys behind her body, anything else in front; a removal by type reports the subtype
// it took; the held-subtype table notes what each hand holds and gave away.
TEST_F(PlayerTest, KeysGoBehindHerAndTheHeldTableFollowsTheHands) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto keys = Item(kRequestKeys, kAnySubtype);
    const auto jewel = Item(kRequestJewel, 3);
    ASSERT_TRUE(player->PutInHand(jewel));
    ASSERT_TRUE(player->PutInHand(keys));
    EXPECT_FALSE(player->PutInHand(Item(kRequestJewel, 1))) << "no third hand";
    EXPECT_EQ(keys->GetLayer(), -2);
    EXPECT_EQ(jewel->GetLayer(), 2);
    EXPECT_EQ(KHeldSubtypes::Get(0), 3);
    const auto any = Item(kRequestJewel, kAnySubtype);
    ASSERT_TRUE(player->RemoveFromHand(any));
    EXPECT_EQ(any->GetSubtype(), 3);
    EXPECT_EQ(KHeldSubtypes::Get(0), KHeldSubtypes::kGivenAway) << "given away";
    EXPECT_FALSE(player->RemoveFromHand(Item(kRequestBag, kAnySubtype)));
    player->DropKeys();
    EXPECT_EQ(player->CountFreeHands(), 2);
    EXPECT_TRUE(player->IsCarrying(kRequestStartOrder, kAnySubtype) &&
                player->IsCarrying(kRequestCheckout, kCheckoutSubtype))
        << "services need no item";
}

// Two boosts dropped on her, the second while the first runs: she stays fast until the second
// ends, then walks at the level's speed again (not at the boosted speed of the second's start).
TEST_F(PlayerTest, OverlappingBoostsEndAtTheLevelsSpeed) {
    ASSERT_NO_FATAL_FAILURE(
        Load("<zonemrl_l>-20</zonemrl_l><zonemrl_r>20</zonemrl_r><zonemrl_u>-20</zonemrl_u>"
             "<zonemrl_d>20</zonemrl_d>"));
    const TVec2 at = player->GetPosition();
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    EXPECT_FALSE(player->HitTest(x + 20, y)) << "the right edge is outside";
    KShopDrag::SetDraggedItem(KShopDrag::kNothing);
    EXPECT_FALSE(player->OnMouseDown(x, y)) << "nothing dragged: the press goes on";
    // Over her, a boost takes the "over" cursor; another item does not.
    for (const auto& [item, cursor] : {std::pair{4, kCursorOver}, std::pair{5, kCursorNormal}}) {
        KShopDrag::SetDraggedItem(item);
        gCursorKind = -1;
        EXPECT_TRUE(player->OnMouseMove(x, y));
        EXPECT_EQ(gCursorKind, cursor) << item;
    }
    // The level screen lights her up while a boost is dragged.
    stage->ShowPlayerHighlight();
    EXPECT_TRUE(player->GetUpgradeHighlight() && player->GetUpgradeHighlight()->GetParent() == player);
    stage->HidePlayerHighlight();
    EXPECT_FALSE(player->GetUpgradeHighlight());
    const float level = 0.2f, boosted = 0.26f;
    KShopDrag::SetDraggedItem(kUpgradeSlippers);
    EXPECT_TRUE(player->OnMouseDown(x, y));
    EXPECT_FLOAT_EQ(player->GetSpeed(), boosted);
    rig.RunFor(1100);
    EXPECT_TRUE(player->FindChild("bar_speed_clock", 2)) << "the speed clock a second after the drop";
    rig.RunFor(20000 - 1100);
    KShopDrag::SetDraggedItem(kUpgradeWatch);
    EXPECT_TRUE(player->OnMouseDown(x, y));
    EXPECT_FLOAT_EQ(player->GetSpeed(), boosted);
    rig.RunFor(25000);
    EXPECT_FLOAT_EQ(player->GetSpeed(), boosted) << "the first ended while the second runs";
    rig.RunFor(90000 - 25000 + 100);
    EXPECT_FLOAT_EQ(player->GetSpeed(), level);
}

} // namespace
