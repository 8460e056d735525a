// A level's beginning and end over fixture levels played by the game's main entity: the intro on the
// level's clock, the end when no customer and no bag is left, win or loss against the thresholds with
// the result's stars, texts, music and stored progress, the next venue, how the intro, the shop, the
// step tutorial, the result and the editor pause the level between them, and the medal banner on
// the tutorial's clock. The intro cards are the game's own: their pictures and catalogue rows as the
// build lays them out, each venue's rows loaded for its levels as the loading screen loads them.
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundManager.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "game/assets/GameSounds.h"
#include "game/assets/KGameAssetSound.h"
#include "game/assets/KGameLibrary.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/framework/KDataParser.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/MedalKind.h"
#include "game/progress/Venue.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "platform/record/TFakeSoundDevice.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;
using TS50::test::EncodeOgg;
using TS50::test::SineWave;

namespace {

namespace fs = std::filesystem;

// The program folder the build lays out: the game's catalogue and its rendered pictures.
const fs::path kProgramAssets = fs::path(TS_BINARY_DIR) / "bin" / "assets";

// A table whose chairs may hold a customer's bag.
class TTable : public KMapObject {
public:
    TTable() { SetType(kTypeTable); }
    bool HasBagOnChair() const override { return bag; }
    bool bag = false;
};

class TPanel : public KLevelPanel {
public:
    bool HoldsLevelPaused() const override { return holds; }
    void SaveLastLevelUpgrades() override { ++saves; }
    bool holds = false;
    int saves = 0;
};

class TStepTutorial : public KLevelStepTutorial {
public:
    void End(bool advance) override { ends.push_back(advance); }
    std::vector<bool> ends;
};

// A text of a result card, named so that the level screen fills it.
std::string Text(const char* name) {
    return std::string("<text drawSpec='") + name + "'><sizeRect><w>100</w><h>20</h></sizeRect></text>";
}

std::string ResultState(const char* id, const char* prefix) {
    const std::string p = prefix;
    return std::string("<state id='") + id + "'><pauseGame/><location><x>512</x><y>384</y></location>" +
           "<popupdata><background>pics/card</background>" + Text((p + "_title").c_str()) +
           Text((p + "_subtitle").c_str()) + Text((p + "_body").c_str()) + Text("score_goal") +
           Text("score_expert") + Text("score_super_expert") + "</popupdata></state>";
}

// Sample rates that tell the sounds apart on the fake device.
enum : int { kWinMusic = 8000, kWinMusic3 = 11025, kLoseMusic = 16000, kStar1 = 22050, kStar2 = 32000 };

class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterOggDataSourceBuilder();
        auto device = std::make_unique<TFakeSoundDevice>();
        soundDevice = device.get();
        sounds = std::make_unique<TSoundManager>(std::move(device), false);
        Sound("audio/music/sound_win1_2stars_tono", kWinMusic, 3.0);
        Sound("audio/music/sound_win3stars_tono", kWinMusic3, 3.0);
        Sound("audio/music/otherscreens", kLoseMusic, 0.5);
        Sound("audio/sfx/star_reached", kStar1, 0.1);
        Sound("audio/sfx/star_reached2", kStar2, 0.1);
        for (const char* picture : {"pics/card", "elements/starwin", "elements/starlose",
                                    "buttons/medals/medal1active", "buttons/medals/venue2/medal2active"}) {
            rig.WriteImage(std::string(picture) + ".png", 8, 8, 0xFFFFFFFFu);
            rig.List(picture, "image");
        }
        // The intro cards of levels 3, 4 and 49 as the game ships them; level 11's is left out.
        for (const char* picture : {"elements/intros/introlvl3", "elements/intros/introlvl4",
                                    "elements/intros/introlvl49", "backgrounds/popups/intros/popupintro",
                                    "buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown"})
            ListShipped(picture);
        rig.WriteImage("backgrounds/popups/medals/medalachieve.png", 400, 4, 0xFFFFFFFFu);
        rig.List("backgrounds/popups/medals/medalachieve", "image");
        rig.WriteFile("tutorial.xml", "<file><tutorial>" + ResultState("WIN", "win") +
                                          ResultState("LOSE", "lose") + "</tutorial></file>");
        // The fill effect hangs a glow under the star; the fireworks run a small effect.
        rig.WriteFile("animations/fluidfx/star/starfill.lua",
                      "CreateFx( { folder = 'fx/', spec = 'glow.lua' } )");
        rig.WriteFile("fx/glow.lua", "SetNumParticles( 4 )\nfunction Update() end\n");
        rig.WriteFile("animations/fluidfx/customersit/fireworks.lua",
                      "SetNumParticles( 8 )\nfunction Update() end\n");
        rig.DrawSpec("intro_character4", 512, 384);
        rig.DrawSpec("intro_character49", 512, 384);
        rig.DrawSpec("center_btn_intro", 0, 190);
        rig.DrawSpec("pos_medal_2", 150, 999);
        const std::string thresholds = "<goal>100</goal><expert>200</expert><superexpert>300</superexpert>";
        for (int level : {3, 4, 11, 12, 49, 60})
            rig.WriteLevelFile(level, "<playerdata/>" + thresholds +
                                          "<globalGame><timeoutshowmedal>500</timeoutshowmedal>"
                                          "<timeoutstaymedal>2000</timeoutstaymedal>"
                                          "<timeouthidemedal>500</timeouthidemedal></globalGame>");
        rig.Load();
        gCurrentMusic = str();
        KLevelParts::Get().transition = [this](const str& name) { transitions.emplace_back(name.CStr()); };
    }
    void TearDown() override {
        main.reset();
        KGameLogic::ClearInstances();
        gCurrentMusic = str();
    }

    void Sound(const char* name, int rate, double seconds) {
        rig.WriteFile(std::string(name) + ".ogg",
                      EncodeOgg(SineWave(440.0, seconds, 0.5f, 1, rate), 1, rate));
        rig.List(name, std::string(name).find("music") != std::string::npos ? "music" : "sound");
    }

    // A picture with its row of the catalogue the build lays out in the program folder.
    void ListShipped(const std::string& name) {
        std::ifstream list(kProgramAssets / "assets.csv");
        for (std::string line; std::getline(list, line);) {
            const KDataParser::Row row = KDataParser::SplitLine(line.c_str());
            if (line.empty() || line[0] == '*' || row.size() < 2 || name != row[0].CStr()) continue;
            const fs::path to = rig.Assets().Root() / (name + ".png");
            fs::create_directories(to.parent_path());
            fs::copy_file(kProgramAssets / (name + ".png"), to, fs::copy_options::overwrite_existing);
            rig.List(name, row[1].CStr(), row.size() > 3 ? row[3].CStr() : "");
            return;
        }
        ADD_FAILURE() << "the game's catalogue has no row for " << name;
    }

    // As the loading screen and the game window build a level: the venue's group of the catalogue
    // in place of the one before; customers stay on the floor until the test lets them go.
    std::shared_ptr<KStage> Build(int level) {
        main.reset();
        KGameLogic::ClearInstances();
        const str group = str::Printf("venue%d", VenueOfLevel(level));
        if (group != loadedGroup) {
            if (!loadedGroup.IsEmpty()) KGameLibrary::GetInstance()->UnloadGroup(loadedGroup);
            KGameLibrary::GetInstance()->Load("assets.csv", group);
            loadedGroup = group;
        }
        rig.SetGlobalNumber("gCurrentLevel", level);
        main = std::make_shared<KGameMain>();
        rig.Root()->AddChild(main, 0);
        main->Init();
        rig.Customers()->customersLeft = true;
        return main->GetStage();
    }
    static std::shared_ptr<KTutorial> Tutorial() { return KTutorial::PeekInstance(); }
    bool Shown(const char* popup) const {
        const std::shared_ptr<KEntityDisplay> entity = Tutorial()->GetPopup(popup);
        return entity && entity->GetParent() == Tutorial();
    }
    static int Progress(const char* key) { return KGameGlobal::GetInstance()->GetUserInt(key, -1); }
    std::vector<int> Played() const {
        std::vector<int> rates;
        for (const TSoundFormat& format : soundDevice->CreatedFormats())
            rates.push_back(static_cast<int>(format.sampleRate));
        return rates;
    }
    static str TextOf(const std::shared_ptr<KEntityDisplay>& popup, const char* name) {
        auto text = std::dynamic_pointer_cast<KGameTextSprite>(popup->FindChild(name, -1));
        return text ? text->GetText() : str("(none)");
    }
    static int Paused(const std::shared_ptr<KEntityUpdate>& entity) {
        return entity->GetState()->GetCurrent() == KEntityUpdate::kPaused;
    }

    TGameRig rig{"levelflow"};
    str loadedGroup;
    std::unique_ptr<TSoundManager> sounds;
    TFakeSoundDevice* soundDevice = nullptr;
    std::shared_ptr<KGameMain> main;
    std::vector<std::string> transitions;
};

