// The game's settings object through the functions the menus' scripts call: players, volumes and
// mute, game modes and medals, the cursor choice, and the lifetime of its script functions.
#include "ShellTestSupport.h"

#include "core/sprite/TSprite.h"
#include "game/shell/ServerSubmitSetup.h"
#include "game/shell/TCustomCursor.h"

namespace TS50::test {
namespace {

// The tests drive the settings object by Lua text or by direct calls, then look for the effect
// where it lands: the preferences, the sound manager's group volumes, the script's globals, the
// windows or the recording high-score client. Players are addressed by index from 0 in the order
// they were made, and TPrefsDB::kGlobals stands in for an index where a value belongs to no
// player. Prefs() reaches the database through the settings pointer, so a test that replaces or
// destroys the object has to keep that pointer up to date.
class SettingsTest : public ShellTest {
protected:
    // The base goes first because it makes the script and the sound manager, which the new
    // settings object fills with its globals and volumes.
    void SetUp() override {
        ShellTest::SetUp();
        MakeSettings();
    }
    // Each new player becomes the current one, so the last name in the list is current afterwards.
    void AddPlayers(std::initializer_list<const char*> names) {
        for (const char* name : names)
            settings->CreateNewUser(name);
    }
    std::string NameOf(int player) { return Prefs().GetString("name", "", player).CStr(); }
    // Group -1 is the volume that muting moves between 0 and 1; groups 0 and 1 carry the sound and
    // music levels.
    float Master() { return sound->GetGroupVolume(-1); }
    // A window of that name under the parent.
    TWindow* AddWindow(TWindow* parent, const char* name) {
        auto* window = new TWindow();
        window->SetName(name);
        // Every window starts out shown, so a button found hidden later was hidden by the call
        // under test.
        window->SetFlags(window->GetFlags() | TWindow::kVisible | TWindow::kEnabled);
        parent->AddChild(window, false);
        return window;
    }
};

TEST_F(SettingsTest, TheFirstPlayerMadeByTheScriptsGetsTheDefaultsAndTheFirstLevel) {
    EXPECT_EQ(Lua("CreateNewUser('Ada'); result = GetNumUsers()"), "1");

    EXPECT_EQ(NameOf(0), "Ada");
    EXPECT_EQ(Prefs().GetCurrentUser(), 0);
    // Levels are stored in thousandths, so 750 means 0.75. The fallback "absent" tells a key that
    // was never written from one that holds a value.
    for (const char* key : {"soundlevel", "musiclevel"})
        EXPECT_EQ(Prefs().GetString(key, "absent", 0), str("750")) << key;
    EXPECT_EQ(Prefs().GetString("soundoff", "absent", 0), str("0"));
    // Written while nobody was current: it lands in the globals.
    EXPECT_EQ(Prefs().GetString("setSystemCursor", "absent", TPrefsDB::kGlobals), str("0"));
    EXPECT_EQ(Prefs().GetString("unlocked_level1", "absent", 0), str("1"));
    EXPECT_EQ(Prefs().GetString("stars_level1", "absent", 0), str("0"));
    EXPECT_EQ(Prefs().GetString("started_venue1", "absent", 0), str("1"));
    EXPECT_EQ(LuaNumber("gCurrentPlayers"), 1);
    EXPECT_EQ(hiscores->GetPlayerName(), str("Ada"));
}

TEST_F(SettingsTest, ANewPlayerTakesTheCurrentPlayersVolumes) {
    AddPlayers({"Ada"});
    // These writes change only the database. Two different values are used so that mixing up sound
    // and music would show.
    Prefs().SetInt("soundlevel", 300, 0, true);
    Prefs().SetInt("musiclevel", 120, 0, true);
    AddPlayers({"Bo"});
    EXPECT_EQ(Prefs().GetInt("soundlevel", 0, 1), 300);
    EXPECT_EQ(Prefs().GetInt("musiclevel", 0, 1), 120);
    EXPECT_EQ(Prefs().GetCurrentUser(), 1);
    // The stored 300 becomes 300 / 1000 = 0.3 for group 0, and 120 becomes 0.12 for group 1.
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), 0.3f);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.12f);
}

