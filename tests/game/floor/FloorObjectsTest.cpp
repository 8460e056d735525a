// The objects the map file places on the floor: the factory's names and venue rules, the cabinets
// with their stands and jewels, the safe and the bags, the assistant, the tables and chairs. Each
// test builds a floor of its own under a level screen that records what the objects hand it.
#include "core/base/str.h"
#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPrefsDB.h"
#include "game/floor/JewelType.h"
#include "game/floor/KBag.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
#include "game/floor/KClockAnim.h"
#include "game/floor/KHeldSubtypes.h"
#include "game/floor/KJewel.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObjectGrab.h"
#include "game/floor/KRequest.h"
#include "game/floor/KSafe.h"
#include "game/floor/KTable.h"
#include "game/floor/KTobin.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "tests/support/game/TFloorRecorders.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// Venue 1's pictures at the sizes of the game's own, and the pictures every venue shares.
struct sPicture {
    // Path without its extension: SetUp adds .png to write the file and lists the bare path as the
    // image's name.
    const char* name;
    // Size in pixels. The expected points in the tests are worked out from it, so a changed size
    // moves hit zones, stand points and effect positions.
    int width;
    int height;
};
// The tests count on these numbers. The one-stand cabinet is 100 x 120, so placed at 300, 268 it
// covers x 200 to 299 and y 148 to 267; the safe is 76 x 92 and its highlight 86 x 98, which puts
// the highlight at -5, -3.
const sPicture kPictures[] = {
    {"elements/venues/venue1/table1", 96, 64},
    {"elements/venues/venue1/table2", 150, 64},
    {"elements/venues/venue1/table3", 206, 64},
    {"elements/venues/venue1/chairs/chair", 52, 72},
    {"elements/venues/venue1/chairs/chair1", 52, 72},
    {"elements/venues/venue1/chairs/chair2", 52, 72},
    {"elements/venues/venue1/chairs/chair3", 64, 86},
    {"elements/venues/venue1/chairs/chair_hl", 60, 80},
    {"elements/venues/venue1/chairs/chair1_hl", 60, 80},
    {"elements/venues/venue1/chairs/chair2_hl", 60, 80},
    {"elements/venues/venue1/chairs/chair3_hl", 72, 94},
    {"elements/venues/venue1/cabinets/1_place", 100, 120},
    {"elements/venues/venue1/cabinets/2_place", 144, 120},
    {"elements/venues/venue1/cabinets/3_place", 188, 120},
    {"elements/venues/venue1/cabinets/1_glass", 100, 120},
    {"elements/venues/venue1/cabinets/2_glass", 144, 120},
    {"elements/venues/venue1/cabinets/3_glass", 188, 120},
    {"elements/venues/venue1/safe", 76, 92},
    {"elements/venues/venue1/safehl", 86, 98},
    {"elements/stands/standnecklacewhite", 40, 52},
    {"elements/stands/standnecklacered", 40, 52},
    {"elements/stands/standnecklaceblack", 40, 52},
    {"elements/stands/standbraceletwhite", 40, 52},
    {"elements/stands/standbraceletred", 40, 52},
    {"elements/stands/standbraceletblack", 40, 52},
    // A bag of 40 x 30.
    {"elements/bagjewel", 40, 30},
    {"elements/playermarla/carryingitems/elementbagjewel", 28, 34},
    {"elements/playermarla/carryingitems/elementsafe", 32, 28},
    {"elements/playermarla/carryingitems/elementitem", 36, 30},
    {"elements/playermarla/carryingitems/keys", 30, 30},
    {"elements/request/disaster/reqballoon", 60, 64},
    {"elements/request/disaster/reqballoonhl", 60, 64},
    {"elements/request/disaster/reqkeys", 32, 32},
    {"elements/request/disaster/reqmarla", 32, 32},
    {"animations/filmstrip/tobin/tobin_hl", 96, 136},
    {"elements/request/customer/elementbubble1", 60, 64},
    {"elements/request/customer/elementbubble3", 60, 64},
    {"elements/request/customer/elementbubble1_hl", 72, 76},
    {"elements/request/customer/elementbubble3_hl", 72, 76},
    {"elements/request/customer/elementsit", 32, 32},
};

// Shared fixture. A test sets the globals it needs, calls Floor for a level, then adds objects
// with Build and reads what they did from the recording stage. The stage starts without a player
// or tutorial; a test that needs one assigns it after Floor, because Floor makes a new stage.
class FloorObjectsTest : public ::testing::Test {
protected:
    // The pictures and the script are written and listed before Load, and the user and the globals
    // are set after it. A new asset belongs above the Load call.
    void SetUp() override {
        for (const sPicture& picture : kPictures) {
            rig.WriteImage(std::string(picture.name) + ".png", picture.width, picture.height, 0xFF7E2E6Cu);
            rig.List(picture.name, "image");
        }
        // Four jewel folders of four pictures each, sixteen in all. The sign is 30 wide and the
        // numbered ones 40; the height is 52 throughout.
        for (int jewel = 1; jewel <= 4; ++jewel) {
            const std::string folder = "elements/venues/venue1/jewels/" + std::to_string(jewel) + "/";
            for (const char* name : {"sign", "1", "2", "3"}) {
                // name is a plain character pointer, so it is wrapped in a string to compare the
                // text and not the address.
                rig.WriteImage(folder + name + ".png", std::string(name) == "sign" ? 30 : 40, 52,
                               0xFFB3234Au);
                rig.List(folder + name, "image");
            }
        }
        // The chair upgrade's fireworks start small; the chair sets the count it wants.
        rig.WriteFile("animations/fluidfx/customersit/fireworks.lua", "SetNumParticles( 4 )");
        rig.Load();
        // User 0 is named and made current before any floor is built, since the tables keep a
        // count that a test reads back through GetUserInt.
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        // The dragged item and the shop's handlers are static and outlive a test, so they are
        // reset before each test as well as after it.
        KShopDrag::Reset();
        // The cursor is a global too. Starting from the normal one keeps a value left by an
        // earlier test from satisfying a check here.
        gCursorKind = kCursorNormal;
        // The depths become layers: 300 is the layer expected of the tables and 290 that of the
        // chair pictures.
        Global("table_depth", 300);
        Global("chair_depth", 290);
        // 777 is unlike any y used in the tests, so a venue 3 cabinet on layer 777 must have taken
        // it from this global and not from its position.
        Global("cabinet_depth3", 777);
        // The assistant's place, with the stand offset below it: 170 + 40 and 318 + 150 give the
        // expected stand point 210, 468.
        Global("xtobin1", 170);
        Global("ytobin1", 318);
        Global("v1_tobin_stand_x", 40);
        Global("v1_tobin_stand_y", 150);
        // The safe's place and its stand offset for entry 1: 474 + 38 and 40 + 118 give 512, 158.
        Global("xsafe1", 474);
        Global("ysafe1", 40);
        Global("offset_stand_safe_x_1", 38);
        Global("offset_stand_safe_y_1", 118);
        // Offset from a cabinet's position to where the player stands. A cabinet at 300, 268 sends
        // him to 240, 284.
        Global("x_off_std_cab_1", -60);
        Global("y_off_std_cab_1", 16);
    }
    // Some tests end with an item still being dragged, and the handlers they bind capture locals
    // by reference, so the drag state is not left standing between tests.
    void TearDown() override { KShopDrag::Reset(); }

    // Globals are stored as text, hence the formatting. Those that shape an object, such as its
    // place or a stored chair upgrade, must be set before it is built; the table's stand offset is
    // also picked up when set later.
    static void Global(const char* name, int value) {
        KGameGlobal::GetInstance()->SetGlobal(name, str::Printf("%d", value));
    }

    // A new floor for the level under a recording level screen.
    std::shared_ptr<KMap> Floor(int level) {
        // The script's level and venue are set before the stage and the map are made. A second
        // call in the same test replaces both members, so Build then works on the new floor, and a
        // player or tutorial given to the former stage no longer applies.
        rig.SetGlobalNumber("gCurrentLevel", level);
        rig.SetGlobalNumber("gCurrentVenue", VenueOfLevel(level));
        stage = std::make_shared<TRecordingFloorStage>(level);
        // The map covers the full grid from the origin. It is handed to the stage and hung under
        // the root before Init runs, so it is already in place when it sets itself up.
        map = std::make_shared<KMap>(TVec2(0, 0), TVec2(KMap::kGridColumns, KMap::kGridRows),
                                     TVec2(KMap::kCellWidth, KMap::kCellHeight), stage);
        stage->floor = map;
        rig.Root()->AddChild(map, 0);
        map->Init();
        return map;
    }
    // Goes through the map's own factory, as an entry of the map file would. The result is null
    // when the factory refuses the entry, and also when the object built is not a T; with the
    // default T a null therefore means a refusal.
    template <class T = KMapObject>
    std::shared_ptr<T> Build(const char* name, const char* text, int stand, int number, const TVec2& at) {
        return std::dynamic_pointer_cast<T>(
            map->GetLoaderMapObjects()->CreateMapObject(name, text, stand, number, at));
    }
    // A bare request of the given kind for any subtype, with no owner. It serves where an object
    // is expected to look at the kind and not at who asked.
    static std::shared_ptr<KRequest> Request(int kind) {
        return std::make_shared<KRequest>(kind, kAnySubtype, 0, "", 0, 1, std::weak_ptr<KMapObject>());
    }

    // Declared first so that it is constructed before the stage and the map and destroyed after
    // them.
    TGameRig rig{"floorobjects"};
    std::shared_ptr<TRecordingFloorStage> stage;
    std::shared_ptr<KMap> map;
};

// One factory call and the object expected from it: the label, the level that picks the venue, the
// five arguments, then the four values read back.
struct sBuildCase {
    const char* what;
    int level;
    const char* name;
    const char* text;
    // The stand index as the entry gives it. The venue may override it, which is why the expected
    // index is a separate field.
    int stand;
    // Used when the name carries no digit: "cabinet" with 2 is cabinet 2, while "chair3" with 7
    // still has three chairs.
    int number;
    TVec2 at;
    // The type as a plain number: 10 for tables, 8 for cabinets, 7 for the assistant and 4 for the
    // safe.
    int type;
    // The number of chairs for a table and the cabinet's number for a cabinet; -1 for the
    // assistant and the safe.
    int subtype;
    int layer;
    int standIndex;
};

