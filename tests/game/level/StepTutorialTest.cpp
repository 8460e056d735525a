// The step tutorial over fixture step files: how its note walks through the steps, pauses and
// resumes the level and ends; and the tutorial entity's input gate that lets presses through only
// where the current step allows.
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/level/KTutorialLustrin.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

// One step of a fixture file. StepFile writes the id as it stands and turns delay into the
// presence or absence of a nextDelay element.
struct sStepLine {
    const char* id;
    bool delay;
};

// Builds the whole step file as one line of XML in the order of the list, so that the first entry
// is step 1. Ids go in unescaped and must hold no markup characters.
std::string StepFile(const std::vector<sStepLine>& steps) {
    std::string text = "<tutorial>";
    // {"click_safe", true} becomes a step with the id click_safe, a nextDelay of 1 and the extra
    // element; with false the nextDelay element is left out, not written as 0. The extra element
    // is in each step, so reading the steps has to cope with an element it does not use.
    for (const sStepLine& step : steps)
        text += std::string("<step><id>") + step.id + "</id>" +
                (step.delay ? "<nextDelay>1</nextDelay>" : "") + "<other>ignored</other></step>";
    return text + "</tutorial>";
}

// A customer or other floor object that answers presses inside its square.
class TFloorThing : public KMapObject {
public:
    // The square is 50 by 50 with its corner at left and top; the type decides whether the gate
    // meets a customer or a table.
    TFloorThing(int type, int left, int top) : m_left(left), m_top(top) { SetType(type); }
    bool HitTest(int x, int y) override {
        // The right and bottom edges are outside: a thing placed at 100, 100 answers from 100 to
        // 149 on both axes.
        return x >= m_left && x < m_left + 50 && y >= m_top && y < m_top + 50;
    }
    bool OnMouseDown(int x, int y) override {
        // Returning false leaves a press outside the square unanswered and uncounted, so presses
        // counts only real hits.
        if (!HitTest(x, y)) return false;
        ++presses;
        return true;
    }
    int presses = 0;

private:
    int m_left;
    int m_top;
};

// Stands in for the shop panel: the test sets holds to say whether its pop-up keeps the level
// paused, and refreshes counts how often the lesson had the bar redrawn.
class TShop : public KLevelPanel {
public:
    bool HoldsLevelPaused() const override { return holds; }
    void RefreshBarCounts() override { ++refreshes; }
    bool holds = false;
    int refreshes = 0;
};

// The player character as a square that counts the presses handed to it.
class TPlayer : public KLevelPlayer {
public:
    using KLevelPlayer::KLevelPlayer;
    // The hit test and GetCharacter use the same thing, so a press that is handed to the character
    // ends up in thing->presses, where the test reads it.
    bool HitTestCharacter(int x, int y) const override { return thing->HitTest(x, y); }
    std::shared_ptr<KEntityInput> GetCharacter() const override { return thing; }
    std::shared_ptr<TFloorThing> thing = std::make_shared<TFloorThing>(1, 700, 400);
};

// The between-levels screen: its scroll dialog's button is a square; other presses are counted.
class TTown : public KLevelPanel {
public:
    // Closes at most once: a hit within 500 to 549 on both axes clears open, and from then on the
    // same point returns false and is an ordinary press for the screen.
    bool CloseScrollDialogAt(int x, int y) override {
        if (!open || x < 500 || x >= 550 || y < 500 || y >= 550) return false;
        open = false;
        return true;
    }
    // Takes a press at any position, so a count of 0 proves that a press was stopped before it got
    // here.
    bool OnMouseDown(int, int) override {
        ++presses;
        return true;
    }
    bool open = true;
    int presses = 0;
};

