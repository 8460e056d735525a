// The shop floor and the objects on it: the venue's dressing, finding objects, walks as cell
// corners, what is wanted where, deferred layer changes; an object's footprint and stand points,
// its hit test and click, its highlights.
#include "core/sprite/TSprite.h"
#include "game/floor/KAStart.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// A map object whose kind and pictures the test chooses.
class Thing : public KMapObject {
public:
    Thing(int type, int subtype, std::shared_ptr<KGameSprite> sprite = nullptr) {
        SetType(type);
        SetSubtype(subtype);
        SetNormalSprite(std::move(sprite));
    }
    void Highlight(std::shared_ptr<KGameSprite> sprite) { SetHighlightSprite(std::move(sprite)); }
};

// SetUp prepares the pictures only; each test then loads its own level and stores stage and map
// before it calls Place, which adds to map. Things are added to a real floor from LoadLevel, so
// queries, clicks and layers run through KMap itself while the rig's player records what it is
// told.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.WriteImage("things/box.png", 70, 40, 0xFF7E2E6Cu);
        rig.WriteImage("things/glow.png", 70, 40, 0xFFE8C46Eu);
        rig.List("things/box", "image");
        rig.List("things/glow", "image");
        for (const char* name :
             {"lowerfloor", "upperfloor", "desk", "curtains", "columnsside", "handrail", "handrail2"}) {
            rig.WriteImage(std::string("elements/venues/venue1/") + name + ".png", 4, 4, 0xFF24091Fu);
            rig.List(std::string("elements/venues/venue1/") + name, "image");
        }
        // The second venue gets the back handrail's picture, which the first one lacks here; the
        // test of its depth therefore loads level 13.
        for (const char* name : {"lowerfloor", "handrailback"}) {
            rig.WriteImage(std::string("elements/venues/venue2/") + name + ".png", 4, 4, 0xFF24091Fu);
            rig.List(std::string("elements/venues/venue2/") + name, "image");
        }
        rig.Load();
    }
    // The thing is on the map and in position before CreateVisuals runs. A null picture gives a
    // thing without any sprite, for the cases where only the position or a click area counts.
    std::shared_ptr<Thing> Place(int type, int subtype, const TVec2& at, const char* picture = "things/box",
                                 int layer = 0) {
        auto thing = std::make_shared<Thing>(type, subtype, picture ? TS50::CreateSprite(picture) : nullptr);
        map->AddChild(thing, layer);
        thing->SetPosition(at);
        thing->CreateVisuals(nullptr);
        return thing;
    }

    // Declared first and so destroyed last: the map and the stage are released while the rig still
    // exists.
    TGameRig rig{"map"};
    std::shared_ptr<KStage> stage;
    std::shared_ptr<KMap> map;
};

// Gives the children in the order the parent keeps them, as "name@layer". A child without a name
// shows as "@-100", for example, so unnamed children still take part in a comparison.
std::vector<std::string> Names(const std::shared_ptr<KEntityDisplay>& parent) {
    std::vector<std::string> names;
    for (const auto& [layer, child] : *parent->GetChildren())
        names.push_back(std::string(child->GetName().CStr()) + "@" + std::to_string(layer));
    return names;
}

TEST_F(MapTest, VenueOneIsDressedInItsOrderWithTwoFloorLights) {
    stage = rig.LoadLevel(12);
    map = stage->GetMap();
    EXPECT_EQ(map->GetVenue(), 1) << "level 12 still plays in venue 1";
    // The list fixes order and layers at once: layers rise from -100 to 1000, and the three
    // pictures sharing -70 must keep their order. The two unnamed entries at -100 are the floor
    // lights.
    EXPECT_EQ(Names(map), (std::vector<std::string>{"lowerfloor@-100", "@-100", "@-100", "upperfloor@-80",
                                                    "desk@-70", "curtains@-70", "columnsside@-70",
                                                    "handrail@120", "handrail2@1000"}));
    auto desk = std::dynamic_pointer_cast<KGameSprite>(map->FindChild("desk", 2));
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->GetPosition(), TVec2(0, 0));
    EXPECT_EQ(desk->GetDrawState().origin, TVec2(0, 0)) << "laid out from the top-left corner";
    // Level 13 is the first of the next venue, so this and the check of level 12 above hold the
    // boundary from both sides.
    EXPECT_EQ(VenueOfLevel(13), kFountainCourt);
}