// Rows use levels 1, 13, 25, 37 and 49 to reach venues 1 to 5. Rules that depend on a position are
// tried on both sides of their limit, such as y 599 and 600 in venue 4 or x 350 and 350.5 in venue
// 3.
TEST_F(FloorObjectsTest, TheFactoryBuildsByNameWithEachVenuesLayersAndStandPoints) {
    const sBuildCase cases[] = {
        {"chair with subtype 0: one chair", 1, "chair", "", 0, 0, {300, 400}, 10, 1, 300, 0},
        {"chair3 whatever the subtype", 1, "chair3", "", 1, 7, {300, 400}, 10, 3, 300, 1},
        {"cabinet5 in venue 2 is number 5, at its depth",
         13,
         "cabinet5",
         "1",
         0,
         0,
         {200, 300},
         8,
         5,
         300,
         0},
        {"venue 1's cabinet 4 at 126", 1, "cabinet4", "1", 0, 0, {300, 268}, 8, 4, 126, 0},
        {"venue 3's cabinets at cabinet_depth3", 25, "cabinet", "1", 0, 2, {300, 268}, 8, 2, 777, 0},
        {"venue 4 at y 600", 37, "cabinet1", "1", 0, 0, {200, 600}, 8, 1, 9602, 0},
        {"venue 4 at y 599", 37, "cabinet1", "1", 0, 0, {200, 599}, 8, 1, 599, 0},
        {"venue 5 at y 123.9, numbered by its order", 49, "cabinet4", "1", 0, 0, {200, 123.9f}, 8, 1, 143, 0},
        {"venue 3 table at x 350 keeps its stand", 25, "chair2", "", 1, 0, {350, 400}, 10, 2, 300, 1},
        {"venue 3 table at x 350.5 stands at 2", 25, "chair2", "", 1, 0, {350.5f, 400}, 10, 2, 300, 2},
        {"venue 4 tables stand at 2", 37, "chair2", "", 0, 0, {100, 400}, 10, 2, 300, 2},
        {"the assistant in venue 1", 1, "tobin", "", 1, 0, {0, 0}, 7, -1, -75, 1},
        {"the assistant in venue 3", 25, "tobin", "", 0, 0, {0, 0}, 7, -1, -65, 0},
        {"the assistant in venue 4", 37, "tobin", "", 0, 0, {0, 0}, 7, -1, 995, 0},
        {"the assistant in venue 5", 49, "tobin", "", 0, 0, {0, 0}, 7, -1, -69, 0},
        {"the safe in venue 1 stands at 0", 1, "safe", "", 2, 0, {0, 0}, 4, -1, -100, 0},
        {"the safe in venue 2 stands at 3", 13, "safe", "", 0, 0, {0, 0}, 4, -1, -100, 3},
        {"the safe in venue 3", 25, "safe", "", 1, 0, {0, 0}, 4, -1, -60, 0},
        {"the safe in venue 4", 37, "safe", "", 1, 0, {0, 0}, 4, -1, -60, 3},
        {"the safe in venue 5 keeps the entry's stand", 49, "safe", "", 2, 0, {0, 0}, 4, -1, -100, 2},
    };
    // Each row gets a new floor, which matters for venue 5: its cabinets are numbered in order of
    // building, so "cabinet4" is number 1 only as the first on its floor.
    for (const sBuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        Floor(c.level);
        const std::shared_ptr<KMapObject> object = Build(c.name, c.text, c.stand, c.number, c.at);
        // Stops the test here when nothing was built, because the checks below go through the
        // pointer.
        ASSERT_TRUE(object);
        EXPECT_EQ(object->GetParent(), map);
        EXPECT_EQ(object->GetType(), c.type);
        EXPECT_EQ(object->GetSubtype(), c.subtype);
        EXPECT_EQ(object->GetLayer(), c.layer);
        EXPECT_EQ(object->GetStandIndex(), c.standIndex);
    }

    // The safe and the assistant stand where their venue's globals put them, and the factory keeps them.
    Floor(1);
    // The position 5, 5 passed for both is there to be ignored: the places checked below are the
    // ones from the globals.
    auto assistant = Build<KTobin>("tobin", "", 0, 0, {5, 5});
    auto safe = Build<KSafe>("safe", "", 0, 0, {5, 5});
    EXPECT_EQ(assistant->GetPosition(), TVec2(170, 318));
    EXPECT_EQ(assistant->GetName(), str("tobin"));
    EXPECT_EQ(assistant->GetStandPosition(), TVec2(210, 468));
    EXPECT_EQ(safe->GetPosition(), TVec2(474, 40));
    EXPECT_EQ(safe->GetStandPosition(), TVec2(512, 158));
    EXPECT_EQ(map->GetLoaderMapObjects()->GetAssistant(), assistant);
    EXPECT_EQ(map->GetLoaderMapObjects()->GetSafe(), safe);
}

// The names and numbers contradict the order on purpose: "cabinet4", "cabinet" with number 9 and
// "cabinet1" come out as 1, 2 and 3.
TEST_F(FloorObjectsTest, VenueFivesCabinetsAreNumberedInTheOrderOfTheFile) {
    Floor(49);
    EXPECT_EQ(Build("cabinet4", "1", 0, 0, {100, 300})->GetSubtype(), 1);
    EXPECT_EQ(Build("cabinet", "2", 0, 9, {300, 300})->GetSubtype(), 2);
    EXPECT_EQ(Build("cabinet1", "1", 0, 0, {500, 300})->GetSubtype(), 3);
}

TEST_F(FloorObjectsTest, EntriesItCannotBuildAreRefusedAndChangeNothing) {
    Floor(1);
    // Taken before the first refusal and compared after the last, so an object that was attached
    // to the floor and then refused would show.
    const size_t children = map->GetChildren()->size();
    EXPECT_FALSE(Build("sofa", "", 0, 0, {100, 100})) << "no builder";
    // An unknown name returns null without a refusal in the log, unlike the bad values below.
    EXPECT_EQ(rig.LogCount("refused"), 0u);
    // A stand index the stand points do not have, from a map file or a stored map.
    EXPECT_FALSE(Build("tobin", "", 4, 0, {100, 100}));
    EXPECT_FALSE(Build("safe", "", -1, 0, {100, 100}));
    EXPECT_EQ(rig.LogCount("standPos"), 2u) << rig.Log();
    // Showcases have one to three stands.
    EXPECT_FALSE(Build("cabinet", "", 0, 1, {100, 100}));
    EXPECT_FALSE(Build("cabinet2", "4", 0, 0, {100, 100}));
    EXPECT_EQ(rig.LogCount("stands refused"), 2u) << rig.Log();
    // Tables have one to four chairs, whatever number a stored map gives.
    EXPECT_FALSE(Build("chair", "", 0, 5, {100, 100}));
    EXPECT_FALSE(Build("chair", "", 0, -1, {100, 100}));
    EXPECT_EQ(rig.LogCount("chairs refused"), 2u) << rig.Log();
    EXPECT_EQ(map->GetChildren()->size(), children);
    EXPECT_FALSE(map->GetLoaderMapObjects()->GetAssistant());

    // Each table counts for the player.
    Build("chair2", "", 0, 0, {300, 400});
    Build("chair", "", 0, 3, {600, 400});
    EXPECT_EQ(KGameGlobal::GetInstance()->GetUserInt("number_tables", 0), 2);
}

TEST_F(FloorObjectsTest, ChairsSitBehindTheTableInRowsByTheirNumber) {
    struct sCase {
        // Passed as the entry's number under the bare name "chair", so it alone decides how many
        // chairs the table gets.
        int chairs;
        // The chairs' x offsets from the table's position, left to right. The size of this list is
        // also the number of chairs expected.
        std::vector<float> x;
        // Width of the table picture. Three and four chairs both give 206, since kPictures holds
        // no wider table.
        int width;
    };
    const sCase cases[] = {
        {1, {5}, 96}, {2, {16, 71}, 150}, {3, {20, 76, 132}, 206}, {4, {5, 71, 137, 203}, 206}};
    // The four tables are built on one floor at the same spot; each is checked through its own
    // chairs, so they do not disturb one another.
    Floor(1);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.chairs);
        auto table = Build<KTable>("chair", "", 0, c.chairs, {300, 400});
        ASSERT_TRUE(table);
        const std::vector<std::shared_ptr<KChair>> chairs = table->GetChairs();
        ASSERT_EQ(chairs.size(), c.x.size());
        for (size_t i = 0; i < chairs.size(); ++i) {
            // The chair's position is relative to its table, 24 above it, while its picture hangs
            // on the map. For a table at 300, 400 the first chair of two is at 16, -24 and its
            // picture at 316, 376.
            EXPECT_EQ(chairs[i]->GetPosition(), TVec2(c.x[i], -24));
            // The pictures are on the floor, where the chair is.
            EXPECT_EQ(chairs[i]->GetChairImage()->GetParent(), map);
            EXPECT_EQ(chairs[i]->GetChairImage()->GetWorldPosition(), TVec2(300 + c.x[i], 376));
            // 290 is below the table's layer of 300, which puts the chair behind the table.
            EXPECT_EQ(chairs[i]->GetChairImage()->GetLayer(), 290);
        }
        EXPECT_EQ(table->GetImageWidth(), c.width) << "four chairs share the three-chair picture";
        EXPECT_EQ(table->GetFreeSeats(), c.chairs);
    }
}

TEST_F(FloorObjectsTest, ACabinetHandsOutFromItsLastStandAndRefillsFromItsFirst) {
    // Level 2 is still venue 1 but past the first lesson, where a cabinet would hold back the
    // jewel of its first stand.
    Floor(2);
    auto cabinet = Build<KCabinet>("cabinet1", "2", 0, 0, {300, 268});
    ASSERT_TRUE(cabinet);
    ASSERT_EQ(cabinet->GetJewels().size(), 2u);
    // Stands are indexed from 0; the stand at index 1 holds colour 2, the red one that is handed
    // out first.
    EXPECT_EQ(cabinet->GetJewels()[1]->GetColour(), 2);

    const std::shared_ptr<KCarryingItem> red = cabinet->TakeItem();
    ASSERT_TRUE(red);
    EXPECT_EQ(red->GetType(), kRequestJewel);
    EXPECT_EQ(red->GetSubtype(), 1);
    EXPECT_EQ(red->GetGrade(), kGradeRed);
    // The item remembers the stand it came from: 1 for the red jewel, then 0 for the white one.
    EXPECT_EQ(red->GetSourceStand(), 1);
    const std::shared_ptr<KCarryingItem> white = cabinet->TakeItem();
    ASSERT_TRUE(white);
    EXPECT_EQ(white->GetGrade(), kGradeWhite);
    EXPECT_EQ(white->GetSourceStand(), 0);
    EXPECT_FALSE(cabinet->TakeItem()) << "both stands empty";
    // The count is static and covers the cabinets together. Here there is one cabinet with two
    // stands, both empty, so it is 2.
    EXPECT_EQ(KCabinet::GetMissingJewels(), 2);

    // Asks for one jewel with both stands empty. Stand 0 is filled, so the last filled stand is 0,
    // the first empty one is 1 and the missing count drops from 2 to 1.
    cabinet->Refill(1);
    EXPECT_TRUE(cabinet->GetJewels()[0]->IsVisible()) << "the white stand first";
    EXPECT_FALSE(cabinet->GetJewels()[1]->IsVisible());
    EXPECT_EQ(KCabinet::GetMissingJewels(), 1);
    EXPECT_EQ(cabinet->GetLastFilledStand(), 0);
    EXPECT_EQ(cabinet->GetFirstEmptyStand(), 1);
    EXPECT_EQ(stage->chainBreaks, 1) << "a refill breaks the score chain";
}