// Each test writes its step file, pictures and specifications first and then calls Build, which
// loads them and leaves stage and steps pointing into the new level. Presses go in through
// Tutorial(), while Click and AdvanceStep drive the note directly.
class StepTutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* picture :
             {"backgrounds/popups/tutorial/popuptutorial1", "backgrounds/popups/tutorial/popuptutorial2",
              "buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown",
              "elements/tutorial/swapframe"}) {
            rig.WriteImage(std::string(picture) + ".png", 8, 8, 0xFFFFFFFFu);
            rig.List(picture, "image");
        }
        rig.DrawSpec("tuto_skip_btn", 900, 700);
        // Build casts the stage's tutorial to KTutorialLustrin, so this factory has to be in place
        // before a level is built.
        KLevelParts::Get().stepTutorial = [](int level, std::weak_ptr<KStage> stage) {
            return std::make_shared<KTutorialLustrin>(level, stage);
        };
    }
    void TearDown() override {
        // The same order as at the start of Build: the fixture lets go of the level before the
        // shared instances are cleared.
        main.reset();
        KGameLogic::ClearInstances();
    }

    // The level as the game window builds it, its first update showing the note.
    void Build(int level) {
        // A test may build more than one level, so the earlier one and its instances go first;
        // otherwise the new level would meet their state.
        main.reset();
        KGameLogic::ClearInstances();
        rig.Load();
        // The level number is set before KGameMain exists, because it decides which step file and
        // texts the lesson uses.
        rig.SetGlobalNumber("gCurrentLevel", level);
        main = std::make_shared<KGameMain>();
        rig.Root()->AddChild(main, 0);
        main->Init();
        stage = main->GetStage();
        // A failed ASSERT only returns from this helper, which is why the tests wrap Build in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(stage);
        steps = std::dynamic_pointer_cast<KTutorialLustrin>(stage->GetTutorial());
        ASSERT_TRUE(steps);
        // Customers stay on the floor, so that the level does not end.
        rig.Customers()->customersLeft = true;
        // The pause is lifted before the one update, so a level found paused after Build was
        // paused by the showing of the note.
        SetGamePaused(Tutorial(), false);
        rig.Step();
        ASSERT_TRUE(steps->IsPopupShown());
    }
    static std::shared_ptr<KTutorial> Tutorial() { return KTutorial::PeekInstance(); }
    bool Paused() const { return stage->GetState()->GetCurrent() == KEntityUpdate::kPaused; }
    // With no description the result is "(none)", so that a comparison fails with a readable text
    // instead of following a null pointer.
    str Text() const { return steps->GetDescription() ? steps->GetDescription()->GetText() : str("(none)"); }
    // Sets the button's states directly, without a mouse press, so the gate plays no part. Going
    // through kUp first makes kClicked a change of state even if the button was clicked before.
    static void Click(const std::shared_ptr<KButton>& button) {
        ASSERT_TRUE(button);
        button->GetButtonState()->SetState(KButton::kUp);
        button->GetButtonState()->SetState(KButton::kClicked);
    }
    // Puts a thing on the level's map and hands it back, so that the test can mark it and read its
    // presses.
    std::shared_ptr<TFloorThing> Place(int type, int left, int top) {
        auto thing = std::make_shared<TFloorThing>(type, left, top);
        stage->GetMap()->AddChild(thing, 5);
        return thing;
    }

    // Declared first and therefore destroyed last, after the pointers below have released the
    // level's objects.
    TGameRig rig{"steptutorial"};
    std::shared_ptr<TPlayer> player;
    std::shared_ptr<KGameMain> main;
    std::shared_ptr<KStage> stage;
    std::shared_ptr<KTutorialLustrin> steps;
};

