// The venue map window over a description of its own: a fresh entity tree holding the level
// tutorial alone, the venue's level buttons as the player's unlocked levels have them (the whole
// venue, or the next venue's first level chosen straight from the town; locked doors take no press), and
// the two developer keys.
#include "ShellTestSupport.h"

#include "core/asset/PngCodec.h"
#include "core/render/TTexture.h"
#include "core/system/SettingKeys.h"
#include "core/window/ImageTextureAccess.h"
#include "core/window/TButton.h"
#include "core/window/TImage.h"
#include "game/framework/GameStrings.h"
#include "game/progress/KGameGlobal.h"
#include "game/shell/KDialogMetaMap.h"
#include "game/shell/KExtendedButton.h"

#include <filesystem>
#include <set>
#include <vector>

namespace TS50::test {
namespace {

// The order matters: the developer key test compares entry 0, 1 and 2 with the button's windows
// image0, image1 and image2.
const char* const kOpenLook[] = {"buttons/metamap/buttonmetamapdown", "buttons/metamap/buttonmetamaprollover",
                                 "buttons/metamap/buttonmetamapup"};

// Fixture for the venue map: one player, Ada, whose preferences hold the progress, and pictures
// for the open and the locked look. Tests unlock levels first and then open the map, since the
// buttons are set up as it opens.
class MetaMapTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* name : kOpenLook)
            WriteImage(name);
        WriteImage("locked");
        assets->Index();
        MakeSettings();
        settings->CreateNewUser("Ada");
        // The preferences are bound before the progress object is first asked for. TearDown goes
        // the other way round: the object is destroyed first and the binding cleared after it.
        KGameGlobal::BindPrefs(settings->GetPrefs());
        KGameGlobal::GetInstance();
        manager->RegisterWindowType("Button", &KExtendedButton::Create);
        manager->RegisterWindowType("DialogMetaMap", &KDialogMetaMap::Create);
        SetSetting(Setting::kCheat, "0");
    }
    void TearDown() override {
        // The setting is put back here as well as in SetUp, so the test that turns the developer
        // keys on does not leave them on for others.
        SetSetting(Setting::kCheat, "0");
        KGameGlobal::DestroyInstance();
        KGameGlobal::BindPrefs(nullptr);
        ShellTest::TearDown();
    }
    // A small picture below the asset root, encoded into the user folder and moved there.
    void WriteImage(const std::string& name) {
        const std::vector<uint32_t> pixels(16, 0xFF336699u);
        ASSERT_TRUE(
            SavePng("user:picture.png", 4, 4, 16, reinterpret_cast<const unsigned char*>(pixels.data())));
        // A rename creates no folders but does replace an existing file. The empty file therefore
        // comes first, and the encoded picture takes its place.
        assets->Write(name + ".png", "");
        std::filesystem::rename(*assets / "user/picture.png", assets->Root() / (name + ".png"));
    }
    void Unlock(std::initializer_list<int> levels) {
        // Progress is kept as one number per level, the level being part of the key: 1 opens it,
        // and the venue test writes 0 to lock it again.
        for (int level : levels)
            KGameGlobal::GetInstance()->SetUserInt(str(kProgressUnlockedLevel) + str::FromInt(level), 1);
    }
    // The map with twelve buttons of the venue, each 50 x 50, locked-looking and on, as a
    // description may leave them.
    void OpenMap(int venue) {
        std::string buttons;
        // Venue 2 gives levels 13 to 24. The level number is also the button's name, by which
        // Button finds it.
        for (int level = 12 * venue - 11; level <= 12 * venue; ++level)
            buttons += "Button{ name = '" + std::to_string(level) +
                       "', x = 10, w = 50, h = 50, on = true, graphics = { 'locked', 'locked', 'locked' } },";
        ASSERT_EQ(
            script->DoLuaString(
                ("PushModal('venuemap') MakeDialog{ DialogMetaMap{ name = 'metamap', w = 1024, h = 768, " +
                 buttons + " } }")
                    .c_str()),
            0)
            << LogText();
    }
    KDialogMetaMap* Map() {
        return CheckedCast<KDialogMetaMap>(manager->GetTopModal()->FindChildWindow("metamap", -1));
    }
    TButton* Button(int level) {
        return CheckedCast<TButton>(manager->GetTopModal()->FindChildWindow(str::FromInt(level), -1));
    }
};