TEST_F(FloorObjectsTest, ARefillActsOncePerCallAndNotAtAllWithNothingEmpty) {
    // With this global set, the refill that does something is recorded as the medal pair 4, 1
    // further down.
    Global("medal4", 1);
    Floor(2);
    auto cabinet = Build<KCabinet>("cabinet1", "2", 0, 0, {300, 268});
    // The cabinet is still full, so a request for two jewels must leave no trace: no effect, no
    // broken chain, no medal step and no change in the count.
    cabinet->Refill(2);
    EXPECT_FALSE(cabinet->FindChild("fillefect", 2)) << "no effect";
    EXPECT_EQ(stage->chainBreaks, 0);
    EXPECT_TRUE(stage->medals.empty()) << "no medal step";
    EXPECT_EQ(KCabinet::GetMissingJewels(), 0);

    cabinet->TakeItem();
    // Two jewels asked for with one stand empty. One is placed and the count stops at 0 instead of
    // going below it; the medal step is counted per call and not per jewel.
    cabinet->Refill(2);
    EXPECT_EQ(cabinet->GetFirstEmptyStand(), -1);
    EXPECT_EQ(KCabinet::GetMissingJewels(), 0);
    EXPECT_TRUE(cabinet->FindChild("fillefect", 2));
    EXPECT_EQ(stage->medals, (std::vector<std::pair<int, int>>{{4, 1}})) << "one medal step for the call";
    cabinet->TakeItem();
    cabinet->Refill(1);
    // Counted by hand because FindChild would only tell that there is at least one. No time passes
    // between the two refills, so an effect that was not replaced would still be here.
    size_t effects = 0;
    for (const auto& [layer, child] : *cabinet->GetChildren())
        if (child->GetName() == str("fillefect")) ++effects;
    EXPECT_EQ(effects, 1u) << "a new refill's effect replaces the last";
}

TEST_F(FloorObjectsTest, TheSafeGlowsWhileAnyCabinetMissesAJewel) {
    Floor(2);
    auto safe = Build<KSafe>("safe", "", 0, 0, {0, 0});
    auto first = Build<KCabinet>("cabinet1", "1", 0, 0, {300, 268});
    auto second = Build<KCabinet>("cabinet2", "1", 0, 0, {700, 268});
    // The safe updates its highlight as time steps, so each change of the count is followed by a
    // step before the glow is checked.
    rig.Step();
    EXPECT_FALSE(safe->IsRequestHighlightShown());

    // One jewel taken from each cabinet brings the shared count to 2. The glow must outlast the
    // first delivery and end with the second.
    first->TakeItem();
    second->TakeItem();
    rig.Step();
    EXPECT_EQ(KCabinet::GetMissingJewels(), 2);
    EXPECT_TRUE(safe->IsRequestHighlightShown());
    // The highlight is centred on the safe's picture: (76 - 86) / 2 is -5 and (92 - 98) / 2 is -3.
    EXPECT_EQ(safe->GetRequestHighlightSprite()->GetPosition(), TVec2(-5, -3));

    // Each wants a delivery, which keeps it busy until its next step.
    const std::vector<std::shared_ptr<KRequest>> wanted = first->GetWantedItems();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted[0]->GetKind(), kRequestDelivery);
    EXPECT_TRUE(wanted[0]->IsPlayerBusy());
    // The delivery fills the empty stand at once, but the busy mark lasts until the next step;
    // until then the cabinet hands out nothing, although it has a jewel again.
    EXPECT_TRUE(first->GiveItem(wanted[0], false));
    EXPECT_TRUE(first->IsBusy());
    EXPECT_FALSE(first->TakeItem()) << "busy";
    rig.Step();
    EXPECT_FALSE(first->IsBusy());
    EXPECT_EQ(KCabinet::GetMissingJewels(), 1);
    EXPECT_TRUE(safe->IsRequestHighlightShown()) << "the second still misses its jewel";

    // This request is not one the cabinet issued. It is accepted because its kind is a delivery
    // and a stand is empty.
    EXPECT_TRUE(second->GiveItem(Request(kRequestDelivery), false));
    rig.Step();
    EXPECT_FALSE(safe->IsRequestHighlightShown());
    EXPECT_FALSE(second->GiveItem(Request(kRequestBag), false)) << "only deliveries";
    // With its stand filled again, the cabinet has nothing left to ask for.
    EXPECT_TRUE(second->GetWantedItems().empty());

    // Any cabinet that goes takes the count with it.
    second->TakeItem();
    // Both holders have to let go before the cabinet is destroyed: the map's list of children and
    // the local pointer reset on the next line.
    map->RemoveChild(second);
    second.reset();
    EXPECT_EQ(KCabinet::GetMissingJewels(), 0);
}

TEST_F(FloorObjectsTest, ACabinetGatesItsClicksAndItsJewels) {
    Floor(2);
    auto cabinet = Build<KCabinet>("cabinet1", "1", 0, 0, {300, 268});
    // Without zone globals, the lower half of the picture: x 200 to 299, y 208 to 267.
    EXPECT_TRUE(cabinet->HitTest(200, 208));
    EXPECT_TRUE(cabinet->HitTest(299, 267));
    EXPECT_FALSE(cabinet->HitTest(300, 250));
    EXPECT_FALSE(cabinet->HitTest(250, 268));
    EXPECT_FALSE(cabinet->HitTest(250, 207));

    EXPECT_TRUE(cabinet->OnMouseDown(250, 250));
    ASSERT_EQ(stage->actions.size(), 1u);
    // The cabinet's position plus the offsets from SetUp: 300 - 60 and 268 + 16.
    EXPECT_EQ(stage->actions[0].stand, TVec2(240, 284));
    EXPECT_EQ(stage->actions[0].target.lock(), cabinet);
    EXPECT_EQ(gCursorKind, kCursorPress);
    // A busy cabinet still answers the mouse move by changing the cursor, but returns false for
    // the press.
    cabinet->SetBusy(true);
    cabinet->OnMouseMove(250, 250);
    EXPECT_EQ(gCursorKind, kCursorNotAllowed);
    EXPECT_FALSE(cabinet->OnMouseDown(250, 250)) << "a busy cabinet leaves the press to what lies below";
    cabinet->SetBusy(false);

    // A dragged shop item it cannot use goes back to the shop's own drop.
    int drops = 0;
    // The first handler is called when an object takes the dragged item and the second when it is
    // handed back. Only the second is counted here.
    KShopDrag::BindShop(nullptr, [&] { ++drops; });
    KShopDrag::SetDraggedItem(kUpgradeBouquet);
    // The press counts as handled although the item was of no use. The list of actions stays at
    // one, so the player is not sent to the cabinet.
    EXPECT_TRUE(cabinet->OnMouseDown(250, 250));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(KShopDrag::GetDraggedItem(), KShopDrag::kNothing);
    EXPECT_EQ(stage->actions.size(), 1u);

    // The player carrying a delivery to a cabinet with an empty stand takes no jewel.
    Build<KCabinet>("cabinet2", "2", 0, 0, {700, 268})->TakeItem();
    // The pointer from Build was a temporary, and the map is what keeps the cabinet. It is found
    // again by its type and its number, 2.
    auto other = std::dynamic_pointer_cast<KCabinet>(map->GetMapObject(KMapObject::kTypeCabinet, 2));
    // The stage had no player until now. The refusal needs both conditions, a delivery in hand and
    // an empty stand; with empty hands the same cabinet gives its remaining jewel.
    stage->player = std::make_shared<TRecordingFloorPlayer>();
    stage->player->held = {kRequestDelivery};
    EXPECT_FALSE(other->TakeItem());
    stage->player->held = {};
    EXPECT_TRUE(other->TakeItem());

    // In the first lesson only the first step's cabinets take clicks, and the first stand keeps its
    // jewel.
    Floor(1);
    // Set on the stage that Floor has just made. The step is plain text, and the cabinet compares
    // it before accepting a press.
    stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
    stage->tutorial->step = "welcome";
    auto lesson = Build<KCabinet>("cabinet1", "2", 0, 0, {300, 268});
    EXPECT_TRUE(lesson->IsTutorialClickable());
    EXPECT_EQ(lesson->GetTutorialStep(), kServingCabinetStep);
    // "welcome" is not a cabinet step, so the press is refused even though the cabinet counts as
    // clickable in the tutorial.
    EXPECT_FALSE(lesson->OnMouseDown(250, 250));
    EXPECT_EQ(gCursorKind, kCursorNotAllowed);
    stage->tutorial->step = "click_cabinet";
    EXPECT_TRUE(lesson->OnMouseDown(250, 250));
    // The first take empties stand index 1. The second would empty index 0, the one kept for the
    // lesson, and returns null with a jewel still on show.
    EXPECT_TRUE(lesson->TakeItem());
    EXPECT_FALSE(lesson->TakeItem()) << "stand 1 keeps its jewel in the lesson";
    // The tutorial moves on 250 ms after the take and not at once; 300 ms is enough to pass that
    // delay.
    rig.RunFor(300);
    EXPECT_EQ(stage->tutorial->advances, 1) << "250 ms after the take";
}

// The keys are accepted under two conditions, checked one after the other: the thief's balloon
// must be showing, and the player must really hold keys. Until both are met the request is refused
// and the balloon stays.
TEST_F(FloorObjectsTest, TheKeysDriveTheThiefOffACabinetShowingItsBalloon) {
    Floor(8);
    auto cabinet = Build<KCabinet>("cabinet1", "1", 0, 0, {300, 268});
    stage->player = std::make_shared<TRecordingFloorPlayer>();
    EXPECT_FALSE(cabinet->GiveItem(Request(kRequestKeys), false)) << "no balloon asks for keys";
    cabinet->SetThiefBalloonVisible(true);
    const std::vector<std::shared_ptr<KRequest>> wanted = cabinet->GetWantedItems();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted[0]->GetKind(), kRequestKeys);
    EXPECT_FALSE(cabinet->GiveItem(wanted[0], false)) << "the player has no keys";
    // The same request that was refused a moment ago now goes through, as what the player holds is
    // looked up when the item is given.
    stage->player->held = {kRequestKeys};
    EXPECT_TRUE(cabinet->GiveItem(wanted[0], false));
    EXPECT_FALSE(cabinet->IsThiefBalloonVisible());
    // One successful visit hides the balloon, reports one ended disaster to the stage, marks the
    // player to skip his take and leaves the cabinet with a laser.
    EXPECT_EQ(stage->disastersLeft, 1);
    EXPECT_TRUE(stage->player->skipTake);
    EXPECT_TRUE(cabinet->GetLaser());

    // The customers waiting there show their balloons while the thief attacks.
    auto waiting = std::make_shared<TFloorCustomer>();
    stage->groups[1] = {waiting};
    cabinet->ShowThiefBubbles();
    EXPECT_TRUE(waiting->balloon);
    cabinet->HideThiefBubbles();
    EXPECT_FALSE(waiting->balloon);
}