// The old level's 7 is still stored while the floor is set up, and 130 only arrives after
// LoadLevel. A floor that fixed the depth during Init would end with the stale value; the step
// before the check gives it the chance to take the new one.
TEST_F(MapTest, TheBackHandrailTakesTheDepthOfTheLevelBeingLoaded) {
    KGameGlobal::GetInstance()->SetGlobal("handrail_depth2", "7"); // the previous level's
    stage = rig.LoadLevel(13);
    map = stage->GetMap();
    // The level reader stores the new level's globals after the floor's Init.
    KGameGlobal::GetInstance()->ClearGlobals();
    KGameGlobal::GetInstance()->SetGlobal("handrail_depth2", "130");
    rig.Step();
    const std::shared_ptr<KEntityDisplay> handrail = map->FindChild("handrailback", 2);
    ASSERT_TRUE(handrail);
    EXPECT_EQ(handrail->GetLayer(), 130);
}

TEST_F(MapTest, QueriesGoFromTheHighestLayerAndTheNewestFirst) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    auto low = Place(KMapObject::kTypeCabinet, 3, {100, 100}, "things/box", 0);
    auto high = Place(KMapObject::kTypeCabinet, 1, {300, 100}, "things/box", 5);
    auto newer = Place(KMapObject::kTypeCabinet, 3, {500, 100}, "things/box", 0);
    auto table = Place(KMapObject::kTypeTable, -1, {100, 400}, "things/box", 0);
    // The cabinet on layer 5 comes first although it was added second. On layer 0 the one added
    // last precedes the older one, and the table is left out by its type.
    EXPECT_EQ(map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype),
              (KMap::MapObjectList{high, newer, low}));
    EXPECT_EQ(map->GetMapObjects(KMapObject::kTypeCabinet, 3), (KMap::MapObjectList{newer, low}));
    EXPECT_EQ(map->GetMapObject(KMapObject::kTypeTable, kAnySubtype), table);
    EXPECT_FALSE(map->GetMapObject(KMapObject::kTypeSafe, kAnySubtype));
    // The tests that look things up by a screen point draw once before they do so. The point (310,
    // 110) is 10 pixels inside the cabinet placed at (300, 100).
    rig.Draw();
    EXPECT_EQ(map->GetMapObjectAt(KMapObject::kTypeCabinet, 310, 110), high);
    EXPECT_FALSE(map->GetMapObjectAt(KMapObject::kTypeTable, 310, 110));
}

TEST_F(MapTest, WalksAreListsOfCellCorners) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    // A cell is 40 by 26 pixels. The point (100, 60) lies in column 100 / 40 = 2 and row 60 / 26 =
    // 2, whose corner is (2 * 40, 2 * 26) = (80, 52). A walk within one cell still returns that
    // cell.
    EXPECT_EQ(map->FindPath(TVec2(100, 60), TVec2(100, 60)), (std::vector<TVec2>{{80, 52}}));
    EXPECT_EQ(map->FindPath(TVec2(100, 60), TVec2(180, 60)),
              (std::vector<TVec2>{{80, 52}, {120, 52}, {160, 52}}));
    // The goal (170, 60) lies in column 170 / 40 = 4 and row 2, the cell blocked here.
    map->GetGrid()->BlockCells(TVec2(4, 2), TVec2(4, 2));
    EXPECT_TRUE(map->FindPath(TVec2(100, 60), TVec2(170, 60)).empty()) << "a blocked goal";
    // Unlike a walk's corners, this gives the middle of a cell, half a cell further each way: (0.5
    // + 0.5) * 40 = 40 and (2 + 0.5) * 26 = 65.
    EXPECT_EQ(map->CellToScreen(0.5f, 2), TVec2(40, 65));
}

TEST_F(MapTest, TheSourceOfAnItemDoesNotCountAsWantingIt) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    auto safe = Place(KMapObject::kTypeSafe, 2, {100, 100});
    // Both requests in this test name the object that holds them as their last argument, so that
    // is not what sets them apart. The safe's delivery is left out of the count, while the
    // customer's jewel is counted.
    safe->SetWantedItems({std::make_shared<KRequest>(kRequestDelivery, 2, 0, "", 1, 1, safe)});
    EXPECT_FALSE(map->IsRequestedByAnyObject(kRequestDelivery, 2));
    auto customer = Place(KMapObject::kTypeCustomer, -1, {300, 300});
    customer->SetWantedItems({std::make_shared<KRequest>(kRequestJewel, 2, 0, "", 1, 1, customer)});
    EXPECT_TRUE(map->IsRequestedByAnyObject(kRequestJewel, 2));
    // GetMapObjects takes kAnySubtype to match whatever subtype there is, but here it is compared
    // like an ordinary number and so does not find the request for 2.
    EXPECT_FALSE(map->IsRequestedByAnyObject(kRequestJewel, kAnySubtype)) << "no wildcard here";
}