TEST_F(LevelFlowTest, TheScoreAgainstTheThresholdsDecidesTheResultItsStarsMusicAndWhatIsStored) {
    struct Case {
        int score;
        bool won;
        int stars;
        int music;
    } const cases[] = {{99, false, 0, kLoseMusic},
                       {100, true, 1, kWinMusic},
                       {299, true, 2, kWinMusic},
                       {300, true, 3, kWinMusic3}};
    const TVec2 offsets[] = {TVec2(-92, 40), TVec2(2, 68), TVec2(98, 40)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        for (const char* key : {"score_level4", "stars_level4", "unlocked_level5", "lastLevel"})
            KGameGlobal::GetInstance()->SetUserInt(key, 0);
        const std::shared_ptr<KStage> stage = Build(4);
        stage->GetGameData()->AddScore(c.score);
        rig.Step();
        EXPECT_FALSE(stage->IsResultShown()) << "customers are left";
        rig.Customers()->customersLeft = false;
        const size_t voices = soundDevice->CreatedFormats().size();
        rig.Step();
        ASSERT_TRUE(stage->IsResultShown());
        EXPECT_EQ(stage->IsWon(), c.won);
        EXPECT_EQ(stage->IsResultToSave(), c.won);
        EXPECT_FALSE(stage->GetCustomerHandler()) << "the customers go with the result";
        EXPECT_TRUE(Paused(stage)) << "the result card pauses the level";
        ASSERT_GT(soundDevice->CreatedFormats().size(), voices);
        EXPECT_EQ(Played().back(), c.music);
        EXPECT_TRUE(gCurrentMusic.IsEmpty()) << "the background music stopped";

        const std::shared_ptr<KEntityDisplay> popup = Tutorial()->GetPopup(c.won ? "WIN" : "LOSE");
        ASSERT_TRUE(Shown(c.won ? "WIN" : "LOSE"));
        EXPECT_FALSE(Shown(c.won ? "LOSE" : "WIN"));
        int starsShown = 0;
        for (const auto& [layer, child] : *popup->GetChildren())
            for (const TVec2& offset : offsets)
                starsShown += child->GetPosition() == offset;
        EXPECT_EQ(starsShown, c.won ? c.stars : 3) << "a loss shows three empty stars";
        const char* prefix = c.won ? "win" : "lose";
        EXPECT_EQ(TextOf(popup, (std::string(prefix) + "_title").c_str()),
                  str(c.won ? "win_title_pop" : "lose_title_pop"));
        EXPECT_EQ(TextOf(popup, (std::string(prefix) + "_body").c_str()),
                  str::Printf("level_score\n%d", c.score));
        EXPECT_EQ(TextOf(popup, "score_goal"), str("100"));
        EXPECT_EQ(TextOf(popup, "score_super_expert"), str("300"));

        // A win moves the level on and stores it; a loss stores nothing.
        EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), c.won ? 5 : 4);
        EXPECT_EQ(Progress("score_level4"), c.won ? c.score : 0);
        EXPECT_EQ(Progress("stars_level4"), c.stars);
        EXPECT_EQ(Progress("unlocked_level5"), c.won ? 1 : 0);
        EXPECT_EQ(Progress("lastLevel"), c.won ? 4 : 0);
        if (c.won) EXPECT_EQ(rig.GetGlobalNumber("earned"), c.score) << "the venue's best scores so far";

        // The end is decided once: a later evaluation shows and stores nothing more.
        const size_t children = popup->GetChildren()->size();
        stage->GetGameData()->AddScore(1000);
        stage->EvaluateResult();
        rig.Step();
        EXPECT_EQ(popup->GetChildren()->size(), children);
        EXPECT_EQ(Progress("score_level4"), c.won ? c.score : 0);
        EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), c.won ? 5 : 4);
    }
}

