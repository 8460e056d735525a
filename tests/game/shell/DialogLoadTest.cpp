// The loading dialog: which group of the asset list it loads from the scripts' globals, when it
// starts and finishes on the game-logic root's time, the group it drops, the filmstrip's frame
// and the custom cursor while it works.
#include "ShellTestSupport.h"

#include "core/sprite/TAnimatedSprite.h"
#include "core/system/TClock.h"
#include "game/assets/KGameAsset.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/shell/KDialogLoad.h"
#include "game/shell/TCustomCursor.h"
#include "game/sprites/KGameAnimatedSprite.h"

namespace TS50::test {
namespace {

// Opens the loading dialog from Lua against a small asset list and steps its clock by hand, so
// that start, loading and closing can be checked to a single step. SetUp writes the list and
// registers the window type, Open sets the globals and keeps pointers to the new modal window and
// its dialog, and Run advances the dialog until that modal is no longer on top. Open has to come
// before Run and Frame, which use those pointers. Holds then shows through the asset library which
// groups came in or went.
class DialogLoadTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* name : {"sfx/a", "sfx/b", "venue1/a", "venue2/a", "venue2/b"})
            WriteSound(std::string(name) + ".ogg", 8000);
        // Thirty rows: the general group takes two loading updates of twenty rows.
        std::string list = "*name,kind,colour,group\nsfx/a,sound\nsfx/b,sound,,\nvenue1/a,sound,,venue1\n"
                           "venue2/a,sound,,venue2\nvenue2/b,sound,,venue2\n";
        // These names have no sound file behind them and only lengthen the list. With the five
        // rows above they make 30, so one update reads 20 rows and the next the last 10.
        for (int i = 0; i < 25; ++i)
            list += "sfx/silent" + std::to_string(i) + ",sound\n";
        assets->Write("assets.csv", list);
        assets->Write(
            "drawspecification.xml",
            "<version><specification id=\"shelf\"><position_x>4</position_x></specification></version>");
        assets->Index();
        MakeSettings();
        settings->Init();
        manager->RegisterWindowType("DialogLoad", &KDialogLoad::Create);
    }

    // Opens the dialog as the scripts do, with these globals set first (Lua text).
    void Open(const std::string& globals) {
        // The globals run ahead of PushModal in the same chunk because the dialog picks its group
        // as it opens. A failed ASSERT here ends only this helper, not the test that called it.
        ASSERT_EQ(
            script->DoLuaString((globals + " PushModal( 'scripts/dialogload.lua' ) "
                                           "MakeDialog{ name = 'dialogload', DialogLoad{ name = 'loader', "
                                           "w = 1024, h = 768 } }")
                                    .c_str()),
            0)
            << LogText();
        modal = manager->GetTopModal();
        dialog = CheckedCast<KDialogLoad>(modal->FindChildWindow("loader", -1));
        ASSERT_NE(dialog, nullptr);
    }
    bool Open() const { return manager->GetTopModal() == modal; }
    // Runs the dialog's updates for that many milliseconds of its clock, 16 at a time, until it
    // closes; answers the milliseconds it ran.
    int Run(int milliseconds) {
        int ran = 0;
        while (ran < milliseconds && Open()) {
            // Setting the clock from the dialog's own last time makes the step exactly 16 ms,
            // whatever the real time. An update may close the dialog, so Open is asked again
            // before the pointers are used.
            modal->GetClock()->Reset(dialog->GetLastTime() + 16);
            dialog->Update();
            ran += 16;
        }
        return ran;
    }
    bool Holds(const char* name) { return KGameLibrary::GetInstance()->GetAsset(name) != nullptr; }
    int Frame() { return dialog->GetFilmstrip()->GetAnimation()->GetFrame(); }

    TModalWindow* modal = nullptr;
    KDialogLoad* dialog = nullptr;
};