TEST_F(FloorObjectsTest, ABagIsHitOnItsPictureWidenedByItsMargins) {
    Floor(1);
    auto table = Build<KTable>("chair2", "", 0, 0, {300, 400});
    const std::shared_ptr<KChair> chair = table->GetChairs()[0];
    // The point given lies 140 below the bag's top left corner: 100, 340 puts the bag at 100, 200.
    table->PlaceBag(TVec2(100, 340), chair);
    auto bag = std::dynamic_pointer_cast<KBag>(chair->FindChild("mybag", -1));
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->GetWorldPosition(), TVec2(100, 200));
    struct sPoint {
        int x, y;
        bool hit;
    };
    // The 40 x 30 picture covers x 100 to 139 and y 200 to 229. The first two points are its
    // opposite corners, and the other four each lie one pixel outside one edge.
    for (const sPoint& p : {sPoint{100, 200, true}, sPoint{139, 229, true}, sPoint{140, 210, false},
                            sPoint{120, 230, false}, sPoint{99, 210, false}, sPoint{120, 199, false}})
        EXPECT_EQ(bag->HitTest(p.x, p.y), p.hit) << p.x << ", " << p.y;
    bag->SetDisabled(true);
    EXPECT_TRUE(bag->HitTest(120, 210)) << "whatever the disabled flag says";

    // Set before the second bag is placed. A left margin of -5 moves that edge from 100 to 95, so
    // 95 hits and 94 misses.
    Global("zonebag_l", -5);
    table->PlaceBag(TVec2(100, 340), table->GetChairs()[1]);
    auto wider = std::dynamic_pointer_cast<KBag>(table->GetChairs()[1]->FindChild("mybag", -1));
    EXPECT_TRUE(wider->HitTest(95, 210));
    EXPECT_FALSE(wider->HitTest(94, 210));
}

TEST_F(FloorObjectsTest, TheAssistantIsHitInsideHisBoxToItsRightAndBottomEdges) {
    // These replace the place given in SetUp and must come before Floor and Build.
    Global("xtobin1", 600);
    Global("ytobin1", 300);
    // The left and top values are offsets from his position, 600 - 20 = 580 and 300 - 100 = 200,
    // while the right and bottom ones are floor coordinates, 660 and 320. Left and top belong to
    // the box; right and bottom do not.
    Global("v1_tobin_hit_x1", -20);
    Global("v1_tobin_hit_x2", 660);
    Global("v1_tobin_hit_y1", -100);
    Global("v1_tobin_hit_y2", 320);
    Floor(1);
    auto assistant = Build<KTobin>("tobin", "", 0, 0, {0, 0});
    struct sPoint {
        int x, y;
        bool hit;
    };
    for (const sPoint& p : {sPoint{580, 200, true}, sPoint{659, 319, true}, sPoint{660, 250, false},
                            sPoint{600, 320, false}, sPoint{579, 250, false}, sPoint{600, 199, false}})
        EXPECT_EQ(assistant->HitTest(p.x, p.y), p.hit) << p.x << ", " << p.y;

    // While the shop drags an item the plain cursor shows and the move is taken.
    EXPECT_FALSE(assistant->OnMouseMove(600, 250));
    EXPECT_EQ(gCursorKind, kCursorOver);
    KShopDrag::SetDraggedItem(kUpgradeSlippers);
    EXPECT_TRUE(assistant->OnMouseMove(600, 250));
    EXPECT_EQ(gCursorKind, kCursorNormal);
}

TEST_F(FloorObjectsTest, ATableSeatsOnlyAGroupItHasSeatsFor) {
    // A stored chair upgrade. The name carries the table's place, 300 and 400, so the table below
    // has to be built exactly there to find it.
    Global("chupg_300_400_1", 2);
    Floor(1);
    auto table = Build<KTable>("chair2", "", 0, 0, {300, 400});
    const std::vector<std::shared_ptr<KChair>> chairs = table->GetChairs();
    EXPECT_EQ(chairs[0]->GetUpgradeLevel(), 0);
    EXPECT_EQ(chairs[1]->GetUpgradeLevel(), 2) << "only the last chair takes the stored upgrade";

    std::vector<std::shared_ptr<KMapObject>> three;
    for (int i = 0; i < 3; ++i) {
        auto customer = std::make_shared<TFloorCustomer>();
        customer->SetPosition(TVec2(320 + 50 * i, 380));
        // The table has two chairs, so the third customer shares the first one's chair. The group
        // is too large by one.
        customer->chair = chairs[static_cast<size_t>(i % 2)];
        three.push_back(customer);
    }
    // Both the question and the action refuse the group, and the free seats stay at 2, so nothing
    // is taken before the size is checked.
    EXPECT_FALSE(chairs[0]->CanSeatGroup(three));
    EXPECT_FALSE(table->PlaySitEffects(three));
    EXPECT_EQ(table->GetFreeSeats(), 2) << "a refused group takes no seat";

    // The same customers without the last, which makes exactly as many as there are seats.
    const std::vector<std::shared_ptr<KMapObject>> two(three.begin(), three.end() - 1);
    EXPECT_TRUE(chairs[0]->CanSeatGroup(two));
    EXPECT_TRUE(table->PlaySitEffects(two));
    EXPECT_EQ(table->GetFreeSeats(), 0);
    const auto& holders = table->GetSeatEffectHolders();
    // The holders have more slots than this table has chairs; the slot of a seat not taken stays
    // empty.
    ASSERT_TRUE(holders[0] && holders[1]);
    EXPECT_FALSE(holders[2]);
    // Each seated customer gets a holder, but only the one on the upgraded chair has effects in
    // it, two of them.
    EXPECT_TRUE(holders[0]->GetChildren()->empty()) << "a plain chair plays no fireworks";
    EXPECT_EQ(holders[1]->GetChildren()->size(), 2u) << "the upgraded chair plays both";
    // 100 above the second customer, who was put at 370, 380.
    EXPECT_EQ(holders[1]->GetWorldPosition(), TVec2(370, 280));
    EXPECT_EQ(rig.Script()->GetGlobalString("last_fx_folder"), str("animations/fluidfx/customersit/"));
    // One step beyond the two seconds, so that the step in which the time runs out has been
    // played.
    rig.RunFor(2000 + TGameRig::kStep);
    EXPECT_FALSE(table->GetSeatEffectHolders()[1]) << "cleared 2 s later";
}

TEST_F(FloorObjectsTest, TheAssistantTakesEveryBagAndKeepsAskingForThem) {
    Floor(1);
    auto assistant = Build<KTobin>("tobin", "", 0, 0, {0, 0});
    auto table = Build<KTable>("chair3", "", 0, 0, {300, 400});
    stage->player = std::make_shared<TRecordingFloorPlayer>();
    std::vector<std::shared_ptr<KBag>> bags;
    for (const std::shared_ptr<KChair>& chair : table->GetChairs()) {
        // The 140 added here cancels the 140 that PlaceBag takes off, so each bag ends up exactly
        // at its chair's position.
        table->PlaceBag(chair->GetWorldPosition() + TVec2(0, 140), chair);
        bags.push_back(std::dynamic_pointer_cast<KBag>(chair->FindChild("mybag", -1)));
    }
    EXPECT_TRUE(table->HasBagOnChair());
    // The qualified name calls the base version and passes by KTobin's own, which acts as a visit:
    // it hides the highlight and may start an animation. This way the requests are counted without
    // disturbing him.
    ASSERT_EQ(assistant->KMapObject::GetWantedItems().size(), 3u);

    // A click on a chair holding a bag sends the player beside the table.
    Global("v1_table_stand_y", 50);
    ASSERT_TRUE(table->OnMouseDown(305, 376));
    ASSERT_EQ(stage->actions.size(), 1u);
    // Half the table's width to the left of its position and the offset below it: 300 - 206 / 2 =
    // 197 and 400 + 50 = 450.
    EXPECT_EQ(stage->actions[0].stand, TVec2(197, 450));
    // The player is sent to the bag itself and not to the table that received the click.
    EXPECT_EQ(stage->actions[0].target.lock(), bags[0]);

    for (const std::shared_ptr<KBag>& bag : bags) {
        const std::shared_ptr<KCarryingItem> item = bag->TakeItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetType(), kRequestBag);
        EXPECT_FALSE(bag->TakeItem()) << "once";
    }
    // No group was seated here, so the table still had its three seats free. Each bag taken gives
    // one back regardless, and the sum is 6, more than there are chairs.
    EXPECT_EQ(table->GetFreeSeats(), 6) << "three seats back";
    EXPECT_TRUE(assistant->IsHighlightVisible());
    // A bag that was taken stays a child of its chair until the next step.
    rig.Step();
    EXPECT_FALSE(table->HasBagOnChair()) << "the bags left their chairs";

    // The player brings two and then one more.
    stage->player->held = {kRequestBag, kRequestBag};
    // This is KTobin's own version, called as the player arrives. With both hands full of bags it
    // starts "clean" and hides the highlight, and it still returns all three requests.
    std::vector<std::shared_ptr<KRequest>> wanted = assistant->GetWantedItems();
    EXPECT_EQ(assistant->GetAnimation()->GetAnimationName(), str("clean"));
    EXPECT_FALSE(assistant->IsHighlightVisible());
    ASSERT_EQ(wanted.size(), 3u);
    // The second argument marks the last item of a visit. It is false for the first of the two
    // bags and true for the second, and the score's pop-up follows it.
    EXPECT_TRUE(assistant->GiveItem(wanted[0], false));
    EXPECT_TRUE(assistant->GiveItem(wanted[1], true));
    // A second's wait sets the third bag's effect apart from the first two, so their ends can be
    // told apart below.
    rig.RunFor(1000);
    EXPECT_TRUE(assistant->GiveItem(wanted[2], true));
    ASSERT_EQ(stage->scores.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stage->scores[i].kind, kScoreBagOfJewels);
        EXPECT_EQ(stage->scores[i].index, 0);
        // His position, 170, 318, moved 90 to the right.
        EXPECT_EQ(stage->scores[i].at, TVec2(260, 318));
    }
    EXPECT_FALSE(stage->scores[0].show);
    EXPECT_TRUE(stage->scores[1].show) << "the pop-up for the last bag of the visit";
    EXPECT_EQ(assistant->KMapObject::GetWantedItems().size(), 3u) << "his requests stay";

    // Each effect goes 3 s after its own start.
    size_t effects = assistant->GetChildren()->size();
    // The first two effects are now just over 3 s old and the third just over 2 s, so two children
    // go here and the last after another second.
    rig.RunFor(2000 + TGameRig::kStep);
    EXPECT_EQ(assistant->GetChildren()->size(), effects - 2);
    rig.RunFor(1000);
    EXPECT_EQ(assistant->GetChildren()->size(), effects - 3);

    // The floor's look at what is wanted acts on him as a visit does: the highlight goes, and a
    // player with a hand free sees no "clean".
    stage->player->held = {};
    assistant->GetAnimation()->PlayAnimation("idle");
    assistant->SetHighlightVisible(true);
    stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
    stage->tutorial->step = "click_bag";
    // Looks like a plain question, but it asks him through his own GetWantedItems, so it hides his
    // highlight and advances the tutorial as well.
    EXPECT_TRUE(map->IsRequestedByAnyObject(kRequestBag, kAnySubtype));
    EXPECT_FALSE(assistant->IsHighlightVisible());
    EXPECT_EQ(stage->tutorial->advances, 1);
    EXPECT_EQ(assistant->GetAnimation()->GetAnimationName(), str("idle"));
}

