// The venues' floors as the game draws them, from the game's own rendered pictures and effects
// (seeded), after two seconds of play, with the walk grid's two developer overlays on top; compared
// with the stored frames tests/data/floor/venue<V>-overlays.png. TS_UPDATE_FRAMES=1 rewrites them.
#include "core/particle/TParticleRandom.h"
#include "core/sprite/TSprite.h"
#include "game/floor/KBag.h"
#include "game/floor/KDisaster.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KTable.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/FxScript.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KStage.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

namespace fs = std::filesystem;

fs::path StoredFrame(int venue) {
    return fs::path(TS_SOURCE_DIR) / "tests" / "data" / "floor" /
           ("venue" + std::to_string(venue) + "-overlays.png");
}
const uint32_t kSeed[4] = {0x1234u, 0x5678u, 0x9abcu, 0xdef0u};

class FloorCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { TParticleRandom::SetFixedSeed(kSeed); }
    void TearDown() override { TParticleRandom::SetFixedSeed(nullptr); }

    // The rendered pictures and scripts of a content folder, copied below the rig's asset root.
    void CopyContent(const std::string& folder) {
        const fs::path from = fs::path(TS_CONTENT_DIR) / folder;
        ASSERT_TRUE(fs::exists(from)) << from << " (the content is rendered by the build)";
        fs::create_directories(rig.Assets().Root() / folder);
        fs::copy(from, rig.Assets().Root() / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // Every picture in the venue's own folder, listed for the game library.
    void ListVenuePictures(int venue) {
        const std::string folder = "elements/venues/venue" + std::to_string(venue);
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TS_CONTENT_DIR) / folder))
            if (entry.path().extension() == ".png")
                rig.List(folder + "/" + entry.path().stem().string(), "image");
    }

    // The game's own rows of its asset list for the floor's pictures and the assistant's filmstrip,
    // from the rendered content, and its draw specifications beside the rig's own.
    void UseGameFloorObjects() {
        for (const char* folder :
             {"elements", "animations/filmstrip/tobin", "animations/fluidfx/floor", "levels"})
            CopyContent(folder);
        std::ifstream list(fs::path(TS_SOURCE_DIR) / "assets" / "assets.csv");
        for (std::string line; std::getline(list, line);) {
            const std::string name = line.substr(0, line.find(','));
            const bool animation = line.find(",animation") != std::string::npos;
            if ((animation || line.find(",image") != std::string::npos) &&
                (name.rfind("elements/", 0) == 0 || name.rfind("animations/filmstrip/tobin/", 0) == 0))
                rig.List(name, animation ? "animation" : "image");
        }
        // The rig writes its own "drawspecification.xml"; the game's goes beside it with its include.
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification.xml",
                      rig.Assets().Root() / "game-drawspecification.xml");
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification_floor.xml",
                      rig.Assets().Root() / "drawspecification_floor.xml");
        rig.Load();
        KDataDrawSpecification::GetInstance()->LoadFile("game-drawspecification.xml", true);
    }

    // Two seconds of the level's floor, then both overlays over it.
    FramePng RunAndDrawWithOverlays(const std::shared_ptr<KMap>& map) {
        // The effects start with the first frame that shows them.
        rig.Draw();
        rig.RunFor(2000);
        map->ToggleGridOverlay();
        map->ToggleObstacleOverlay();
        return rig.Draw();
    }

    TGameRig rig{"floorcapture"};
};

TEST_F(FloorCaptureTest, VenueOneWithBothOverlaysMatchesTheStoredFrame) {
    CopyContent("elements/venues/venue1");
    CopyContent("animations/fluidfx/floor");
    // The game's own rows for the venue, and its draw specifications.
    std::ifstream list(fs::path(TS_SOURCE_DIR) / "assets" / "assets.csv");
    for (std::string line; std::getline(list, line);)
        if (line.rfind("elements/venues/venue1/", 0) == 0) rig.List(line.substr(0, line.find(',')), "image");
    fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification.xml",
                  rig.Assets().Root() / "game-drawspecification.xml");
    for (const char* included :
         {"drawspecification_floor.xml", "drawspecification_town.xml", "drawspecification_shop.xml"})
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / included, rig.Assets().Root() / included);
    rig.Load();
    KDataDrawSpecification::GetInstance()->LoadFile("game-drawspecification.xml", true);

    const std::shared_ptr<KMap> map = rig.LoadLevel(1)->GetMap();
    ASSERT_EQ(map->GetBlueObstacles().size(), 25u * 5 + 2 * 24 + 18 + 15 + 2 * 20)
        << "the floor plan's blocked cells";
    ASSERT_EQ(map->GetGreyObstacles().size(), 6u) << "the doorway";
    const FramePng frame = RunAndDrawWithOverlays(map);
    ASSERT_EQ(frame.pixels.size(), size_t(TGameRig::kScreenWidth) * TGameRig::kScreenHeight);
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
    EXPECT_TRUE(MatchesStoredFrame(frame, StoredFrame(1)));
}