TEST_F(DialogLoadTest, TheFirstOpeningLoadsTheGeneralAssetsAndTheDrawSpecifications) {
    auto previousRoot = KGameLogic::GetInstance();
    InitCursors();
    UpdateCursor();
    TPlatformData* data = platform.GetPlatformData();
    ASSERT_FALSE(data->IsCursorVisible()) << "the game's cursor in place of the system's";
    Open("");
    EXPECT_NE(KGameLogic::GetInstance(), previousRoot) << "a fresh root";
    EXPECT_EQ(script->GetGlobalString("gLastLevelLoad"), str(""));
    EXPECT_EQ(LuaNumber("gDoneLoadGeneral"), 1) << "set as the dialog opens";
    EXPECT_FALSE(settings->GetCursorWindow()->IsShown()) << "the system's cursor alone while loading";
    EXPECT_TRUE(data->IsCursorVisible());
    EXPECT_EQ(Frame(), KDialogLoad::kFirstFrame);

    // 62 steps of 16 make 992, just short of the second; the 63rd reaches 1008 and does the first
    // loading update.
    Run(992);
    EXPECT_FALSE(dialog->IsLoading()) << "loading starts a second after opening";
    Run(16);
    EXPECT_TRUE(dialog->IsLoading());
    EXPECT_TRUE(Holds("sfx/a"));
    EXPECT_TRUE(Holds("sfx/b"));
    EXPECT_FALSE(Holds("venue1/a"));
    EXPECT_TRUE(KDataDrawSpecification::GetInstance()->HasSpecification("shelf"));
    EXPECT_EQ(Frame(), KDialogLoad::kFirstFrame + 2);
    Run(16);
    EXPECT_FALSE(dialog->IsLoading()) << "the rest of the list went in the second update";
    EXPECT_EQ(Frame(), KDialogLoad::kFirstFrame + 2) << "the frame stays one on";

    // A second after the list's end it closes, and the cursor is back.
    EXPECT_GE(Run(2000), 1000);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(settings->GetCursorWindow()->IsShown());
    EXPECT_FALSE(data->IsCursorVisible());
}

TEST_F(DialogLoadTest, BackToTheMenuWithTheGeneralAssetsInNothingLoadsAndItClosesAfter700Ms) {
    Open("gLoadAssets = 0 gDoneLoadGeneral = 1 gLastLevelLoad = ''");
    // Steps of 16 cannot hit 700 exactly: 44 of them give 704, and the upper bound of 736 leaves
    // room for two more.
    const int ran = Run(2000);
    EXPECT_FALSE(Open());
    EXPECT_GE(ran, 700);
    EXPECT_LE(ran, 736);
    EXPECT_FALSE(Holds("sfx/a"));
}

TEST_F(DialogLoadTest, ANewVenueDropsTheOneLoadedLastAndLoadsItsOwnGroup) {
    // Loaded directly, so that the group named in gLastLevelLoad is really in the library and its
    // removal can be seen.
    KGameLibrary::GetInstance()->Load("assets.csv", "venue1");
    ASSERT_TRUE(Holds("venue1/a"));
    Open("gLoadAssets = 1 gCurrentLevel = 13 gDoneLoadGeneral = 1 gLastLevelLoad = 'venue1'");
    EXPECT_EQ(dialog->GetAssetGroup(), str("venue2"));
    EXPECT_EQ(script->GetGlobalString("gLastLevelLoad"), str("venue2")) << "from the moment it opens";
    // Both venue2 rows lie within the first 20 of the list, so the single loading update at 1008
    // ms reaches them.
    Run(1008);
    EXPECT_FALSE(Holds("venue1/a"));
    EXPECT_TRUE(Holds("venue2/a"));
    EXPECT_TRUE(Holds("venue2/b"));
    EXPECT_FALSE(Holds("sfx/a"));
}

TEST_F(DialogLoadTest, TheVenueLoadedLastClosesAtTheFirstStepAndLevelZeroIsTheFirstVenue) {
    Open("gLoadAssets = 1 gCurrentLevel = 12 gDoneLoadGeneral = 1 gLastLevelLoad = 'venue1'");
    // Level 12 still belongs to venue1, so there is nothing to fetch; 100 is only the limit, and
    // one step of 16 closes the dialog.
    EXPECT_EQ(Run(100), 16);
    EXPECT_FALSE(Open());

    Open("gLoadAssets = 1 gCurrentLevel = nil gDoneLoadGeneral = 1 gLastLevelLoad = 'venue2'");
    EXPECT_EQ(dialog->GetAssetGroup(), str("venue1"));
}

TEST_F(DialogLoadTest, NumbersOutOfRangeAreClampedToInt) {
    // The venue names fit (level - 1) / 12 + 1, cut toward zero: 2147483647 gives 178956970 + 1,
    // and -2147483648 gives -178956970 + 1. 0/0 counts as level 0. In the last two rows
    // gLoadAssets lands on an int limit instead of 1, so the group is the empty, general one.
    const std::pair<const char*, const char*> cases[] = {
        {"gLoadAssets = 1 gCurrentLevel = 1e12", "venue178956971"},
        {"gLoadAssets = 1 gCurrentLevel = -1e12", "venue-178956969"},
        {"gLoadAssets = 1 gCurrentLevel = -2147483648", "venue-178956969"},
        {"gLoadAssets = 1 gCurrentLevel = 0/0", "venue1"},
        {"gLoadAssets = 1e12 gCurrentLevel = 13", ""},
        {"gLoadAssets = -1/0 gCurrentLevel = 13", ""},
    };
    for (const auto& [globals, group] : cases) {
        Open(std::string(globals) + " gDoneLoadGeneral = 1e300 gLastLevelLoad = 'none'");
        EXPECT_EQ(dialog->GetAssetGroup(), str(group)) << globals;
        manager->PopModal();
    }
}

} // namespace
} // namespace TS50::test