TEST_F(MapTest, LayerChangesWaitForTheFloorsNextPass) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    auto thing = Place(KMapObject::kTypeCabinet, 1, {100, 100});
    // Asked for while the floor walks its children: the walk sees the old order.
    struct Mover : KEntityUpdate {
        std::function<void()> move;
        // Runs the action once and then clears it. A second run would find the thing already on
        // layer 40 and fail the check for 0, and the stored lambda refers to the test's locals,
        // which the mover on the map outlives.
        void OnUpdate(int32_t) override {
            if (move) move();
            move = nullptr;
        }
    };
    auto mover = std::make_shared<Mover>();
    mover->move = [&] {
        map->QueueChildLayer(thing, 40);
        EXPECT_EQ(thing->GetLayer(), 0);
    };
    map->AddChild(mover, 0);
    rig.Step();
    EXPECT_EQ(thing->GetLayer(), 40) << "moved after the walk, in the same step";
}

TEST_F(MapTest, AnObjectsFootprintAndStandPointsFollowItsPicture) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    auto box = Place(KMapObject::kTypeCabinet, 1, {100, 200});
    EXPECT_EQ(box->GetMap(), map);
    EXPECT_EQ(box->GetStage(), stage);
    EXPECT_EQ(box->GetInnerRect(), TRect(1, 1, 1, 0));
    EXPECT_EQ(box->GetFootprint(), TRect(0, 0, 1, 0));
    // Offsets are from the object's position to the middle of a place one cell beyond the
    // picture's cells: 0 is below, 1 above, 2 right and 3 left. In cells, 0 is column 0.5, row 2,
    // so (40, 65); 2 is column 2, row 0.5, so (2.5 * 40, 1 * 26) = (100, 26).
    EXPECT_EQ(box->GetStandOffset(0), TVec2(40, 65));
    EXPECT_EQ(box->GetStandOffset(1), TVec2(40, -13));
    EXPECT_EQ(box->GetStandOffset(2), TVec2(100, 26));
    EXPECT_EQ(box->GetStandOffset(3), TVec2(-20, 26));
    // The stand position is the object's position plus the chosen offset: (100 + 40, 200 + 65).
    // Index 0 is in use until another is set.
    EXPECT_EQ(box->GetStandPosition(), TVec2(140, 265));
    box->SetStandIndex(2);
    EXPECT_EQ(box->GetStandPosition(), TVec2(200, 226));
    EXPECT_EQ(box->GetDepth(), 220);

    // Indices outside 0 to 3 are refused, with a line saying so.
    box->SetStandIndex(4);
    box->SetStandOffset(-1, TVec2(0, 0));
    box->SetStandPoint(7, TVec2(1, 1));
    // The index chosen before the refused calls stays, and each of the three calls writes its own
    // log line.
    EXPECT_EQ(box->GetStandIndex(), 2);
    EXPECT_EQ(rig.LogCount("refused (0 to 3)"), 3u) << rig.Log();

    // Without a picture there is no size to stand beside, so the stand position falls back to the
    // object's own position.
    auto bare = Place(KMapObject::kTypeCabinet, 1, {30, 40}, nullptr);
    EXPECT_EQ(bare->GetMap(), map);
    EXPECT_TRUE(bare->GetChildren()->empty());
    EXPECT_EQ(bare->GetStandPosition(), TVec2(30, 40));
}