TEST_F(MetaMapTest, OpeningTheMapKeepsOnlyTheLevelTutorialAndShowsTheLastPlayedVenue) {
    // Held weakly, so that the test does not itself keep the old tree alive.
    const std::weak_ptr<KGameLogic> oldRoot = KGameLogic::GetInstance();
    KGameLogic::GetInstance()->AddChild(std::make_shared<KEntityUpdate>(), 0);
    // Level 14 lies in venue 2, which covers 13 to 24. The script's venue is set to 1 on purpose,
    // so the 2 expected below can only come from the last level played.
    KGameGlobal::GetInstance()->SetUserInt("lastLevel", 14);
    script->SetGlobalNumber("gCurrentVenue", 1);
    OpenMap(2);
    ASSERT_NE(Map(), nullptr);
    EXPECT_STREQ(Map()->GetTypeName(), "KDialogMetaMap");
    EXPECT_TRUE(oldRoot.expired()) << "the previous screen's tree went";
    const std::shared_ptr<KGameLogic> root = KGameLogic::PeekInstance();
    ASSERT_TRUE(root);
    // The entity added to the old root must not turn up here: the tutorial is the one child.
    ASSERT_EQ(root->GetChildren()->size(), 1u);
    EXPECT_EQ(root->GetChildren()->begin()->second, KTutorial::PeekInstance());
    EXPECT_FALSE(KGameGlobal::GetInstance()->IsInGame());
    EXPECT_EQ(LuaNumber("gCurrentVenue"), 2) << "the venue of the last level played";

    // A number replaces the function before the map closes. The name must still end up nil, so the
    // map clears it whatever it holds by then.
    script->SetGlobalNumber("selectVenue", 1);
    manager->PopModal();
    manager->DestroyPendingWindows();
    EXPECT_EQ(Lua("result = tostring( selectVenue )"), "nil") << "the script's function goes with the map";
}

