// The heads-up display over fixture levels with the thresholds 100, 200 and 300: the score, the next
// threshold and the stars with their fill effect and chimes; the end of the day with "Closed" and the
// closed sign at the player character's depth, by venue.
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundManager.h"
#include "core/sprite/TSprite.h"
#include "game/floor/KMap.h"
#include "game/level/KHud.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "platform/record/TFakeSoundDevice.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;
using TS50::test::EncodeOgg;
using TS50::test::SineWave;

namespace {

// The star chimes by sample rate.
enum : int { kStar1 = 8000, kStar2 = 11025, kStar3 = 16000 };

// Runs the real display with a recording sound device, so that chimes can be checked without
// playing anything.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterOggDataSourceBuilder();
        auto device = std::make_unique<TFakeSoundDevice>();
        // The manager takes ownership of the device. The plain pointer is kept to read its record
        // and is valid only as long as sounds lives.
        soundDevice = device.get();
        sounds = std::make_unique<TSoundManager>(std::move(device), false);
        const struct {
            const char* name;
            int rate;
        } chimes[] = {{"audio/sfx/star_reached", kStar1},
                      {"audio/sfx/star_reached2", kStar2},
                      {"audio/sfx/star_reached3", kStar3}};
        for (const auto& chime : chimes) {
            // Each chime is a short tone at its own sample rate. The device records the format of
            // every sound it creates, so the rate tells which chime was played.
            rig.WriteFile(std::string(chime.name) + ".ogg",
                          EncodeOgg(SineWave(440.0, 0.05, 0.5f, 1, chime.rate), 1, chime.rate));
            rig.List(chime.name, "sound");
        }
        for (const char* picture : {"elements/hud/star", "elements/elementclosedsign"}) {
            rig.WriteImage(std::string(picture) + ".png", 8, 8, 0xFFFFFFFFu);
            rig.List(picture, "image");
        }
        // The container starts the glow, whose particles then appear as children of the star's
        // sprite; the tests read the effect from there.
        rig.WriteFile("animations/fluidfx/star/starfill.lua",
                      "CreateFx( { folder = 'fx/', spec = 'glow.lua' } )");
        rig.WriteFile("fx/glow.lua", "SetNumParticles( 4 )\nfunction Update() end\n");
        rig.DrawSpec("star2", 460, -356);
        rig.DrawSpec("pos_closedsign_venue1", 610, 660);
        const std::string thresholds =
            "<playerdata/><goal>100</goal><expert>200</expert><superexpert>300</superexpert>";
        for (int level : {1, 14, 38, 49})
            rig.WriteLevelFile(level, thresholds);
        // Only level 37 gets the line at 400. Level 38 lies in the same venue without it, so the
        // two can be compared.
        rig.WriteLevelFile(37, thresholds + "<globalGame><fix_y_marla_v4>400</fix_y_marla_v4></globalGame>");
        rig.Load();
        // Puts the real display in the level. It must be set before a level is loaded, and Hud()
        // relies on the type made here for its unchecked cast.
        KLevelParts::Get().hud = [](std::weak_ptr<KStage> stage, const TVec2& position) {
            return std::make_shared<KHud>(std::move(stage), position);
        };
    }

    // The level's display, the level kept going by customers still to come.
    std::shared_ptr<KHud> Hud(int level) {
        stage = rig.LoadLevel(level);
        rig.Customers()->customersLeft = true;
        return std::static_pointer_cast<KHud>(stage->GetHud());
    }
    // Takes the number of sounds created before an action and returns the rates of those created
    // since, in order; an empty list means silence.
    std::vector<int> PlayedSince(size_t from) const {
        std::vector<int> rates;
        const auto formats = soundDevice->CreatedFormats();
        for (size_t i = from; i < formats.size(); ++i)
            rates.push_back(static_cast<int>(formats[i].sampleRate));
        return rates;
    }
    // Keeps the names that begin with "star", in the panel's own order, so the result also shows
    // the order in which the stars were added.
    static std::vector<std::string> Stars(const std::shared_ptr<KHud>& hud) {
        std::vector<std::string> names;
        for (const auto& [layer, child] : *hud->GetPanel()->GetChildren())
            if (child->GetName().Find("star") == 0) names.emplace_back(child->GetName().CStr());
        return names;
    }

    TGameRig rig{"hud"};
    std::unique_ptr<TSoundManager> sounds;
    TFakeSoundDevice* soundDevice = nullptr;
    std::shared_ptr<KStage> stage;
};

TEST_F(HudTest, TheScoreShowsTheNextThresholdAndAStarWithAChimeForEachThresholdFirstPassed) {
    const std::shared_ptr<KHud> hud = Hud(1);
    EXPECT_EQ(hud->GetGoalText()->GetText(), str("100")) << "the game data's first threshold";
    struct Case {
        int score;
        std::vector<int> chimes;
        std::vector<std::string> stars;
        const char* goal;
    } const cases[] = {
        {50, {}, {}, "100"},
        {150, {kStar1}, {"star1"}, "200"},
        {350, {kStar2, kStar3}, {"star1", "star2", "star3"}, "300"},
        {350, {}, {"star1", "star2", "star3"}, "300"},
        // A falling score takes no star away.
        {120, {}, {"star1", "star2", "star3"}, "200"},
    };
    // All cases run on one display, so each starts from what the one before left. 150 passes only
    // 100; 350 then passes 200 and 300 and chimes twice; 350 again passes nothing new. At 120 the
    // goal falls back to 200, while the stars stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        const size_t before = soundDevice->CreatedFormats().size();
        hud->SetScore(c.score, true);
        EXPECT_EQ(hud->GetScoreText()->GetText(), str::Printf("%d", c.score));
        EXPECT_EQ(hud->GetGoalText()->GetText(), str(c.goal));
        EXPECT_EQ(Stars(hud), c.stars);
        EXPECT_EQ(PlayedSince(before), c.chimes);
    }
    // The position comes from the specification SetUp drew for star2.
    EXPECT_EQ(hud->GetPanel()->FindChild("star2", -1)->GetPosition(), TVec2(460, -356))
        << "its own specification";
}