// Level 1 as its files place it: the showcases with their jewels, the safe, the assistant and the
// tables with their chairs, from the game's own pictures, level files and draw specifications, with
// the obstacle overlay showing the cells the objects block.
TEST_F(FloorCaptureTest, LevelOneWithItsObjectsMatchesTheStoredFrame) {
    UseGameFloorObjects();
    ASSERT_TRUE(KDataDrawSpecification::GetInstance()->HasSpecification("offsetTable2"));

    const std::shared_ptr<KStage> stage = rig.LoadLevel(1);
    const std::shared_ptr<KMap> map = stage->GetMap();
    EXPECT_EQ(map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype).size(), 2u);
    EXPECT_EQ(map->GetMapObjects(KMapObject::kTypeTable, kAnySubtype).size(), 3u);
    EXPECT_TRUE(map->GetMapObject(KMapObject::kTypeSafe, kAnySubtype));
    EXPECT_TRUE(map->GetMapObject(KMapObject::kTypeAssistant, kAnySubtype));
    rig.Draw();
    rig.RunFor(2000);
    map->ToggleObstacleOverlay();
    const FramePng frame = rig.Draw();
    ASSERT_EQ(frame.pixels.size(), size_t(TGameRig::kScreenWidth) * TGameRig::kScreenHeight);
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
    EXPECT_TRUE(MatchesStoredFrame(frame, fs::path(TS_SOURCE_DIR) / "tests" / "data" / "floor" /
                                              "level1-objects.png"));
}

// Level 7's thief four seconds in: the warning's glints at the top of the screen, the thief in his
// hat on his rope over the necklaces' showcase, from the game's own pictures and filmstrip.
TEST_F(FloorCaptureTest, LevelSevensThiefHangsOverHisShowcase) {
    for (const char* folder :
         {"animations/filmstrip/thief", "animations/fluidfx/disaster", "animations/fluidfx/mainscreen"})
        CopyContent(folder);
    rig.List("animations/filmstrip/thief/thief.xml", "animation");
    UseGameFloorObjects();
    const std::shared_ptr<KStage> stage = rig.LoadLevel(7);
    ASSERT_TRUE(stage->GetDisaster());
    rig.Draw();
    rig.RunFor(4000);
    ASSERT_TRUE(stage->GetDisaster()->GetThief());
    const FramePng frame = rig.Draw();
    ASSERT_EQ(frame.pixels.size(), size_t(TGameRig::kScreenWidth) * TGameRig::kScreenHeight);
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
    EXPECT_TRUE(
        MatchesStoredFrame(frame, fs::path(TS_SOURCE_DIR) / "tests" / "data" / "floor" / "level7-thief.png"));
}

// Every object of venue 1's maps can be used: its stand point (a bag's, beside each table) lies on a
// free cell that a walk from the doorway reaches.
TEST_F(FloorCaptureTest, VenueOnesObjectsCanBeReachedFromTheDoorway) {
    UseGameFloorObjects();
    const TVec2 doorway(500, 690);
    for (int level = 1; level <= 3; ++level) {
        const std::shared_ptr<KStage> stage = rig.LoadLevel(level);
        const std::shared_ptr<KMap> map = stage->GetMap();
        size_t objects = 0;
        for (const std::shared_ptr<KMapObject>& object : map->GetAllMapObjects()) {
            TVec2 stand = object->GetStandPosition();
            if (const auto table = std::dynamic_pointer_cast<KTable>(object))
                stand = KBag::StandPoint(1, level, table->GetWorldPosition(), table->GetImageWidth());
            const std::vector<TVec2> walk = map->FindPath(doorway, stand);
            EXPECT_GT(walk.size(), 1u) << "level " << level << ": " << object->GetKindName().CStr() << " at "
                                       << object->GetPosition().x << "," << object->GetPosition().y;
            ++objects;
        }
        EXPECT_EQ(objects, level == 1 ? 7u : level == 2 ? 8u : 9u) << "level " << level;
        // As the game leaves a level: its screen goes before the next is built.
        rig.Root()->RemoveChild(stage);
    }
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
}