TEST_F(LevelFlowTest, TheLevelEndsOnlyWhenNoCustomerAndNoBagOnAChairOrInHandIsLeft) {
    const std::shared_ptr<KStage> stage = Build(4);
    auto table = std::make_shared<TTable>();
    stage->GetMap()->AddChild(table, 0);
    rig.Customers()->customersLeft = false;
    table->bag = true;
    rig.Step();
    EXPECT_FALSE(stage->IsResultShown()) << "a bag on a chair";
    table->bag = false;
    rig.Player()->holdsBag = true;
    rig.Step();
    EXPECT_FALSE(stage->IsResultShown()) << "a bag in hand";
    rig.Player()->holdsBag = false;
    rig.Step();
    EXPECT_TRUE(stage->IsResultShown());
    EXPECT_FALSE(stage->IsWon()) << "nothing scored";
}

TEST_F(LevelFlowTest, AForcedWinScoresItsThreshold) {
    const std::shared_ptr<KStage> stage = Build(4);
    stage->WinLevel(1, true);
    EXPECT_EQ(stage->GetGameData()->GetScore(), 200);
    EXPECT_EQ(Progress("score_level4"), 200);
    EXPECT_EQ(Progress("stars_level4"), 2);
    EXPECT_EQ(TextOf(Tutorial()->GetPopup("WIN"), "win_body"), str("level_score\n200"));
}