TEST_F(HudTest, AllStarsAtOnceChimeEachUnlessTheWinShowsThemWithTheirFillEffectForTwoSeconds) {
    for (bool chimes : {true, false}) {
        SCOPED_TRACE(chimes);
        // A fresh display for each pass, since stars already shown would not chime again.
        const std::shared_ptr<KHud> hud = Hud(1);
        const size_t before = soundDevice->CreatedFormats().size();
        hud->SetScore(350, chimes);
        EXPECT_EQ(Stars(hud), (std::vector<std::string>{"star1", "star2", "star3"}));
        EXPECT_EQ(PlayedSince(before),
                  chimes ? (std::vector<int>{kStar1, kStar2, kStar3}) : std::vector<int>{});
        const auto star = std::static_pointer_cast<KGameSprite>(hud->GetPanel()->FindChild("star1", -1));
        EXPECT_FALSE(star->GetSprite()->GetChildren().empty()) << "the fill effect";
        // 1984 ms is 124 steps of 16 ms, just short of 2000. The next 32 ms bring it to 2016, past
        // the end of the effect.
        rig.RunFor(1984);
        EXPECT_FALSE(star->GetSprite()->GetChildren().empty());
        rig.RunFor(32);
        EXPECT_TRUE(star->GetSprite()->GetChildren().empty()) << "ended after 2000 ms of the display's time";
        // Takes this level out of the tree, so that it does not run on beside the one the next
        // pass loads.
        stage->GetParent()->RemoveChild(stage);
    }
}

TEST_F(HudTest, TheEndOfTheDayClosesTheShopWithASignOneLayerBelowThePlayer) {
    struct Case {
        int level;
        float playerY;
        bool sign;
        int signLayer;
    } const cases[] = {
        {1, 300, true, 299},
        // Venue 4 with "fix_y_marla_v4" 400: above the line the sign is drawn over the whole floor.
        {37, 350, true, 99999},
        {37, 450, true, 299},
        {38, 350, true, 299},
        // Venue 5 closes without a sign.
        {49, 300, false, 0},
    };
    // The player always stands on layer 300, so one below is 299. Only the height differs on level
    // 37: 350 is above the line at 400 and gives 99999, while 450 is below it and gives 299. On
    // level 38 the same 350 gives 299.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::shared_ptr<KHud> hud = Hud(c.level);
        auto player = std::make_shared<KEntityDisplay>();
        stage->GetMap()->AddChild(player, 300);
        player->SetPosition(TVec2(500, c.playerY));
        // The character must be known before the day ends, because the sign takes its layer from
        // him.
        rig.Player()->character = player;

        hud->SetDayProgress(0.98f);
        EXPECT_EQ(hud->GetTimeText()->GetText(), str("open"));
        EXPECT_FALSE(hud->GetClosedSign());
        // The day counts as over from 0.99 on; at 0.98 the shop is still open and has no sign.
        hud->SetDayProgress(0.99f);
        EXPECT_EQ(hud->GetTimeText()->GetText(), str("Closed"));
        ASSERT_EQ(static_cast<bool>(hud->GetClosedSign()), c.sign);
        if (!c.sign) continue;
        EXPECT_EQ(hud->GetClosedSign()->GetParent(), stage->GetMap());
        EXPECT_EQ(hud->GetClosedSign()->GetLayer(), c.signLayer);
    }
    // The sign follows the player character's depth from then on.
    const std::shared_ptr<KHud> hud = Hud(1);
    auto player = std::make_shared<KEntityDisplay>();
    stage->GetMap()->AddChild(player, 300);
    rig.Player()->character = player;
    hud->SetDayProgress(1.0f);
    EXPECT_EQ(hud->GetClosedSign()->GetPosition(), TVec2(610, 660));
    // The player moves to layer 320 after the sign is already up. Telling the progress again,
    // though it has not changed, must move the sign to 319.
    stage->GetMap()->SetChildLayer(player, 320);
    hud->SetDayProgress(1.0f);
    EXPECT_EQ(hud->GetClosedSign()->GetLayer(), 319);
}

TEST_F(HudTest, TheLevelLabelNamesTheLevel) {
    const std::shared_ptr<KHud> hud = Hud(14);
    const auto label =
        std::dynamic_pointer_cast<KGameTextSprite>(hud->GetPanel()->FindChild("hud_level", -1));
    // The dynamic cast gives null if the label is missing or is not a text sprite, so the test
    // stops here before reading it.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetText(), str("level: 14")) << "no string table: the key shows";
}

} // namespace