TEST_F(FloorObjectsTest, TheAssistantHandsOutTheKeysAndInVenueFiveDeliveries) {
    Floor(1);
    // Called before there is an assistant to show the balloon. It is not remembered for him: the
    // one built next has no keys to give until the call is repeated.
    map->ShowTobinDisasterBubble(true);
    auto assistant = Build<KTobin>("tobin", "", 0, 0, {0, 0});
    EXPECT_FALSE(assistant->TakeItem());
    map->ShowTobinDisasterBubble(true);
    // The balloon hangs on the map and not on the assistant.
    EXPECT_EQ(assistant->GetDisasterBalloon()->GetParent(), map);
    stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
    stage->tutorial->step = "click_tobinn";
    const std::shared_ptr<KCarryingItem> keys = assistant->TakeItem();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->GetType(), kRequestKeys);
    EXPECT_EQ(stage->tutorial->advances, 1);
    // Handing out the keys leaves the balloon up; taking them does not end the disaster by itself.
    EXPECT_TRUE(assistant->IsDisasterBalloonVisible()) << "the player hides it";

    Floor(49);
    // On a venue 5 floor the same name builds an assistant who is king, and who also does the
    // safe's work of handing out deliveries.
    auto king = Build<KTobin>("tobin", "", 0, 0, {0, 0});
    auto cabinet = Build<KCabinet>("cabinet", "1", 0, 1, {300, 300});
    EXPECT_TRUE(king->IsKing());
    EXPECT_FALSE(king->TakeItem()) << "every cabinet full";
    // One empty stand is enough to turn his refusal into a delivery.
    cabinet->TakeItem();
    const std::shared_ptr<KCarryingItem> delivery = king->TakeItem();
    ASSERT_TRUE(delivery);
    EXPECT_EQ(delivery->GetType(), kRequestDelivery);
    map->ShowTobinDisasterBubble(true);
    // The cabinet's stand is still empty, so both items are on offer here, and the keys win.
    EXPECT_EQ(king->TakeItem()->GetType(), kRequestKeys) << "the keys first";
    stage->player = std::make_shared<TRecordingFloorPlayer>();
    // A held bag is the situation that makes him play "clean" in venue 1; in venue 5 it must not.
    stage->player->held = {kRequestBag};
    king->GetWantedItems();
    EXPECT_NE(king->GetAnimation()->GetAnimationName(), str("clean")) << "never in venue 5";
}

TEST_F(FloorObjectsTest, TheSafeHandsANewDeliveryOnEveryVisit) {
    Floor(1);
    auto safe = Build<KSafe>("safe", "", 0, 0, {0, 0});
    stage->tutorial = std::make_shared<TRecordingFloorTutorial>();
    stage->tutorial->step = "click_safe";
    const std::shared_ptr<KCarryingItem> first = safe->TakeItem();
    const std::shared_ptr<KCarryingItem> second = safe->TakeItem();
    ASSERT_TRUE(first && second);
    // Two separate objects. The safe is not used up by a take: it stays enabled and shows its
    // normal picture.
    EXPECT_NE(first, second);
    for (const auto& item : {first, second}) {
        EXPECT_EQ(item->GetType(), kRequestDelivery);
        EXPECT_EQ(item->GetSubtype(), -1);
        EXPECT_EQ(item->GetCount(), -1);
    }
    EXPECT_TRUE(safe->IsEnabled());
    EXPECT_EQ(safe->GetCurrentSprite(), safe->GetNormalSprite());
    // Each take reports the step that comes after the safe, so two takes in a row report it twice.
    EXPECT_EQ(stage->tutorial->reported, (std::vector<str>{"click_cabinet", "click_cabinet"}));
    EXPECT_TRUE(safe->IsTutorialClickable());
    EXPECT_EQ(safe->GetTutorialStep(), kSafeStep);

    rig.Draw();
    // 500, 80 lies on the safe, whose 76 x 92 picture starts at 474, 40.
    EXPECT_FALSE(safe->OnMouseMove(500, 80));
    EXPECT_EQ(gCursorKind, kCursorOver);
    KShopDrag::SetDraggedItem(kUpgradeOneJewel);
    EXPECT_TRUE(safe->OnMouseMove(500, 80)) << "taken while the shop drags";
    EXPECT_EQ(gCursorKind, kCursorNormal);
}

TEST_F(FloorObjectsTest, TheFloorGivesBackWhatWasTakenOnce) {
    Floor(1);
    // Built by hand and not by the factory, so the test adds it to the map and creates its
    // pictures itself.
    auto once = std::make_shared<KMapObjectGrab>(4, "elements/venues/venue1/safe", "elements/bagjewel");
    map->AddChild(once, 0);
    once->CreateVisuals(nullptr);
    // With this set, the first take leaves the object both taken and disabled, and a second take
    // returns null.
    once->SetTakeOnce(true);
    EXPECT_TRUE(once->TakeItem());
    EXPECT_TRUE(once->IsTaken());
    EXPECT_TRUE(once->IsDisabled());
    EXPECT_FALSE(once->TakeItem()) << "taken";
    EXPECT_FALSE(once->GiveItem(Request(kRequestDelivery), false)) << "not 100 ms yet";
    // The way back through the floor is not bound to the 100 ms that still hold off GiveItem. Both
    // the taken and the disabled mark are cleared.
    map->ResetHighlights(kRequestDelivery, kAnySubtype);
    EXPECT_FALSE(once->IsTaken());
    EXPECT_FALSE(once->IsDisabled());

    once->TakeItem();
    // Switched off, the floor's reset passes the object by, and it stays taken until something is
    // given to it.
    once->SetResettable(false);
    map->ResetHighlights(kRequestDelivery, kAnySubtype);
    EXPECT_TRUE(once->IsTaken());
    rig.RunFor(100 + TGameRig::kStep);
    // A jewel request this time, where a delivery was refused earlier: what decides is the time
    // since the take and not the kind.
    EXPECT_TRUE(once->GiveItem(Request(kRequestJewel), false)) << "any request, 100 ms on";
    EXPECT_FALSE(once->IsTaken());
}

TEST_F(FloorObjectsTest, AChairTakesTheUpgradesThatRaiseItAndHandsBackTheRest) {
    // Above the highest chair level, so the stored value has to be brought down to 3.
    Global("chupg_300_400_1", 4);
    Floor(1);
    auto table = Build<KTable>("chair2", "", 0, 0, {300, 400});
    const std::shared_ptr<KChair> plain = table->GetChairs()[0];
    const std::shared_ptr<KChair> stored = table->GetChairs()[1];
    EXPECT_EQ(stored->GetUpgradeLevel(), 3) << "a stored 4 is the throne";
    EXPECT_EQ(stored->GetImagePath(), str("elements/venues/venue1/chairs/chair3"));
    EXPECT_EQ(stored->GetHighlightImage()->GetWorldPosition(), stored->GetChairImage()->GetWorldPosition());

    int cancels = 0, drops = 0;
    KShopDrag::BindShop([&] { ++cancels; }, [&] { ++drops; });
    const TVec2 at = plain->GetChairImage()->GetWorldPosition();
    // A plain chair's highlight sits 5 below the chair's picture, and the throne's at the same
    // point. The upgrade therefore has to move it as well as change the picture.
    EXPECT_EQ(plain->GetHighlightImage()->GetWorldPosition(), at + TVec2(0, 5));
    KShopDrag::SetDraggedItem(kUpgradeThrone);
    // A press with a throne on the cursor raises the chair from 0 to 3 in one go. The item counts
    // as used, so the first handler runs and the second does not.
    EXPECT_TRUE(plain->OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y)));
    EXPECT_EQ(plain->GetUpgradeLevel(), 3) << "straight to the throne";
    EXPECT_EQ(plain->GetImagePath(), str("elements/venues/venue1/chairs/chair3"));
    EXPECT_EQ(plain->GetHighlightImage()->GetWorldPosition(), at) << "5 up again";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(KShopDrag::GetDraggedItem(), KShopDrag::kNothing);
    // The fireworks' count goes to their script as a number, and to the effect itself.
    ASSERT_TRUE(plain->GetFireworks() && plain->GetFireworks()->GetFx());
    // The count is read in two places, the system's own capacity and the variable in its script,
    // because the script file written in SetUp sets a small one, 4.
    TLuaParticleSystem& fireworks = plain->GetFireworks()->GetFx()->GetSystem();
    EXPECT_EQ(fireworks.GetCollection().GetCapacity(), KChair::kFireworksParticles);
    lua_State* L = fireworks.GetLuaState();
    ASSERT_TRUE(L);
    // Pushes the value on the Lua stack; the pop after the check takes it off again and leaves the
    // stack as it was.
    lua_getglobal(L, "gNumParticles");
    EXPECT_EQ(lua_tonumber(L, -1), KChair::kFireworksParticles);
    lua_pop(L, 1);

    // An upgrade that does not raise the chair still plays, and goes back to the shop.
    KShopDrag::SetDraggedItem(kUpgradeCushion);
    plain->ApplyShopItem();
    EXPECT_EQ(plain->GetUpgradeLevel(), 3);
    EXPECT_EQ(drops, 1);
    KShopDrag::SetDraggedItem(kUpgradeTea);
    plain->ApplyShopItem();
    EXPECT_EQ(drops, 2) << "a customers' item";

    // A click on an occupied chair reaches its customer, whatever the shop drags.
    auto sitting = std::make_shared<TFloorCustomer>();
    // The chair takes a weak pointer, as the call that frees it later shows, so the local one
    // keeps the customer alive meanwhile.
    plain->SetCustomer(sitting);
    // An armchair would not raise this throne anyway, but the press does not get that far: the
    // customer takes it and the item stays on the cursor.
    KShopDrag::SetDraggedItem(kUpgradeArmchair);
    EXPECT_TRUE(table->OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y)));
    EXPECT_EQ(sitting->clicks, 1);
    EXPECT_EQ(KShopDrag::GetDraggedItem(), kUpgradeArmchair);
    EXPECT_FALSE(table->OnMouseDown(30, 30)) << "nothing outside the chairs";

    // The upgrade targets: free chairs the item still raises.
    table->ShowChairUpgradeTargets(kUpgradeThrone);
    EXPECT_FALSE(plain->GetUpgradeHighlight()) << "occupied";
    EXPECT_FALSE(stored->GetUpgradeHighlight()) << "a throne already";
    // An empty pointer frees the seat. The plain highlight looks only at whether a chair is free,
    // so this throne lights up now, unlike the upgrade highlight.
    plain->SetCustomer(std::weak_ptr<KMapObject>());
    table->HighlightFreeChairs();
    EXPECT_TRUE(plain->IsHighlightVisible());
    table->ClearChairHighlights();
    EXPECT_FALSE(plain->IsHighlightVisible());
}

