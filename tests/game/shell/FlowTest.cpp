// The screen flow and the background music: screens and transitions read from the table, the
// commands that open screens, the stacks of modal screens and of their music, and the music the
// scripts switch.
#include "ShellTestSupport.h"

#include "core/sound/TSound.h"
#include "game/assets/GameSounds.h"
#include "game/shell/KGameScreenLevel.h"
#include "platform/record/TFakeSoundVoice.h"

#include <algorithm>

namespace TS50::test {
namespace {

constexpr int kTransitionRate = 8000;
constexpr int kMenuRate = 11025;
constexpr int kShopRate = 16000;
constexpr int kVenueRate = 22050;

// Holds shared pointers to the flow and the audio, so both objects outlive a Release until these
// members are reset or assigned anew.
class FlowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        WriteSound("audio/sfx/ui_transition_close.ogg", kTransitionRate);
        WriteSound("music/menu.ogg", kMenuRate);
        WriteSound("music/shop.ogg", kShopRate);
        WriteSound("audio/music/venue2.ogg", kVenueRate);
        assets->Write("assets.csv",
                      "audio/sfx/ui_transition_close,sound\nmusic/menu,music\nmusic/shop,music\n"
                      "audio/music/venue2,music\n");
        // Screens open by queued commands: these stand-ins write down what they were asked.
        Lua("gOpened = {} "
            "function DoModal( s ) table.insert( gOpened, 'modal ' .. s ) end "
            "function SwapToModal( s ) table.insert( gOpened, 'swap ' .. s ) end");
        // This is a global of the program, not of the fixture; without the reset, music set by one
        // test could still be there in the next.
        gCurrentMusic = str();
    }
    // The order matters: the table is written and indexed before LoadTransitions reads it, the
    // sounds are in the library before anything plays them, and the current screen is set once the
    // table has its screens. An empty or refused table leaves no screens.
    void Load(const std::string& table) {
        assets->Write("transitions.csv", table);
        assets->Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
        flow = KGameFlow::GetInstance();
        flow->LoadTransitions();
        flow->SetCurrentScreen("mainmenu");
        audio = KGameAudio::GetInstance();
    }
    // Runs the queued commands in order and answers what they opened, ";" between.
    std::string Opened() {
        // Both lists are emptied afterwards, so an answer covers only what was asked since the
        // last call. An empty answer means no screen was opened.
        return Lua("for _, f in ipairs( gCommandQueue ) do f() end gCommandQueue = {} "
                   "result = table.concat( gOpened, ';' ) gOpened = {}");
    }
    std::vector<int> ScreenStack() const {
        return {flow->GetScreenStack().begin(), flow->GetScreenStack().end()};
    }
    std::vector<std::string> MusicStack() const {
        std::vector<std::string> names;
        for (const str& name : flow->GetMusicStack())
            names.emplace_back(name.CStr());
        return names;
    }
    // Counts from the start of the test, not since the last check, so expected values add up: 1
    // after the first start, 2 after the second.
    int Started(int rate) const {
        const std::vector<int> rates = PlayedRates();
        return static_cast<int>(std::count(rates.begin(), rates.end(), rate));
    }
    // Whether the newest voice's first half holds its sound again behind the sound's end: a
    // looping sound fills the whole half, one that plays once leaves silence behind itself.
    bool NewestVoiceLoops() {
        // The update lets the sound system fill the ring before it is read. Silence is zero bytes,
        // so fewer than 2048 zeros in the last 4096 bytes of the half means the sound was repeated
        // there. This works only for sounds that end before those bytes; without a voice the
        // answer is false.
        sound->Update();
        std::shared_ptr<TFakeSoundVoice> voice = soundDevice->LastVoice();
        if (!voice) return false;
        const std::vector<uint8_t> tail = voice->ReadRing(voice->Size() / 2 - 4096, 4096);
        return std::count(tail.begin(), tail.end(), 0) < 2048;
    }

    std::shared_ptr<KGameFlow> flow;
    std::shared_ptr<KGameAudio> audio;
};