TEST_F(SettingsTest, AFifthPlayerIsRefusedWithoutTouchingTheOthers) {
    // Four players fill indices 0 to 3 and leave D current, so the refused call must leave both
    // the count and index 3 as they are.
    AddPlayers({"A", "B", "C", "D"});
    settings->CreateNewUser("E");
    EXPECT_EQ(settings->GetNumUsers(), 4);
    EXPECT_EQ(Prefs().GetCurrentUser(), 3);
    EXPECT_EQ(NameOf(3), "D");
}

TEST_F(SettingsTest, TheStoredCurrentPlayerIsCurrentAgainWithItsVolumes) {
    AddPlayers({"Ada", "Bo"});
    // Bo, made last, is current until this call; index 0 must therefore come back from storage and
    // not from the order of creation.
    settings->SetCurrentUser(0);
    // Written after the switch of player, so the 0.4 expected below can only come from the new
    // object reading the preferences.
    Prefs().SetInt("musiclevel", 400, 0, true);
    TSettings::Destroy();
    MakeSettings();
    EXPECT_EQ(Prefs().GetCurrentUser(), 0);
    EXPECT_EQ(settings->GetCurrentUserName(), str("Ada"));
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.4f);
    EXPECT_EQ(LuaNumber("gCurrentPlayers"), 2);
    EXPECT_EQ(LuaNumber("gMaxVenues"), 5);
    EXPECT_EQ(LuaNumber("gMaxLevels"), 12);
    EXPECT_EQ(LuaNumber("gMaxMedals"), 5);
    EXPECT_EQ(LuaNumber("gMaxPlayers"), 4);
}

TEST_F(SettingsTest, DeletingAPlayerMovesTheCurrentPlayerAndRemovesOnlyThatPlayersScores) {
    struct Case {
        int players;
        int deleted;
        int current;
        std::vector<std::string> removed;
        std::vector<std::string> left;
    };
    // The last player made is current before each deletion. In each row the expected current index
    // is the number of players left minus one: 2 - 1 = 1, 0 - 1 = -1 for nobody, and 3 - 1 = 2
    // where nothing was deleted.
    const Case cases[] = {
        {3, 0, 1, {"P0"}, {"P1", "P2"}},
        {3, 2, 1, {"P2"}, {"P0", "P1"}},
        {1, 0, -1, {"P0"}, {}},
        // An index that names no player removes nobody's scores, least of all those of nameless
        // entries; the current player still moves as for any deletion.
        {3, 5, 2, {}, {"P0", "P1", "P2"}},
        {3, -1, 2, {}, {"P0", "P1", "P2"}},
    };
    for (const Case& c : cases) {
        // Later players move down when one is deleted, so deleting index 0 until the count is zero
        // empties the table for the next row.
        while (settings->GetNumUsers() > 0)
            settings->DeleteUser(0);
        for (int i = 0; i < c.players; ++i)
            settings->CreateNewUser(str::Printf("P%d", i));
        // Emptying the table was recorded too; without this the removals of the previous row's
        // players would be counted.
        hiscores->removed.clear();

        settings->DeleteUser(c.deleted);

        SCOPED_TRACE("deleting " + std::to_string(c.deleted) + " of " + std::to_string(c.players));
        EXPECT_EQ(hiscores->removed, c.removed);
        EXPECT_EQ(Prefs().GetCurrentUser(), c.current);
        std::vector<std::string> left;
        for (int i = 0; i < settings->GetNumUsers(); ++i)
            left.push_back(NameOf(i));
        EXPECT_EQ(left, c.left);
        // A bad index removes no scores, so 3 - 0 leaves 3 players, while a real deletion gives 3
        // - 1 = 2.
        EXPECT_EQ(LuaNumber("gCurrentPlayers"), c.players - int(c.removed.size()));
    }
    // The last player gone, sound is on whatever the globals say.
    EXPECT_FLOAT_EQ(Master(), 1.0f);
}

TEST_F(SettingsTest, MutingTwiceComesBackToFullVolumeAndSwapsTheMenusSoundButtons) {
    AddPlayers({"Ada"});
    // The buttons of the menu on screen: the main menu itself, or the menu that holds the options.
    TWindow* mainMenu = AddWindow(screen, "mainmenu");
    TWindow* on = AddWindow(mainMenu, "btnSoundOn");
    TWindow* off = AddWindow(mainMenu, "btnSoundOff");

    EXPECT_EQ(Lua("ToggleSoundMute(); result = tostring(isSoundMuted())"), "true");
    EXPECT_FLOAT_EQ(Master(), 0.0f);
    EXPECT_EQ(Prefs().GetInt("soundoff", -1, 0), 1);
    // Both buttons started out shown, so the first toggle is seen in the on button; the off button
    // is put to the test by the second one.
    EXPECT_FALSE(on->IsShown());
    EXPECT_TRUE(off->IsShown());

    EXPECT_EQ(Lua("ToggleSoundMute(); result = tostring(isSoundMuted())"), "false");
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    EXPECT_EQ(Prefs().GetInt("soundoff", -1, 0), 0);
    EXPECT_TRUE(on->IsShown());
    EXPECT_FALSE(off->IsShown());
}