TEST_F(MapTest, AClickSendsThePlayerToTheStandPoint) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    auto box = Place(KMapObject::kTypeCabinet, 1, {100, 200});
    auto bag = Place(KMapObject::kTypeBag, -1, {400, 200});
    auto off = Place(KMapObject::kTypeCabinet, 2, {600, 200});
    off->SetDisabled(true);
    auto area = Place(KMapObject::kTypeAssistant, -1, {800, 500}, nullptr);
    // The rectangle is relative to the object, and GetClickRect returns it moved by the position:
    // 800 - 10 = 790 to 810 across. It makes an object without a picture clickable.
    area->SetClickRect(TRect(-10, -10, 10, 10));
    auto half = Place(KMapObject::kTypeAssistant, -1, {800, 100}, nullptr);
    // The point (795, 95) pressed below lies between this area's edges, 790 and 799. It is still
    // not hit, because the right edge is not positive.
    half->SetClickRect(TRect(-10, -10, -1, 10));
    rig.Draw();

    EXPECT_TRUE(map->DispatchMouseDown(110, 210));
    ASSERT_EQ(rig.Player()->actions.size(), 1u);
    EXPECT_TRUE(rig.Player()->actions[0].adjustMark);
    EXPECT_EQ(rig.Player()->actions[0].stand, TVec2(140, 265));
    EXPECT_EQ(rig.Player()->actions[0].target.lock(), box);
    EXPECT_EQ(rig.Player()->actions[0].markOffset, TVec2(0, 0));

    EXPECT_TRUE(map->DispatchMouseDown(410, 210)) << "a bag takes the press";
    EXPECT_FALSE(map->DispatchMouseDown(610, 210)) << "a disabled object is never hit";
    EXPECT_TRUE(map->DispatchMouseDown(795, 495));
    EXPECT_FALSE(map->DispatchMouseDown(795, 95)) << "a click area needs both its left and right";
    EXPECT_FALSE(map->DispatchMouseDown(50, 50));
    // The two actions come from the box and the click area. A press that returns true has thus
    // been taken, but need not have sent the player anywhere.
    EXPECT_EQ(rig.Player()->actions.size(), 2u) << "the bag sends nobody";
    EXPECT_EQ(area->GetClickRect(), TRect(790, 490, 810, 510));
}

TEST_F(MapTest, HighlightsSwapPicturesAndTheRequestHighlightPulsesOnce) {
    stage = rig.LoadLevel(1);
    map = stage->GetMap();
    auto plain = Place(KMapObject::kTypeCabinet, 1, {100, 200});
    const std::shared_ptr<KGameSprite> normal = plain->GetNormalSprite();
    plain->SetHighlighted(true);
    EXPECT_EQ(plain->GetCurrentSprite(), normal) << "without a highlight the normal picture stays";
    EXPECT_EQ(normal->GetParent(), plain);

    auto lit = std::make_shared<Thing>(8, 2, CreateSprite("things/box"));
    lit->Highlight(CreateSprite("things/glow"));
    map->AddChild(lit, 0);
    lit->CreateVisuals(nullptr);
    lit->SetHighlighted(true);
    // Only the picture being shown is a child of the object; the other is detached but kept, so
    // that switching back finds the same sprite.
    EXPECT_EQ(lit->GetCurrentSprite()->GetParent(), lit);
    EXPECT_FALSE(lit->GetNormalSprite()->GetParent());
    lit->SetHighlighted(false);
    EXPECT_EQ(lit->GetCurrentSprite(), lit->GetNormalSprite());

    plain->SetRequestHighlight(true);
    EXPECT_FALSE(plain->IsRequestHighlightShown()) << "nothing to show without a picture";
    plain->SetRequestHighlightImage("things/glow");
    const std::shared_ptr<KGameSprite> pulse = plain->GetRequestHighlightSprite();
    plain->SetRequestHighlight(true);
    // The second request arrives while the first is showing. It must not start another pulse,
    // which would change the alpha measured below.
    plain->SetRequestHighlight(true);
    EXPECT_EQ(pulse->GetLayer(), 20);
    // The first 60 ms go up (to the ceiling), the next 60 ms down.
    rig.RunFor(16 * 10);
    // 160 ms cover both halves of the pulse, 60 + 60, so the value has settled at 0.965 when it is
    // read.
    const float afterOne = pulse->GetAlpha();
    EXPECT_NEAR(afterOne, 1.0f - 0.035f, 1e-4) << "one pulse, not two";
    plain->SetRequestHighlight(false);
    EXPECT_FALSE(pulse->GetParent());
    rig.RunFor(500);
    // The comparison is exact: even a tiny change during the 500 ms would mean that something
    // still drives the alpha of the hidden picture.
    EXPECT_EQ(pulse->GetAlpha(), afterOne) << "the pulse stopped where it was";
}

} // namespace
