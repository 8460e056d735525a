// Venue 1's floor as the game draws it, from the game's own rendered pictures and its light effect
// (seeded), after two seconds of play, with the walk grid's two developer overlays on top; compared
// with the stored frame tests/data/floor/venue1-overlays.png. TS_UPDATE_FRAMES=1 rewrites it.
#include "core/particle/TParticleRandom.h"
#include "game/floor/KMap.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/level/KStage.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

namespace fs = std::filesystem;

const fs::path kStoredFrame = fs::path(TS_SOURCE_DIR) / "tests" / "data" / "floor" / "venue1-overlays.png";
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
    rig.Load();
    KDataDrawSpecification::GetInstance()->LoadFile("game-drawspecification.xml", true);

    const std::shared_ptr<KMap> map = rig.LoadLevel(1)->GetMap();
    ASSERT_EQ(map->GetBlueObstacles().size(), 25u * 5 + 2 * 24 + 18 + 15 + 2 * 20)
        << "the floor plan's blocked cells";
    ASSERT_EQ(map->GetGreyObstacles().size(), 6u) << "the doorway";
    // The light starts with the first frame that shows it.
    rig.Draw();
    rig.RunFor(2000);
    map->ToggleGridOverlay();
    map->ToggleObstacleOverlay();
    const FramePng frame = rig.Draw();
    ASSERT_EQ(frame.pixels.size(), size_t(TGameRig::kScreenWidth) * TGameRig::kScreenHeight);
    EXPECT_EQ(rig.LogCount("rror"), 0u) << rig.Log();
    EXPECT_TRUE(MatchesStoredFrame(frame, kStoredFrame));
}

} // namespace