// What the map does with each button: E enabled, D disabled; S sized 90 x 102; on or off.
TEST_F(MetaMapTest, TheButtonsOfTheVenueFollowTheUnlockedLevels) {
    // The sets name the levels that differ from what the description left: a button missing from
    // disabled, sized and off is expected enabled, 50 x 50 and on.
    struct Case {
        const char* what;
        int venue;
        double nextVenue;
        std::initializer_list<int> unlocked;
        std::set<int> disabled, sized, off, toggledOn;
        int chosen; // gCurrentLevel afterwards; 0: untouched
    };
    // Opened the usual way, the map sizes all twelve buttons, turns the open ones off and chooses
    // the highest open level, 15 out of 13 to 15. Coming from the town it sizes the venue's first
    // button alone, and chooses that level if it is open.
    const Case cases[] = {
        {"venue 1 with levels 1 to 4 open",
         1,
         0,
         {1, 2, 3, 4},
         {5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4},
         {},
         4},
        {"venue 2 with levels 13 to 15 open",
         2,
         0,
         {13, 14, 15},
         {16, 17, 18, 19, 20, 21, 22, 23, 24},
         {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {13, 14, 15},
         {},
         15},
        {"venue 3 straight from the town",
         3,
         1,
         {25},
         {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
         {25},
         {},
         {25},
         25},
        {"venue 3 from the town, its first level locked",
         3,
         1,
         {},
         {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
         {25},
         {},
         {},
         0},
        {"a venue the game does not have", 1000000000, 0, {}, {}, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unlock(c.unlocked);
        script->SetGlobalNumber("gCurrentVenue", c.venue);
        script->SetGlobalNumber("gNextVenueMetamap", c.nextVenue);
        // Reset for each case, so that a 0 afterwards means the map chose nothing.
        script->SetGlobalNumber("gCurrentLevel", 0);
        // The script gets the impossible venue, while the buttons are those of venue 1 and must
        // stay untouched. Their numbers could not be computed from it anyway: twelve times
        // 1000000000 does not fit a 32-bit int.
        OpenMap(c.venue == 1000000000 ? 1 : c.venue);
        const int first = c.venue == 1000000000 ? 1 : 12 * c.venue - 11;
        for (int level = first; level < first + 12; ++level) {
            SCOPED_TRACE(level);
            TButton* button = Button(level);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->HasFlags(TWindow::kEnabled), c.disabled.count(level) == 0);
            EXPECT_EQ(button->GetWidth(), c.sized.count(level) ? 90 : 50);
            EXPECT_EQ(button->GetHeight(), c.sized.count(level) ? 102 : 50);
            EXPECT_EQ(button->IsOn(), c.off.count(level) == 0) << "the description left it on";
        }
        EXPECT_EQ(LuaNumber("gCurrentLevel"), c.chosen);
        manager->PopModal();
        manager->DestroyPendingWindows();
        // The progress object is shared by the cases, so the levels are locked again. Otherwise
        // level 25 would still be open in the case that needs it locked.
        for (int level : c.unlocked)
            KGameGlobal::GetInstance()->SetUserInt(str(kProgressUnlockedLevel) + str::FromInt(level), 0);
    }
}

TEST_F(MetaMapTest, TheDeveloperKeysOpenTheVenueForOneVisitAndPlayTheChosenLevel) {
    Lua("gOpened = {} function SwapToModal( s ) table.insert( gOpened, s ) end "
        "function playLevel( level ) gPlayed = level doTransition( 'goGame' ) end");
    // The row leads from the map's screen to the game, so the current screen has to be set to
    // metamap for goGame to apply.
    assets->Write("transitions.csv", "goGame,metamap,game,,\n");
    assets->Index();
    KGameFlow::GetInstance()->LoadTransitions();
    KGameFlow::GetInstance()->SetCurrentScreen("metamap");
    Unlock({1, 2});
    script->SetGlobalNumber("gCurrentVenue", 1);
    OpenMap(1);

    // Without the setting both keys go unhandled, and neither unlocks a button nor queues a
    // command.
    for (int key : {'U', 'Z'})
        EXPECT_FALSE(Map()->OnKeyDown(static_cast<int8_t>(key), 0)) << "without the setting \"cheat\"";
    EXPECT_FALSE(Button(5)->HasFlags(TWindow::kEnabled));
    EXPECT_EQ(Lua("result = tostring( #gCommandQueue )"), "0");

    SetSetting(Setting::kCheat, "1");
    EXPECT_TRUE(Map()->OnKeyDown('U', 0));
    for (int level = 3; level <= 12; ++level) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(Button(level)->HasFlags(TWindow::kEnabled));
        for (int i = 0; i < 3; ++i) {
            auto* image = CheckedCast<TImage>(Button(level)->FindChildWindow(str::Printf("image%d", i), -1));
            ASSERT_TRUE(image && image->GetTexture());
            // The source names are compared, so a button passes when its three pictures come from
            // the files of the open look, in the right order.
            EXPECT_EQ(image->GetTexture()->GetSourceName(),
                      LoadImageTexture(kOpenLook[i], str())->GetSourceName());
        }
    }
    // Opening the map turns the buttons of open levels off, as the venue test shows, so the button
    // being on now is the key's doing.
    EXPECT_TRUE(Button(2)->IsOn()) << "an open level is chosen";
    EXPECT_EQ(LuaNumber("gCurrentLevel"), 2);
    EXPECT_FALSE(Map()->OnKeyDown('Q', 0));

    EXPECT_TRUE(Map()->OnKeyDown('Z', 0));
    EXPECT_EQ(LuaNumber("gPlayed"), 2) << "the chosen level, as its door plays it";
    // The transition leaves its work in the queue as functions. Running them by hand makes
    // SwapToModal record the script that would open.
    EXPECT_EQ(Lua("for _, f in ipairs( gCommandQueue ) do f() end gCommandQueue = {} "
                  "result = table.concat( gOpened, ';' )"),
              "scripts/game.lua");

    manager->PopModal();
    manager->DestroyPendingWindows();
    // The key changed the buttons but not the stored progress, so a map opened afresh shows level
    // 5 locked again.
    OpenMap(1);
    EXPECT_FALSE(Button(5)->HasFlags(TWindow::kEnabled)) << "nothing of it was kept";
    EXPECT_EQ(KGameGlobal::GetInstance()->GetUserInt("unlocked_level5", 0), 0);
}

} // namespace
} // namespace TS50::test