// The last level of a venue opens the next venue; the fifth venue is the last, so level 60 opens
// none (there is no venue 6 to play), but its win stores "started_venue6", the campaign done.
TEST_F(LevelFlowTest, AVenuesLastLevelOpensTheNextVenueAndTheLastOneMarksTheCampaignDone) {
    struct Case {
        int level;
        int venue;
        const char* started;
    } const cases[] = {{11, 1, "started_venue2"}, {12, 2, "started_venue2"}, {60, 5, "started_venue6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::shared_ptr<KStage> stage = Build(c.level);
        stage->WinLevel(0, true);
        EXPECT_EQ(rig.GetGlobalNumber("gCurrentLevel"), c.level + 1);
        EXPECT_EQ(rig.GetGlobalNumber("gCurrentVenue"), c.venue);
        EXPECT_EQ(Progress(c.started), c.level == 11 ? -1 : 1);
    }
}

// The win music's end brings the venue's music back, 2000 ms early, on the tutorial's clock, which
// runs under the result card; after every third level the music stays off.
TEST_F(LevelFlowTest, TheVenuesMusicReturnsBeforeTheWinMusicEndsExceptAfterEveryThirdLevel) {
    for (int level : {4, 3}) {
        SCOPED_TRACE(level);
        const std::shared_ptr<KStage> stage = Build(level);
        PlayMusic("audio/music/venue1");
        stage->GetGameData()->AddScore(150);
        rig.Customers()->customersLeft = false;
        rig.Step();
        ASSERT_TRUE(stage->IsWon());
        EXPECT_TRUE(gCurrentMusic.IsEmpty());
        rig.RunFor(900);
        EXPECT_TRUE(gCurrentMusic.IsEmpty()) << "the win music plays";
        rig.RunFor(200);
        EXPECT_EQ(gCurrentMusic, str(level == 4 ? "audio/music/venue1" : ""));
        // Leaving for the next level stops what the result started and brings the venue's music.
        stage->StopLevelAudio();
        EXPECT_FALSE(stage->GetLevelSound());
        EXPECT_EQ(gCurrentMusic, str("audio/music/venue1"));
    }
}

TEST_F(LevelFlowTest, TheIntroOpensAfter100MsOfRunningLevelTimeOnceAndPausesTheLevel) {
    const std::shared_ptr<KStage> stage = Build(4);
    EXPECT_TRUE(stage->IsIntroScheduled());
    stage->ShowLevelIntro();
    rig.Step(6);
    EXPECT_FALSE(stage->GetIntroBackground()) << "96 ms of level time";
    rig.Step(2);
    const std::shared_ptr<KGameSprite> intro = stage->GetIntroBackground();
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->GetParent(), Tutorial());
    EXPECT_EQ(intro->GetPosition(), TVec2(512, 384));
    // The button takes clicks as the tutorial entity's child, over the card.
    EXPECT_EQ(stage->GetIntroButton()->GetParent(), Tutorial());
    EXPECT_EQ(stage->GetIntroButton()->GetPosition(), TVec2(512, 574));
    EXPECT_TRUE(Paused(stage));
    const int32_t clock = stage->GetClock();
    rig.RunFor(500);
    EXPECT_EQ(stage->GetClock(), clock) << "the level waits for the intro";

    stage->GetIntroButton()->GetButtonState()->SetState(KButton::kClicked);
    EXPECT_FALSE(Paused(stage));
    const std::weak_ptr<KButton> button = stage->GetIntroButton();
    rig.RunFor(500);
    EXPECT_FALSE(intro->GetParent());
    EXPECT_TRUE(button.expired());
    EXPECT_FALSE(stage->GetIntroBackground()) << "scheduled once";

    // Level 49's intro picture and button stand 30 pixels left of their places.
    const std::shared_ptr<KStage> later = Build(49);
    rig.Step(8);
    ASSERT_TRUE(later->GetIntroBackground());
    EXPECT_EQ(later->GetIntroButton()->GetPosition(), TVec2(482, 574));
    bool imageMoved = false;
    for (const auto& [layer, child] : *later->GetIntroBackground()->GetChildren())
        imageMoved |= child->GetPosition() == TVec2(-30, 0);
    EXPECT_TRUE(imageMoved);

    // A level without an intro picture starts at once, and the log names the picture it lacks.
    const std::shared_ptr<KStage> plain = Build(11);
    EXPECT_FALSE(plain->IsIntroScheduled());
    EXPECT_EQ(rig.LogCount("Intro card of level 11 left out: the catalogue has no picture "
                           "\"elements/intros/introlvl11\""),
              1u)
        << rig.Log();
}