// The floor objects' effects run from the game's own scripts and make particles.
TEST_F(FloorCaptureTest, TheFloorObjectsEffectsRun) {
    CopyContent("animations/fluidfx");
    rig.Load();
    auto holder = std::make_shared<KGameSprite>();
    rig.Root()->AddChild(holder, 0);
    for (const char* path :
         {"animations/fluidfx/customersit/fireworks_bottom_left.lua",
          "animations/fluidfx/customersit/explosion_fireworks01b.lua",
          "animations/fluidfx/customersit/fireworks.lua", "animations/fluidfx/tobin/tobinbag.lua",
          "animations/fluidfx/upgrade/cabinet/refillglints.lua",
          "animations/fluidfx/disaster/disastershimmer.lua"}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<KFxSprite> effect = CreateFxSprite(path, false, TVec2(400, 300));
        holder->AddChild(effect, 0);
        rig.Draw();
        rig.RunFor(200);
        EXPECT_GT(effect->GetFx()->GetSystem().GetCollection().GetLiveCount(), 0);
    }
    // The showcase's refill hangs its glints under the sprite it is given.
    const std::shared_ptr<KGameSprite> glass = CreateSprite(str());
    EXPECT_TRUE(RunFxScript("animations/fluidfx/upgrade/cabinet/upgradecomplete.lua", glass->GetSprite()));
    EXPECT_EQ(glass->GetSprite()->GetChildren().size(), 1u);
    // So does the warning before a thief.
    const std::shared_ptr<KGameSprite> warning = CreateSprite(str());
    EXPECT_TRUE(RunFxScript("animations/fluidfx/disaster/disastercontainer.lua", warning->GetSprite()));
    EXPECT_EQ(warning->GetSprite()->GetChildren().size(), 1u);
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
}

// Venues 2 to 5 with their dressing, floor light and (in venue 2) the fountain, placed where the
// pictures want them; the walk image's counts follow each floor plan.
struct sVenueCase {
    int venue;
    int level;
    size_t blueCells;
    size_t greyCells;
};

void PrintTo(const sVenueCase& c, std::ostream* os) {
    *os << "venue " << c.venue;
}

class VenueFloorCaptureTest : public FloorCaptureTest, public ::testing::WithParamInterface<sVenueCase> {};

TEST_P(VenueFloorCaptureTest, WithBothOverlaysMatchesTheStoredFrame) {
    const sVenueCase& c = GetParam();
    CopyContent("elements/venues/venue" + std::to_string(c.venue));
    CopyContent("animations/fluidfx/floor");
    CopyContent("animations/fluidfx/fountain");
    CopyContent("animations/fluidfx/mainscreen");
    ListVenuePictures(c.venue);
    rig.DrawSpec("fx_floor_venue2", 500, 380);
    rig.DrawSpec("fx_fountain_venue2", 500, 316);
    rig.DrawSpec("fx_floor_venue3", 512, 440);
    rig.DrawSpec("fx_floor_venue4", 512, 440);
    rig.DrawSpec("fx_floor_venue5", 512, 470);
    rig.Load();

    const std::shared_ptr<KMap> map = rig.LoadLevel(c.level)->GetMap();
    EXPECT_EQ(map->GetBlueObstacles().size(), c.blueCells) << "the floor plan's blocked cells";
    EXPECT_EQ(map->GetGreyObstacles().size(), c.greyCells) << "the doorway";
    const FramePng frame = RunAndDrawWithOverlays(map);
    ASSERT_EQ(frame.pixels.size(), size_t(TGameRig::kScreenWidth) * TGameRig::kScreenHeight);
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
    EXPECT_TRUE(MatchesStoredFrame(frame, StoredFrame(c.venue)));
}

INSTANTIATE_TEST_SUITE_P(Venues, VenueFloorCaptureTest,
                         ::testing::Values(sVenueCase{2, 13, 268, 6}, sVenueCase{3, 25, 260, 6},
                                           sVenueCase{4, 37, 262, 6}, sVenueCase{5, 49, 215, 6}),
                         [](const ::testing::TestParamInfo<sVenueCase>& info) {
                             return "Venue" + std::to_string(info.param.venue);
                         });

} // namespace
