// The menus' own window classes as their descriptions create them: the main menu's greeting and
// resets, the player choice and the names it hands to its description, the sound buttons and the
// game's button with its rollover sound.
#include "ShellTestSupport.h"

#include "core/system/TStringTable.h"
#include "core/window/TText.h"
#include "game/assets/GameSounds.h"
#include "game/shell/KExtendedButton.h"
#include "game/shell/KSoundButton.h"
#include "game/shell/TChoosePlayer.h"
#include "game/shell/TMainMenu.h"

#include <functional>

namespace TS50::test {
namespace {

// The two sounds get different sample rates so that a test can tell from the rates of the played
// sounds which of them started, and how often.
constexpr int kRolloverRate = 8000;
constexpr int kTitleRate = 11025;

// Fixture for the menu windows: it sets up two sounds, one text and the window types, and each
// test then builds its own dialog with Describe. Find and Window look in the top modal window, so
// they see the dialog described last.
class MenuWindowsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        WriteSound("audio/sfx/buttonrollover.ogg", kRolloverRate);
        WriteSound("audio/music/maintitle_music.ogg", kTitleRate);
        // The list names the assets without their file extension, as the tests expect to find the
        // title music in gCurrentMusic. The files are written and indexed before the library loads
        // the list.
        assets->Write("assets.csv", "audio/sfx/buttonrollover,sound\naudio/music/maintitle_music,music\n");
        assets->Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
        // This global outlives a test. Cleared here, it cannot carry the title music of one test
        // into the check of the next.
        gCurrentMusic = str();
        // One row of a spreadsheet: the first cell is the key, the second its text, with %1%
        // standing for the player's name. The greeting expected for Ada is "Welcome back, Ada.",
        // whose full stop is not in this text.
        const std::string strings =
            "<Workbook><Worksheet><Table><Row><Cell><Data>welcome</Data></Cell>"
            "<Cell><Data>Welcome back, %1%</Data></Cell></Row></Table></Worksheet></Workbook>";
        ASSERT_TRUE(platform.GetStringTable()->LoadFromMemory(
            reinterpret_cast<const uint8_t*>(strings.data()), static_cast<uint32_t>(strings.size())));
        MakeSettings();
        // The names are those the descriptions use. "Button" makes the game's KExtendedButton
        // here, so the radio buttons of the player choice are of that class too.
        for (const auto& [name, create] :
             std::initializer_list<std::pair<const char*, TWindowManager::TCreator>>{
                 {"SoundButton", &KSoundButton::Create},
                 {"Button", &KExtendedButton::Create},
                 {"MainMenu", &TMainMenu::Create},
                 {"ChoosePlayerWindow", &TChoosePlayer::Create}})
            manager->RegisterWindowType(name, create);
    }
    // The greeting test sets no current player after this call and still expects Ada to be
    // greeted, so creating the first player also makes that player current.
    void AddPlayers(std::initializer_list<const char*> names) {
        for (const char* name : names)
            settings->CreateNewUser(name);
    }
    // A modal window made from the description's children.
    void Describe(const std::string& children) {
        // DoLuaString gives 0 on success, and otherwise the log joins the failure message.
        // ASSERT_EQ leaves by a plain return, so this helper has to return void.
        ASSERT_EQ(script->DoLuaString(
                      ("PushModal('menu') MakeDialog{ name='mainmenu', " + children + " }").c_str()),
                  0)
            << LogText();
    }
    template <class T> T* Find(const char* name) {
        return CheckedCast<T>(manager->GetTopModal()->FindChildWindow(name, -1));
    }
    TWindow* Window(const char* name) { return manager->GetTopModal()->FindChildWindow(name, -1); }
    // Counts the sounds played at the given rate, which with the rates above means the starts of
    // one particular sound.
    int Started(int rate) const {
        const std::vector<int> rates = PlayedRates();
        return static_cast<int>(std::count(rates.begin(), rates.end(), rate));
    }