TEST_F(SettingsTest, WithTheOptionsOpenInThePauseMenuTheGamesButtonsAreSwapped) {
    AddPlayers({"Ada"});
    TWindow* game = AddWindow(screen, "gamescreen");
    TWindow* pause = AddWindow(game, "pausemenu");
    AddWindow(pause, "optionsmenu");
    TWindow* on = AddWindow(game, "btnSoundOn");
    // Same name, other menu: a search through the whole screen could hit this button instead of
    // the one under the game screen.
    TWindow* decoy = AddWindow(AddWindow(screen, "mainmenu"), "btnSoundOn");

    settings->ToggleSoundMute();
    EXPECT_FALSE(on->IsShown());
    EXPECT_TRUE(decoy->IsShown());
}

TEST_F(SettingsTest, WithoutPlayersTheSoundStaysOnWhateverTheGlobalsSay) {
    // If the globals counted here, the master volume would be 0.
    Prefs().SetInt("soundoff", 1, TPrefsDB::kGlobals, true);
    settings->ApplyUserVolumes();
    EXPECT_FLOAT_EQ(Master(), 1.0f);
}

TEST_F(SettingsTest, GameModesAndMedalNamesComeFromTheGamesTables) {
    EXPECT_EQ(hiscores->GetGameModeName(), str("tumbleset-skeleton_gamemode1"));
    // The valid modes are 0 and 1; these are the nearest values on either side, and the mode stays
    // as it was.
    for (int ignored : {2, -1}) {
        settings->SetCurrentGameMode(ignored);
        EXPECT_EQ(settings->GetCurrentGameMode(), 0);
    }
    // Lua passes a fraction, which is cut to 1. Rounded to 2 it would be ignored and the mode
    // would stay 0.
    Lua("SetCurrentGameMode(1.7)");
    EXPECT_EQ(settings->GetCurrentGameMode(), 1);
    EXPECT_EQ(hiscores->GetGameModeName(), str("tumbleset-skeleton_gamemode2"));

    // Indices count from 0 but the names from 1. Medals 2 and -1 are outside the table and give
    // empty text, hence the three bars in a row.
    EXPECT_EQ(
        Lua("result = GetHVMedalName(0) .. '|' .. GetHVMedalName(1) .. '|' .. GetHVMedalName(2) .. '|' .."
            " GetHVMedalName(-1) .. '|' .. GetHVGameModeName(1)"),
        "tumbleset-skeleton_medal1|tumbleset-skeleton_medal2|||tumbleset-skeleton_gamemode2");
    EXPECT_EQ(Lua("result = GetMedalName(0) .. '|' .. NumEarnedMedals() .. '|' .. NumMedalsToSubmit()"),
              "|0|0");
}

TEST_F(SettingsTest, NamesInUseAreFoundExactly) {
    AddPlayers({"Ada", "Bo"});
    EXPECT_EQ(Lua("result = tostring(IsNameInUse('Bo')) .. tostring(IsNameInUse('bo'))"), "truefalse");
    // Bo was made last and is current, so index 1 is renamed and the old name becomes free.
    Lua("ChangeCurrentUserName('Cy')");
    EXPECT_EQ(NameOf(1), "Cy");
    EXPECT_EQ(Lua("result = tostring(IsNameInUse('Bo'))"), "false");
}