// A chair item carried over the floor lights each free chair it still raises: the cushion a plain
// chair only, the armchair up to the cushioned one, the throne all but the throne.
TEST_F(FloorObjectsTest, ChairItemsLightTheFreeChairsTheyStillRaise) {
    Floor(1);
    auto table = Build<KTable>("chair2", "", 0, 0, {300, 400});
    const std::shared_ptr<KChair> chair = table->GetChairs()[0];
    // Handlers that do nothing: this test looks at the chairs and not at what the shop is told.
    KShopDrag::BindShop([] {}, [] {});
    // The rows build on each other. The one chair goes from level 0 to 1 to 2, so their order
    // cannot be changed.
    const struct {
        int raisedWith; // 0: as built
        int level;
        // Whether the chair lights up for the cushion, the armchair and the throne, in that order.
        bool five, six, seven;
    } cases[] = {{0, 0, true, true, true},
                 {kUpgradeCushion, 1, false, true, true},
                 {kUpgradeArmchair, 2, false, false, true}};
    for (const auto& c : cases) {
        if (c.raisedWith) {
            KShopDrag::SetDraggedItem(c.raisedWith);
            chair->ApplyShopItem();
        }
        ASSERT_EQ(chair->GetUpgradeLevel(), c.level);
        for (const auto& [item, lit] :
             {std::pair{kUpgradeCushion, c.five}, std::pair{kUpgradeArmchair, c.six},
              std::pair{kUpgradeThrone, c.seven}}) {
            table->ShowChairUpgradeTargets(item);
            EXPECT_EQ(static_cast<bool>(chair->GetUpgradeHighlight()), lit)
                << item << " on level " << c.level;
            // Cleared after each item, so that a highlight left from one cannot pass for the next.
            table->ClearChairHighlights();
            EXPECT_FALSE(chair->GetUpgradeHighlight());
        }
    }
}

// A cabinet item dropped on a cabinet: what it is taken for at once, and what the cabinet has after
// the upgrade's time.
struct sCabinetDropCase {
    const char* what;
    // The text of the map entry, which is the number of stands the cabinet starts with.
    const char* size;
    int emptied; // jewels taken before the drop
    int item;
    int delay; // "delayupgcab_<item>", -1 for none
    // Whether the cabinet uses the item. If not, the item goes back through the shop's second
    // handler and nothing is scored.
    bool taken;
    int sizeAfter;
    int filledAfter;
    int scoreKind; // 0 for none
    // Tells which item was used and not how many jewels it placed: the casket scores 3 though it
    // refills two stands.
    int scoreIndex;
};

// GoogleTest finds this by the argument's type and prints the label; without it a failed case
// would show the struct's raw bytes.
void PrintTo(const sCabinetDropCase& c, std::ostream* os) {
    *os << c.what;
}

// Joins the floor fixture with the parameter, so each case runs with the globals and pictures of
// FloorObjectsTest.
class CabinetDropTest : public FloorObjectsTest, public ::testing::WithParamInterface<sCabinetDropCase> {};

TEST_P(CabinetDropTest, TakesItsItemsAndFinishesOnTime) {
    const sCabinetDropCase& c = GetParam();
    // With -1 the global is left unset, and the upgrade then finishes on the next step.
    if (c.delay >= 0) Global(str::Printf("delayupgcab_%d", c.item).CStr(), c.delay);
    Floor(2);
    auto cabinet = Build<KCabinet>("cabinet1", c.size, 0, 0, {300, 268});
    // Stands are emptied from the last one down, so one jewel taken from two stands leaves the
    // second empty.
    for (int i = 0; i < c.emptied; ++i)
        cabinet->TakeItem();
    const int missingBefore = KCabinet::GetMissingJewels();
    int cancels = 0, drops = 0;
    KShopDrag::BindShop([&] { ++cancels; }, [&] { ++drops; });
    KShopDrag::SetDraggedItem(c.item);
    EXPECT_TRUE(cabinet->OnMouseDown(250, 250));
    // Exactly one of the two handlers runs, once, and in both cases nothing is left on the cursor.
    EXPECT_EQ(cancels, c.taken ? 1 : 0);
    EXPECT_EQ(drops, c.taken ? 0 : 1);
    EXPECT_EQ(KShopDrag::GetDraggedItem(), KShopDrag::kNothing);
    EXPECT_TRUE(stage->actions.empty()) << "the player is not sent";

    // The delay plus 100 ms for the steps around it. A missing delay counts as 0 here, not as -1.
    rig.RunFor(std::max(c.delay, 0) + 100);
    EXPECT_FALSE(cabinet->IsBusy());
    EXPECT_EQ(cabinet->GetSize(), c.sizeAfter);
    int filled = 0;
    for (const auto& jewel : cabinet->GetJewels())
        filled += jewel->IsVisible() ? 1 : 0;
    EXPECT_EQ(filled, c.filledAfter);
    // This is the only cabinet on the floor, so the shared count must equal its empty stands.
    // After the casket on three empty stands that is 3 - 2 = 1.
    EXPECT_EQ(KCabinet::GetMissingJewels(), c.sizeAfter - c.filledAfter)
        << "missing before: " << missingBefore;
    if (c.scoreKind == 0) {
        EXPECT_TRUE(stage->scores.empty());
    } else {
        ASSERT_EQ(stage->scores.size(), 1u);
        EXPECT_EQ(stage->scores[0].kind, c.scoreKind);
        EXPECT_EQ(stage->scores[0].index, c.scoreIndex);
        EXPECT_EQ(stage->scores[0].at, TVec2(300, 268));
    }
    EXPECT_FALSE(cabinet->FindChild("cab_speed_clock", -1));
    EXPECT_FALSE(cabinet->GetUpgradingEffect());
}

// An upgrade also fills what was empty: one stand with its jewel gone becomes two full stands with
// item 8. A refill on a full cabinet is still taken and scored, while an upgrade beyond three
// stands is handed back.
INSTANTIATE_TEST_SUITE_P(
    Items, CabinetDropTest,
    ::testing::Values(sCabinetDropCase{"item 11 on one stand", "1", 0, kUpgradeSilverStand, 5000, true, 2, 2,
                                       kScoreCabinetUpgrade, 2},
                      sCabinetDropCase{"item 8 without its delay finishes on the next step", "1", 1,
                                       kUpgradeBronzeStand, -1, true, 2, 2, kScoreCabinetUpgrade, 1},
                      sCabinetDropCase{"item 12 from two stands, the second empty", "2", 1, kUpgradeGoldStand,
                                       1000, true, 3, 3, kScoreCabinetUpgrade, 3},
                      sCabinetDropCase{"item 12 on three stands is handed back", "3", 0, kUpgradeGoldStand,
                                       1000, false, 3, 3, 0, 0},
                      sCabinetDropCase{"item 15 refills two of three empty stands", "3", 3, kUpgradeCasket,
                                       -1, true, 3, 2, kScoreCabinetRefill, 3},
                      sCabinetDropCase{"item 14 refills two", "3", 2, kUpgradeTwoJewels, -1, true, 3, 3,
                                       kScoreCabinetRefill, 2},
                      sCabinetDropCase{"item 13 on a full cabinet scores all the same", "2", 0,
                                       kUpgradeOneJewel, -1, true, 2, 2, kScoreCabinetRefill, 1}),
    [](const ::testing::TestParamInfo<sCabinetDropCase>& info) {
        // Test names may hold only letters, digits and underscores, so the case is named by its
        // index; the readable label has spaces and commas.
        return "case" + std::to_string(info.index);
    });

TEST_F(FloorObjectsTest, ACabinetUpgradeRunsItsBarAndEffectsAndTakesNoSecondItem) {
    // Long enough to look at the cabinet at three moments: at the drop, after about a second and
    // after the end.
    Global("delayupgcab_11", 5000);
    Floor(2);
    auto cabinet = Build<KCabinet>("cabinet1", "1", 0, 0, {300, 268});
    int cancels = 0, drops = 0;
    KShopDrag::BindShop([&] { ++cancels; }, [&] { ++drops; });
    KShopDrag::SetDraggedItem(kUpgradeSilverStand);
    ASSERT_TRUE(cabinet->OnMouseDown(250, 250));
    EXPECT_TRUE(cabinet->IsBusy());
    EXPECT_EQ(cabinet->GetPendingUpgrade(), kUpgradeSilverStand);
    const auto clock = std::dynamic_pointer_cast<KClockAnim>(cabinet->FindChild("cab_speed_clock", -1));
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->GetDuration(), 5000);
    // Relative to the cabinet's bottom right corner: half of its 100 width to the left and its
    // full height of 120 up.
    EXPECT_EQ(clock->GetPosition(), TVec2(-50, -120)) << "centred over the top edge";
    ASSERT_TRUE(cabinet->GetApplyEffect());
    // The middle of the picture, 300 - 50 and 268 - 60. The second effect appears at the same
    // point, but only later, so it is checked after 1100 ms.
    EXPECT_EQ(cabinet->GetApplyEffect()->GetWorldPosition(), TVec2(250, 208));
    EXPECT_FALSE(cabinet->GetUpgradingEffect());
    rig.RunFor(1100);
    ASSERT_TRUE(cabinet->GetUpgradingEffect());
    EXPECT_EQ(cabinet->GetUpgradingEffect()->GetWorldPosition(), TVec2(250, 208));

    // A delivery from the safe meanwhile clears its own busy mark on the next step, and the
    // cabinet still takes no second upgrade.
    cabinet->HideJewel(0);
    EXPECT_TRUE(cabinet->GiveItem(Request(kRequestDelivery), false));
    rig.Step();
    // The delivery and the upgrade each keep the cabinet busy for themselves. The step ends the
    // delivery's mark and must not end the upgrade's.
    EXPECT_TRUE(cabinet->IsBusy()) << "still upgrading";
    KShopDrag::SetDraggedItem(kUpgradeBronzeStand);
    // Unlike an item of the wrong kind, which is handed back to the shop, this one is not touched:
    // the press returns false and neither handler runs.
    EXPECT_FALSE(cabinet->OnMouseDown(250, 250));
    EXPECT_EQ(KShopDrag::GetDraggedItem(), kUpgradeBronzeStand) << "the item stays with the shop";
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(cabinet->TakeItem()) << "hands out nothing while upgrading";
    KShopDrag::SetDraggedItem(KShopDrag::kNothing);

    // With the 1100 ms above this makes just over 5100 ms, past the upgrade's 5000.
    rig.RunFor(4000);
    EXPECT_FALSE(cabinet->IsBusy());
    EXPECT_EQ(cabinet->GetSize(), 2);
    EXPECT_FALSE(cabinet->GetUpgradingEffect());
    ASSERT_EQ(stage->scores.size(), 1u);
    EXPECT_EQ(stage->scores[0].index, 2);
}

