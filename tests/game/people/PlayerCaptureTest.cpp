// The shopkeeper on level 1 as the game builds it, from the game's own pictures, level files and
// draw specifications: two clicks in a row (the safe, then a showcase with an empty stand) walk her
// along the floor's paths, she takes a delivery from the safe and hands it to the showcase, which
// fills its stand again; a frame in the middle of the second walk is compared with the stored frame
// tests/data/people/level1-walk.png (TS_UPDATE_FRAMES=1 rewrites it). Her effects run.
#include "core/particle/TParticleRandom.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KJewel.h"
#include "game/floor/KMap.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

namespace fs = std::filesystem;

// A fixed seed makes the particles' random draws repeat from run to run, which a pixel comparison
// with a stored frame depends on; TearDown hands back nullptr so the seed does not outlast the
// test.
const uint32_t kSeed[4] = {0x1234u, 0x5678u, 0x9abcu, 0xdef0u};

// Whether the point lies on the segment from a to b (paths run along cells and their diagonals).
bool OnSegment(const TVec2& p, const TVec2& a, const TVec2& b) {
    const TVec2 ab = b - a, ap = p - a;
    // The cross product over the segment's length is the point's distance from the line. For a
    // (0,0), b (40,0) and p (20,0.005) it is 0.2 / 40 = 0.005, inside the 0.01 tolerance.
    const float cross = ab.x * ap.y - ab.y * ap.x;
    const float length = std::sqrt(ab.x * ab.x + ab.y * ab.y);
    // Both ends coincide, so the divisions below would be by zero; the point must then lie within
    // 0.01 of a on each axis.
    if (length == 0.0f) return std::fabs(ap.x) < 0.01f && std::fabs(ap.y) < 0.01f;
    // How far p lies from a, measured along the segment. The range check on it rejects points that
    // are on the line but beyond either end.
    const float along = (ab.x * ap.x + ab.y * ap.y) / length;
    return std::fabs(cross / length) < 0.01f && along >= -0.01f && along <= length + 0.01f;
}

bool OnPath(const TVec2& p, const std::vector<TVec2>& path) {
    // Written as i + 1 < size() because size() - 1 would wrap round on an empty path; such a path
    // holds no point and gives false.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (OnSegment(p, path[i], path[i + 1])) return true;
    // A path of one waypoint has no segment, so the point is tested against the waypoint itself.
    return path.size() == 1 && OnSegment(p, path[0], path[0]);
}

class PlayerCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        TParticleRandom::SetFixedSeed(kSeed);
        // The level gets its player handler from this factory, so it has to be in place before
        // LoadLevel; the test's cast to KPlayerHandler relies on it.
        KLevelParts::Get().player = [](std::weak_ptr<KStage> stage) {
            return std::make_shared<KPlayerHandler>(std::move(stage));
        };
    }
    void TearDown() override { TParticleRandom::SetFixedSeed(nullptr); }

    void CopyContent(const std::string& folder) {
        const fs::path from = fs::path(TS_CONTENT_DIR) / folder;
        // A fatal assertion leaves only this function. UseGameContent would carry on with the next
        // folder, and the test itself stops at its ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(fs::exists(from)) << from << " (the content is rendered by the build)";
        // Creates the parents too, which a nested folder such as animations/fluidfx needs;
        // fs::copy makes only the last directory.
        fs::create_directories(rig.Assets().Root() / folder);
        fs::copy(from, rig.Assets().Root() / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The game's floor, objects and shopkeeper: its rendered pictures, its rows of the asset list
    // and its draw specifications.
    void UseGameContent() {
        for (const char* folder : {"elements", "animations", "levels", "fonts"})
            CopyContent(folder);
        std::ifstream list(fs::path(TS_SOURCE_DIR) / "assets" / "assets.csv");
        for (std::string line; std::getline(list, line);) {
            // The name is the text before the first comma, or the whole line if there is none.
            const std::string name = line.substr(0, line.find(','));
            const bool animation = line.find(",animation") != std::string::npos;
            // The rfind calls starting at 0 are prefix tests. A row that matches both kinds is
            // listed as an animation, and rows outside the two folders are skipped.
            if ((animation || line.find(",image") != std::string::npos) &&
                (name.rfind("elements/", 0) == 0 || name.rfind("animations/", 0) == 0))
                rig.List(name, animation ? "animation" : "image");
        }
        // Stored under another name, the one LoadFile is given below once the rig has loaded.
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification.xml",
                      rig.Assets().Root() / "game-drawspecification.xml");
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification_floor.xml",
                      rig.Assets().Root() / "drawspecification_floor.xml");
        // Comes after the copies and the List calls, so that the files and rows are there to be
        // loaded.
        rig.Load();
        KDataDrawSpecification::GetInstance()->LoadFile("game-drawspecification.xml", true);
    }

    TGameRig rig{"playercapture"};
};