    static constexpr const char* kMainMenu =
        "MainMenu{ name = 'menu', w = 1024, h = 768,"
        "  Text{ name = 'welcome', w = 400, h = 40 }, Text{ name = 'welcomeup', w = 400, h = 40 },"
        "  Text{ name = 'welcomedown', w = 400, h = 40 }, Text{ name = 'welcomeleft', w = 400, h = 40 },"
        "  Text{ name = 'welcomeright', w = 400, h = 40 }, Window{ name = 'changeplayer', w = 10, h = 10 } }";
};

// Only a player with a name is greeted; the change of player shows whenever there are players.
TEST_F(MenuWindowsTest, WithoutANamedPlayerTheMainMenuHidesTheGreeting) {
    // The preparations build on one another, because the settings are not reset between cases: the
    // last case renames the player that the second one added.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool changePlayer;
    };
    const Case cases[] = {
        {"no player", [] {}, false},
        {"a player, none current",
         [&] {
             // With Ada added but no current player there is nobody to greet, yet there is
             // somebody to change to, so the button for that shows.
             AddPlayers({"Ada"});
             settings->SetCurrentUser(-1);
         },
         true},
        {"the current player without a name",
         [&] {
             // Ada exists from the case before. She is made current again and her name is emptied,
             // which must hide the greeting just as having no player does.
             settings->SetCurrentUser(0);
             settings->ChangeCurrentUserName("");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Each pass puts another menu on top of the earlier ones. The lookups below go to the top
        // modal window and so check the new one.
        Describe(kMainMenu);
        for (const char* name : {"welcome", "welcomeup", "welcomedown", "welcomeleft", "welcomeright"})
            EXPECT_FALSE(Window(name)->IsShown()) << name;
        EXPECT_EQ(Window("changeplayer")->IsShown(), c.changePlayer);
    }
}

TEST_F(MenuWindowsTest, TheMainMenuGreetsThePlayerStartsAFreshRootDropsTheTutorialAndPlaysTheTitle) {
    AddPlayers({"Ada"});
    // A shared pointer keeps the old root alive through the test, so a new root cannot land at the
    // same address and make the comparison below fail by chance.
    auto root = KGameLogic::GetInstance();
    KTutorial::GetInstance()->AddChild(std::make_shared<KEntityUpdate>(), 0);
    // A weak pointer, unlike the one for the root, because the test wants to see that the tutorial
    // really is destroyed.
    std::weak_ptr<KTutorial> tutorial = KTutorial::GetInstance();

    Describe(kMainMenu);
    for (const char* name : {"welcome", "welcomeup", "welcomedown", "welcomeleft", "welcomeright"}) {
        EXPECT_TRUE(Window(name)->IsShown()) << name;
        EXPECT_EQ(Find<TText>(name)->GetText(), str("Welcome back, Ada.")) << name;
    }
    EXPECT_TRUE(Window("changeplayer")->IsShown());
    EXPECT_NE(KGameLogic::GetInstance(), root);
    EXPECT_TRUE(tutorial.expired());
    EXPECT_EQ(gCurrentMusic, str("audio/music/maintitle_music"));
    // Counted by the title's own sample rate, so a rollover sound would not be mistaken for it.
    EXPECT_EQ(Started(kTitleRate), 1);

    // The script asks again after the player changed.
    settings->ChangeCurrentUserName("Bea");
    Lua("SetWelcomeName()");
    EXPECT_EQ(Find<TText>("welcome")->GetText(), str("Welcome back, Bea."));
}

TEST_F(MenuWindowsTest, AnOlderWindowGoingLeavesTheFunctionsOfANewerOne) {
    AddPlayers({"Ada"});
    Describe(kMainMenu);
    // Has to be fetched before the second menu opens, since Window searches the top modal window
    // and would then find the newer menu.
    TWindow* older = Window("menu");
    Describe(kMainMenu);
    // Taken out of its parent before it is deleted, so the parent does not keep a pointer to a
    // destroyed window.
    older->GetParent()->RemoveChild(older);
    delete older;
    // Both menus register the same global function name. The older one's destruction must not
    // clear the function, which by now belongs to the newer menu.
    EXPECT_EQ(Lua("result = type( SetWelcomeName )"), "function");
    Lua("QuitToMainMenu()");
    // Windows that were closed are destroyed here and not at once, so the function may be expected
    // gone after this call.
    manager->DestroyPendingWindows();
    EXPECT_EQ(Lua("result = type( SetWelcomeName )"), "nil");
}

class PlayerChoiceTest : public MenuWindowsTest {
protected:
    void SetUp() override {
        MenuWindowsTest::SetUp();
        // Stands in for the description's own function and packs its arguments into one string:
        // current player, count, names joined by slashes, and length of the name table. It has to
        // exist before the window is described, because the first test finds gChoice filled
        // without calling anything.
        Lua("function UpdatePlayerChoices( current, count, names ) "
            "  gChoice = current .. '|' .. count .. '|' .. table.concat( names, '/' ) .. '|' .. #names end");
    }
    void DescribeChoice() {
        // The digit at the end of a button's name is the player's slot, so button2 stands for the
        // third player.
        Describe("ChoosePlayerWindow{ name = 'players', w = 400, h = 300,"
                 "  Button{ name = 'button0', type = kRadio, w = 10, h = 10 },"
                 "  Button{ name = 'button1', type = kRadio, y = 20, w = 10, h = 10 },"
                 "  Button{ name = 'button2', type = kRadio, y = 40, w = 10, h = 10 } }");
    }
};

TEST_F(PlayerChoiceTest, TheDescriptionGetsTheCurrentPlayerTheCountAndTheNamesAsText) {
    DescribeChoice();
    // Without players the current one is -1, the count is 0 and the table is empty, which leaves
    // nothing between the second and third bar.
    EXPECT_EQ(script->GetGlobalString("gChoice"), str("-1|0||0"));

    // The quote and the backslash would break or change the name if it were pasted into Lua source
    // unescaped. The name must arrive character for character.
    AddPlayers({"Ada", "O'Neil \\ co", "Cy"});
    settings->SetCurrentUser(1);
    Lua("SetPlayerChoices()");
    EXPECT_EQ(script->GetGlobalString("gChoice"), str("1|3|Ada/O'Neil \\ co/Cy|3"));
    EXPECT_EQ(LuaNumber("gCurrentPlayers"), 3);
}

TEST_F(PlayerChoiceTest, TheSelectedSlotIsTheFirstButtonThatIsOn) {
    AddPlayers({"Ada", "Bo", "Cy"});
    DescribeChoice();
    // With no button on, the answer is slot 0 and not an error or -1.
    EXPECT_EQ(Lua("result = GetCurrentSelectedUser()"), "0") << "none on";
    Find<TButton>("button2")->SetToggleState(true);
    // Slot and name are joined into one string: slot 2, then the third player's name, Cy.
    EXPECT_EQ(Lua("result = GetCurrentSelectedUser() .. GetSelectedPlayerName()"), "2Cy");
}

TEST_F(MenuWindowsTest, TheGamesButtonPlaysItsRolloverSoundOncePerEntryAndLooksPressed) {
    Describe("Button{ name = 'play', x = 100, y = 100, w = 80, h = 40 }");
    auto* button = Find<KExtendedButton>("play");
    ASSERT_NE(button, nullptr);
    // Mouse points are relative to the button: (5, 5) is inside its 80 x 40 area although the
    // button itself sits at (100, 100).
    EXPECT_TRUE(button->OnMouseMove(TPoint(5, 5)));
    EXPECT_EQ(button->GetCurrentLayer(), TButton::kPressed) << "the pressed picture";
    EXPECT_EQ(Started(kRolloverRate), 1);
    button->OnMouseMove(TPoint(30, 10));
    EXPECT_EQ(Started(kRolloverRate), 1) << "moving within plays nothing";
    // Leaving ends the entry, so the next move counts as a new one and starts the sound a second
    // time.
    button->OnMouseLeave();
    button->OnMouseMove(TPoint(6, 6));
    EXPECT_EQ(Started(kRolloverRate), 2);
    EXPECT_EQ(sound->GetInstanceCount(), 1u) << "the sound never overlaps itself";
}

// A press that began elsewhere and was dragged onto the button is no click: only a press and a
// release both on the button are. Hovering keeps its pressed picture either way.
TEST_F(MenuWindowsTest, TheGamesButtonClicksOnlyOnAReleaseAfterAPressOnIt) {
    Describe("Button{ name = 'play', w = 80, h = 40, command = function() end }");
    auto* button = Find<KExtendedButton>("play");
    ASSERT_NE(button, nullptr);
    // A click hands the button's command to the script's queue.
    const auto clicks = [this] { return Lua("result = tostring( #gCommandQueue )"); };
    // Entering without a press and then releasing is what a drag from elsewhere looks like to the
    // button.
    button->OnMouseMove(TPoint(5, 5));
    button->OnMouseUp(TPoint(5, 5));
    EXPECT_EQ(clicks(), "0") << "a release dragged in";
    EXPECT_EQ(button->GetCurrentLayer(), TButton::kPressed) << "still the pressed picture";

    button->OnMouseDown(TPoint(6, 6));
    button->OnMouseUp(TPoint(6, 6));
    EXPECT_EQ(clicks(), "1");
    EXPECT_EQ(button->GetCurrentLayer(), TButton::kHover) << "the rollover picture after a click";

    // A press that leaves the button and comes back is no click either.
    button->OnMouseDown(TPoint(6, 6));
    // An x of -4 lies left of the button, so the press is carried outside before the leave
    // arrives. The count must then stay at the 1 from the click above.
    button->OnMouseMove(TPoint(-4, 6));
    button->OnMouseLeave();
    button->OnMouseMove(TPoint(6, 6));
    button->OnMouseUp(TPoint(6, 6));
    EXPECT_EQ(clicks(), "1");
}

TEST_F(MenuWindowsTest, WithoutTheRolloverSoundTheButtonStaysSilentAndTriesAgain) {
    // The library goes before the button is described, so the button has no entry from which to
    // take its rollover sound.
    KGameLibrary::ReleaseInstance();
    Describe("Button{ name = 'play', w = 80, h = 40 }");
    auto* button = Find<KExtendedButton>("play");
    button->OnMouseMove(TPoint(5, 5));
    EXPECT_EQ(button->GetCurrentLayer(), TButton::kPressed) << "the pressed picture";
    // The mark stays unset when nothing could be played, so a failed attempt does not count as the
    // entry's one sound.
    EXPECT_FALSE(button->IsRolloverPlayed());
    EXPECT_TRUE(PlayedRates().empty());
}

TEST_F(MenuWindowsTest, OnlyTheSoundButtonOfTheMuteStateShowsAndAClickSwapsThePair) {
    AddPlayers({"Ada"});
    Prefs().SetInt("soundoff", 1, TPrefsDB::kCurrentUser, true);
    // The type 'loud' is neither 'on' nor 'off'. It shows whether a button outside the pair is
    // left visible when the mute state is applied.
    Describe("SoundButton{ name='btnSoundOn', typeButton='on', w=40, h=40 },"
             "SoundButton{ name='btnSoundOff', typeButton='off', x=50, w=40, h=40 },"
             "SoundButton{ name='odd', typeButton='loud', x=100, w=40, h=40 }");
    auto* on = Find<KSoundButton>("btnSoundOn");
    auto* off = Find<KSoundButton>("btnSoundOff");
    auto* odd = Find<KSoundButton>("odd");
    ASSERT_TRUE(on && off && odd);
    // The sound is muted, so the 'off' button shows and its partner hides.
    EXPECT_FALSE(on->IsShown());
    EXPECT_TRUE(off->IsShown());
    EXPECT_TRUE(odd->IsShown());

    off->Click();
    // The fallback of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(Prefs().GetInt("soundoff", -1, TPrefsDB::kCurrentUser), 0);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(-1), 1.0f);
    EXPECT_FALSE(off->IsShown());
    EXPECT_TRUE(on->IsShown());

    // A button of another type mutes and hides itself, and shows no partner.
    odd->Click();
    EXPECT_EQ(Prefs().GetInt("soundoff", -1, TPrefsDB::kCurrentUser), 1);
    EXPECT_FALSE(odd->IsShown());
}

} // namespace
} // namespace TS50::test
