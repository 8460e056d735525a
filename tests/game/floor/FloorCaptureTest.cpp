// The venues' floors as the game draws them, from the game's own rendered pictures and effects
// (seeded), after two seconds of play, with the walk grid's two developer overlays on top; compared
// with the stored frames tests/data/floor/venue<V>-overlays.png. TS_UPDATE_FRAMES=1 rewrites them.
#include "core/particle/TParticleRandom.h"
#include "game/floor/KMap.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/level/KStage.h"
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