TEST_F(FloorObjectsTest, CabinetsGlowOnlyForTheItemsTheyCanTake) {
    Floor(2);
    auto one = Build<KCabinet>("cabinet1", "1", 0, 0, {300, 268});
    auto three = Build<KCabinet>("cabinet2", "3", 0, 0, {700, 268});
    const struct {
        // False asks which cabinets can grow, true which have an empty stand to refill.
        bool refill;
        bool emptyInThree;
        // The expected glow of the one-stand cabinet, which stays full throughout: it lights up
        // for upgrades and not for refills.
        bool one;
        bool three;
    } cases[] = {
        {false, false, true, false},
        {true, false, false, false},
        {true, true, false, true},
        {false, true, true, false},
    };
    for (const auto& c : cases) {
        // Takes a jewel only while the cabinet is full. The stand emptied in the third row stays
        // empty for the fourth, which shows that an empty stand does not make three stands
        // upgradable.
        if (c.emptyInThree && three->GetFirstEmptyStand() == -1) three->TakeItem();
        one->ShowUpgradeHighlight(c.refill);
        three->ShowUpgradeHighlight(c.refill);
        EXPECT_EQ(static_cast<bool>(one->GetUpgradeHighlight()), c.one) << c.refill;
        EXPECT_EQ(static_cast<bool>(three->GetUpgradeHighlight()), c.three) << c.refill;
        if (one->GetUpgradeHighlight())
            EXPECT_EQ(one->GetUpgradeHighlight()->GetParent(), one->GetNormalSprite());
        one->RemoveUpgradeHighlight();
        three->RemoveUpgradeHighlight();
        EXPECT_FALSE(one->GetUpgradeHighlight());
    }
}

// The venues' exact-position rules, each a table tried in order.

TEST(FloorObjectRules, ACabinetsStandPointDependsOnVenueLevelAndPlace) {
    // The result is a pair of name endings: SetUp's x_off_std_cab_1 is the global for the ending
    // "1". x and y have their own, because they can differ, as "2" and "2_3" do in venue 2.
    struct sCase {
        int venue, level;
        TVec2 at;
        // The cabinet's number. It matters in venue 1, where number 4 has an ending of its own at
        // a place that otherwise gives "1".
        int number;
        const char* x;
        const char* y;
    };
    // Neighbouring rows change one thing at a time: x 170 against 180 on level 8, level 8 against
    // 6 at the same place, y 230 against 231 in venue 3.
    const sCase cases[] = {
        {1, 8, {170, 268}, 1, "1_2", "1_2"},  {1, 8, {180, 268}, 1, "1_1", "1_1"},
        {1, 6, {170, 268}, 1, "1", "1"},      {1, 6, {170, 268}, 4, "1_4", "1_4"},
        {2, 14, {495, 594}, 1, "2", "2_3"},   {2, 14, {494, 594}, 1, "2", "2_3"},
        {2, 14, {500, 300}, 1, "2_2", "2_2"}, {2, 14, {240, 206}, 1, "2_4", "2_4"},
        {2, 14, {700, 300}, 1, "2", "2"},     {3, 26, {390, 630}, 1, "3_1", "3_1"},
        {3, 26, {600, 500}, 1, "3", "3"},     {3, 26, {400, 230}, 1, "3_2", "3_2"},
        {3, 26, {400, 231}, 1, "3_1", "3_1"}, {4, 40, {1, 1}, 1, "4_1", "4_1"},
        {4, 40, {760, 330}, 1, "4_2", "4_2"}, {4, 40, {340, 330}, 1, "4_1", "4_1"},
        {5, 50, {1, 1}, 1, "5_1", "5_1"},
    };
    for (const sCase& c : cases) {
        str x, y;
        ASSERT_TRUE(KCabinet::StandPointSuffixes(c.venue, c.level, c.at, c.number, x, y)) << c.venue;
        EXPECT_EQ(x, str(c.x)) << c.venue << " " << c.at.x << "," << c.at.y;
        EXPECT_EQ(y, str(c.y)) << c.venue << " " << c.at.x << "," << c.at.y;
    }
    str x, y;
    // A venue without rules returns false, so a caller has to check the result before using the
    // two endings.
    EXPECT_FALSE(KCabinet::StandPointSuffixes(6, 61, TVec2(0, 0), 1, x, y));
}

TEST(FloorObjectRules, ACabinetBlocksTheWalkByVenueAndPlace) {
    struct sCase {
        int venue;
        TVec2 at;
        bool upgraded;
        bool blocks;
        // Left at its defaults in the rows that do not block, where it is not compared.
        KCabinet::sWalkBlock block;
    };
    // The position is the bottom right corner, so with 144 x 120 a cabinet at 300, 268 starts at
    // 156, 148. Venues 4 and 5 bring the top left in by 20 and 40, to 176, 188 in the first case.
    // At x -10 the right edge is raised to 0.
    const sCase cases[] = {
        {1, {300, 268}, false, true, {4, 1, {156, 148}, {300, 268}}},
        {1, {-10, 268}, true, true, {4, 1, {-154, 148}, {0, 268}}},
        {2, {300, 200}, false, true, {2, 1, {156, 80}, {300, 200}}},
        {2, {300, 200}, true, false, {}},
        {2, {500, 200}, false, false, {}},
        {2, {700, 300}, false, true, {3, 1, {556, 180}, {700, 300}}},
        {3, {400, 300}, false, false, {}},
        {4, {300, 268}, true, true, {1, 1, {176, 188}, {300, 268}}},
        {5, {430, 460}, false, true, {3, 1, {306, 380}, {430, 460}}},
        {5, {431, 460}, false, true, {1, 1, {307, 380}, {431, 460}}},
        {6, {300, 268}, false, false, {}},
    };
    for (const sCase& c : cases) {
        KCabinet::sWalkBlock block;
        // The size is that of the two-stand picture and is the same in each row, so differences
        // come from venue, place and upgrade alone.
        const bool blocks = KCabinet::WalkBlockFor(c.venue, c.at, 144, 120, c.upgraded, block);
        SCOPED_TRACE(testing::Message() << "venue " << c.venue << " at " << c.at.x << "," << c.at.y);
        ASSERT_EQ(blocks, c.blocks);
        if (!blocks) continue;
        EXPECT_EQ(block.extraColumns, c.block.extraColumns);
        EXPECT_EQ(block.extraRows, c.block.extraRows);
        EXPECT_EQ(block.topLeft, c.block.topLeft);
        EXPECT_EQ(block.bottomRight, c.block.bottomRight);
    }
}

TEST(FloorObjectRules, ATableBlocksTheWalkByVenueAndPlace) {
    // No floor is needed: the rule is static and reads its offsets from the globals, so a bare rig
    // is enough.
    TGameRig rig("tablerules");
    // In venue 3 the 10 goes right and up: a table at 840, 300 starts at 850, 290. At 840, 555 the
    // 7 is added as well, which gives 857, 545.
    KGameGlobal::GetInstance()->SetGlobal("offset_table_block3", "10");
    KGameGlobal::GetInstance()->SetGlobal("offset_table_block3x", "7");
    // The sapphire salon's offsets as its floor file sets them.
    KGameGlobal::GetInstance()->SetGlobal("offset_table_block4x", "13");
    KGameGlobal::GetInstance()->SetGlobal("offset_table_block4y", "-1");
    KGameGlobal::GetInstance()->SetGlobal("offset_table_block4xend", "33");
    KGameGlobal::GetInstance()->SetGlobal("offset_table_block4yend", "25");
    struct sCase {
        int venue;
        TVec2 at;
        int chairs;
        bool blocks;
        KTable::sWalkBlock block;
    };
    // One size for each row, even those with three chairs, so the number of chairs acts only
    // through the rules.
    const TVec2 size(150, 64);
    // A table's position is its top left corner, unlike a cabinet's. Venue 1 narrows the block by
    // 40 on the left and 60 on the right: at 300 with a width of 150 it runs from 340 to 390.
    const sCase cases[] = {
        {1, {300, 400}, 2, true, {2, 2, {340, 400}, {390, 464}}},
        {1, {500, 127}, 2, true, {2, 1, {540, 127}, {590, 191}}},
        {2, {500, 200}, 2, false, {}},
        {2, {690, 122}, 2, false, {}},
        {2, {500, 300}, 2, true, {2, 2, {500, 300}, {650, 364}}},
        {3, {840, 555}, 3, true, {0, 0, {857, 545}, {990, 619}}},
        {3, {90, 300}, 2, true, {1, 4, {60, 290}, {240, 364}}},
        {3, {90, 300}, 3, true, {1, 4, {100, 290}, {240, 364}}},
        {3, {840, 300}, 3, true, {2, 4, {850, 290}, {990, 364}}},
        {5, {890, 500}, 2, true, {2, 0, {890, 500}, {1040, 564}}},
        {5, {891, 500}, 2, true, {1, 0, {891, 500}, {1041, 564}}},
        // The places the map files use: the hall of columns' left and right tables and the palace
        // hall's front right table keep the blocks of the places they moved from, moved with them.
        {3, {130, 300}, 2, true, {1, 4, {100, 290}, {280, 364}}},
        {3, {130, 300}, 3, true, {1, 4, {140, 290}, {280, 364}}},
        {3, {740, 420}, 2, true, {2, 4, {750, 410}, {890, 484}}},
        {3, {740, 420}, 3, true, {2, 4, {750, 410}, {890, 484}}},
        {3, {100, 565}, 2, true, {1, 0, {70, 555}, {250, 629}}},
        {3, {741, 420}, 2, true, {0, 0, {751, 410}, {891, 484}}},
        {5, {880, 500}, 2, true, {2, 0, {880, 500}, {1030, 564}}},
        {5, {852, 216}, 2, true, {1, 0, {852, 216}, {1002, 280}}},
        {2, {855, 202}, 1, true, {2, 2, {855, 202}, {1005, 266}}},
        {4, {40, 260}, 2, true, {0, 0, {53, 259}, {223, 349}}},
        {4, {810, 490}, 2, true, {0, 0, {823, 489}, {993, 579}}},
    };
    for (const sCase& c : cases) {
        KTable::sWalkBlock block;
        // The venue is passed twice. The rows use the same value for both; the check after the
        // loop gives them different values to show that the table's own venue can decide.
        const bool blocks = KTable::WalkBlockFor(c.venue, c.venue, c.at, c.chairs, size, block);
        SCOPED_TRACE(testing::Message() << "venue " << c.venue << " at " << c.at.x << "," << c.at.y);
        ASSERT_EQ(blocks, c.blocks);
        if (!blocks) continue;
        EXPECT_EQ(block.extraColumns, c.block.extraColumns);
        EXPECT_EQ(block.extraRows, c.block.extraRows);
        EXPECT_EQ(block.topLeft, c.block.topLeft);
        EXPECT_EQ(block.bottomRight, c.block.bottomRight);
    }
    KTable::sWalkBlock block;
    EXPECT_FALSE(KTable::WalkBlockFor(1, 2, TVec2(700, 122), 2, size, block)) << "the table's own venue 2";
}