// The intro, the shop, the step tutorial, the result and the editor all pause the same level: the
// shop keeps it paused whoever asks to resume, the intro waits for level time and so for the shop.
TEST_F(LevelFlowTest, IntroShopStepTutorialResultAndEditorPauseTheLevelBetweenThem) {
    std::shared_ptr<TPanel> shop;
    std::shared_ptr<TStepTutorial> steps;
    KLevelParts::Get().shop = [&shop](std::weak_ptr<KStage>) { return shop = std::make_shared<TPanel>(); };
    KLevelParts::Get().stepTutorial = [&steps](int, std::weak_ptr<KStage>) {
        return steps = std::make_shared<TStepTutorial>();
    };
    rig.DrawSpec("intro_character3", 512, 384);
    rig.Load();
    const std::shared_ptr<KStage> stage = Build(3);
    ASSERT_TRUE(shop && steps);
    shop->holds = true;
    EXPECT_TRUE(Paused(stage)) << "behind the shop";
    SetGamePaused(Tutorial(), false);
    rig.RunFor(1000);
    EXPECT_TRUE(Paused(stage)) << "the open shop vetoes the resume";
    EXPECT_FALSE(stage->GetIntroBackground()) << "the intro waits for level time";

    // The player finishes the shop: the level runs, and 100 ms later the intro pauses it.
    shop->holds = false;
    SetGamePaused(Tutorial(), false);
    rig.Step(8);
    ASSERT_TRUE(stage->GetIntroBackground());
    EXPECT_TRUE(Paused(stage));
    stage->OnIntroContinue();
    EXPECT_FALSE(Paused(stage));

    // The end: the step tutorial ends, the shop stores its bar, the result pauses the level.
    stage->GetGameData()->AddScore(150);
    rig.Customers()->customersLeft = false;
    rig.Step();
    ASSERT_TRUE(stage->IsResultShown());
    EXPECT_EQ(steps->ends, std::vector<bool>{false});
    EXPECT_EQ(shop->saves, 2) << "once as the end is evaluated, once by the win";
    EXPECT_FALSE(shop->GetParent()) << "the shop closed";
    EXPECT_TRUE(Paused(stage));

    // The editor sets the state itself: switched on and off, it leaves the level running.
    SetSetting(Setting::kCheat, "1");
    main->OnKeyDown(KGameMain::kKeyF5);
    EXPECT_TRUE(Paused(stage));
    main->OnKeyDown(KGameMain::kKeyF5);
    EXPECT_FALSE(Paused(stage));
}