TEST_F(FlowTest, AModalScreenOpensOnTopAndAPlainTransitionClosesItAndSwapsTheNextOneIn) {
    Load("*transition,from,to,modal,music\n"
         "goOptions,mainmenu,options,yes,x\n"
         "goBack,options,mainmenu,,x\n");
    // Screens are numbered in the order the rows first name them, and the second row adds none
    // because it names the same two.
    ASSERT_EQ(flow->GetScreenCount(), 2);
    EXPECT_EQ(flow->FindScreen("mainmenu"), 0);
    EXPECT_EQ(flow->FindScreen("options"), 1);
    EXPECT_EQ(flow->FindEvent("goOptions"), 0);
    EXPECT_EQ(flow->FindEvent("goBack"), 1);
    EXPECT_EQ(Opened(), "") << "making the main menu current opens nothing";

    audio->setBackgroundMusic("music/menu");
    // Starts from a kind other than normal, so that the transition's reset of the cursor can be
    // seen.
    gCursorKind = kCursorDragOver;
    Lua("doTransition( 'goOptions' )");
    EXPECT_EQ(Opened(), "modal scripts/options.lua");
    EXPECT_EQ(flow->GetCurrentScreenName(), str("options"));
    // The stack keeps the number of the screen that was left, here 0 for mainmenu, and the music
    // stack keeps what was playing then.
    EXPECT_EQ(ScreenStack(), std::vector<int>{0});
    EXPECT_EQ(MusicStack(), std::vector<std::string>{"music/menu"});
    EXPECT_EQ(gCursorKind, kCursorNormal);
    EXPECT_EQ(Started(kTransitionRate), 1);

    // The options window, then the plain way back: the window closes, the stacks empty.
    manager->PushModal(new TModalWindow());
    Lua("doTransition( 'goBack' )");
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_TRUE(ScreenStack().empty());
    EXPECT_TRUE(MusicStack().empty());
    EXPECT_EQ(Opened(), "swap scripts/mainmenu.lua");
    EXPECT_EQ(flow->GetCurrentScreenName(), str("mainmenu"));
    EXPECT_EQ(Started(kTransitionRate), 2);
}

TEST_F(FlowTest, ClosingAModalScreenBringsItsScreenAndItsMusicBackLooping) {
    Load("goOptions,mainmenu,options,yes,\n");
    audio->setBackgroundMusic("music/menu");
    ASSERT_EQ(Started(kMenuRate), 1);

    Lua("doTransition( 'goOptions' )");
    // Music changed while the modal screen is open, so closing it has to start the saved menu
    // music a second time.
    audio->setBackgroundMusic("music/shop");
    Lua("closeModal()");
    EXPECT_EQ(flow->GetCurrentScreenName(), str("mainmenu"));
    EXPECT_TRUE(ScreenStack().empty());
    EXPECT_TRUE(MusicStack().empty());
    EXPECT_EQ(audio->GetBackgroundMusicName(), str("music/menu"));
    EXPECT_EQ(Started(kMenuRate), 2);
    EXPECT_TRUE(NewestVoiceLoops()) << "the music came back as music";
    EXPECT_EQ(sound->GetInstanceCount(), 2u) << "the menu music and the transition sound";

    // Music that never changed is not started again.
    Lua("doTransition( 'goOptions' ) closeModal()");
    EXPECT_EQ(Started(kMenuRate), 2);
}

// Covers both ways of closing with nothing to close: closeModal on an empty stack, and a plain
// transition whose modal window does not exist.
TEST_F(FlowTest, NothingHappensWhenNoModalScreenIsOpen) {
    Load("goOptions,mainmenu,options,yes,\ngoBack,options,mainmenu,,\n");
    Lua("closeModal()");
    EXPECT_EQ(flow->GetCurrentScreenName(), str("mainmenu"));
    EXPECT_EQ(Started(kTransitionRate), 0) << "not even the transition sound";

    // A modal screen whose window is gone already: the plain way back leaves the root screen be.
    Lua("doTransition( 'goOptions' ) doTransition( 'goBack' )");
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_EQ(manager->GetModalDepth(), 1);
    EXPECT_EQ(Opened(), "modal scripts/options.lua;swap scripts/mainmenu.lua");
}

TEST_F(FlowTest, AnUnknownTransitionOpensTheCurrentScreenAgain) {
    Load("goOptions,mainmenu,options,yes,\n");
    Lua("doTransition( 'nowhere' )");
    EXPECT_EQ(Opened(), "swap scripts/mainmenu.lua");
    EXPECT_EQ(flow->GetCurrentScreenName(), str("mainmenu"));
    EXPECT_TRUE(ScreenStack().empty());
}