// The level's intro card waits while a lesson's note shows over the running level, and opens once
// the lesson is over: never two cards over each other.
TEST_F(StepTutorialTest, TheIntroWaitsWhileTheLessonsNoteShows) {
    for (const char* picture : {"elements/intros/introlvl2", "backgrounds/popups/intros/popupintro"}) {
        rig.WriteImage(std::string(picture) + ".png", 8, 8, 0xFFFFFFFFu);
        rig.List(picture, "image");
    }
    // The action step in the middle is the point of this file: outside level 1 it leaves the note
    // visible while the level runs, which is when the intro could open over it.
    rig.WriteFile("levels/tutorial2.xml",
                  StepFile({{"continue", false}, {"click_safe", false}, {"continue", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(2));
    Click(steps->GetNextButton());
    ASSERT_STREQ(steps->GetCurrentStepId().CStr(), "click_safe");
    ASSERT_FALSE(Paused()) << "the note shows over the running level";
    ASSERT_TRUE(steps->GetPopup()->IsVisible());
    stage->ShowLevelIntro();
    // Leaves ample time for the card to open, so that its absence is due to the note and not to a
    // short wait.
    rig.RunFor(1000);
    EXPECT_FALSE(stage->GetIntroBackground()) << "not while the note shows";

    // ShowLevelIntro is not called again, so the card that opens now is the one asked for earlier:
    // the request was kept, not dropped.
    steps->End(false);
    rig.RunFor(200);
    ASSERT_TRUE(stage->GetIntroBackground());
    EXPECT_EQ(stage->GetIntroBackground()->GetParent(), Tutorial());
}

// Build shows step 1, a click leads to step 2, seven advances lead to step 9 and the last click
// ends the lesson. Level 1 stays paused throughout, and the end has to undo this: it resumes the
// level, unfreezes the customers once and removes the note and the skip button.
TEST_F(StepTutorialTest, LevelOneShowsNineOfItsTenStepsTheNinthWithAContinueButton) {
    rig.WriteFile("levels/tutorial1.xml", StepFile({{"continue", false},
                                                    {"drag_customer", false},
                                                    {"click_customer", false},
                                                    {"click_cabinet", false},
                                                    {"click_customer", false},
                                                    {"click_customer", false},
                                                    {"click_bag", false},
                                                    {"click_tobinn", false},
                                                    {"click_safe", false},
                                                    {"continue", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(1));
    ASSERT_EQ(steps->GetSteps().size(), 10u);
    EXPECT_TRUE(Paused());
    // The label is made of the text number and the step: tutorial1_1 here and tutorial1_2 after
    // the click.
    EXPECT_STREQ(Text().CStr(), "tutorial1_1");
    EXPECT_TRUE(steps->GetNextButton()->IsVisible());
    EXPECT_EQ(steps->GetPopup()->GetParent(), Tutorial());

    Click(steps->GetNextButton());
    EXPECT_EQ(steps->GetStep(), 2);
    EXPECT_STREQ(Text().CStr(), "tutorial1_2");
    EXPECT_FALSE(steps->GetNextButton()->IsVisible()) << "the step waits for its action";
    EXPECT_FALSE(steps->GetBoxSkipButton()->IsVisible()) << "one skip button: the separate one";
    EXPECT_TRUE(Paused()) << "level 1 keeps the level paused";
    ASSERT_TRUE(steps->GetSkipButton()) << "the separate skip button comes with the first change";
    EXPECT_EQ(steps->GetSkipButton()->GetParent(), Tutorial());

    // Seven advances, from step 2 to step 9, each standing for the player's action being reported.
    for (int step = 3; step <= 9; ++step)
        steps->AdvanceStep();
    EXPECT_EQ(steps->GetStep(), 9);
    EXPECT_STREQ(steps->GetCurrentStepId().CStr(), "click_safe");
    EXPECT_TRUE(steps->GetNextButton()->IsVisible()) << "the step before the last is a Continue step";
    EXPECT_STREQ(steps->GetNextLabel()->GetText().CStr(), "continue");
    EXPECT_FALSE(steps->GetBoxSkipButton()->IsVisible());
    EXPECT_TRUE(Paused());

    Click(steps->GetNextButton());
    EXPECT_FALSE(steps->IsActive()) << "the tenth step is never shown";
    EXPECT_EQ(steps->GetStep(), -1);
    EXPECT_FALSE(steps->GetPopup());
    EXPECT_FALSE(Paused());
    EXPECT_EQ(rig.Customers()->unfreezes, 1);
    rig.Step();
    EXPECT_FALSE(Tutorial()->FindChild("tuto_skip_btn", 2)) << "the separate skip button went";
    // Game events may still report actions once the lesson is over, when the step is -1 and there
    // is no note, so a late advance must do nothing.
    steps->AdvanceStep();
    EXPECT_FALSE(steps->IsPopupShown()) << "reports after the end show nothing";
}

TEST_F(StepTutorialTest, AMissingOrEmptyFileEndsAtTheFirstAdvance) {
    for (const char* file : {"", "<tutorial/>", "<tutorial><step>"}) {
        SCOPED_TRACE(file);
        // An entry without text writes no file. It has to come before the others, because a file
        // once written stays for the rounds that follow.
        if (*file) rig.WriteFile("levels/tutorial2.xml", file);
        ASSERT_NO_FATAL_FAILURE(Build(2));
        EXPECT_TRUE(steps->GetSteps().empty());
        EXPECT_STREQ(Text().CStr(), "tutorial5_1") << "level 2 shows the texts numbered 5";
        // The note shows even without steps; with no second step to go to, the first advance ends
        // the lesson and lets the level run.
        steps->AdvanceStep();
        EXPECT_FALSE(steps->IsActive());
        EXPECT_FALSE(Paused());
    }
}

// Trace of the advances: 1 to 2; then the delayed cabinet step hides the note and already stands
// at step 3; the next shows step 4; the next hides the note but stays at 4; the last shows step 5.
TEST_F(StepTutorialTest, DelayedStepsHideTheNoteAndADelayedCabinetStepMovesOnAtOnce) {
    rig.WriteFile("levels/tutorial5.xml", StepFile({{"click_safe", false},
                                                    {"click_cabinet", true},
                                                    {"click_customer", false},
                                                    {"click_safe", true},
                                                    {"continue", false},
                                                    {"continue", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(5));
    EXPECT_STREQ(Text().CStr(), "tutorial2_1") << "level 5 shows the texts numbered 2";
    steps->AdvanceStep();
    EXPECT_STREQ(steps->GetCurrentStepId().CStr(), "click_cabinet");
    EXPECT_FALSE(Paused()) << "an action step outside level 1 lets the level run";

    // The note is hidden while the current id is already that of step 3, so the action reported
    // next completes step 3 and the note comes back with step 4.
    steps->AdvanceStep();
    EXPECT_TRUE(steps->IsWaiting());
    EXPECT_FALSE(steps->GetPopup()->IsVisible());
    EXPECT_STREQ(steps->GetCurrentStepId().CStr(), "click_customer")
        << "the next cabinet click already counts";

    steps->AdvanceStep();
    EXPECT_FALSE(steps->IsWaiting());
    EXPECT_TRUE(steps->GetPopup()->IsVisible());
    EXPECT_EQ(steps->GetStep(), 4) << "the step after the cabinet is never shown";

    // Here the first advance only hides the note, and a second one is needed to leave step 4.
    steps->AdvanceStep();
    EXPECT_TRUE(steps->IsWaiting());
    EXPECT_EQ(steps->GetStep(), 4) << "any other delayed step waits for its own action";
    steps->AdvanceStep();
    EXPECT_EQ(steps->GetStep(), 5);
    EXPECT_TRUE(Paused()) << "a Continue step pauses";
    EXPECT_TRUE(steps->GetNextButton()->IsVisible());
}

TEST_F(StepTutorialTest, ArrowsFollowTheirStepsAndTheSwapLessonsTryAgainShowsOnce) {
    rig.WriteFile("levels/tutorial5.xml",
                  StepFile({{"continue", false}, {"drag_customer", false}, {"continue", false}}));
    rig.WriteImage("elements/tutorial/arrow.png", 8, 8, 0xFFFFFFFFu);
    rig.List("elements/tutorial/arrow", "image");
    // Names arrow 1 for step 2 of the texts numbered 2, the ones level 5 uses. Nothing is written
    // for arrow 2 or for step 1, so arrow 2 stays hidden and arrow 1 appears only with step 2.
    rig.DrawSpec("arrow1_2_2", 40, 50);
    ASSERT_NO_FATAL_FAILURE(Build(5));
    EXPECT_FALSE(steps->GetArrow(1)->IsVisible());
    steps->AdvanceStep();
    ASSERT_TRUE(steps->GetArrow(1));
    EXPECT_TRUE(steps->GetArrow(1)->IsVisible());
    EXPECT_EQ(steps->GetArrow(1)->GetPosition(), TVec2(40, 50));
    EXPECT_EQ(steps->GetArrow(1)->GetParent(), steps->GetPopup());
    EXPECT_FALSE(steps->GetArrow(2)->IsVisible()) << "no specification, no arrow";
    // The frame belongs to the drag_customer step: it hangs on the note now and has to be gone
    // after the next advance.
    ASSERT_TRUE(steps->GetPopup()->FindChild("swapframe", 2));

    steps->ShowTryAgain();
    EXPECT_STREQ(Text().CStr(), "ups..! Try Again...");
    // A marker text: if the second call wrote its message again, the marker would be lost.
    steps->GetDescription()->SetText("again");
    steps->ShowTryAgain();
    EXPECT_STREQ(Text().CStr(), "again") << "once per tutorial";
    EXPECT_TRUE(steps->GetPopup()->FindChild("swapframe", 2)) << "the frame keeps its name";

    steps->AdvanceStep();
    EXPECT_FALSE(steps->GetArrow(1)->IsVisible()) << "every advance hides the arrows";
    EXPECT_FALSE(steps->GetPopup()->FindChild("swapframe", 2));
}

// The note's first step points too: its arrow is shown with the note, not hidden behind it.
TEST_F(StepTutorialTest, TheFirstStepsArrowShowsWithTheNote) {
    rig.WriteFile("levels/tutorial1.xml",
                  StepFile({{"click_cabinet", false}, {"continue", false}, {"continue", false}}));
    rig.WriteImage("elements/tutorial/arrow.png", 8, 8, 0xFFFFFFFFu);
    rig.List("elements/tutorial/arrow", "image");
    // The arrow is a child of the note, so a negative x puts it to the left of the note's origin.
    rig.DrawSpec("arrow1_1_1", -300, 30);
    ASSERT_NO_FATAL_FAILURE(Build(1));
    ASSERT_TRUE(steps->GetArrow(1));
    EXPECT_TRUE(steps->GetArrow(1)->IsVisible());
    EXPECT_EQ(steps->GetArrow(1)->GetParent(), steps->GetPopup());
    EXPECT_FALSE(steps->GetArrow(2)->IsVisible());
}

// A skip made in the shop before SetShopFinished ends the lesson outright, even though the shop
// still holds the level paused.
TEST_F(StepTutorialTest, WhileTheShopsPopupShowsTheLessonNeitherMovesNorResumes) {
    rig.WriteFile("levels/tutorial3.xml",
                  StepFile({{"buy_8", false}, {"buy_3", false}, {"click_done", false}, {"continue", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(3));
    EXPECT_FALSE(Paused()) << "level 3's note does not pause";
    auto shop = std::make_shared<TShop>();
    // The lesson finds the shop by this name among the tutorial's children; without it the
    // refreshes would not be counted.
    shop->SetName("dynamicshop");
    Tutorial()->AddChild(shop, 0);
    shop->holds = true;

    steps->SkipInShop(false);
    EXPECT_FALSE(steps->IsActive()) << "skipped before the shop part was done: the lesson ends";
    EXPECT_EQ(shop->refreshes, 2) << "the skip and the end refresh the bar";
}

TEST_F(StepTutorialTest, AfterTheShopPartASkipSetsTheLessonAsideUntilTheShopCloses) {
    rig.WriteFile("levels/tutorial3.xml",
                  StepFile({{"buy_8", false}, {"buy_3", false}, {"click_done", false}, {"continue", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(3));
    auto shop = std::make_shared<TShop>();
    shop->SetName("dynamicshop");
    Tutorial()->AddChild(shop, 0);
    shop->holds = true;
    // The one difference in setup from the test before: with the shop part done, the same skip
    // keeps the lesson alive but hides its note and switches off its button.
    steps->SetShopFinished();
    steps->SkipInShop(false);
    EXPECT_TRUE(steps->IsActive());
    EXPECT_TRUE(steps->IsSetAside());
    EXPECT_FALSE(steps->GetPopup()->IsVisible());
    EXPECT_FALSE(steps->GetNextButton()->IsInputEnabled());

    // The advance is dropped and not saved up: after the shop lets go, one further advance leads
    // to step 2, not to step 3.
    steps->AdvanceStep();
    EXPECT_EQ(steps->GetStep(), 1) << "no advance while the shop's pop-up shows";
    shop->holds = false;
    steps->AdvanceStep();
    EXPECT_EQ(steps->GetStep(), 2);
    EXPECT_TRUE(Paused()) << "level 3 pauses again after every advance";
}

// The gate's cases on one level: what a press or release meets, and what it leaves behind.
TEST_F(StepTutorialTest, TheGateLetsPressesThroughOnlyWhereTheStepAllows) {
    // The squares start at x 100 (marked customer), 300 (unmarked customer) and 600 (table), all
    // at y 100, so a press at 110, 310 or 610 with y 110 lies 10 inside one of them.
    rig.WriteFile("levels/tutorial2.xml", StepFile({{"click_customer", false}, {"click_bag", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(2));
    const std::shared_ptr<TFloorThing> trigger = Place(KMapObject::kTypeCustomer, 100, 100);
    trigger->SetTutorialClickable(true);
    const std::shared_ptr<TFloorThing> other = Place(KMapObject::kTypeCustomer, 300, 100);
    Place(KMapObject::kTypeTable, 600, 100);
    const std::shared_ptr<KTutorial> gate = Tutorial();
    ASSERT_TRUE(Paused());

    EXPECT_TRUE(gate->DispatchMouseUp(5, 5)) << "a release without a press is taken";
    EXPECT_TRUE(gate->DispatchMouseDown(500, 500)) << "empty floor: taken";
    EXPECT_TRUE(Paused());
    // This point is on the marked customer, yet the first press is still pending, so the gate
    // takes the second one without passing it on.
    EXPECT_TRUE(gate->DispatchMouseDown(110, 110)) << "a second press before the release";
    EXPECT_EQ(trigger->presses, 0);
    // Ends the pending press. Without this release the presses below would count as second presses
    // and be swallowed.
    gate->DispatchMouseUp(500, 500);

    gate->DispatchMouseDown(310, 110);
    gate->DispatchMouseUp(310, 110);
    EXPECT_EQ(other->presses, 0) << "a customer the level file did not mark";
    EXPECT_TRUE(Paused());

    gate->DispatchMouseDown(110, 110);
    gate->DispatchMouseUp(110, 110);
    EXPECT_EQ(trigger->presses, 1);
    EXPECT_FALSE(Paused()) << "the step's target resumes the level";

    // The bag step: a press over a table opens the gate for good.
    steps->AdvanceStep();
    // The press on the marked customer left the level running. Pausing it again lets the last
    // check show that the gate itself resumed it.
    SetGamePaused(gate, true);
    // Before the table is pressed, the unmarked customer is still out of reach; the same point
    // gets through further down, once the flag is set.
    EXPECT_TRUE(gate->DispatchMouseDown(310, 110));
    gate->DispatchMouseUp(310, 110);
    EXPECT_EQ(other->presses, 0);
    gate->DispatchMouseDown(610, 110);
    gate->DispatchMouseUp(610, 110);
    EXPECT_TRUE(gate->GetBagFlag());
    gate->DispatchMouseDown(310, 110);
    gate->DispatchMouseUp(310, 110);
    EXPECT_EQ(other->presses, 1) << "the bag flag stays set";
    EXPECT_FALSE(Paused());
}

// A lesson whose note waits hidden lets the level run, and the level's intro card then pauses it:
// the gate lets the press on the card's button through, so that the level runs again.
TEST_F(StepTutorialTest, TheIntroCardsButtonPassesTheGateWhileTheNoteWaits) {
    rig.DrawSpec("center_btn_intro", 400, 300);
    // The first step is delayed, so a single advance hides the note and waits, and the level runs
    // until the card pauses it.
    rig.WriteFile("levels/tutorial1.xml", StepFile({{"continue", true}, {"drag_customer", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(1));
    steps->AdvanceStep();
    ASSERT_TRUE(steps->IsWaiting());
    ASSERT_FALSE(Paused());
    stage->ShowIntroPopup(nullptr);
    ASSERT_TRUE(Paused());
    rig.Draw();
    const std::shared_ptr<KButton> button = stage->GetIntroButton();
    ASSERT_TRUE(button);
    const TVec2 at = button->GetWorldPosition();
    // Two units in from the button's corner; the HitTest check below makes sure that the press
    // really aims at the button.
    const int x = static_cast<int>(at.x) + 2, y = static_cast<int>(at.y) + 2;
    ASSERT_TRUE(button->HitTest(x, y));
    // The press goes in through the tutorial and not to the button itself, so it has to pass the
    // gate to close the card.
    EXPECT_TRUE(Tutorial()->DispatchMouseDown(x, y));
    Tutorial()->DispatchMouseUp(x, y);
    EXPECT_FALSE(stage->GetIntroButton()) << "the card closed";
    EXPECT_FALSE(Paused());
}

TEST_F(StepTutorialTest, FromStepThirteenEveryPressPasses) {
    // Fourteen steps, so that step 13 exists and is not the last one.
    std::vector<sStepLine> lines(14, {"click_safe", false});
    rig.WriteFile("levels/tutorial2.xml", StepFile(lines));
    ASSERT_NO_FATAL_FAILURE(Build(2));
    const std::shared_ptr<TFloorThing> other = Place(KMapObject::kTypeCustomer, 300, 100);
    // Eleven advances, from step 1 to step 12, the last step at which the gate still holds back
    // the unmarked customer.
    for (int step = 2; step <= 12; ++step)
        steps->AdvanceStep();
    SetGamePaused(Tutorial(), true);
    Tutorial()->DispatchMouseDown(310, 110);
    Tutorial()->DispatchMouseUp(310, 110);
    EXPECT_EQ(other->presses, 0) << "step 12";
    steps->AdvanceStep();
    // Paused again so that the final check shows the press at step 13 resuming the level. The
    // press alone reaches the customer; no release is needed.
    SetGamePaused(Tutorial(), true);
    Tutorial()->DispatchMouseDown(310, 110);
    EXPECT_EQ(other->presses, 1) << "step 13";
    EXPECT_FALSE(Paused());
}

TEST_F(StepTutorialTest, AClickMarlaStepHandsThePressToThePlayerAndTheTownsDialogTakesItsOwn) {
    // Set before Build, which creates the player through it. The lambda also keeps the player in
    // the fixture, so that the test can read its presses.
    KLevelParts::Get().player = [this](std::weak_ptr<KStage> stage) {
        return player = std::make_shared<TPlayer>(stage);
    };
    rig.WriteFile("levels/tutorial2.xml", StepFile({{"click_marla", false}}));
    ASSERT_NO_FATAL_FAILURE(Build(2));
    ASSERT_TRUE(player);
    EXPECT_TRUE(Tutorial()->DispatchMouseDown(710, 410));
    Tutorial()->DispatchMouseUp(710, 410);
    EXPECT_EQ(player->thing->presses, 1) << "straight to the player";
    EXPECT_TRUE(Paused()) << "and the level stays paused";
    // Far from the character's square, which starts at 700, 400: the step hands over only presses
    // that hit the character.
    Tutorial()->DispatchMouseDown(100, 100);
    Tutorial()->DispatchMouseUp(100, 100);
    EXPECT_EQ(player->thing->presses, 1);

    // With the between-levels screen open, its dialog's button closes the dialog and every other
    // press reaches the screen.
    auto town = std::make_shared<TTown>();
    // The gate recognises the between-levels screen by this name among the tutorial's children.
    town->SetName("metastructure");
    Tutorial()->AddChild(town, 2);
    EXPECT_TRUE(Tutorial()->DispatchMouseDown(510, 510));
    EXPECT_FALSE(town->open);
    EXPECT_EQ(town->presses, 0) << "the closing press goes no further";
    Tutorial()->DispatchMouseUp(510, 510);
    // The dialog is closed by now, and the release above ended the earlier press, so this one goes
    // to the screen itself.
    Tutorial()->DispatchMouseDown(100, 100);
    EXPECT_EQ(town->presses, 1);
}

} // namespace