// Show 500, stay 2000, hide 500: the banner slides in from beyond the right edge to rest with its
// right edge on it, the fireworks start 1500 ms before it leaves, and it is gone at 3000 ms, all
// while the level is paused.
TEST_F(LevelFlowTest, TheMedalBannerSlidesInRestsWithFireworksAndSlidesOutOnTheTutorialsClock) {
    const std::shared_ptr<KStage> stage = Build(4);
    SetGamePaused(Tutorial(), true);
    stage->ShowMedalPopup(kMedalBagChain, 2);
    std::shared_ptr<KGameSprite> banner;
    for (const auto& [layer, child] : *Tutorial()->GetChildren())
        if (layer == 1) banner = std::dynamic_pointer_cast<KGameSprite>(child);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->GetPosition(), TVec2(1224, 150)) << "the height is the x of \"pos_medal_2\"";
    EXPECT_EQ(banner->GetChildren()->size(), 2u) << "venue 2's icon of medal 2, and the text";

    const auto fireworks = [] {
        for (const auto& [layer, child] : *Tutorial()->GetChildren())
            if (auto effect = std::dynamic_pointer_cast<KFxSprite>(child)) return effect;
        return std::shared_ptr<KFxSprite>();
    };
    rig.RunFor(512);
    EXPECT_EQ(banner->GetPosition(), TVec2(824, 150));
    rig.RunFor(480);
    EXPECT_FALSE(fireworks());
    rig.RunFor(32);
    const std::shared_ptr<KFxSprite> effect = fireworks();
    ASSERT_TRUE(effect) << "1500 ms before the slide out";
    EXPECT_EQ(effect->GetPosition(), TVec2(824, 150));
    lua_State* L = effect->GetFx()->GetSystem().GetLuaState();
    lua_getglobal(L, "gNumParticles");
    EXPECT_EQ(lua_tointeger(L, -1), 400);
    lua_pop(L, 1);
    rig.RunFor(1488);
    EXPECT_EQ(banner->GetPosition(), TVec2(824, 150)) << "resting";
    rig.RunFor(520);
    EXPECT_EQ(banner->GetPosition(), TVec2(824 + 1224, 150));
    EXPECT_FALSE(fireworks()) << "2000 ms of fireworks";
    EXPECT_EQ(stage->GetClock(), 0) << "the level stayed paused throughout";
}

} // namespace