TEST_F(FlowTest, LaterRowsReplaceEarlierOnesAndLevelScreensTakeTheirNumbers) {
    // The second goOptions row replaces the first, as both have the same screen and event. The
    // options screen is first named without numbers, so the later 5 does not turn it into a level
    // screen, while level gets 3, 4 and intro from the row that introduces it.
    Load("goOptions,mainmenu,options,yes,\n"
         "goOptions,mainmenu,credits,,\n"
         "goLevel,options,options,,,5\n"
         "goPlay,mainmenu,level,,,3,4,intro\n"
         "goGame,level,game,,,1\n");
    EXPECT_FALSE(flow->GetEntry(0, flow->FindEvent("goOptions"))->modal);
    EXPECT_FALSE(flow->GetLevelScreen(flow->FindScreen("options"))) << "a plain screen stays plain";
    std::shared_ptr<KGameScreenLevel> level = flow->GetLevelScreen(flow->FindScreen("level"));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetFirstNumber(), 3);
    EXPECT_EQ(level->GetSecondNumber(), 4);
    EXPECT_EQ(level->GetLevelText(), str("intro"));

    Lua("doTransition( 'goOptions' )");
    EXPECT_EQ(flow->GetCurrentScreenName(), str("credits"));
    EXPECT_EQ(Opened(), "swap scripts/credits.lua");

    // "goGame" plays the current venue's music, from a screen that has the transition only.
    flow->SetCurrentScreen("mainmenu");
    // The fraction is dropped, so 2.9 means venue 2. From mainmenu the table has no goGame, so no
    // venue music is set; the same call from level finds its entry.
    Lua("gCurrentVenue = 2.9 doTransition( 'goGame' )");
    EXPECT_TRUE(gCurrentMusic.IsEmpty());
    flow->SetCurrentScreen("level");
    Lua("doTransition( 'goGame' )");
    EXPECT_EQ(gCurrentMusic, str("audio/music/venue2"));
    EXPECT_EQ(Started(kVenueRate), 1);
    // The venue's music name is also written into the table entry itself.
    EXPECT_EQ(flow->GetEntry(flow->FindScreen("level"), flow->FindEvent("goGame"))->music,
              str("audio/music/venue2"));
    EXPECT_EQ(flow->GetCurrentScreenName(), str("game"));
}

TEST_F(FlowTest, AVenueNumberOutOfRangeIsClampedToInt) {
    Load("goGame,level,game,,,1\n");
    // Values beyond int stop at its limits, 0/0 becomes 0, and fractions are cut toward zero, so
    // -2.5 gives -2 and not -3.
    const std::pair<const char*, const char*> cases[] = {{"1e12", "audio/music/venue2147483647"},
                                                         {"-1e12", "audio/music/venue-2147483648"},
                                                         {"1/0", "audio/music/venue2147483647"},
                                                         {"0/0", "audio/music/venue0"},
                                                         {"-2.5", "audio/music/venue-2"}};
    for (const auto& [venue, music] : cases) {
        // The goGame transition moves on to the game screen, so each case has to go back to the
        // screen that owns the transition.
        flow->SetCurrentScreen("level");
        Lua((std::string("gCurrentVenue = ") + venue + " doTransition( 'goGame' )").c_str());
        EXPECT_EQ(flow->GetEntry(flow->FindScreen("level"), flow->FindEvent("goGame"))->music, str(music))
            << venue;
    }
}

// A screen's name picks the script its window is read from, and every name costs the table a
// row: a table naming anything else, or more screens than any game has, is refused whole.
TEST_F(FlowTest, ATableOfUnplainScreenNamesOrOfTooManyScreensIsRefusedWhole) {
    std::string many;
    // The loop includes the limit itself, which gives one transition too many; together with
    // mainmenu there are two screens too many.
    for (int i = 0; i <= KGameFlow::kMaxScreens; ++i)
        many += "go" + std::to_string(i) + ",mainmenu,s" + std::to_string(i) + ",,\n";
    const std::pair<std::string, const char*> cases[] = {
        {"goOptions,mainmenu,options,yes,\ngoUp,options,../../x,,\n",
         "row 2 names a screen that is not a plain name"},
        {"goOptions,mainmenu,,yes,\n", "row 1 names a screen that is not a plain name"},
        {"goOptions,main menu,options,yes,\n", "row 1 names a screen that is not a plain name"},
        {many, "it names more than 256 screens or 256 transitions"},
    };
    for (const auto& [table, line] : cases) {
        const std::string refusal = std::string("transitions.csv refused: ") + line;
        // The log keeps growing from case to case, so only the increase counts. The second count,
        // of any refusal, shows that a table is refused with one line and not several.
        const size_t before = traceLog.Count("transitions.csv refused"), sameBefore = traceLog.Count(refusal);
        Load(table);
        // In the first case row 1 is good, yet its screens are gone as well.
        EXPECT_EQ(flow->GetScreenCount(), 0) << line;
        EXPECT_EQ(traceLog.Count(refusal), sameBefore + 1) << LogText();
        EXPECT_EQ(traceLog.Count("transitions.csv refused"), before + 1);
        // Without the release, the next Load would get this same instance again instead of a fresh
        // one.
        KGameFlow::Release();
    }
    // The counterpart to the refused names: an underscore and a digit still make a plain name.
    Load("goOptions,mainmenu,options_2,yes,\n");
    EXPECT_EQ(flow->GetScreenCount(), 2);
}