TEST(FloorObjectRules, ThePlayerTakesABagFromBesideItsTable) {
    TGameRig rig("bagrules");
    // The y offsets of venues 1 and 2. A table at y 400 in venue 1 gives 450, and one at y 300 in
    // venue 2 gives 320.
    KGameGlobal::GetInstance()->SetGlobal("v1_table_stand_y", "50");
    KGameGlobal::GetInstance()->SetGlobal("v2_table_stand_y", "20");
    struct sCase {
        // The level is needed besides the venue: in venue 3 the table at 800, 555 gives one stand
        // point on level 32 and another on level 30.
        int venue, level;
        TVec2 table;
        // Often 121, an odd width, so that half of it shows whether the half pixel is kept or
        // dropped.
        int width;
        TVec2 stand;
    };
    // In venue 2 half of 121 is 60.5, so x 700 gives 639.5; in venue 5 it is cut to 60, so x 400
    // gives 460. Venue 4 goes past the right edge by 40, 300 + 121 + 40 = 461. Venue 6 returns the
    // table's own position.
    const sCase cases[] = {
        {1, 3, {300, 400}, 120, {240, 450}},
        {2, 14, {895, 122}, 121, {667, 202}},
        {2, 14, {855, 202}, 96, {807, 288}},     // in front of the back right single chair
        {2, 14, {700, 300}, 121, {639.5f, 310}}, // w x 0.5 keeps the half pixel
        {2, 14, {500, 200}, 121, {621, 205}},
        {2, 14, {300, 300}, 121, {239.5f, 320}},
        {3, 32, {800, 555}, 121, {971, 525}},
        {3, 30, {800, 555}, 121, {960, 495}},
        {3, 30, {200, 400}, 121, {160, 480}},
        {3, 30, {400, 400}, 121, {521, 370}},
        {4, 40, {300, 400}, 121, {461, 480}},
        {5, 50, {400, 300}, 121, {460, 400}}, // w / 2 is whole pixels
        {5, 50, {50, 166}, 121, {50, 296}},
        {6, 61, {300, 400}, 121, {300, 400}},
        // The places the map files use: the hall of columns' tables and the palace hall's left back
        // tables keep the stands of the places they moved from, moved with them; the palace hall's
        // right back tables stand where their own place says.
        {3, 25, {130, 300}, 121, {135, 240}},
        {3, 25, {740, 420}, 121, {871, 360}},
        {3, 30, {100, 565}, 121, {70, 515}},
        {5, 56, {50, 216}, 96, {38, 346}},
        {5, 56, {160, 216}, 206, {223, 316}},
        {5, 50, {852, 216}, 150, {927, 316}},
        {5, 58, {928, 216}, 96, {976, 316}},
        {5, 58, {700, 216}, 206, {803, 316}},
        {5, 58, {880, 500}, 150, {955, 600}},
        {4, 46, {750, 490}, 206, {996, 570}},
        {4, 48, {310, 490}, 206, {556, 570}}, // left of the counter
        {4, 37, {560, 470}, 150, {520, 520}}, // left of it, not on the counter
        {1, 3, {184, 640}, 206, {81, 690}},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(KBag::StandPoint(c.venue, c.level, c.table, c.width), c.stand)
            << "venue " << c.venue << " level " << c.level << " at " << c.table.x << "," << c.table.y;
}

// The level screen lets its old floor go before it builds the new one: the old cabinets, going,
// set the count of missing jewels to 0, which the new floor's cabinets keep from then on.
TEST(FloorObjectsLevel, ANewSetUpReleasesTheOldFloorFirst) {
    // Uses the real level screen in place of the recording one, since the order of its set-up is
    // what is tested. It needs a level file and a map file with a single one-stand cabinet.
    TGameRig rig("floorsetup");
    rig.WriteLevelFile(1, "<globalVenue><table_depth>300</table_depth></globalVenue><playerdata/>");
    rig.WriteFile(
        "levels/maplevel1.xml",
        "<map><mapobjects><cabinet1><loc>1<x>300</x><y>268</y></loc></cabinet1></mapobjects></map>");
    rig.Load();
    const std::shared_ptr<KStage> stage = rig.LoadLevel(1);
    // Weak, so that the test can see the old floor go without keeping it alive.
    const std::weak_ptr<KMap> first = stage->GetMap();
    auto cabinet =
        std::dynamic_pointer_cast<KCabinet>(stage->GetMap()->GetMapObject(KMapObject::kTypeCabinet, 1));
    ASSERT_TRUE(cabinet);
    cabinet->TakeItem();
    // The test's own pointer has to go before Setup; otherwise it would keep the old cabinet, and
    // with it the count, alive beyond its floor.
    cabinet.reset();
    EXPECT_EQ(KCabinet::GetMissingJewels(), 1);

    // The same level again on the same stage, so a floor left over from the first time would show
    // up among its children.
    stage->Setup(1);
    EXPECT_TRUE(first.expired());
    size_t floors = 0;
    for (const auto& [layer, child] : *stage->GetChildren())
        if (std::dynamic_pointer_cast<KMap>(child)) ++floors;
    EXPECT_EQ(floors, 1u);
    // The count must be 1 after this take. It would be 2 if the old floor's missing jewel had been
    // carried over.
    std::dynamic_pointer_cast<KCabinet>(stage->GetMap()->GetMapObject(KMapObject::kTypeCabinet, 1))
        ->TakeItem();
    EXPECT_EQ(KCabinet::GetMissingJewels(), 1) << "counted on the new floor";
}

// A customer's request bubble: drawn only for a request with an icon, with the count still wanted
// above 1; shown twice it keeps its one bubble; a jewel request glows while a hand holds its
// jewel; a press on it clicks its owner while the owner lives.
TEST_F(FloorObjectsTest, ARequestBubbleShowsItsCountGlowsForTheHeldJewelAndClicksItsOwner) {
    Floor(1);
    const auto customer = std::make_shared<TFloorCustomer>();
    // The customer joins the floor and gets a place, so the bubbles hung on him have a position to
    // be drawn and pressed at.
    map->AddChild(customer, 0);
    customer->SetPosition(TVec2(300, 300));

    // It asks for 3 and still gets neither bubble nor counter: without an icon the number makes no
    // difference, and a press is not taken.
    const auto record = std::make_shared<KRequest>(kRequestDelivery, kAnySubtype, 0, "", 3, 1, customer);
    record->Show();
    EXPECT_FALSE(record->GetBubble() || record->GetCounter()) << "a record has no bubble";
    EXPECT_FALSE(record->OnMouseDown(300, 300));

    const auto jewels = std::make_shared<KRequest>(kRequestJewel, 2, 0,
                                                   "elements/request/customer/elementsit", 3, 3, customer);
    customer->AddChild(jewels, 0);
    // Three wanted and one done leaves 2, the number the counter shows.
    jewels->SetDone(1);
    jewels->Show();
    const std::shared_ptr<KGameSprite> bubble = jewels->GetBubble();
    ASSERT_TRUE(bubble);
    ASSERT_TRUE(jewels->GetCounter());
    EXPECT_EQ(jewels->GetCounter()->GetText(), str("2"));
    // Showing it again updates the counter that is there, down to 1. A request that wants one from
    // the start, like the next one, never gets a counter.
    jewels->SetDone(2);
    jewels->Show();
    EXPECT_EQ(jewels->GetBubble(), bubble) << "one bubble";
    EXPECT_EQ(jewels->GetCounter()->GetText(), str("1"));
    const auto single = std::make_shared<KRequest>(kRequestSeat, kAnySubtype, 0,
                                                   "elements/request/customer/elementsit", 1, 1, customer);
    single->Show();
    EXPECT_FALSE(single->GetCounter());

    // What each hand holds is static state with one slot per hand. Slot 1 is given subtype 2, the
    // one the jewel request asks for, and the glow follows on the next step.
    KHeldSubtypes::Set(0, KHeldSubtypes::kNeverHeld);
    KHeldSubtypes::Set(1, 2);
    rig.Step();
    ASSERT_TRUE(jewels->GetHighlight());
    EXPECT_TRUE(jewels->GetHighlight()->IsVisible());
    // The highlight sprite is kept and only hidden, so it is checked for visibility and not for
    // being there.
    KHeldSubtypes::Set(1, KHeldSubtypes::kGivenAway);
    rig.Step();
    EXPECT_FALSE(jewels->GetHighlight()->IsVisible()) << "given away";
    // The seat request is added to the customer so that it takes part in the step; without that, a
    // missing highlight would prove nothing.
    customer->AddChild(single, 0);
    KHeldSubtypes::Set(0, KHeldSubtypes::kGivenAway);
    rig.Step();
    EXPECT_FALSE(single->GetHighlight()) << "only jewel requests glow";
    // Slot 0 goes back to its starting value because the slots outlive the test.
    KHeldSubtypes::Set(0, KHeldSubtypes::kNeverHeld);

    rig.Draw();
    const TVec2 at = bubble->GetWorldPosition();
    EXPECT_TRUE(jewels->OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y)));
    EXPECT_EQ(customer->clicks, 1);
    // The owner is a temporary that is destroyed at the end of this statement. The request does
    // not keep it alive, so by the time of the press there is nobody to pass the click to.
    const auto orphan =
        std::make_shared<KRequest>(kRequestJewel, 2, 0, "elements/request/customer/elementsit", 1, 1,
                                   std::make_shared<TFloorCustomer>());
    orphan->Show();
    EXPECT_FALSE(orphan->OnMouseDown(0, 0)) << "its owner is gone";
}

} // namespace