TEST_F(PlayerCaptureTest, SheFetchesADeliveryFromTheSafeForAShowcaseWithAnEmptyStand) {
    ASSERT_NO_FATAL_FAILURE(UseGameContent());
    const std::shared_ptr<KStage> stage = rig.LoadLevel(1);
    // Customers still to come: the level goes on.
    rig.Customers()->customersLeft = true;
    const std::shared_ptr<KMap> map = stage->GetMap();
    const auto handler = std::dynamic_pointer_cast<KPlayerHandler>(stage->GetPlayerHandler());
    ASSERT_TRUE(handler);
    const std::shared_ptr<KPlayerMarla> player = handler->GetPlayer();
    const std::shared_ptr<KActionsQueue> queue = handler->GetActionsQueue();
    EXPECT_EQ(player->GetPosition(), TVec2(480, 468)) << "her place on venue 1's floor";
    EXPECT_FLOAT_EQ(player->GetSpeed(), 0.2f) << "the level's walking speed";

    const std::shared_ptr<KMapObject> safe = map->GetMapObject(KMapObject::kTypeSafe, kAnySubtype);
    const auto cabinet = std::dynamic_pointer_cast<KCabinet>(
        map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype).front());
    ASSERT_TRUE(safe && cabinet);
    // An earlier visit took the showcase's last jewel.
    const int emptied = cabinet->GetLastFilledStand();
    // A negative stand would turn into a huge index in the size_t casts below.
    ASSERT_GE(emptied, 0);
    ASSERT_TRUE(cabinet->TakeItem());
    EXPECT_FALSE(cabinet->GetJewels()[static_cast<size_t>(emptied)]->IsVisible());

    rig.Draw();
    // No step runs between the two clicks, so both are still queued. An action counts until it
    // completes, which is why the count is 2 with the first already under way.
    safe->OnClick();
    cabinet->OnClick();
    ASSERT_EQ(queue->GetCount(), 2u);
    EXPECT_EQ(queue->GetNumbers()[1]->GetText(), str("2"));
    // Kept to show later that the mark changes its number but not its place.
    const TVec2 secondMark = queue->GetMarks()[1]->GetPosition();

    // The expected route comes from the map itself, starting at the place checked above.
    const std::vector<TVec2> toSafe = map->FindPath(TVec2(480, 468), safe->GetStandPosition());
    ASSERT_GT(toSafe.size(), 1u);
    int steps = 0;
    // The count drops to 1 when the safe's action completes. The cap of 1000 steps makes a walk
    // that never ends fail at the assertion below instead of hanging.
    while (queue->GetCount() == 2 && steps++ < 1000) {
        rig.Step();
        EXPECT_TRUE(OnPath(player->GetPosition(), toSafe))
            << player->GetPosition().x << "," << player->GetPosition().y;
    }
    ASSERT_EQ(queue->GetCount(), 1u) << "at the safe";
    EXPECT_EQ(player->GetPosition(), toSafe.back());
    ASSERT_TRUE(player->FindCarried(kRequestDelivery, kAnySubtype)) << "a delivery in hand";
    EXPECT_EQ(queue->GetNumbers()[0]->GetText(), str("1")) << "the showcase's mark moves up";
    EXPECT_EQ(queue->GetMarks()[0]->GetPosition(), secondMark);

    const std::vector<TVec2> toCabinet = map->FindPath(toSafe.back(), cabinet->GetStandPosition());
    ASSERT_GT(toCabinet.size(), 2u);
    // With 9 waypoints half is 4, and the frame is taken at the first step that leaves 3 in
    // GetPath().
    const size_t half = toCabinet.size() / 2;
    FramePng midWalk;
    steps = 0;
    while (queue->GetCount() == 1 && steps++ < 1000) {
        rig.Step();
        EXPECT_TRUE(OnPath(player->GetPosition(), toCabinet))
            << player->GetPosition().x << "," << player->GetPosition().y;
        // Empty pixels mean no frame has been taken yet, so later steps with the same path length
        // do not replace it. Adding 1 on the left avoids subtracting from an unsigned half.
        if (midWalk.pixels.empty() && player->GetPath().size() + 1 == half) midWalk = rig.Draw();
    }
    EXPECT_EQ(queue->GetCount(), 0u) << "done at the showcase";
    EXPECT_EQ(player->GetPosition(), toCabinet.back());
    EXPECT_FALSE(player->FindCarried(kRequestDelivery, kAnySubtype)) << "the delivery was handed over";
    EXPECT_TRUE(cabinet->GetJewels()[static_cast<size_t>(emptied)]->IsVisible())
        << "the stand is filled again";
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
    ASSERT_FALSE(midWalk.pixels.empty());
    EXPECT_TRUE(MatchesStoredFrame(midWalk, fs::path(TS_SOURCE_DIR) / "tests" / "data" / "people" /
                                                "level1-walk.png"));
}

// Her boosts' and the drag highlight's effects run from the game's own scripts and make particles.
TEST_F(PlayerCaptureTest, HerEffectsRun) {
    CopyContent("animations/fluidfx");
    rig.Load();
    // A plain parent under the root for the effects. They stay attached as the loop goes on, so
    // earlier ones are still there while later ones run.
    auto holder = std::make_shared<KGameSprite>();
    rig.Root()->AddChild(holder, 0);
    for (const char* path :
         {"animations/fluidfx/speed/speed1.lua", "animations/fluidfx/speed/speed2.lua",
          "animations/fluidfx/upgrade/upgrade_hl.lua", "animations/fluidfx/upgrade/apply/item3.lua",
          "animations/fluidfx/upgrade/apply/item4.lua", "animations/fluidfx/upgrade/apply/item10.lua"}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<KFxSprite> effect = CreateFxSprite(path, false, TVec2(400, 300));
        holder->AddChild(effect, 0);
        rig.Draw();
        rig.RunFor(200);
        // Read from this effect's own system, so particles of the earlier effects cannot satisfy
        // the check.
        EXPECT_GT(effect->GetFx()->GetSystem().GetCollection().GetLiveCount(), 0);
    }
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
}

} // namespace