TEST_F(FlowTest, TheScriptsFunctionsGoWithTheFlowAndTheAudio) {
    Load("");
    EXPECT_EQ(Lua("result = type( doTransition ) .. type( closeModal ) .. type( setBackgroundMusic )"),
              "functionfunctionfunction");
    KGameFlow::Release();
    // Release gives up only the program's own reference; the fixture's pointer has to go too
    // before the flow can be destroyed. The same holds for the audio below.
    flow.reset();
    KGameAudio::Release();
    audio.reset();
    EXPECT_EQ(
        Lua("result = type( doTransition ) .. type( closeModal ) .. type( setBackgroundMusicMainMenu )"),
        "nilnilnil");
}

// Gives the music tests an empty table: they need the sounds and the audio object, but no
// transitions.
class MusicTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Load("");
    }
};

// Checks the helper itself with one sound played both ways, since the other tests rely on its
// answer to tell music from a sound played once.
TEST_F(MusicTest, TheLoopCheckTellsASoundPlayedOnceFromALoopingOne) {
    PlaySound("music/shop", false);
    EXPECT_FALSE(NewestVoiceLoops());
    PlaySound("music/shop", true);
    EXPECT_TRUE(NewestVoiceLoops());
}

TEST_F(MusicTest, TheSameMusicAgainChangesNothingAndSwitchedOffItStaysOff) {
    Lua("setBackgroundMusic( 'music/menu' ) setBackgroundMusic( 'music/menu' )");
    EXPECT_EQ(Started(kMenuRate), 1);
    EXPECT_TRUE(NewestVoiceLoops());

    // An empty name stops the music without becoming the current name. That is why only a
    // different name, music/shop below, starts playing again.
    Lua("setBackgroundMusic( '' )");
    EXPECT_EQ(sound->GetInstanceCount(), 0u);
    EXPECT_EQ(audio->GetBackgroundMusicName(), str("music/menu")) << "the old name stays";
    Lua("setBackgroundMusic( 'music/menu' )");
    EXPECT_EQ(sound->GetInstanceCount(), 0u) << "so asking for it again leaves the music off";
    Lua("setBackgroundMusic( 'music/shop' )");
    EXPECT_EQ(Started(kShopRate), 1);
    EXPECT_EQ(sound->GetInstanceCount(), 1u);
}

TEST_F(MusicTest, MainMenuMusicRestartsEachTimeAndOtherMusicReplacesIt) {
    Lua("setBackgroundMusicMainMenu( 'music/menu' )");
    // The stored name carries the options added for the main menu, so it differs from the plain
    // music/menu.
    EXPECT_EQ(audio->GetBackgroundMusicName(), str("music/menu?group=1,music=1"));
    Lua("setBackgroundMusicMainMenu( 'music/menu' )");
    // Unlike setBackgroundMusic, asking for the same main menu music starts it again, and the
    // earlier instance is stopped first or replaced, leaving one.
    EXPECT_EQ(Started(kMenuRate), 2);
    EXPECT_EQ(sound->GetInstanceCount(), 1u) << "never twice at once";

    Lua("setBackgroundMusic( 'music/shop' )");
    EXPECT_EQ(Started(kShopRate), 1);
    EXPECT_EQ(sound->GetInstanceCount(), 1u);
}

TEST_F(MusicTest, TheTransitionFlagLastsFiveSecondsOfTutorialTime) {
    audio->NoteTransition();
    EXPECT_TRUE(audio->IsInTransition());
    // The flag follows the tutorial's clock and not real time: 4992 ms is still under five
    // seconds, and 16 more make 5008.
    KTutorial::GetInstance()->Update(4992);
    EXPECT_TRUE(audio->IsInTransition());
    KTutorial::GetInstance()->Update(16);
    EXPECT_FALSE(audio->IsInTransition());
}

} // namespace
} // namespace TS50::test