TEST_F(SettingsTest, SwitchingToTheSystemCursorShowsItAgainAndBackHidesIt) {
    AddPlayers({"Ada"});
    settings->Init();
    TPlatformData* data = platform.GetPlatformData();
    InitCursors();
    UpdateCursor();
    // Asserted, since the toggles below prove nothing unless the game's own cursor has taken over
    // first.
    ASSERT_FALSE(data->IsCursorVisible());
    ASSERT_TRUE(settings->GetCursorWindow()->GetSprite());

    EXPECT_EQ(Lua("result = tostring(ToggleCustomCursor())"), "true");
    EXPECT_EQ(Prefs().GetInt("setSystemCursor", -1, 0), 1);
    EXPECT_TRUE(data->IsCursorVisible());
    EXPECT_FALSE(settings->GetCursorWindow()->GetSprite()) << "the game's cursor would be drawn as well";

    settings->ToggleCustomCursor();
    EXPECT_EQ(Prefs().GetInt("setSystemCursor", -1, 0), 0);
    gCursorKind = kCursorOver;
    UpdateCursor();
    EXPECT_FALSE(data->IsCursorVisible());
    EXPECT_TRUE(settings->GetCursorWindow()->GetSprite());
}

TEST_F(SettingsTest, InitSetsTheStoredDisplayModeAndPutsTheCursorWindowOverTheScreen) {
    Prefs().SetInt("fullscreen", 0, TPrefsDB::kGlobals, true);
    settings->Init();
    // The start values differ from the expected ones, so a result that was never filled in fails
    // the checks.
    int width = 0, height = 0, multisample = -1;
    bool full = true, letterbox = true;
    platform.GetDisplayMode(&width, &height, &full, &letterbox, &multisample);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(full);
    TCustomCursor* cursor = settings->GetCursorWindow();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetWidth(), screen->GetWidth());
    EXPECT_EQ(cursor->GetHeight(), screen->GetHeight());
}

TEST_F(SettingsTest, QuitToMainMenuClosesEveryModalWindowAboveTheScreen) {
    manager->PushModal(new TModalWindow());
    manager->PushModal(new TModalWindow());
    // The screen itself counts as one of the three.
    ASSERT_EQ(manager->GetModalDepth(), 3);
    Lua("QuitToMainMenu()");
    EXPECT_EQ(manager->GetModalDepth(), 1);
    EXPECT_EQ(manager->GetTopModal(), screen);
}

TEST_F(SettingsTest, TheScriptsFunctionsGoWithTheirObjectButNotWithAnOlderOne) {
    // A second object takes the functions over; the first one going must not take them away.
    auto* older = settings;
    settings = new TSettings(std::make_unique<RecordingHiscores>());
    // Deleted directly, because Destroy() releases the object now in charge. The recording client
    // goes with it, so the hiscores pointer must not be used after this.
    delete older;
    // Lua() clears the result first, so a missing function would not leave "0" here.
    EXPECT_EQ(Lua("result = GetNumUsers()"), "0");

    TSettings::Destroy();
    settings = nullptr;
    // The name is looked up without being called, as a removed function is nil.
    EXPECT_EQ(Lua("result = tostring(GetNumUsers)"), "nil");
    EXPECT_EQ(Lua("result = tostring(ToggleSoundMute)"), "nil");
}

TEST_F(SettingsTest, TheSubmitDialogsSetUpTellsWhetherALoginIsSavedButNeverItsPassword) {
    AddPlayers({"Ada"});
    Prefs().SetString("_anonusername", "Ann's \\ shop", 0, true);
    hiscores->savedAccount = "ann'acct";
    // The quote and backslash would break an unescaped Lua string. "word" holds neither, so the
    // search below finds it however the rest is escaped.
    hiscores->savedPassword = "pa'ss\\word";
    hiscores->bestScore = 1234;

    const str chunk = GetLuaServerSubmitSetupVars(false);
    EXPECT_EQ(std::string(chunk.CStr()).find("word"), std::string::npos) << chunk.CStr();
    ASSERT_EQ(script->DoLuaString(chunk), 0) << chunk.CStr();
    EXPECT_EQ(script->GetGlobalString("gNameEdit"), str("Ann's \\ shop"));
    EXPECT_EQ(script->GetGlobalString("gAccountEdit"), str("ann'acct"));
    EXPECT_EQ(script->GetGlobalString("gPassEdit"), str(""));
    EXPECT_EQ(Lua("result = tostring( gRemember ) .. tostring( gMedalsMode ) .. gEligibleScore"),
              "truefalse1234");

    // With no account the client reports no saved login, although it still holds a password; the
    // account field ends up empty, so nothing follows "falsetrue".
    hiscores->savedAccount = str();
    script->DoLuaString(GetLuaServerSubmitSetupVars(true));
    EXPECT_EQ(Lua("result = tostring( gRemember ) .. tostring( gMedalsMode ) .. gAccountEdit"), "falsetrue");
}

} // namespace
} // namespace TS50::test
